// The small commands: the Edit control's own edits, Date/Time, File Name Capture,
// New Vemlo, the website, Calculator and Character Map, Open URL.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

void AddEditCommands(CommandTable& table, AppContext& context);

}  // namespace vemlo
