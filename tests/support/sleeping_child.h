// A child process that sleeps, for tests of the process list and of ending processes: started
// with posix_spawnp, waited for until it carries its own name, and ended when the test goes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sys/process_list.h"

extern char** environ;

namespace vemlo::test {

// Starts `sleep 60`; its pid, or -1 (with a test failure) when it cannot start.
inline pid_t StartSleepingChild() {
    pid_t child = -1;
    char sleepName[] = "sleep", seconds[] = "60";
    char* argv[] = {sleepName, seconds, nullptr};
    if (posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "sleep could not be started";
        return -1;
    }
    // Until the child has run exec, it still carries this program's name.
    for (int i = 0; i < 500 && ProcessName(static_cast<std::uint32_t>(child)) != "sleep"; ++i)
        usleep(2000);
    return child;
}

// Ends the child if it is still ours to end, and forgets it.
inline void EndChild(pid_t& child) {
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    child = -1;
}

inline const ProcessEntry* FindProcess(const std::vector<ProcessEntry>& list, pid_t pid) {
    const auto it = std::find_if(list.begin(), list.end(), [pid](const ProcessEntry& e) {
        return e.pid == static_cast<std::uint32_t>(pid);
    });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace vemlo::test
