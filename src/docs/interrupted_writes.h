// Saves of files rewritten in place that a kill stopped half-way: said at the next start and
// at the next open of such a file, with the offer to finish writing the kept new text.
#pragma once

#include <string>

#include "core/app_state.h"

namespace vemlo {

// Asks about every interrupted in-place write, or only the one of the file `only` names, and
// none of the file `except` names. Yes writes the kept text into the file (a failure is
// reported with the name); No leaves file and record as they are, to be asked again. When the
// file is gone, or another file has its name now, Yes asks for a name and saves the kept text
// there (the record goes once it is written); No, or the dialog cancelled, keeps the record.
void OfferInterruptedWrites(AppContext& context, const std::string& only = {},
                            const std::string& except = {});

// The questions, naming the file: to finish the write, and to save the text elsewhere.
std::string InterruptedWriteQuestion(const std::string& path);
std::string InterruptedWriteElsewhereQuestion(const std::string& path);

}  // namespace vemlo
