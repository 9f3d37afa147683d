// Paste, Swap, Crop, Find Clipboard, the right-click preview and Clipboard Capture, through the
// real Main window (offscreen: the clipboard is this process's own).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "app/menus.h"
#include "clip/clipboard_commands.h"
#include "docs/document_io.h"
#include "platform/clipboard.h"
#include "platform/text.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

// Text put there by another program: plain text, no bytes of ours.
void ForeignCopy(const std::string& utf8) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

QMimeData* ImageData() {
    auto* image = new QMimeData;
    image->setData("image/png", QByteArray("\x89PNG", 4));
    return image;
}

class ClipboardToolsTest : public AppTest {
  protected:
    void SetUp() override {
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(Start());
    }
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    void SetText(const std::string& bytes) {
        edit().ClearAll();
        Type(bytes);
    }
    using Sel = std::pair<std::int64_t, std::int64_t>;
    Sel Selection() {
        const auto sel = edit().GetSelection();
        return {sel.start, sel.end};
    }
    QString PreviewShown() {
        QMenu* menu = w().menus().rightClickMenu();
        w().InitMenuPopup(menu);
        QAction* item = MenuSet::Find(menu, cmd::kClipPreview);
        EXPECT_NE(item, nullptr);
        EXPECT_FALSE(item->isEnabled());
        return item ? item->text() : QString();
    }
};

TEST_F(ClipboardToolsTest, SwapPutsTheClipboardInPlaceOfTheSelection) {
    SetText("aXb");
    SetClipboardBytes("Y");
    edit().SetSelection(1, 2);
    w().Dispatch(cmd::kSwap);
    EXPECT_EQ(Text(), "aYb");
    EXPECT_EQ(Selection(), Sel(1, 1)) << "caret before Y";
    EXPECT_EQ(ClipboardBytes(), "X");

    // Longer and shorter texts both ways, bytes kept.
    SetText(std::string("one\0two", 7));
    SetClipboardBytes("\xFF\r\n\xFE");
    edit().SetSelection(3, 4);
    w().Dispatch(cmd::kSwap);
    EXPECT_EQ(Text(), "one\xFF\r\n\xFEtwo");
    EXPECT_EQ(ClipboardBytes(), std::string("\0", 1));
    edit().SetSelection(3, 7);
    w().Dispatch(cmd::kSwap);
    EXPECT_EQ(Text(), std::string("one\0two", 7));
    EXPECT_EQ(ClipboardBytes(), "\xFF\r\n\xFE");
}

TEST_F(ClipboardToolsTest, SwapWithoutClipboardTextCutsAndReadOnlyChangesNothing) {
    SetText("aXb");
    QGuiApplication::clipboard()->clear();
    edit().SetSelection(1, 2);
    w().Dispatch(cmd::kSwap);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(ClipboardBytes(), "X");

    SetText("aXb");
    SetClipboardBytes("Y");
    w().Dispatch(cmd::kReadOnly);
    edit().SetSelection(1, 2);
    w().Dispatch(cmd::kSwap);
    EXPECT_EQ(Text(), "aXb");
    EXPECT_EQ(ClipboardBytes(), "Y");
}

TEST_F(ClipboardToolsTest, CropKeepsOnlyTheSelection) {
    SetText(std::string("head\r\nKEEP\0\xFF\r\ntail", 18));
    edit().SetSelection(6, 12);
    w().Dispatch(cmd::kCrop);
    const std::string kept("KEEP\0\xFF", 6);
    EXPECT_EQ(Text(), kept);
    EXPECT_EQ(ClipboardBytes(), kept);

    // Without a selection nothing is copied: the whole text becomes the earlier clipboard.
    SetText("whole text");
    SetClipboardBytes("before");
    edit().SetSelection(3, 3);
    w().Dispatch(cmd::kCrop);
    EXPECT_EQ(Text(), "before");
    EXPECT_EQ(ClipboardBytes(), "before");
}

TEST_F(ClipboardToolsTest, PasteKeepsEveryByteAndPreselectLeavesThePastedTextSelected) {
    std::string bytes("\0\xFF\r\n\x80 x\n\r", 9);
    SetText(std::string("[") + bytes + "]");
    edit().SetSelection(1, 1 + static_cast<std::int64_t>(bytes.size()));
    w().Dispatch(cmd::kCopy);
    SetText("ab");
    w().Dispatch(cmd::kPaste);
    EXPECT_EQ(Text(), "ab" + bytes);
    EXPECT_EQ(Selection().first, Selection().second) << "without the setting, the caret follows";

    struct Case {
        std::string text, clip;
        std::int64_t start, end;
        std::string expected;
        std::int64_t selStart, selEnd;
    } cases[] = {
        {"xxABCyy", "12345", 2, 5, "xx12345yy", 2, 7},  // five over three
        {"xxABCyy", "1", 2, 5, "xx1yy", 2, 3},          // one over three
        {"xy", "123", 1, 1, "x123y", 1, 4},             // at the caret
    };
    state().settings.preselectPaste = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SetText(c.text);
        SetClipboardBytes(c.clip);
        edit().SetSelection(c.start, c.end);
        w().Dispatch(cmd::kPaste);
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(Selection(), Sel(c.selStart, c.selEnd));
    }
}

TEST_F(ClipboardToolsTest, FindClipboardTakesTheFirst78BytesAndPostsFind) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
    SetClipboardBytes(hundred);
    state().findText = "old";
    w().Dispatch(cmd::kFindClipboard);
    EXPECT_EQ(state().findText, hundred.substr(0, 78));
    EXPECT_NE(w().lastCommand(), cmd::kFind) << "Find comes from the loop, not at once";
    Pump();
    EXPECT_EQ(w().lastCommand(), cmd::kFind);

    // Nothing on the clipboard: the Find text stays and nothing is posted.
    QGuiApplication::clipboard()->clear();
    w().Dispatch(cmd::kFindClipboard);
    Pump();
    EXPECT_EQ(state().findText, hundred.substr(0, 78));
    EXPECT_EQ(w().lastCommand(), cmd::kFindClipboard);
}

TEST_F(ClipboardToolsTest, PreviewShowsFifteenCharactersAsText) {
    std::string accents;
    for (int i = 0; i < 17; ++i) accents += "\xC3\xA9";
    struct Case {
        std::string clip;
        QString shown;  // as the item's text (Qt's "&&" is one "&")
    } cases[] = {
        {std::string(100, 'q'), QString(15, 'q')},
        {"R&D", "R&&D"},
        {"a\tb\r\nc", "a b  c"},
        {"&&&&&&&&&&&&&&&&&&", QString(30, '&')},
        {"", ""},
        // Characters, not bytes: 17 two-byte letters show as 15 in a UTF-8 locale.
        {accents, LocaleIsUtf8() ? QString(15, QChar(0xE9))
                                 : QString::fromLatin1(accents.substr(0, 15).c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        SetClipboardBytes(c.clip);
        EXPECT_EQ(PreviewShown(), c.shown);
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(PreviewShown(), "");
}

TEST_F(ClipboardToolsTest, CaptureInsertsEachChangeOnceWithItsLineBreak) {
    SetText("");
    ForeignCopy("first");
    w().Dispatch(cmd::kClipboardCapture);
    EXPECT_TRUE(state().clipboardCapture);
    EXPECT_EQ(Text(), "first\r\n") << "what is on the clipboard goes in when capture starts";

    ForeignCopy("abc");
    ForeignCopy("de");
    Pump();
    EXPECT_EQ(Text(), "first\r\nabc\r\nde\r\n");

    // The same text announced again (another program took the clipboard over) is no change.
    ForeignCopy("de");
    Pump();
    EXPECT_EQ(Text(), "first\r\nabc\r\nde\r\n");

    // Bytes of ours keep NUL and 0xFF; spacing doubles the line break.
    state().settings.captureSpacing = 1;
    SetClipboardBytes(std::string("\0\xFF", 2));
    Pump();
    EXPECT_EQ(Text(), std::string("first\r\nabc\r\nde\r\n\0\xFF\r\n\r\n", 22));

    // Switched off, nothing more goes in and the text on the clipboard stays out.
    w().Dispatch(cmd::kClipboardCapture);
    EXPECT_FALSE(state().clipboardCapture);
    const std::string before = Text();
    ForeignCopy("after");
    Pump();
    EXPECT_EQ(Text(), before);
}

TEST_F(ClipboardToolsTest, CaptureTakesOurOwnCutCopySwapAndCrop) {
    SetText("aXb");
    SetClipboardBytes("Y");
    w().Dispatch(cmd::kClipboardCapture);
    EXPECT_EQ(Text(), "aXbY\r\n");

    // Each command's change of the clipboard goes in once the command is done (Cut has
    // deleted its selection by then), in place of any selection still there. The same
    // selection copied twice is two changes.
    struct Case {
        cmd::Id command;
        bool again;  // on the text the case before left, else on aXb with Y on the clipboard
        std::string expected;
    } cases[] = {
        {cmd::kCopy, false, "aX\r\nb"},
        {cmd::kCopy, true, "aX\r\n\r\nb"},
        {cmd::kCut, false, "aX\r\nb"},
        {cmd::kSwap, false, "aX\r\nYb"},  // the former selection at the caret, before Y
        {cmd::kCrop, false, "XX\r\n"},    // the document is the selection, then once more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (!c.again) {
            SetClipboardBytes("Y");
            Pump();
            SetText("aXb");
        }
        edit().SetSelection(1, 2);
        w().Dispatch(c.command);
        Pump();
        EXPECT_EQ(Text(), c.expected);
    }
}

TEST_F(ClipboardToolsTest, CaptureInsertsNothingReadOnlyOrWithoutText) {
    SetText("doc");
    w().Dispatch(cmd::kReadOnly);
    ForeignCopy("ignored");
    w().Dispatch(cmd::kClipboardCapture);
    ForeignCopy("also ignored");
    Pump();
    EXPECT_EQ(Text(), "doc");

    // Writable again: an image or an emptied clipboard brings nothing; text does.
    w().Dispatch(cmd::kReadOnly);
    QGuiApplication::clipboard()->setMimeData(ImageData());
    QGuiApplication::clipboard()->clear();
    Pump();
    EXPECT_EQ(Text(), "doc");
    ForeignCopy("text");
    Pump();
    EXPECT_EQ(Text(), "doctext\r\n");

    // The owner goes and the same text comes back: once. After an image it is new again.
    QGuiApplication::clipboard()->clear();
    ForeignCopy("text");
    Pump();
    EXPECT_EQ(Text(), "doctext\r\n");
    QGuiApplication::clipboard()->setMimeData(ImageData());
    ForeignCopy("text");
    Pump();
    EXPECT_EQ(Text(), "doctext\r\ntext\r\n");
}

TEST_F(ClipboardToolsTest, CaptureWaitsForAFileStreamingIn) {
    const std::string big(4 << 20, 'z');
    const std::string path = env.WriteFile("big", big);
    w().Dispatch(cmd::kClipboardCapture);
    bool copied = false;
    ui.onProgressStep = [&copied] {
        if (copied) return;
        copied = true;
        ForeignCopy("during");
        Pump();
    };
    state().currentFileName = path;
    ASSERT_TRUE(LoadDocument(w().context(), path, false));
    ASSERT_TRUE(copied);
    EXPECT_EQ(Text(), big) << "nothing went into the half-loaded document";
    QTest::qWait(150);
    EXPECT_EQ(Text().size(), big.size() + 8);
    EXPECT_EQ(Text().substr(0, 8), "during\r\n");
}

TEST_F(ClipboardToolsTest, CaptureEndsWithTheWindow) {
    w().Dispatch(cmd::kClipboardCapture);
    ASSERT_TRUE(Exit());
    EXPECT_FALSE(state().clipboardCapture);
    const std::int64_t length = edit().Length();
    ForeignCopy("after the window went");
    Pump();
    EXPECT_EQ(edit().Length(), length);
    // Nothing is left connected to a window that no longer exists.
    window.reset();
    ForeignCopy("and after it was deleted");
    Pump();
}

}  // namespace
}  // namespace vemlo::test
