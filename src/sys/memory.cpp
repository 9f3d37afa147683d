// Available memory from /proc/meminfo and the control group's limit.
#include "sys/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vemlo {

namespace {

// Works out how many bytes the program may still take, as the smallest of up to three figures. The
// system-wide figure is the starting point, and the room under the control group's limit and under
// the address-space limit can only lower it. Those two helpers return -1 for "no limit", so that 0
// can mean "limit reached". Each thread keeps its own last result, so no locking is needed.
std::int64_t MemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string name;
    long long kilobytes = 0;
    std::string unit;
    while (in >> name >> kilobytes) {
        std::getline(in, unit);
        if (name == "MemAvailable:") return static_cast<std::int64_t>(kilobytes) * 1024;
    }
    return 0;
}

// What the group's memory.max leaves above its memory.current; -1 without a limit.
std::int64_t GroupRoom() {
    std::ifstream self("/proc/self/cgroup");
    std::string line, path;
    // Only the line starting with "0::" (the unified hierarchy) counts: "0::/user.slice" gives the
    // path "/user.slice".
    while (std::getline(self, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    if (path.empty()) return -1;
    const std::string folder = "/sys/fs/cgroup" + path;
    std::ifstream maxFile(folder + "/memory.max"), currentFile(folder + "/memory.current");
    std::string max;
    long long current = 0;
    if (!(maxFile >> max) || max == "max" || !(currentFile >> current)) return -1;
    const long long limit = std::strtoll(max.c_str(), nullptr, 10);
    // Usage can stand above the limit; a negative result would read as "no limit", hence the floor
    // of 0.
    return std::max<std::int64_t>(0, limit - current);
}

// What the address-space limit (ulimit -v) leaves above the mappings held now; -1 without one.
std::int64_t AddressSpaceRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    if (!(statm >> pages)) return -1;
    // The first field of statm is the total mapped size in pages: 1000 pages of 4096 bytes are
    // 4096000 bytes held.
    const long long held = pages * sysconf(_SC_PAGESIZE);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(limit.rlim_cur) - held);
}

}  // namespace

std::int64_t AvailableMemory() {
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point readAt{};
    thread_local std::int64_t bytes = 0;
    const Clock::time_point now = Clock::now();
    // A default time point marks a thread that has not read yet; the clock's own start cannot be
    // relied on to be more than 50 ms back.
    if (readAt == Clock::time_point{} || now - readAt > std::chrono::milliseconds(50)) {
        bytes = MemAvailable();
        const std::int64_t group = GroupRoom();
        if (group >= 0) bytes = std::min(bytes, group);
        const std::int64_t space = AddressSpaceRoom();
        if (space >= 0) bytes = std::min(bytes, space);
        readAt = now;
    }
    return bytes;
}

}  // namespace vemlo
