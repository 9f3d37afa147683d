// Child-process runner for the vemlo-tool tests.
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Starts the tool with fork and execv on pipes made beforehand, then works the other end of each
// pipe from the parent. A passphrase pipe is served and closed first; after that one poll loop
// feeds standard input and collects both outputs until all three are finished. Then the child is
// waited for and its exit status stored beside the collected text. The state folder is shared by
// the runs of this test process.
extern char** environ;

namespace vemlo::test {

namespace {
// The tool's recovery folder: one private state home for this test process, removed when it
// ends, unless a test names its own.
const std::string& StateHome() {
    static const TempEnv folder(TempEnv::Kind::kFolder, "vemlo-state");
    return folder.root();
}
}  // namespace

const std::string& ToolStateHome() {
    return StateHome();
}

ToolResult RunTool(const ToolRun& run) {
    const std::string stateHome = "XDG_STATE_HOME=" + StateHome();
    int in[2], out[2], err[2], extra[2] = {-1, -1};
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) std::abort();
    if (run.giveFd3 && ::pipe(extra)) std::abort();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        if (!run.stdinPath.empty()) {
            const int fd = ::open(run.stdinPath.c_str(), O_RDONLY);
            if (fd < 0) _exit(126);
            ::dup2(fd, 0);
        } else {
            ::dup2(in[0], 0);
        }
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Comes after the other copies because an earlier pipe end may itself be number 3, and
        // dup2 closes what it replaces.
        if (run.giveFd3) ::dup2(extra[0], 3);
        // A copy of in[1] left open in the child would keep its own standard input from reaching
        // end of file.
        for (int fd = 4; fd < 256; ++fd) ::close(fd);
        ::putenv(const_cast<char*>(stateHome.c_str()));
        for (const auto& e : run.env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string tool = VEMLO_TOOL;
        argv.push_back(tool.data());
        std::vector<std::string> args = run.args;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (run.giveFd3) {
        ::close(extra[0]);
        if (run.beforeFd3) run.beforeFd3(pid);
        if (!run.fd3.empty() && ::write(extra[1], run.fd3.data(), run.fd3.size()) < 0) std::abort();
        ::close(extra[1]);
    }
    // Feed standard input and drain both outputs together, so large data cannot deadlock.
    ::signal(SIGPIPE, SIG_IGN);
    ToolResult result;
    std::size_t written = 0;
    int inFd = in[1];
    if (run.input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    int open = 2;
    while (open > 0 || inFd >= 0) {
        pollfd fds[3];
        int n = 0;
        // An output that has ended is -1 here, which poll skips, so slots 0 and 1 keep their
        // meaning.
        fds[n++] = {out[0], POLLIN, 0};
        fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        ::poll(fds, static_cast<nfds_t>(n), -1);
        for (int k = 0; k < 2; ++k) {
            // A pipe with no writers and no data left reports POLLHUP without POLLIN; the read
            // then returns 0 and ends it.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            const ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
            if (got <= 0) {
                ::close(fds[k].fd);
                (k == 0 ? out[0] : err[0]) = -1;
                --open;
            } else {
                (k == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
            }
        }
        if (n == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(inFd, run.input.data() + written,
                                      std::min<std::size_t>(65536, run.input.size() - written));
            // Feeding ends when the input is used up or the tool has closed its end, where write
            // fails instead of raising SIGPIPE. 100000 bytes go as 65536 and then 34464.
            if (w <= 0 || (written += static_cast<std::size_t>(w)) == run.input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
        if (out[0] < 0 && err[0] < 0) open = 0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace vemlo::test
