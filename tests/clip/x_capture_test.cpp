// Clipboard Capture and our clipboard bytes under a real X server: each test starts Xvfb and
// runs itself again in a child process on it, where xclip is the other program.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/clipboard.h"
#include "platform/text.h"
#include "support/app_fixture.h"
#include "support/x_server.h"

namespace vemlo::test {
namespace {

class XClipboardTest : public AppTest {
  protected:
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    // Another program copies the bytes (xclip keeps them on the clipboard in the background).
    static void OtherProgramCopies(const std::string& bytes) {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-i"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(bytes.data(), static_cast<qint64>(bytes.size()));
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(5000));
    }
    // What another program reads from the clipboard in the given format.
    static std::string OtherProgramReads(const char* format) {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", format});
        // The clipboard is ours: keep answering while xclip asks.
        QElapsedTimer t;
        t.start();
        while (xclip.state() != QProcess::NotRunning && t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            xclip.waitForFinished(10);
        }
        const QByteArray out = xclip.readAllStandardOutput();
        return std::string(out.constData(), static_cast<std::size_t>(out.size()));
    }
    // Runs events until the text is as expected or 5 seconds have passed.
    bool WaitForText(const std::string& expected) {
        QElapsedTimer t;
        t.start();
        while (Text() != expected && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Text() == expected;
    }
    // Runs events a while, for anything that should not come.
    static void Settle() { QTest::qWait(300); }
};

TEST_F(XClipboardTest, TextCopiedByAnotherProgramIsInsertedOnce) {
    if (!OnX()) return RunThisTestOnX({"xclip"});
    ASSERT_TRUE(Start());
    OtherProgramCopies("before");
    ASSERT_TRUE(WaitForText(""));
    w().Dispatch(cmd::kClipboardCapture);
    ASSERT_TRUE(WaitForText("before\r\n")) << Text();

    OtherProgramCopies("abc");
    EXPECT_TRUE(WaitForText("before\r\nabc\r\n")) << Text();
    Settle();
    EXPECT_EQ(Text(), "before\r\nabc\r\n") << "exactly once";

    // Two copies one after the other: two insertions.
    OtherProgramCopies("one");
    EXPECT_TRUE(WaitForText("before\r\nabc\r\none\r\n")) << Text();
    OtherProgramCopies("two");
    EXPECT_TRUE(WaitForText("before\r\nabc\r\none\r\ntwo\r\n")) << Text();

    // Text from elsewhere arrives in the locale's encoding; the spacing setting doubles the
    // line break.
    state().settings.captureSpacing = 1;
    const std::string naive = EncodeText(QString::fromUtf8("na\xC3\xAFve"));
    OtherProgramCopies("na\xC3\xAFve");
    EXPECT_TRUE(WaitForText("before\r\nabc\r\none\r\ntwo\r\n" + naive + "\r\n\r\n")) << Text();

    // Read-only: nothing goes in.
    const std::string text = Text();
    w().Dispatch(cmd::kReadOnly);
    OtherProgramCopies("read-only");
    Settle();
    EXPECT_EQ(Text(), text);

    // Switched off: nothing either.
    w().Dispatch(cmd::kReadOnly);
    w().Dispatch(cmd::kClipboardCapture);
    OtherProgramCopies("off");
    Settle();
    EXPECT_EQ(Text(), text);
}

TEST_F(XClipboardTest, OurCopiesKeepEveryByteForOtherPrograms) {
    if (!OnX()) return RunThisTestOnX({"xclip"});
    ASSERT_TRUE(Start());
    const std::string bytes("a\0b\xFF\r\n\x80z", 8);
    Type("[" + bytes + "]");
    edit().SetSelection(1, 1 + static_cast<std::int64_t>(bytes.size()));
    w().Dispatch(cmd::kCopy);
    // Another instance reads our own format; plain-text readers get the same bytes.
    EXPECT_EQ(OtherProgramReads("application/x-vemlo-bytes"), bytes);
    EXPECT_EQ(OtherProgramReads("text/plain"), bytes);

    // Pasted back, byte for byte.
    edit().ClearAll();
    w().Dispatch(cmd::kPaste);
    EXPECT_EQ(Text(), bytes);

    // Capture takes our own copy once, though the X server announces it too.
    edit().ClearAll();
    w().Dispatch(cmd::kClipboardCapture);
    ASSERT_TRUE(WaitForText(bytes + "\r\n"));
    Type("!");
    edit().SetSelection(0, 1);
    w().Dispatch(cmd::kCopy);
    EXPECT_TRUE(WaitForText("a\r\n" + bytes.substr(1) + "\r\n!")) << Text();
    Settle();
    EXPECT_EQ(Text(), "a\r\n" + bytes.substr(1) + "\r\n!");
}

}  // namespace
}  // namespace vemlo::test
