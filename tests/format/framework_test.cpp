// The transformation framework through the real window: what is selected afterwards, undo,
// the modified flag and title, refusals, empty selections from F2 and F4, and the keys that
// reach the framework while the Format menu is closed.
#include <QProcess>
#include <QTest>
#include <cstdlib>

#include "format/transformation.h"
#include "format_fixture.h"
#include "platform/text.h"

namespace vemlo::test {
namespace {

// Looked up instead of spelled out, so the refusals below are compared with whatever text
// SystemErrorText gives for this code. As a namespace-scope constant it is built before a
// fixture's SetUp runs, so the lookup has to work without the window.
const std::string kInvalidParameter = SystemErrorText(kErrorInvalidParameter);

// The three selected bytes 00 FF 61 become six digits, so a selection of 1 to 4 grows to 1 to 7.
// Ctrl turns the six digits back into three bytes and the end returns to 4.
TEST_F(FormatTest, BinHexSelectsTheNewCharactersAndCtrlBringsTheBytesBack) {
    // The explicit length 5 keeps the bytes after the NUL, which would otherwise end the string.
    // The literal is split after \xFF because a following "a" would be read as one more
    // hexadecimal digit of the escape.
    SetText(
        std::string("x\x00\xFF"
                    "ay",
                    5));
    Select(1, 4);
    Run(cmd::kBinHex);
    EXPECT_EQ(Text(), "x00FF61y");
    EXPECT_EQ(Selection(), (std::pair<std::int64_t, std::int64_t>{1, 7}));
    // There is no Select before this run: it works on the selection the first run left, so a wrong
    // selection there would also spoil the text here.
    Run(cmd::kBinHex, true);
    EXPECT_EQ(Text(), std::string("x\x00\xFF"
                                  "ay",
                                  5));
    EXPECT_EQ(Selection(), (std::pair<std::int64_t, std::int64_t>{1, 4}));
}

// The new end has to come from the length of the result, not from the old selection. In the sort
// row, 8 selected bytes become 10, because the last line "cc" gains a CR LF, so 1 to 9 becomes 1
// to 11. In the last row three spaces shrink to nothing and the selection collapses to 1, 1.
TEST_F(FormatTest, TheResultIsSelectedExactlyWhateverItsLength) {
    struct Case {
        const char* what;
        std::string text;
        std::int64_t start, end;  // end -1: to the end of the document
        cmd::Id id;
        bool ctrl, shift;
        std::string after;
        std::int64_t selStart, selEnd;
    } cases[] = {
        {"to the very end", "abc", 1, -1, cmd::kUpperCase, false, false, "aBC", 1, 3},
        {"longer, to the end", "ab\ncd", 0, -1, cmd::kLineEnds, false, false, "ab\r\ncd", 0, 6},
        {"shorter, inside", "[a  b]", 1, 5, cmd::kTrimSpaces, false, true, "[a b]", 1, 4},
        {"sorted with a line end added", "xb\r\na\r\nccy", 1, 9, cmd::kSortLines, false, false,
         "xa\r\nb\r\ncc\r\ny", 1, 11},
        {"emptied", "x   y", 1, 4, cmd::kTrimSpaces, true, true, "xy", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetText replaces the whole document and clears the modified flag, so a row doesn't
        // depend on the one before it.
        SetText(c.text);
        Select(c.start, c.end);
        Run(c.id, c.ctrl, c.shift);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Selection(), (std::pair{c.selStart, c.selEnd}));
        EXPECT_TRUE(ui.BoxTexts().empty());
    }
    // The emptied selection's title shows the new length.
    EXPECT_EQ(Title(), "VEMLO - No file name*  [2]");
}

// The text is 7 + 2 + 5 + 2 = 16 bytes with CR LF and 14 with LF alone, which is what the
// bracketed number in the title follows. Undo restores the text and the length, but the star
// stays: taking the change back does not clear the modified flag.
TEST_F(FormatTest, OneUndoGivesTheSelectionBackAndTheTitleFollows) {
    const std::string before = "one two\r\nthree\r\n";
    SetText(before);
    EXPECT_EQ(Title(), "VEMLO - No file name  [16]");
    Select(0, -1);
    Run(cmd::kLineEnds, true);  // to UNIX: shorter
    EXPECT_EQ(Text(), "one two\nthree\n");
    EXPECT_TRUE(state().modified);
    EXPECT_EQ(Title(), "VEMLO - No file name*  [14]");
    ASSERT_TRUE(edit().CanUndo());
    edit().Undo();
    EXPECT_EQ(Text(), before);
    // This also relies on SetText leaving no undo record. If loading the text could be undone,
    // CanUndo would still be true here.
    EXPECT_FALSE(edit().CanUndo()) << "the transformation was one undoable step";
    EXPECT_EQ(Title(), "VEMLO - No file name*  [16]");
}

// Ctrl+Y and Shift+Ctrl+Z redo a transformation Ctrl+Z took back: the result again, selected
// as the run left it, in one step.
TEST_F(FormatTest, RedoKeysBringTheResultBackSelected) {
    // The three rows cover a result of the same length, a longer one and a shorter one, since redo
    // has to work out the new end of the selection. For the shorter one, "d\r\nf" at 4 to 8
    // becomes "d\nf" at 4 to 7.
    struct Case {
        const char* what;
        cmd::Id id;
        bool ctrl;
        std::string result;
        std::int64_t selStart, selEnd;
    } cases[] = {
        {"Upper Case, same length", cmd::kUpperCase, false, "abc DEF gh", 4, 7},
        {"Bin/Hex, longer", cmd::kBinHex, false, "abc 646566 gh", 4, 10},
        {"UNIX/MAC-DOS to UNIX, shorter", cmd::kLineEnds, true, "abc d\nf gh", 4, 7},
    };
    const QKeyCombination redoKeys[] = {
        QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
        QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Z),
    };
    for (const Case& c : cases) {
        for (const QKeyCombination& redo : redoKeys) {
            SCOPED_TRACE(std::string(c.what) + " redone with " +
                         QKeySequence(redo).toString().toStdString());
            const std::string before = c.id == cmd::kLineEnds ? "abc d\r\nf gh" : "abc def gh";
            SetText(before);
            Select(4, c.id == cmd::kLineEnds ? 8 : 7);
            Run(c.id, c.ctrl);
            ASSERT_EQ(Text(), c.result);
            // Undo and redo go through key presses on the edit widget, not through calls to
            // edit().Undo(), so the key handling is tested along with the history.
            QTest::keyClick(edit().Widget(), Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(Text(), before);
            // Undo leaves the caret after the bytes it put back, nothing selected.
            const std::int64_t restoredEnd = c.id == cmd::kLineEnds ? 8 : 7;
            EXPECT_EQ(Selection(), (std::pair{restoredEnd, restoredEnd}));
            QTest::keyClick(edit().Widget(), redo.key(), redo.keyboardModifiers());
            EXPECT_EQ(Text(), c.result);
            EXPECT_EQ(Selection(), (std::pair{c.selStart, c.selEnd}));
            EXPECT_EQ(Selected(), c.result.substr(static_cast<std::size_t>(c.selStart),
                                                  static_cast<std::size_t>(c.selEnd - c.selStart)));
            // The selection is checked twice, once in the edit control and once in the window's
            // own state. A redo that moved only the control's selection would pass the earlier
            // checks and fail here.
            EXPECT_EQ(state().selectionStart, c.selStart) << "the window heard of it";
            EXPECT_EQ(state().selectionEnd, c.selEnd);
            // Still one step: one Undo takes it all back again, and nothing older is left.
            QTest::keyClick(edit().Widget(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Text(), before);
            EXPECT_FALSE(edit().CanUndo());
        }
    }
}

// The rows sit just outside what the operations accept: the first text has two lines but only 5
// bytes, the second is long enough but has one line, and "616" leaves a digit without a partner.
TEST_F(FormatTest, RefusalsShowTheInvalidParameterTextAndChangeNothing) {
    struct Case {
        const char* what;
        std::string text;
        cmd::Id id;
        bool ctrl;
    } cases[] = {
        {"sort under six bytes", "b\r\na\r", cmd::kSortLines, false},
        {"sort of one line", "just one line", cmd::kSortLines, false},
        {"hexadecimal of odd length", "616", cmd::kBinHex, true},
        {"hexadecimal of one character", "6", cmd::kBinHex, true},
        {"Base64 of one character", "Y", cmd::kBase64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row, so the comparison below demands exactly one message
        // from this run.
        ui.log.clear();
        SetText(c.text);
        Select(0, -1);
        Run(c.id, c.ctrl);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Selected(), c.text);
        EXPECT_FALSE(state().modified);
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{kInvalidParameter});
        EXPECT_EQ(ui.waitDepth, 0);
    }
}

// F2 repeats the last command with whatever is selected now, also nothing.
TEST_F(FormatTest, AnEmptySelectionFromRepeatStreamsBackNothingOrIsRefusedItsOutputBuffer) {
    const std::string noMemory = SystemErrorText(kErrorNotEnoughMemory);
    // The boxes column separates two outcomes for an empty selection: the first three commands
    // finish silently, and the other three show the out-of-memory message. In both cases the text
    // and the caret stay as they were.
    struct Case {
        cmd::Id id;
        std::vector<std::string> boxes;
    } cases[] = {
        {cmd::kLowerCase, {}},      {cmd::kReverse, {}},        {cmd::kTrimSpaces, {}},
        {cmd::kBinHex, {noMemory}}, {cmd::kBase64, {noMemory}}, {cmd::kLineEnds, {noMemory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ui.log.clear();
        SetText("Some Text");
        Select(0, 4);
        // A run over a real selection comes first because F2 needs a last command to repeat. The
        // log is not cleared afterwards, so the check of the boxes also proves that this first run
        // showed none.
        Run(c.id);
        ASSERT_EQ(w().lastCommand(), c.id);
        SetText("Some Text");
        Select(4, 4);
        w().Dispatch(cmd::kRepeat, true);
        // Pump comes before the checks after a repeat, as it does after kRunF4 below. Commands
        // dispatched directly are checked at once.
        Pump();
        EXPECT_EQ(Text(), "Some Text");
        EXPECT_EQ(Selection(), (std::pair<std::int64_t, std::int64_t>{4, 4}));
        EXPECT_EQ(ui.BoxTexts(), c.boxes);
        EXPECT_EQ(ui.waitDepth, 0);
    }
}

// The limit applies to the whole document, not to the selection. Converting all four line ends
// gives 8 + 4 = 12 bytes, which is refused as a whole; converting the first two gives 8 + 2 = 10,
// which equals the limit and is accepted.
TEST_F(FormatTest, AResultPastTheTextLimitIsNotCutShort) {
    SetText("a\nb\nc\nd\n");
    edit().SetTextLimit(10);
    Select(0, -1);
    Run(cmd::kLineEnds);  // 12 bytes would not fit
    EXPECT_EQ(Text(), "a\nb\nc\nd\n");
    EXPECT_EQ(Selection(), (std::pair<std::int64_t, std::int64_t>{0, 8}));
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Exceeded edit space"});
    EXPECT_FALSE(state().modified);
    Select(0, 4);
    Run(cmd::kLineEnds);  // 10 bytes fit exactly
    EXPECT_EQ(Text(), "a\r\nb\r\nc\nd\n");
}

TEST_F(FormatTest, CtrlLCtrlUAndF4ReachTheFrameworkWhileTheMenuIsClosed) {
    SetText("MiXed");
    Select(0, -1);
    w().Dispatch(cmd::kReadOnly);
    w().Dispatch(cmd::kLowerCase, true);
    EXPECT_EQ(Text(), "mixed");
    w().Dispatch(cmd::kReadOnly);
    keys.held.shift = true;
    w().Dispatch(cmd::kUpperCase, true);  // the key is read as the command runs
    // The keys are released before F4 runs. With Shift still held, kUpperCase would capitalise
    // words again and leave "Mixed" where "MIXED" is expected.
    keys.held = {};
    EXPECT_EQ(Text(), "Mixed");
    state().settings.f4Command = cmd::kUpperCase;
    w().Dispatch(cmd::kRunF4, true);
    Pump();
    EXPECT_EQ(Text(), "MIXED");
}

TEST_F(FormatTest, TheKeysReachTheFrameworkAsAccelerators) {
    SetText("MiXed key value");
    // Qt delivers shortcuts only in an active window, so the window is activated, the editor
    // focused and the events pumped before the first key press.
    w().activateWindow();
    edit().setFocus();
    Pump();
    Select(0, 5);
    QTest::keyClick(edit().Widget(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Text(), "mixed key value");
    QTest::keyClick(edit().Widget(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Text(), "MIXED key value");
    Select(6, -1);
    ui.CancelDialog<ArgumentBox>();  // the function code's box
    QTest::keyClick(edit().Widget(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(ui.Idle());
    // The command counts as the last one even though its box was cancelled.
    EXPECT_EQ(w().lastCommand(), cmd::kFunctionCode);
}

// Case follows how the text is shown: UTF-8 letters in a UTF-8 locale, Latin-1 otherwise;
// a length never changes. The test runs itself again in the other kind of locale.
TEST_F(FormatTest, CaseFollowsTheLocalesTextAndKeepsLengths) {
    const std::string text = "caf\xC3\xA9 \xE9t\xE9";  // UTF-8 e-acute, then Latin-1 ones
    SetText(text);
    Select(0, -1);
    Run(cmd::kUpperCase);
    if (LocaleIsUtf8())
        EXPECT_EQ(Text(), "CAF\xC3\x89 \xE9T\xE9");  // bytes that are not UTF-8 stay
    else
        EXPECT_EQ(Text(), "CAF\xC3\xA9 \xC9T\xC9");  // 0xC3 is a capital already; 0xA9 no letter
    Select(0, -1);
    Run(cmd::kLowerCase);
    // Only the UTF-8 case gets back to the starting text. In Latin-1 the byte C3 counts as a
    // capital, so lowering it gives E3, while A9 is no letter and stays.
    EXPECT_EQ(Text(), LocaleIsUtf8() ? text : "caf\xE3\xA9 \xE9t\xE9");
    // The child stops here. Without this check each child would start another one without end.
    if (std::getenv("VEMLO_CASE_CHILD")) return;

    QProcess child;
    QStringList environment = QProcess::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so the child gets the opposite kind of
    // locale whatever the parent inherited.
    environment << "VEMLO_CASE_CHILD=1" << (LocaleIsUtf8() ? "LC_ALL=C" : "LC_ALL=C.UTF-8");
    child.setEnvironment(environment);
    // On Linux this path is the running test program itself. The filter spells out the name of
    // this test, so the two must be renamed together; otherwise the child would not run it.
    child.start("/proc/self/exe",
                {"--gtest_filter=FormatTest.CaseFollowsTheLocalesTextAndKeepsLengths"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

// With nothing selected the command ends before it asks for the code, so no box is queued here. An
// empty selection is handled differently by Patch, which still asks and reports.
TEST_F(FormatTest, TheFunctionCodeCommandDoesNothingWithoutASelection) {
    SetText("key value");
    Select(3, 3);
    w().Dispatch(cmd::kFunctionCode, true);
    EXPECT_TRUE(ui.log.empty()) << "no prompt";
    EXPECT_EQ(Text(), "key value");
}

}  // namespace
}  // namespace vemlo::test
