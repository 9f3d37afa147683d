// Font 1, Font 2, F8 and Background: the commands of the fonts and the background colour.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

void AddFontCommands(CommandTable& table, AppContext& context);

}  // namespace vemlo
