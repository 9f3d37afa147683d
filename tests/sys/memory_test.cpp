// AvailableMemory: what the system has, within the process's address-space limit.
#include "sys/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace vemlo {
namespace {

std::int64_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

TEST(AvailableMemory, IsWhatTheSystemHasAndRespectsTheAddressSpaceLimit) {
    const std::int64_t free = AvailableMemory();
    EXPECT_GT(free, 0);
    // In a child: an address-space limit 256 MiB above what it holds caps the answer there
    // (a limit the system's MemAvailable knows nothing of, under which allocations fail).
    const pid_t pid = fork();
    if (pid == 0) {
        constexpr std::int64_t kRoom = std::int64_t{256} << 20;
        const rlimit limit{static_cast<rlim_t>(MappedBytes() + kRoom),
                           static_cast<rlim_t>(MappedBytes() + kRoom)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the cached figure
        const std::int64_t capped = AvailableMemory();
        _exit(capped > 0 && capped <= kRoom ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vemlo
