// Runs vemlo-tool as a child process with given standard input (and optionally a passphrase
// on descriptor 3), collecting its standard output, standard error and exit status. Tests
// keep their files in a plain TempEnv (support/temp_env.h).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_env.h"

namespace vemlo::test {

struct ToolResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

struct ToolRun {
    std::vector<std::string> args;
    std::string input;
    bool giveFd3 = false;  // a pipe on descriptor 3 carrying fd3
    std::string fd3;
    std::vector<std::string> env;  // extra NAME=value entries
    std::string stdinPath;         // when set, standard input is this file instead of input
    // Called with the tool's process id before fd3 is written (the tool waits for it).
    std::function<void(pid_t)> beforeFd3 = nullptr;
};

// Every run gets XDG_STATE_HOME=ToolStateHome() (a private folder of this test process)
// before run.env, so that the tool's journals never go to the user's own state folder.
ToolResult RunTool(const ToolRun& run);
const std::string& ToolStateHome();
inline ToolResult RunTool(std::vector<std::string> args, std::string input = {}) {
    return RunTool(ToolRun{std::move(args), std::move(input), false, {}, {}, {}});
}

}  // namespace vemlo::test
