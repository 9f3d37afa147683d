// How much more memory the program may take: what the system reports as available, within
// the memory limit of the program's control group and its address-space limit (ulimit -v).
#pragma once

#include <cstdint>

namespace vemlo {

// Bytes that can still be allocated and filled without pushing other memory out: the
// kernel's MemAvailable, lowered to what the control group's memory.max and the address-space
// limit leave. Read again at most every 50 ms (callers ask once per streamed chunk).
std::int64_t AvailableMemory();

}  // namespace vemlo
