// vemlo-tool's in-place commands killed at chosen moments (fault points armed through
// VEMLO_FAULT_POINT), then completed or undone: the file is always the old or the new bytes
// whole, a later run never applies the change twice, and a full disk refuses before a byte
// changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "../support/fault_fs.h"
#include "../support/test_files.h"
#include "run_tool.h"
#include "sys/files.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/patch.h"
#include "transform/rc4.h"

namespace vemlo::test {
namespace {

// Three journal pieces of 16 MiB, the last one short.
constexpr std::size_t kSize = (std::size_t{16} << 20) * 2 + 123457;
const std::string kPassphrase = "kill me softly";

std::span<std::uint8_t> Span(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

struct Operation {
    const char* name;
    std::vector<std::string> before;  // arguments before FILE
    bool passphrase;
};

const Operation kFlip{"flip", {"flip"}, false};
const Operation kRc4{"rc4", {"rc4"}, true};
const Operation kHalvane{"halvane", {"halvane"}, true};
const Operation kPatch{"patch", {"patch", "4142", "5A5A"}, false};

std::string Applied(const Operation& op, std::string bytes) {
    if (op.name == std::string("flip")) {
        Complement(Span(bytes));
    } else if (op.name == std::string("halvane")) {
        std::string key = kPassphrase;
        HalvaneWithKey(Span(bytes), Span(key));
    } else if (op.name == std::string("rc4")) {
        Rc4WithKey(Span(bytes),
                   {reinterpret_cast<const std::uint8_t*>(kPassphrase.data()), kPassphrase.size()});
    } else {
        const std::uint8_t find[] = {0x41, 0x42}, replace[] = {0x5A, 0x5A};
        PatchScan(Span(bytes), find, replace);
    }
    return bytes;
}

ToolResult RunOp(const Operation& op, const std::string& file, std::vector<std::string> extra = {},
                 const std::string& fault = "", const std::string& passphrase = kPassphrase) {
    ToolRun run;
    run.args = op.before;
    run.args.push_back(file);
    run.args.insert(run.args.end(), extra.begin(), extra.end());
    if (op.passphrase) {
        run.args.insert(run.args.end(), {"--passphrase-fd", "3"});
        run.giveFd3 = true;
        run.fd3 = passphrase + "\n";
    }
    if (!fault.empty()) run.env.push_back("VEMLO_FAULT_POINT=" + fault);
    return RunTool(run);
}

std::vector<std::string> Journals() {
    std::vector<std::string> names;
    const std::string folder = ToolStateHome() + "/vemlo";
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

std::string InterruptedText(std::uint64_t offset) {
    return "An earlier operation on this file was interrupted at offset " + std::to_string(offset) +
           ".";
}

// The moments a run is killed at: with the journal made and nothing changed; half-way
// through the first piece; with the first piece changed but not yet recorded; half-way
// through the second piece; half-way through the last piece.
const char* const kKillPoints[] = {"direct-journal:1", "direct-write:1", "direct-write:2",
                                   "direct-write:3", "direct-write:5"};

// Kills op at each point, then completes or undoes it: the file must be one version whole.
void KillAndRecover(const Operation& operation) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string old = RandomBytes(kSize, 7);
    {
        const Operation* op = &operation;
        const std::string fresh = Applied(*op, old);
        ASSERT_NE(fresh, old);
        for (const char* point : kKillPoints) {
            for (const bool undo : {false, true}) {
                SCOPED_TRACE(std::string(op->name) + " killed at " + point +
                             (undo ? ", undone" : ", completed"));
                const std::string file = dir.WriteFile("data", old);
                const ToolResult killed = RunOp(*op, file, {}, point);
                ASSERT_EQ(killed.status, -1) << "not killed: " << killed.err;
                const std::string half = TempEnv::ReadFile(file);
                ASSERT_EQ(Journals().size(), 1u);

                // Without being told what to do, nothing changes.
                const ToolResult refused = RunOp(*op, file);
                EXPECT_EQ(refused.status, 2);
                EXPECT_EQ(refused.err.find("vemlo-tool: " + file +
                                           ": An earlier operation on this file was interrupted "
                                           "at offset "),
                          0u)
                    << refused.err;
                EXPECT_NE(refused.err.find("--resume"), std::string::npos);
                EXPECT_TRUE(TempEnv::ReadFile(file) == half);

                const ToolResult recovered = RunOp(*op, file, {undo ? "--undo" : "--resume"});
                EXPECT_EQ(recovered.status, 0) << recovered.err;
                const std::string now = TempEnv::ReadFile(file);
                const bool whole = now == (undo ? old : fresh);
                EXPECT_TRUE(whole);
                EXPECT_TRUE(Journals().empty());
                std::printf("%-7s killed at %-17s %-8s: the file is the %s bytes whole%s\n",
                            op->name, point, undo ? "--undo" : "--resume", undo ? "old" : "new",
                            whole ? "" : ": NO, IT IS MIXED");
            }
        }
    }
}

TEST(VemloToolInterrupted, FlipKilledAtFivePointsThenCompletedOrUndoneIsOneVersionWhole) {
    KillAndRecover(kFlip);
}
TEST(VemloToolInterrupted, Rc4KilledAtFivePointsThenCompletedOrUndoneIsOneVersionWhole) {
    KillAndRecover(kRc4);
}
TEST(VemloToolInterrupted, HalvaneKilledAtFivePointsThenCompletedOrUndoneIsOneVersionWhole) {
    KillAndRecover(kHalvane);
}
TEST(VemloToolInterrupted, PatchKilledAtFivePointsThenCompletedOrUndoneIsOneVersionWhole) {
    KillAndRecover(kPatch);
}

TEST(VemloToolInterrupted, TheOffsetReachedIsSaidAndOnlyTheSameCommandRecovers) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string old = RandomBytes(kSize, 8);
    const std::string file = dir.WriteFile("data", old);
    // Killed with the journal made: nothing has changed yet.
    ASSERT_EQ(RunOp(kRc4, file, {}, "direct-journal:1").status, -1);
    EXPECT_TRUE(TempEnv::ReadFile(file) == old);
    ToolResult r = RunOp(kFlip, file, {"--resume"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vemlo-tool: " + file + ": " + InterruptedText(0) +
                         " It was rc4: run vemlo-tool rc4 on it with --resume or --undo.\n");
    // Another passphrase is refused and changes nothing.
    r = RunOp(kRc4, file, {"--resume"}, "", "another one");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vemlo-tool: " + file +
                         ": This is not the passphrase of the interrupted operation. The file is "
                         "left as it is.\n");
    EXPECT_TRUE(TempEnv::ReadFile(file) == old);

    // Killed after the first piece was recorded: the offset is that piece's end.
    ASSERT_EQ(RunOp(kRc4, file, {"--resume"}, "direct-write:3").status, -1);
    r = RunOp(kRc4, file);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vemlo-tool: " + file + ": " + InterruptedText(std::size_t{16} << 20) +
                         " Run the same command with --resume to complete it or --undo to undo "
                         "the part done.\n");
    EXPECT_EQ(RunOp(kRc4, file, {"--resume"}).status, 0);
    EXPECT_TRUE(TempEnv::ReadFile(file) == Applied(kRc4, old));

    // Nothing to recover: --resume and --undo are refused rather than taken as a new run.
    for (const char* option : {"--resume", "--undo"}) {
        r = RunOp(kFlip, file, {option});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "vemlo-tool: " + file + ": There is no interrupted operation on this file.\n");
    }
    EXPECT_TRUE(TempEnv::ReadFile(file) == Applied(kRc4, old));
    EXPECT_EQ(RunTool({"sha1", file, "--resume"}).status, 2) << "only for the changing commands";
    EXPECT_TRUE(Journals().empty());
}

TEST(VemloToolInterrupted, APieceWrittenBackOnlyInPartsIsStillPutBack) {
    // As after a power cut: of the piece in flight, some pages reached the disk changed,
    // some not, one only in part. Each is told from the journal's hashes of the old blocks.
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string old = RandomBytes(kSize, 9);
    for (const Operation* op : {&kFlip, &kHalvane}) {
        for (const bool undo : {false, true}) {
            SCOPED_TRACE(std::string(op->name) + (undo ? " undone" : " completed"));
            const std::string file = dir.WriteFile("data", old);
            ASSERT_EQ(RunOp(*op, file, {}, "direct-write:3").status, -1);  // mid second piece
            std::string bytes = TempEnv::ReadFile(file);
            const std::size_t piece = std::size_t{16} << 20;
            for (std::size_t at = piece; at < piece + (8 << 20); at += 3 * 4096)
                std::memcpy(bytes.data() + at, old.data() + at, 4096);  // never written back
            std::memcpy(bytes.data() + piece + 4096 + 1000, old.data() + piece + 4096 + 1000,
                        3096);  // written back half-changed
            dir.WriteFile("data", bytes);
            const ToolResult r = RunOp(*op, file, {undo ? "--undo" : "--resume"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(TempEnv::ReadFile(file) == (undo ? old : Applied(*op, old)));
        }
    }
    EXPECT_TRUE(Journals().empty());
}

TEST(VemloToolInterrupted, AnUndoThatWasInterruptedCanOnlyBeCompleted) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string old = RandomBytes(kSize, 10);
    for (const Operation* op : {&kFlip, &kPatch}) {
        SCOPED_TRACE(op->name);
        const std::string file = dir.WriteFile("data", old);
        ASSERT_EQ(RunOp(*op, file, {}, "direct-write:5").status, -1);  // in the third piece
        ASSERT_EQ(RunOp(*op, file, {"--undo"}, "direct-write:1").status, -1);
        const ToolResult r = RunOp(*op, file, {"--undo"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("It was an undo and cannot be undone; --resume completes it.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(RunOp(*op, file, {"--resume"}).status, 0);
        EXPECT_TRUE(TempEnv::ReadFile(file) == old) << "the undo is complete";
        EXPECT_TRUE(Journals().empty());
    }
}

TEST(VemloToolInterrupted, APatchOfTooManyOccurrencesCanOnlyBeCompleted) {
    TempEnv dir(TempEnv::Kind::kFolder);
    std::string old;
    for (int i = 0; i < (1 << 21); ++i) old += "AB";  // 2^21 occurrences of "41"
    const std::string file = dir.WriteFile("data", old);
    const Operation patch{"patch", {"patch", "41", "43"}, false};
    // Each piece holds 2^16 occurrences; the journal keeps 2^20 of them for an undo.
    ASSERT_EQ(RunOp(patch, file, {}, "direct-write:41").status, -1);
    ToolResult r = RunOp(patch, file, {"--undo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(r.err.find(". It replaced") + 2),
              "It replaced too many occurrences and cannot be undone; --resume completes it.\n");
    r = RunOp(patch, file, {});
    EXPECT_EQ(r.err.substr(r.err.find(". Run the same") + 2),
              "Run the same command with --resume to complete it.\n");
    EXPECT_EQ(RunOp(patch, file, {"--resume"}).status, 0);
    std::string expected;
    for (int i = 0; i < (1 << 21); ++i) expected += "CB";
    EXPECT_TRUE(TempEnv::ReadFile(file) == expected);
    EXPECT_TRUE(Journals().empty());
}

TEST(VemloToolInterrupted, AFullDiskRefusesASparseFileBeforeAByteChanges) {
    TempEnv dir(TempEnv::Kind::kFolder);
    SmallFileSystem fs(dir.work() + "/small", std::size_t{8} << 20, 64);
    if (!fs.mounted()) GTEST_SKIP() << "no private mount here";
    const std::string file = fs.folder() + "/f";
    {
        FileHandle fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_EQ(::ftruncate(fd.get(), std::int64_t{32} << 20), 0);
    }
    const ToolResult r = RunTool({"flip", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vemlo-tool: " + file + ": There is not enough space on the disk.\n");
    EXPECT_TRUE(TempEnv::ReadFile(file) == std::string(std::size_t{32} << 20, '\0'));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_blocks, 0) << "no block of the file was kept";
    EXPECT_TRUE(Journals().empty());
}

}  // namespace
}  // namespace vemlo::test
