// The commands of the Help menu's windows: Help Topics, About, Tasks and Disk Use.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

void AddToolCommands(CommandTable& table, AppContext& context);

}  // namespace vemlo
