// The Direct menu on a file whose earlier in-place run (here vemlo-tool's, killed at a fault
// point) was interrupted: it says so with the offset, and completes the earlier run (its
// passphrase asked again and checked), undoes the part done, or leaves the file alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "core/prompts.h"
#include "operations/mapped_operation.h"
#include "support/app_fixture.h"
#include "support/test_files.h"
#include "transform/complement.h"
#include "transform/rc4.h"

namespace vemlo::test {
namespace {

const std::string kSuccess = "The operation completed successfully.";
constexpr std::size_t kPiece = std::size_t{16} << 20;

std::span<std::uint8_t> Span(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

// vemlo-tool OP FILE (the passphrase on descriptor 3) killed at the fault point.
void ToolKilledAt(const std::string& op, const std::string& file, const std::string& point) {
    int pass[2];
    ASSERT_EQ(::pipe(pass), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pass[0], 3);
        ::setenv("VEMLO_FAULT_POINT", point.c_str(), 1);
        ::execl(VEMLO_TOOL, VEMLO_TOOL, op.c_str(), file.c_str(), "--passphrase-fd", "3", nullptr);
        ::_exit(127);
    }
    ::close(pass[0]);
    (void)!::write(pass[1], "Pass Phrase\n", 12);
    ::close(pass[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

class InterruptedDirectTest : public AppTest {
  protected:
    void SetUp() override { Start(); }
    void AnswerPassphrase(const std::string& phrase) {
        ui.AnswerDialog<ArgumentBox>([phrase](ArgumentBox& box) {
            box.SetField(0, phrase);
            box.SetField(1, phrase);
            box.Confirm();
            return true;
        });
    }
    std::string Question(const std::string& path, std::uint64_t offset, const char* name) {
        return InterruptedRunText(offset) + "\n" + path + "\n\n" + name +
               " was not finished.\n\nYes completes it, No undoes the part done, Cancel leaves "
               "the file as it is.";
    }
};

TEST_F(InterruptedDirectTest, TheEarlierRunIsCompletedWithItsOwnPassphraseOnly) {
    const std::string old = RandomBytes(2 * kPiece + 4321, 1);
    const std::string path = env.WriteFile("data.bin", old);
    ToolKilledAt("rc4", path, "direct-write:3");  // half-way through the second piece
    const std::string half = TempEnv::ReadFile(path);
    std::string encrypted = old;
    const std::string key = "Pass Phrase";
    Rc4WithKey(Span(encrypted), {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});

    // Another Direct command finds it; a wrong passphrase changes nothing.
    ui.AnswerFile(path);
    ui.Answer(kIdYes);
    AnswerPassphrase("pass phrase");
    w().Dispatch(cmd::kDirectHalvane);
    EXPECT_EQ(ui.log[1].text, Question(path, kPiece, "Rc4"));
    EXPECT_EQ(ui.log[1].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(ui.log.back().text, kWrongPassphraseText);
    EXPECT_TRUE(TempEnv::ReadFile(path) == half);

    // Cancel leaves it too; then Yes with the right one completes the Rc4.
    ui.AnswerFile(path);
    ui.Answer(kIdCancel);
    w().Dispatch(cmd::kDirectFlip);
    EXPECT_TRUE(TempEnv::ReadFile(path) == half);
    ui.log.clear();
    ui.AnswerFile(path);
    ui.Answer(kIdYes);
    AnswerPassphrase(key);
    w().Dispatch(cmd::kDirectFlip);
    EXPECT_EQ(ui.BoxTexts().back(), kSuccess);
    EXPECT_TRUE(TempEnv::ReadFile(path) == encrypted);
    // And it is over: the next Flip is a Flip.
    ui.AnswerFile(path);
    w().Dispatch(cmd::kDirectFlip);
    Complement(Span(encrypted));
    EXPECT_TRUE(TempEnv::ReadFile(path) == encrypted);
}

TEST_F(InterruptedDirectTest, NoUndoesThePartDone) {
    const std::string old = RandomBytes(2 * kPiece + 99, 2);
    const std::string path = env.WriteFile("data.bin", old);
    ToolKilledAt("flip", path, "direct-write:1");  // half-way through the first piece
    ASSERT_FALSE(TempEnv::ReadFile(path) == old);
    ui.AnswerFile(path);
    ui.Answer(kIdNo);
    w().Dispatch(cmd::kDirectFlip);
    EXPECT_EQ(ui.log[1].text, Question(path, 0, "Flip"));
    EXPECT_EQ(ui.BoxTexts().back(), kSuccess);
    EXPECT_TRUE(TempEnv::ReadFile(path) == old);
}

}  // namespace
}  // namespace vemlo::test
