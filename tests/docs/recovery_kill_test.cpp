// A killed editor's unsaved work comes back byte for byte: a child process runs the real
// Main window, types into a file's document (ASCII, CR LF, NUL, 0xFF and a 50 MB paste),
// says through a pipe when the recovery store holds all of it and is killed there with
// SIGKILL; the next start recovers the exact bytes under the file's name.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>

#include "app/startup.h"
#include "docs/documents.h"
#include "docs/recovery.h"
#include "platform/clipboard.h"
#include "support/app_fixture.h"
#include "sys/paths.h"
#include "sys/recovery_store.h"

namespace vemlo::test {
namespace {

constexpr const char* kChildPipe = "VEMLO_RECOVERY_CHILD_PIPE";
constexpr const char* kChildFile = "VEMLO_RECOVERY_CHILD_FILE";

// 50 MB of every byte value, with CR LF, lone CR and lone LF among them.
std::string Paste() {
    std::string s(50u << 20, '\0');
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < s.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    s.replace(1000, 2, "\r\n");
    return s;
}

const std::string kFileText = "first line\r\n";
const std::string kTyped = "Typed by hand 123";

std::string Expected() {
    return kFileText + kTyped + "\r\n" + std::string("\0\xFF", 2) + "!" + Paste();
}

void Click(EditControl& edit, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(edit.Widget(), key, modifiers);
    QCoreApplication::processEvents();
}

// The child's side: runs only when the parent started this binary for it.
TEST(RecoveryKillChild, DISABLED_TypesThenWaitsToBeKilled) {
    const char* pipeText = std::getenv(kChildPipe);
    if (!pipeText) GTEST_SKIP() << "run by RecoveryKill";
    const int pipe = std::atoi(pipeText);
    ScriptedUi ui;
    FakeKeys keys;
    FakeShell shell;
    Registry registry;
    Services services{ui, keys, registry, shell, nullptr, "vemlo"};
    int code = 0;
    std::unique_ptr<MainWindow> window = StartMainWindow(services, std::getenv(kChildFile), &code);
    ASSERT_TRUE(window);
    MainWindow& w = *window;
    EditControl& edit = w.edit();
    QCoreApplication::processEvents();
    edit.setFocus();
    Click(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit.Widget(), QString::fromStdString(kTyped));
    Click(edit, Qt::Key_Return);  // CR LF
    SetClipboardBytes(std::string("\0\xFF", 2));
    w.Dispatch(cmd::kPaste);
    QTest::keyClicks(edit.Widget(), "!");
    SetClipboardBytes(Paste());
    w.Dispatch(cmd::kPaste);
    ASSERT_TRUE(w.state().modified);
    // Said once the store on the disk holds every byte typed; then this process waits for
    // its end.
    w.parts().documents().recovery().onStored = [pipe] {
        if (write(pipe, "S", 1) != 1) std::_Exit(3);
    };
    QApplication::exec();
}

class RecoveryKill : public AppTest {};

TEST_F(RecoveryKill, AKilledEditorsWorkIsRecoveredByteForByte) {
    const std::string file = env.WriteFile("notes.txt", kFileText);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string pipeText = std::to_string(fds[1]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        setenv(kChildPipe, pipeText.c_str(), 1);
        setenv(kChildFile, file.c_str(), 1);
        const char* argv[] = {"/proc/self/exe",
                              "--gtest_filter=RecoveryKillChild.DISABLED_TypesThenWaitsToBeKilled",
                              "--gtest_also_run_disabled_tests", nullptr};
        execv(argv[0], const_cast<char**>(argv));
        _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char said = 0;
    const bool ready = poll(&p, 1, 120000) == 1 && read(fds[0], &said, 1) == 1 && said == 'S';
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    ASSERT_TRUE(ready) << "the child never said that its store was up to date";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(TempEnv::ReadFile(file), kFileText);  // nothing was saved

    const std::string expected = Expected();
    ui.Answer(kIdYes);
    Start();
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    EXPECT_EQ(ui.BoxTexts()[0].rfind("Unsaved changes to " + file + " from ", 0), 0u);
    const std::string text = edit().TextRange(0, edit().Length());
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected) << "the recovered bytes differ";
    EXPECT_EQ(state().currentFileName, file);
    EXPECT_TRUE(state().modified);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_TRUE(TempEnv::ReadFile(file) == expected);
    Pump();
    EXPECT_TRUE(FindRecoveryStores(env.stateHome() + "/vemlo").empty());
}

}  // namespace
}  // namespace vemlo::test
