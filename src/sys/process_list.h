// The running processes, from /proc, and ending one of them. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemlo {

struct ProcessEntry {
    std::string name;  // the executable's file name (bytes, at most 259)
    std::uint32_t pid = 0;
    std::uint64_t startTime = 0;  // in clock ticks since boot: tells a reused id apart
};

// Every running program's process in the order of its id; the kernel's own threads and
// processes that have ended but not been reaped yet are left out. A /proc that cannot be read gives
// an empty list.
std::vector<ProcessEntry> SnapshotProcesses();

// The name shown for a process: the file name of its executable when we may read it,
// else the file name its command line starts with when the kernel's short name begins
// it, else the kernel's short name.
std::string ProcessName(std::uint32_t pid);

// Ends the process at once (SIGKILL), if it is still the one that was listed; the system
// decides whether the user may signal it. False with the last error set otherwise.
[[nodiscard]] bool EndProcess(const ProcessEntry& entry);

}  // namespace vemlo
