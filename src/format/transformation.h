// The transformation framework: every Format command, Search/Patch and the function code run
// through RunSelectionTransformation, which copies the selection out into a working buffer,
// asks for the operation's argument, runs the operation of the table (operations.h) and
// streams the result back in place of the selection, selected, as one undoable step.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"
#include "operations/operations.h"

namespace vemlo {

struct FileDialogRecord;

// What the framework works with: the window's context and the shared Open dialog record
// (Mask and Compare choose their file through it).
struct FormatContext {
    AppContext& context;
    FileDialogRecord& dialogs;
};

// Runs the operation (a row of the operations table) over the selection.
void RunSelectionTransformation(FormatContext& format, const ops::Operation& op);

// The Format part's commands: every operation of the table (the function code only while
// something is selected).
void AddFormatCommands(CommandTable& table, AppContext& context, FileDialogRecord& dialogs);

}  // namespace vemlo
