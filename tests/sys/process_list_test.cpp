// The process list: ending a process the user may not signal.
#include "sys/process_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "support/sleeping_child.h"
#include "sys/errors.h"

namespace vemlo::test {
namespace {

class ProcessListTest : public ::testing::Test {
  protected:
    // Runs after a failed assertion or a skip too; when the test skipped before StartChild,
    // EndChild gets -1.
    ~ProcessListTest() override { EndChild(child); }
    void StartChild() { child = StartSleepingChild(); }
    static const ProcessEntry* Find(const std::vector<ProcessEntry>& list, pid_t pid) {
        return FindProcess(list, pid);
    }
    pid_t child = -1;
};

TEST_F(ProcessListTest, AProcessTheUserMayNotSignalIsLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a second user: runs as root and as nobody";
    StartChild();
    const auto list = SnapshotProcesses();
    const ProcessEntry* sleeper = Find(list, child);
    ASSERT_NE(sleeper, nullptr);
    const ProcessEntry entry = *sleeper;
    // "nobody" tries to end root's process.
    const pid_t other = fork();
    if (other == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // Status 2 tells a failed setup from a wrong result, which is 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const bool ended = EndProcess(entry);
        // The verdict travels in the exit status because a gtest failure here would stay in the
        // forked copy. _exit also skips the fixture's destructor, which would call EndChild.
        _exit(!ended && GetLastError() == kErrorAccessDenied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(kill(child, 0), 0);  // still running
}

}  // namespace
}  // namespace vemlo::test
