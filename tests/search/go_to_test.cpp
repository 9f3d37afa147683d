// Go To Line, Go To Offset, Set Selection and Insert Byte through the real Main window.
#include "search/go_to.h"

#include <QTest>

#include "core/prompts.h"
#include "platform/edit_control.h"
#include "support/app_fixture.h"
#include "support/binary_lines.h"
#include "support/edit_access.h"
#include "sys/errors.h"

using vemlo::test::SciCall;

namespace vemlo::test {
namespace {

class GoToTest : public AppTest {
  protected:
    void SetUp() override { Start(); }
    void Document(const std::string& bytes, std::int64_t start, std::int64_t end) {
        edit().ClearAll();
        edit().ReplaceSelection(bytes, false);
        edit().EmptyUndoBuffer();
        edit().SetSelection(start, end);
    }
    std::string Text() { return edit().TextRange(0, -1); }
    std::pair<std::int64_t, std::int64_t> Selection() {
        const auto s = edit().GetSelection();
        return {s.start, s.end};
    }
    // Queues Small box answers: a text typed and Enter, or nullopt for Esc.
    void AnswerSmall(std::optional<std::string> text, SmallBoxPrompt* asked = nullptr) {
        ui.AnswerDialog<SmallBox>([text, asked](SmallBox& box) {
            if (asked) *asked = box.prompt();
            if (!text) return false;
            box.SetField(*text);
            box.Confirm();
            return true;
        });
    }
    // Queues an Argument box answer; nullopt for a field leaves its hint in place.
    void AnswerArguments(std::optional<std::string> first, std::optional<std::string> second,
                         std::vector<std::string>* shown = nullptr) {
        ui.AnswerDialog<ArgumentBox>([=](ArgumentBox& box) {
            if (shown) {
                shown->push_back(box.record().caption);
                shown->push_back(box.field(0));
                shown->push_back(box.field(1));
            }
            if (first) box.SetField(0, *first);
            if (second) box.SetField(1, *second);
            box.Confirm();
            return true;
        });
    }
    std::size_t Refusals() {
        const std::string refused = SystemErrorText(kErrorInvalidParameter);
        std::size_t n = 0;
        for (const auto& t : ui.BoxTexts()) n += t == refused;
        return n;
    }
};

// Line 1 "ab", line 2 "cdef", line 3 "g", line 4 empty.
const std::string kLines = "ab\r\ncdef\r\ng\r\n";

TEST_F(GoToTest, GoToLineAndOffset) {
    struct Case {
        cmd::Id command;
        std::optional<std::string> typed;  // nullopt: Esc
        std::int64_t caret;
        std::int64_t expected;
    } cases[] = {
        {cmd::kGoToLine, "1", 7, 0},
        {cmd::kGoToLine, "2", 0, 4},
        {cmd::kGoToLine, "3x", 0, 10} /* trailing text is ignored */,
        {cmd::kGoToLine, "4", 0, 13} /* the empty last line */,
        {cmd::kGoToLine, "0", 7, 4} /* the caret's own line */,
        {cmd::kGoToLine, "5", 7, 7} /* past the last line: the caret stays */,
        {cmd::kGoToLine, "0x2", 7, 4} /* base 10: reads as 0, the caret's line */,
        {cmd::kGoToLine, "", 7, 7},
        {cmd::kGoToLine, std::nullopt, 7, 7},
        {cmd::kGoToOffset, "0x1A", 0, 13} /* past the end: the end */,
        {cmd::kGoToOffset, "0xA", 0, 10},
        {cmd::kGoToOffset, "10", 0, 10},
        {cmd::kGoToOffset, "010", 0, 8} /* octal */,
        {cmd::kGoToOffset, "0X10", 0, 0} /* only a lower-case x means hexadecimal */,
        {cmd::kGoToOffset, " 5", 0, 5},
        {cmd::kGoToOffset, "abc", 9, 0} /* no digit reads as 0 */,
        {cmd::kGoToOffset, "", 9, 9},
        {cmd::kGoToOffset, std::nullopt, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.command == cmd::kGoToLine ? "line " : "offset ") + c.typed.value_or("Esc"));
        Document(kLines, c.caret, c.caret);
        SmallBoxPrompt asked;
        AnswerSmall(c.typed, &asked);
        w().Dispatch(c.command);
        EXPECT_EQ(Selection(), std::make_pair(c.expected, c.expected));
        // The box shows no text; a screen reader hears what it asks.
        if (c.command == cmd::kGoToLine) {
            EXPECT_EQ(asked.name, "Go To Line");
            EXPECT_EQ(asked.description, "Line number");
        } else {
            EXPECT_EQ(asked.name, "Go To Offset");
            EXPECT_EQ(asked.description, "Offset Hex/Dec (0xA/10)");
        }
    }
    EXPECT_TRUE(ui.BoxTexts().empty()) << "they never report anything";
}

TEST_F(GoToTest, OffsetsOf26AreTheSameInHexAndDecimal) {
    Document(std::string(40, 'z'), 0, 0);
    for (const char* typed : {"0x1A", "26"}) {
        edit().SetSelection(0, 0);
        AnswerSmall(typed);
        w().Dispatch(cmd::kGoToOffset);
        EXPECT_EQ(Selection(), std::make_pair(26L, 26L)) << typed;
    }
}

TEST_F(GoToTest, GoToLineCountsTheLinesAsShownWhileWordsWrap) {
    // One text line that wraps: line 2 as shown starts inside it, where the status item's
    // line number changes.
    w().resize(400, 300);
    std::string text;
    for (int i = 0; i < 400; ++i) text += "word ";
    // Once at the top, once far below the part on screen.
    for (const int linesBefore : {0, 300}) {
        SCOPED_TRACE(linesBefore);
        std::string before;
        for (int i = 0; i < linesBefore; ++i) before += "x\r\n";
        Document(before + text + "\r\nend", 0, 0);
        QTest::qWait(50);  // the control lays the lines out when it is idle
        QCoreApplication::processEvents();
        ASSERT_GT(edit().LineCount(), linesBefore + 3);
        AnswerSmall(std::to_string(linesBefore + 2));
        w().Dispatch(cmd::kGoToLine);
        const std::int64_t at = Selection().first;
        EXPECT_GT(at, static_cast<std::int64_t>(before.size()));
        EXPECT_EQ(edit().LineFromPosition(at), linesBefore + 1);
        EXPECT_EQ(edit().LineFromPosition(at - 1), linesBefore);
        AnswerSmall(std::to_string(edit().LineCount()));
        w().Dispatch(cmd::kGoToLine);
        EXPECT_EQ(Selection().first, static_cast<std::int64_t>(before.size() + text.size() + 2));
        QCoreApplication::processEvents();
        // Back to the wrapped piece, which is above the part on screen now.
        AnswerSmall(std::to_string(linesBefore + 2));
        w().Dispatch(cmd::kGoToLine);
        EXPECT_EQ(Selection().first, at);
    }
}

TEST_F(GoToTest, GoToLineCountsExactlyInLinesThatAreNotText) {
    // Lines of a binary file far below the window have estimated heights until needed: the
    // line typed is still the one shown with that number, and so is the caret's own line.
    Document(test::BinaryLines(2000), 0, 0);
    QTest::qWait(50);
    QCoreApplication::processEvents();
    const long target = 1500;
    std::int64_t display = 0;  // display line of the target's start, from the lines' layouts
    for (long line = 0; line < target; ++line)
        display += SciCall(edit(), QsciScintillaBase::SCI_WRAPCOUNT, line);
    ASSERT_NE(SciCall(edit(), QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, target), display)
        << "the heights were estimated";
    AnswerSmall(std::to_string(display + 1));
    w().Dispatch(cmd::kGoToLine);
    const std::int64_t start = SciCall(edit(), QsciScintillaBase::SCI_POSITIONFROMLINE, target);
    EXPECT_EQ(Selection(), std::make_pair(start, start));
    EXPECT_EQ(edit().LineFromPosition(start), display);

    Document(test::BinaryLines(2000), 0, 0);
    QTest::qWait(50);
    QCoreApplication::processEvents();
    SciCall(edit(), QsciScintillaBase::SCI_SETCURRENTPOS,
            static_cast<unsigned long>(start));  // no scrolling
    SciCall(edit(), QsciScintillaBase::SCI_SETANCHOR, static_cast<unsigned long>(start));
    AnswerSmall("0");
    w().Dispatch(cmd::kGoToLine);
    EXPECT_EQ(Selection(), std::make_pair(start, start));
}

TEST_F(GoToTest, SetSelectionTakesARangeOrASizeFromTheCaret) {
    struct Case {
        const char* what;
        std::int64_t caret;
        std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> answers;
        std::pair<std::int64_t, std::int64_t> expected;  // with the last answer
        std::size_t refusals;
    } cases[] = {
        {"= and 5: the 5 bytes after the caret", 3, {{"=", "5"}}, {3, 8}, 0},
        {"= and a size to the end", 3, {{"=", "10"}}, {3, 13}, 0},
        {"= and a size past the end", 3, {{"=", "11"}, {"=", "0xA"}}, {3, 13}, 1},
        {"=5 reads the size only", 3, {{"=5", "2"}}, {3, 5}, 0},
        {"0 and the length: everything", 5, {{"0", "13"}}, {0, 13}, 0},
        {"hexadecimal and octal", 0, {{"0x2", "010"}}, {2, 8}, 0},
        {"an end equal to the start", 0, {{"4", "4"}, {"4", "5"}}, {4, 5}, 1},
        {"an end of 0", 0, {{"0", "0"}, {"0", "1"}}, {0, 1}, 1},
        {"an end past the text", 0, {{"0", "14"}, {"1", "2"}}, {1, 2}, 1},
        {"an empty field", 0, {{"", "3"}, {"1", ""}, {"1", "3"}}, {1, 3}, 2},
        {"the hints left in place", 0, {{std::nullopt, std::nullopt}, {"2", "3"}}, {2, 3}, 1},
        {"the first hint typed over only", 0, {{"1", std::nullopt}, {"1", "9"}}, {1, 9}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.log.clear();
        Document(kLines, c.caret, c.caret);
        std::vector<std::string> shown;
        for (const auto& [first, second] : c.answers) AnswerArguments(first, second, &shown);
        w().Dispatch(cmd::kSetSelection);
        EXPECT_EQ(Selection(), c.expected);
        EXPECT_EQ(Refusals(), c.refusals);
        // Every showing starts from the hints, whatever was typed before.
        for (std::size_t i = 0; i < shown.size(); i += 3) {
            EXPECT_EQ(shown[i], "Set Selection [Esc,Tab,Ent]");
            EXPECT_EQ(shown[i + 1], "Start Hex/Dec |  \"=\" From cursor");
            EXPECT_EQ(shown[i + 2], "End Hex/Dec   |  Size Hex/Dec");
        }
    }
    // Esc ends the asking and leaves the selection.
    Document(kLines, 2, 4);
    AnswerArguments("0", "0");
    ui.CancelDialog<ArgumentBox>();
    w().Dispatch(cmd::kSetSelection);
    EXPECT_EQ(Selection(), std::make_pair(2L, 4L));
}

TEST_F(GoToTest, InsertByteReplacesTheSelectionWithARunOfOneByte) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> answers;
        std::string result;  // of "ab|XY|cd" with XY selected
        std::size_t refusals;
    } cases[] = {
        {"0x41 three times", {{"0x41", "3"}}, "abAAAcd", 0},
        {"a NUL", {{"0", "2"}}, std::string("ab\0\0cd", 6), 0},
        {"255 in octal",
         {{"0377", "1"}},
         "ab\xFF"
         "cd",
         0},
        {"256 is no byte", {{"256", "1"}, {"0x42", "1"}}, "abBcd", 1},
        {"size 0", {{"65", "0"}, {"65", "1"}}, "abAcd", 1},
        {"hints left", {{"Hex/Dec (eg.0xA/10)", "Size (1+)"}, {"10", "1"}}, "ab\ncd", 1},
        {"an empty field", {{"", "1"}, {"66", ""}, {"66", "2"}}, "abBBcd", 2},
        {"more than the text can hold", {{"65", "4294967295"}, {"65", "1"}}, "abAcd", 1},
        {"a size past 32 bits is not its low bits",
         {{"65", "0x100000001"}, {"66", "1"}},
         "abBcd",
         1},
    };
    // The text may hold what memory allows: a lower limit keeps the refused sizes refused.
    edit().SetTextLimit(1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.log.clear();
        Document("abXYcd", 2, 4);
        for (const auto& [value, size] : c.answers) AnswerArguments(value, size);
        w().Dispatch(cmd::kInsertByte);
        EXPECT_EQ(Text(), c.result);
        EXPECT_EQ(Refusals(), c.refusals);
        const auto after = Selection();
        edit().Undo();
        EXPECT_EQ(Text(), "abXYcd") << "one undoable step";
        QTest::keyClick(edit().Widget(), Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(Text(), c.result) << "Shift+Ctrl+Z redoes it";
        EXPECT_EQ(Selection(), after) << "the caret after the run, as it was";
        edit().Undo();
        EXPECT_EQ(Text(), "abXYcd");
    }
}

// Offsets, lines and sizes are read in 64 bits: past 4 GiB they do not wrap to small ones.
TEST_F(GoToTest, NumbersPast32BitsStayLarge) {
    struct Case {
        cmd::Id command;
        std::string typed;
        std::int64_t caret;
        std::int64_t expected;
    } cases[] = {
        {cmd::kGoToOffset, "4294967297", 0, 13} /* past the end: the end, never offset 1 */,
        {cmd::kGoToOffset, "0x100000004", 0, 13},
        {cmd::kGoToOffset, "0xffffffffffffffff", 0, 13},
        {cmd::kGoToLine, "4294967298", 7, 7} /* no such line, never line 2 */,
        {cmd::kGoToLine, "18446744073709551615", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Document(kLines, c.caret, c.caret);
        AnswerSmall(c.typed);
        w().Dispatch(c.command);
        EXPECT_EQ(Selection(), std::make_pair(c.expected, c.expected));
    }

    struct SelectionCase {
        const char* what;
        std::vector<std::pair<std::string, std::string>> answers;
        std::pair<std::int64_t, std::int64_t> expected;
        std::size_t refusals;
    } selections[] = {
        {"a size past 32 bits from the caret", {{"=", "0x100000002"}, {"=", "3"}}, {3, 6}, 1},
        {"a start past 32 bits", {{"0x100000001", "3"}, {"2", "3"}}, {2, 3}, 1},
        {"an end past 32 bits", {{"1", "0x100000003"}, {"1", "4"}}, {1, 4}, 1},
    };
    for (const SelectionCase& c : selections) {
        SCOPED_TRACE(c.what);
        ui.log.clear();
        Document(kLines, 3, 3);
        for (const auto& [first, second] : c.answers) AnswerArguments(first, second);
        w().Dispatch(cmd::kSetSelection);
        EXPECT_EQ(Selection(), c.expected);
        EXPECT_EQ(Refusals(), c.refusals);
    }
}

TEST_F(GoToTest, InsertByteOfManyBytesIsOneStepUnderTheWaitCursor) {
    Document("<>", 1, 1);
    int waitingAtChange = -1;
    QObject::connect(&edit(), &EditControl::Changed, [&] { waitingAtChange = ui.waitDepth; });
    AnswerArguments("0x41", "3000000");
    w().Dispatch(cmd::kInsertByte);
    EXPECT_EQ(edit().Length(), 3000002);
    EXPECT_EQ(Text(), "<" + std::string(3000000, 'A') + ">");
    EXPECT_EQ(Selection(), std::make_pair(3000001L, 3000001L)) << "the caret after the run";
    EXPECT_EQ(waitingAtChange, 1);
    EXPECT_EQ(ui.waitDepth, 0);
    edit().Undo();
    EXPECT_EQ(Text(), "<>");
}

TEST_F(GoToTest, InsertByteLeavesAReadOnlyDocumentAlone) {
    Document("abc", 0, 1);
    w().Dispatch(cmd::kReadOnly);
    w().Dispatch(cmd::kInsertByte);  // no box is shown (none is answered)
    EXPECT_EQ(Text(), "abc");
}

}  // namespace
}  // namespace vemlo::test
