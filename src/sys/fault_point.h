// Fault points: places in the writing code where a test can have the process killed, to
// see what a kill at that moment leaves behind. VEMLO_FAULT_POINT=name:N in the environment
// raises SIGKILL on the N-th time the point called name is passed; unset, a point costs one
// getenv.
#pragma once

#include <string_view>

namespace vemlo {

void FaultPoint(std::string_view name);

}  // namespace vemlo
