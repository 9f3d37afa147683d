// The Direct menu: Sha1, Patch, Flip, Rc4 and Halvane on a whole file chosen in the Open
// dialog, changed in place without loading it (the document is not touched), and the File
// Time and File Name commands over many files (file_list.h).
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

struct FileDialogRecord;

// The Direct part's commands; the Open dialogs share the documents' dialog record.
void AddDirectCommands(CommandTable& table, AppContext& context, FileDialogRecord& dialogs);

// Chooses a file, maps it for reading and writing, runs the operation of id over all of it
// with a progress window naming the file (Sha1 can be cancelled; the changing operations
// cannot be stopped part-way), flushes it and reports: Sha1 shows the digest with the offer
// to copy it, Patch its count, the others the success text. Returns 0.
int RunDirectOperation(AppContext& context, FileDialogRecord& dialogs, cmd::Id id);

}  // namespace vemlo
