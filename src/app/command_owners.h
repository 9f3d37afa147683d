// Commands whose owners live outside the shell's own switch: the one place they are routed.
#pragma once

#include "app/app_state.h"

namespace vemlo {

// Runs a command of the Format, Direct, Search, Clipboard, Printing and Tools parts; an
// identifier no part knows does nothing. Returns the command's result (0).
int RunOwnedCommand(AppContext& context, cmd::Id id);

}  // namespace vemlo
