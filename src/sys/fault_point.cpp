// Fault points armed from the environment.
#include "sys/fault_point.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace vemlo {

// Counts matching passes in one atomic counter shared by the threads, so "inplace-record:2"
// survives the first pass and dies on the second; the name ends at the last colon, and a count
// that parses as 0 does not fire.
void FaultPoint(std::string_view name) {
    const char* armed = std::getenv("VEMLO_FAULT_POINT");
    if (!armed) return;
    const std::string_view setting = armed;
    const std::size_t colon = setting.rfind(':');
    if (colon == std::string_view::npos || setting.substr(0, colon) != name) return;
    static std::atomic<long> passed{0};
    const long wanted = std::strtol(std::string(setting.substr(colon + 1)).c_str(), nullptr, 10);
    if (++passed == wanted) ::raise(SIGKILL);
}

}  // namespace vemlo
