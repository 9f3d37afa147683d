// vemlo-tool next to other programs: a file cut short under its mapping, a save racing an
// in-place command, empty files, and the usage on request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "operations/operations.h"
#include "run_tool.h"
#include "sys/errors.h"
#include "sys/files.h"
#include "transform/patch.h"
#include "transform/sha1.h"

namespace vemlo::test {
namespace {

// Waits (boundedly) until the process has the file mapped.
bool WaitUntilMapped(pid_t pid, const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        if (text.str().find(path) != std::string::npos) return true;
        usleep(5000);
    }
    return false;
}

// rc4 FILE with the passphrase on descriptor 3, given once `whileMapped` has run with the
// file mapped by the tool.
ToolResult Rc4InPlace(const std::string& file, const std::function<void()>& whileMapped = {}) {
    ToolRun run{{"rc4", file, "--passphrase-fd", "3"}, "", true, "secret\n", {}, {}};
    bool mapped = true;
    if (whileMapped) {
        run.beforeFd3 = [&](pid_t pid) {
            mapped = WaitUntilMapped(pid, file);
            whileMapped();
        };
    }
    ToolResult r = RunTool(run);
    EXPECT_TRUE(mapped) << "the tool never mapped the file";
    return r;
}

std::string Rc4Of(const std::string& bytes) {
    ToolRun run{{"format", "rc4", "--passphrase-fd", "3"}, bytes, true, "secret\n", {}, {}};
    return RunTool(run).out;
}

TEST(VemloToolSafety, AFileCutShortUnderTheMappingIsReportedNotACrash) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string file = dir.WriteFile("big", std::string(8 << 20, 'b'));
    const ToolResult r = Rc4InPlace(file, [&] { ASSERT_EQ(::truncate(file.c_str(), 4096), 0); });
    EXPECT_EQ(r.status, 1) << "exit 135 is the SIGBUS";
    EXPECT_EQ(r.err, "vemlo-tool: " + file +
                         ": The file was changed by another program during the operation.\n");
}

TEST(VemloToolSafety, ASaveAndAnInPlaceCommandNeverMix) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string old(200000, 'o');
    const std::string ours(300000, 'n');
    const std::string file = dir.WriteFile("shared", old);
    const std::string inUse = "vemlo-tool: " + file + ": The file is in use by another program.\n";
    const auto save = [&](const std::function<void()>& midway) {
        return ReplaceFileContents(file, ours.size(), [&](int fd) {
            if (!WriteFully(fd, ours.data(), ours.size() / 2)) return false;
            if (midway) midway();
            return WriteFully(fd, ours.data() + ours.size() / 2, ours.size() - ours.size() / 2);
        });
    };

    // The tool comes while the save writes: it is refused, and the file is our text.
    ToolResult during;
    EXPECT_EQ(save([&] { during = Rc4InPlace(file); }), ReplaceResult::kWritten);
    EXPECT_EQ(during.status, 1);
    EXPECT_EQ(during.err, inUse);
    EXPECT_TRUE(TempEnv::ReadFile(file) == ours);

    // The save comes while the tool works: the save is refused, and the file is the tool's.
    dir.WriteFile("shared", old);
    ReplaceResult refused = ReplaceResult::kWritten;
    std::uint32_t error = 0;
    const ToolResult first = Rc4InPlace(file, [&] {
        refused = save({});
        error = GetLastError();
    });
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(refused, ReplaceResult::kUnchanged);
    EXPECT_EQ(error, kErrorSharingViolation);
    EXPECT_TRUE(TempEnv::ReadFile(file) == Rc4Of(old));

    // One after the other: the tool works on what the save wrote.
    EXPECT_EQ(save({}), ReplaceResult::kWritten);
    EXPECT_EQ(Rc4InPlace(file).status, 0);
    EXPECT_TRUE(TempEnv::ReadFile(file) == Rc4Of(ours));
}

TEST(VemloToolSafety, EmptyFilesHaveNothingToChange) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string empty = dir.WriteFile("empty", "");
    ToolResult r = RunTool({"sha1", empty});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Sha1DigestText(Sha1Of({})) + "  " + empty + "\n");
    EXPECT_EQ(r.out.substr(0, 44), "DA39A3EE 5E6B4B0D 3255BFEF 95601890 AFD80709")
        << "the digest of no bytes (FIPS 180-1)";
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"flip", empty}, ""},
        {{"rc4", empty, "--passphrase-fd", "0"}, ""},
        {{"halvane", empty, "--passphrase-fd", "0"}, ""},
        {{"patch", "41", "42", empty}, PatchMessage(0) + "\n"},
    };
    for (const auto& c : cases) {
        r = RunTool(c.args, "unused\n");
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
    }
    EXPECT_EQ(TempEnv::ReadFile(empty), "");
    // An empty file held by another program is still in use.
    const int fd = ::open(empty.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    r = RunTool({"flip", empty});
    ::close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vemlo-tool: " + empty + ": The file is in use by another program.\n");
}

TEST(VemloToolSafety, HelpGoesToStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        const ToolResult help = RunTool({option});
        EXPECT_EQ(help.status, 0) << option;
        EXPECT_EQ(help.out.rfind("usage: vemlo-tool sha1 FILE...\n", 0), 0u) << option;
        EXPECT_EQ(help.err, "") << option;
    }
    // An unknown command is named, then the usage follows.
    for (const char* command : {"--nonsense", "x", "SHA1"}) {
        const ToolResult wrong = RunTool({command, "file"});
        EXPECT_EQ(wrong.status, 2) << command;
        EXPECT_EQ(wrong.out, "") << command;
        EXPECT_EQ(wrong.err, "vemlo-tool: unknown command '" + std::string(command) + "'\n" +
                                 RunTool({"--help"}).out)
            << command;
    }
    // A known command used wrongly gets the usage alone.
    EXPECT_EQ(RunTool({"flip"}).err, RunTool({"--help"}).out);
}

// The usage lists every Format operation of the table, in its order, in lines that fit.
TEST(VemloToolSafety, UsageListsTheTablesOperations) {
    const std::string usage = RunTool({"--help"}).out;
    const std::size_t from = usage.find("\nOP:");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = usage.find("\nThe rc4", from);
    ASSERT_NE(to, std::string::npos);
    const std::string list = usage.substr(from + 4, to - from - 4) + "\n";
    std::size_t at = 0;
    for (const ops::Operation& op : ops::Operations()) {
        if (op.name.empty()) continue;
        const std::size_t found = list.find(" " + std::string(op.name), at);
        ASSERT_NE(found, std::string::npos) << op.name;
        const char after = list[found + 1 + op.name.size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << op.name;
        at = found + 1;
    }
    // The list's lines are no longer than the text's around them.
    const std::string lines = usage.substr(from + 1, to - from);
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 87u) << lines.substr(start, end - start);
}

TEST(VemloToolSafety, VersionNamesTheProgramOnStandardOutput) {
    const ToolResult r = RunTool({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "vemlo-tool " VEMLO_VERSION "\n");
}

}  // namespace
}  // namespace vemlo::test
