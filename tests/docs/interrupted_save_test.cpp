// A save that rewrites a file in place (a file with other hard links), killed at chosen
// moments (fault points armed through VEMLO_FAULT_POINT in a child process): the next start
// or the next open of the file says so and finishes it from the kept text, so the file is the
// old or the new bytes whole, never a mix.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>

#include "docs/interrupted_writes.h"
#include "support/app_fixture.h"
#include "sys/files.h"
#include "sys/paths.h"
#include "sys/write_recovery.h"

namespace vemlo::test {
namespace {

class InterruptedSaveTest : public AppTest {
  protected:
    // A file with a second hard link, so that Save rewrites it in place.
    std::string LinkedFile(const std::string& bytes) {
        const std::string path = env.WriteFile("linked.txt", bytes);
        const std::string second = env.work() + "/second.txt";
        ::unlink(second.c_str());
        EXPECT_EQ(::link(path.c_str(), second.c_str()), 0);
        return path;
    }
    // Saves `bytes` over the file in a child process that is killed at the fault point.
    static void SaveKilledAt(const std::string& path, const std::string& bytes,
                             const std::string& point) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("VEMLO_FAULT_POINT", point.c_str(), 1);
            (void)ReplaceFileContents(path, bytes.size(), [&](int fd) {
                return WriteFully(fd, bytes.data(), bytes.size());
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point;
    }
    static std::size_t Records() {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(RecoveryFolder()))
            n += e.path().filename().string().starts_with("inplace-");
        return n;
    }
};

std::string Binary(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

TEST_F(InterruptedSaveTest, KilledAtFivePointsTheSaveIsFinishedFromTheKeptText) {
    Start();
    const std::string old(2 << 20, 'o');
    const std::string fresh = Binary((3 << 20) + 1234, 3);  // four pieces of the copy
    const struct {
        const char* point;
        bool touched;  // whether the file had begun to change
    } cases[] = {
        {"inplace-text:1", false},    // while the new text was kept
        {"inplace-record:1", false},  // the text kept, the file not yet touched
        {"inplace-write:1", true},    // one piece of the new text written
        {"inplace-write:2", true},
        {"inplace-write:4", true},  // all written, not yet cut and flushed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const std::string path = LinkedFile(old);
        SaveKilledAt(path, fresh, c.point);
        const std::string left = TempEnv::ReadFile(path);
        if (c.touched) {
            EXPECT_NE(left, old) << "the kill came after the file began to change";
        } else {
            EXPECT_EQ(left, old);
        }
        const bool recorded = c.point != std::string("inplace-text:1");
        if (recorded) ui.Answer(kIdYes);
        OfferInterruptedWrites(w().context());
        if (recorded) {
            EXPECT_EQ(ui.log.back().text, InterruptedWriteQuestion(path));
        }
        const std::string now = TempEnv::ReadFile(path);
        const bool whole = now == (recorded ? fresh : old);
        EXPECT_TRUE(whole);
        EXPECT_EQ(Records(), 0u);
        std::printf("in-place save killed at %-17s: %s, the file is the %s bytes whole%s\n",
                    c.point, recorded ? "finished" : "nothing to finish", recorded ? "new" : "old",
                    whole ? "" : ": NO, IT IS MIXED");
    }
    EXPECT_EQ(TempEnv::ReadFile(env.work() + "/second.txt"), fresh) << "one file, two names";
}

TEST_F(InterruptedSaveTest, TheNextStartAndTheNextOpenOfTheFileOfferToFinishIt) {
    const std::string old(2 << 20, 'o');
    const std::string fresh(3 << 20, 'n');
    const std::string path = LinkedFile(old);
    SaveKilledAt(path, fresh, "inplace-write:1");
    const std::string mixed = TempEnv::ReadFile(path);
    ASSERT_NE(mixed, old);
    ASSERT_NE(mixed, fresh);

    // At the start: said, naming the file; No leaves it all as it is.
    ui.Answer(kIdNo);
    Start();
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0].text, InterruptedWriteQuestion(path));
    EXPECT_EQ(ui.log[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(TempEnv::ReadFile(path) == mixed);
    EXPECT_EQ(Records(), 1u);

    // Opening the file asks again; Yes finishes it, and the document is the new text.
    ui.AnswerFile(path);
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(ui.log.back().text, InterruptedWriteQuestion(path));
    EXPECT_TRUE(TempEnv::ReadFile(path) == fresh);
    EXPECT_TRUE(edit().TextRange(0, edit().Length()) == fresh);
    EXPECT_EQ(Records(), 0u);

    // A later save of it in place leaves no record either.
    Type("x");
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_TRUE(TempEnv::ReadFile(path) == "x" + fresh);
    EXPECT_EQ(Records(), 0u);
}

// The file of an interrupted save deleted since, or another file given its name: the kept
// text cannot go into it, and is offered to be saved under a name the user chooses. No, or
// the dialog cancelled, keeps the record for the next start; the file at the old name is never
// touched.
TEST_F(InterruptedSaveTest, AFileGoneOrReplacedSinceGetsTheKeptTextUnderAChosenName) {
    const std::string fresh = Binary((2 << 20) + 77, 5);
    const std::string path = LinkedFile(std::string(1 << 20, 'o'));
    SaveKilledAt(path, fresh, "inplace-write:1");
    ASSERT_EQ(::unlink(path.c_str()), 0);

    ui.Answer(kIdNo);
    Start();
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0].text, InterruptedWriteElsewhereQuestion(path));
    EXPECT_EQ(ui.log[0].buttons, Buttons::YesNo);
    EXPECT_EQ(Records(), 1u);

    ui.Answer(kIdYes);
    ui.AnswerFile(std::nullopt);  // the dialog cancelled
    OfferInterruptedWrites(w().context());
    EXPECT_EQ(Records(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Another file has the name now: it stays as it is; the text goes where the user says.
    env.WriteFile("linked.txt", "another file");
    const std::string chosen = env.work() + "/kept.bin";
    ui.Answer(kIdYes);
    ui.AnswerFile(chosen);
    const std::size_t asked = ui.log.size();
    OfferInterruptedWrites(w().context());
    ASSERT_GT(ui.log.size(), asked);
    EXPECT_EQ(ui.log[asked].text, InterruptedWriteElsewhereQuestion(path));
    EXPECT_TRUE(TempEnv::ReadFile(chosen) == fresh);
    EXPECT_EQ(TempEnv::ReadFile(path), "another file");
    EXPECT_EQ(Records(), 0u);
}

TEST_F(InterruptedSaveTest, TheRecordIsPrivateAndAWriteStillRunningIsNotTakenForAKilledOne) {
    const std::string path = LinkedFile("old text");
    Start(path);
    edit().SetSelection(0, edit().Length());
    Type("new text");
    std::size_t during = 99;
    mode_t mode = 0;
    ui.onWaitCursor = [&] {
        // While the text is kept: the record is there, 0600, and not an interrupted one.
        during = FindInterruptedWrites().size();
        for (const auto& e : std::filesystem::directory_iterator(RecoveryFolder()))
            mode = std::filesystem::status(e.path()).permissions() == std::filesystem::perms(0600)
                       ? 0600
                       : 1;
    };
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    ui.onWaitCursor = nullptr;
    EXPECT_EQ(during, 0u);
    EXPECT_EQ(mode, 0600u);
    EXPECT_EQ(TempEnv::ReadFile(path), "new text");
    EXPECT_EQ(Records(), 0u);
}

}  // namespace
}  // namespace vemlo::test
