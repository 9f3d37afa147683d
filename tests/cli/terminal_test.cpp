// The passphrase asked on the terminal: twice, without echo, refused when the entries differ.
// The tool runs on a pseudo-terminal of its own, with its data in files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "run_tool.h"
#include "transform/rc4.h"

namespace vemlo::test {
namespace {

struct TerminalRun {
    int status = -1;
    std::string screen;  // everything the tool showed on the terminal
};

// Runs `vemlo-tool format rc4` with standard input and output on files and the terminal
// answering `typed` line by line as each prompt appears.
TerminalRun RunOnTerminal(const std::string& inPath, const std::string& outPath,
                          const std::vector<std::string>& typed) {
    TerminalRun result;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return result;
    if (pid == 0) {
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) _exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::execl(VEMLO_TOOL, VEMLO_TOOL, "format", "rc4", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::size_t next = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        result.screen.append(buf, static_cast<std::size_t>(n));
        // Answer each prompt once it has been shown.
        const std::size_t prompts = [&] {
            std::size_t count = 0;
            for (std::size_t at = 0; (at = result.screen.find(": ", at)) != std::string::npos;
                 at += 2)
                ++count;
            return count;
        }();
        while (next < typed.size() && next < prompts) {
            const std::string line = typed[next++] + "\r";
            if (::write(master, line.data(), line.size()) < 0) break;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(VemloToolTerminal, AsksTwiceWithoutEcho) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string in = dir.WriteFile("in", "plain text");
    const std::string out = dir.work() + "/out";
    const TerminalRun r = RunOnTerminal(in, out, {"tty secret", "tty secret"});
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_EQ(r.screen.find("tty secret"), std::string::npos)
        << "the passphrase was echoed: " << r.screen;
    EXPECT_NE(r.screen.find("Passphrase again: "), std::string::npos) << r.screen;
    std::string expected = "plain text";
    const std::string key = "tty secret";
    Rc4WithKey({reinterpret_cast<std::uint8_t*>(expected.data()), expected.size()},
               {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    EXPECT_EQ(TempEnv::ReadFile(out), expected);
}

TEST(VemloToolTerminal, DifferentEntriesAreRefused) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string in = dir.WriteFile("in", "plain text");
    const std::string out = dir.work() + "/out";
    const TerminalRun r = RunOnTerminal(in, out, {"one", "two"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(TempEnv::ReadFile(out), "");
    EXPECT_NE(r.screen.find("The value entered is not valid."), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace vemlo::test
