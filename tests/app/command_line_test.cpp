// The program's command line: --help and --version without a window, "--", and each
// argument as one name (the first in this window, each further one in a window of its own).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "app/startup.h"
#include "support/app_fixture.h"
#include "sys/paths.h"

// Checks how a command line turns into windows, at three depths: parsing alone, opening documents
// in a test window, and running the real binary. Arguments pass through ParseCommandLine and then
// CommandLineNames, which together give the options and the names. The first name goes to Start,
// and FurtherNames hands the rest to OpenFurtherWindows, whose launches are read back from the
// fixture's shell. The binary is spawned with an environment rebuilt from environ, and its output
// and exit status are collected through pipes.
extern char** environ;

namespace vemlo::test {
namespace {

struct Parsed {
    bool help = false;
    bool version = false;
    std::vector<std::string> names;
};

// Takes the arguments by value because argv needs writable characters; the pointers stay good
// since the vector is not resized before the names are copied out.
Parsed Parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.toolkitArgs.back(), nullptr);
    std::vector<char*> toolkit = line.toolkitArgs;
    // The last entry is the null end mark checked above, which an argument count leaves out: a
    // vector of three entries means a count of 2.
    const int toolkitArgc = static_cast<int>(toolkit.size()) - 1;
    return {line.help, line.version, CommandLineNames(toolkitArgc, toolkit.data(), line.after)};
}

TEST(CommandLine, OptionsBeforeTheMarkAndOneNameAnArgument) {
    using Names = std::vector<std::string>;
    // Options count anywhere before the first "--", even after a name. Only that first "--" is the
    // mark, so a second one is a name. Quotes and an empty argument come through parsing
    // unchanged.
    const struct {
        std::vector<std::string> args;
        bool help, version;
        Names names;
    } cases[] = {
        {{"vemlo"}, false, false, {}},
        {{"vemlo", "--help"}, true, false, {}},
        {{"vemlo", "-h"}, true, false, {}},
        {{"vemlo", "--version"}, false, true, {}},
        {{"vemlo", "a.txt", "--version"}, false, true, {"a.txt"}},
        {{"vemlo", "--", "--help"}, false, false, {"--help"}},
        {{"vemlo", "--", "--"}, false, false, {"--"}},
        {{"vemlo", "a.txt", "--", "-h", "--version"}, false, false, {"a.txt", "-h", "--version"}},
        {{"vemlo", "my", "file.txt"}, false, false, {"my", "file.txt"}},
        {{"vemlo", "my file.txt"}, false, false, {"my file.txt"}},
        {{"vemlo", "\"quoted name\""}, false, false, {"\"quoted name\""}},
        {{"vemlo", ""}, false, false, {""}},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(c.args);
        const std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(p.help, c.help) << label;
        EXPECT_EQ(p.version, c.version) << label;
        EXPECT_EQ(p.names, c.names) << label;
    }
}

class CommandLineApp : public AppTest {};

TEST_F(CommandLineApp, FirstNameHereEachFurtherOneInAWindowOfItsOwn) {
    const std::string a = env.WriteFile("a.txt", "alpha");
    const std::string spaced = env.WriteFile("my file.txt", "spaced");
    const std::string sub = env.work() + "/sub";
    mkdir(sub.c_str(), 0700);
    const std::string inSub = env.WriteFile("sub/b.txt", "beta");
    ASSERT_TRUE(SetCurrentDirectory(env.work()));
    // Gives five names. The first opens here, and the other four make three launches, because the
    // empty one starts nothing. The quotes around sub/b.txt are gone by the time it is launched.
    const Parsed p = Parse({"vemlo", "a.txt", "my file.txt", "", "--", "\"sub/b.txt\"", "--help"});
    const std::vector<std::string> further = FurtherNames(p.names);
    Start(p.names.front());
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "alpha");
    OpenFurtherWindows(*services, further);
    // Relative names are taken from the folder current at start, before the first
    // document's folder became current; each new process is told where the options end.
    ASSERT_EQ(shell.calls.size(), 3u);
    const std::string program = services->programPath;
    EXPECT_EQ(shell.calls[0].program, program);
    EXPECT_EQ(shell.calls[0].args, (std::vector<std::string>{"--", spaced}));
    EXPECT_EQ(shell.calls[1].args, (std::vector<std::string>{"--", inSub}));
    // No file of this name is created here: a name is made absolute and passed on whether or not
    // it exists.
    EXPECT_EQ(shell.calls[2].args, (std::vector<std::string>{"--", env.work() + "/--help"}));
}

TEST_F(CommandLineApp, AFileNamedLikeAnOptionOpensAfterTheMark) {
    const std::string file = env.WriteFile("--help", "not an option");
    ASSERT_TRUE(SetCurrentDirectory(env.work()));
    const Parsed p = Parse({"vemlo", "--", "--help"});
    EXPECT_FALSE(p.help);
    ASSERT_EQ(p.names.size(), 1u);
    Start(p.names.front());
    EXPECT_EQ(state().currentFileName, file);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "not an option");
    EXPECT_TRUE(FurtherNames(p.names).empty());
}

TEST_F(CommandLineApp, AFurtherWindowThatCannotStartIsReportedWithTheProgram) {
    Start();
    shell.succeed = false;
    // The answer is queued first, since the error box is raised inside the call below.
    ui.Answer(kIdOk);
    OpenFurtherWindows(*services, {"/tmp/x.txt"});
    EXPECT_EQ(ui.log.back().text,
              SystemErrorText(kErrorFileNotFound) + "\n" + services->programPath);
}

// Runs the program with no display of any kind; gives its exit status and standard output.
struct ProgramRun {
    // Stays -1 when the spawn or the wait fails or a signal ends the program, so it cannot be
    // mistaken for an exit status, which is 0 to 255.
    int status = -1;
    std::string out, err;
};
ProgramRun RunProgram(const std::vector<std::string>& args) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        // The platform choice is dropped as well: with "offscreen" inherited, the program could
        // create its application without a display and the test would prove nothing.
        if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
            v.starts_with("QT_QPA_PLATFORM="))
            continue;
        envStrings.emplace_back(v);
    }
    // Pointers are gathered only after all strings are in place. Adding a string can move the
    // others, and a short string keeps its characters inside itself, so earlier pointers would
    // dangle.
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{VEMLO_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child needs only the write ends, now doubled onto its outputs 1 and 2.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends before reading: a pipe reports its end only when no
    // writer is left, so the read loops below would otherwise never finish.
    close(out[1]);
    close(err[1]);
    ProgramRun run;
    EXPECT_EQ(spawned, 0);
    // The outputs are small: read one, then the other.
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, n);
    while ((n = read(err[0], buffer, sizeof buffer)) > 0) run.err.append(buffer, n);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // The wait comes after both pipes have ended and also reaps the child. Only a normal exit sets
    // the status.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

TEST(CommandLineProgram, HelpAndVersionPrintWithoutAnyDisplay) {
    const ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, VersionText());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("vemlo ", 0), 0u);
    EXPECT_EQ(version.err, "");
    for (const char* option : {"--help", "-h"}) {
        // The name before the option must not matter: help is printed and no document is opened.
        const ProgramRun help = RunProgram({"some.txt", option});
        EXPECT_EQ(help.status, 0) << option << ": " << help.err;
        EXPECT_EQ(help.out, UsageText()) << option;
        EXPECT_EQ(help.err, "") << option;
    }
}

}  // namespace
}  // namespace vemlo::test
