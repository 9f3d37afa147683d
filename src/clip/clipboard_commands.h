// The clipboard commands of the Edit menu.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

// The clipboard part's commands.
void AddClipboardCommands(CommandTable& table, AppContext& context);

// Pastes the clipboard's bytes over the selection (one undoable step); with
// `preselectPaste` the pasted text is left selected.
void Paste(AppContext& context);

}  // namespace vemlo
