// Saves of files rewritten in place that a kill stopped half-way: said at the next start and
// at the next open of such a file, with the offer to finish writing the kept new text.
#pragma once

#include <string>

#include "core/app_state.h"

namespace vemlo {

// Asks about every interrupted in-place write, or only the one of the file `only` names, and
// none of the file `except` names. Yes writes the kept text into the file (a failure is
// reported with the name); No leaves file and record as they are, to be asked again.
void OfferInterruptedWrites(AppContext& context, const std::string& only = {},
                            const std::string& except = {});

// The question, naming the file.
std::string InterruptedWriteQuestion(const std::string& path);

}  // namespace vemlo
