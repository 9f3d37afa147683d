// The undo history of the Edit control: whatever the steps (replacements in pieces that
// lengthen, shorten or keep the text's length, whole replacements, typed keys the component
// coalesces, deletions), undoing and redoing them in any order gives back exactly the bytes
// of each state, the save point follows, and the selection is where each step leaves it.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "support/edit_window.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;

// Bytes heavy in CR, LF and NUL, from a fixed generator.
std::string Mixed(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = (x >> 16) & 0xFF;
        c = static_cast<char>(r < 24 ? '\r' : r < 48 ? '\n' : r < 56 ? '\0' : r);
    }
    return s;
}

// [start, end) replaced piece by piece, `piece` bytes at a time, each piece by f of it, under
// one UndoGroup, the result selected as the Format commands do.
// Returns the range it selected.
using Range = std::pair<std::int64_t, std::int64_t>;
Range ReplaceInPieces(EditControl& edit, std::int64_t start, std::int64_t end, std::int64_t piece,
                      const std::function<std::string(const std::string&)>& f) {
    const EditControl::UndoGroup step(edit);
    std::int64_t at = start;
    std::int64_t left = end - start;
    while (left > 0) {
        const std::int64_t n = std::min(left, piece);
        const std::string out = f(edit.TextRange(at, at + n));
        EXPECT_TRUE(edit.ReplacePiece(at, at + n, out));
        at += static_cast<std::int64_t>(out.size());
        left -= n;
    }
    edit.SelectReplaced({start, at}, end);
    return {start, at};
}

std::string Doubled(const std::string& s) {
    std::string out;
    for (char c : s) out += {c, static_cast<char>(c ^ 0x55)};
    return out;
}
std::string Halved(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2) out += s[i];
    return out;
}
std::string Shifted(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(c + 1);
    return out;
}

// A step; what it leaves selected (and a redo of it selects again), or {-1, -1} for
// steps that leave the component's own selection.
struct Step {
    const char* what;
    std::function<Range(EditControl&)> apply;
};
constexpr Range kOwn{-1, -1};

TEST(EditControlUndo, EveryStateComesBackExactlyInAnyOrderOfUndoAndRedo) {
    test::EditWindow w({500, 300}, true);
    EditControl& edit = *w.edit;
    const std::string text = Mixed(300000, 7);
    edit.ReplaceSelection(text, false);
    SciCall(edit, Sci::SCI_SETSAVEPOINT);

    const std::vector<Step> steps = {
        {"longer in pieces, across the gap",
         [](EditControl& e) { return ReplaceInPieces(e, 1000, 91000, 4096, Doubled); }},
        {"typed keys, coalesced",
         [](EditControl& e) {
             e.SetSelection(5, 5);
             QTest::keyClicks(e.Widget(), "typed");
             return kOwn;
         }},
        {"shorter in pieces of an odd size, to the end",
         [](EditControl& e) { return ReplaceInPieces(e, 200000, e.Length(), 777, Halved); }},
        {"the same length in pieces",
         [](EditControl& e) { return ReplaceInPieces(e, 0, 150000, 65536, Shifted); }},
        {"a whole replacement",
         [](EditControl& e) {
             e.SetSelection(10, 20000);
             e.ReplaceSelectionAndSelect(std::string(50000, 'w'));
             return Range{10, 50010};
         }},
        {"deletions by key",
         [](EditControl& e) {
             e.SetSelection(300, 300);
             for (int i = 0; i < 5; ++i) QTest::keyClick(e.Widget(), Qt::Key_Backspace);
             QTest::keyClick(e.Widget(), Qt::Key_Delete);
             return kOwn;
         }},
        {"longer in pieces over everything",
         [](EditControl& e) { return ReplaceInPieces(e, 0, e.Length(), 100000, Doubled); }},
    };
    std::vector<std::string> states{edit.TextRange(0, -1)};
    std::vector<Range> selected;
    for (const Step& s : steps) {
        selected.push_back(s.apply(edit));
        states.push_back(edit.TextRange(0, -1));
        ASSERT_NE(states.back(), states[states.size() - 2]) << s.what;
        if (selected.back() != kOwn) {
            const EditControl::Range sel = edit.GetSelection();
            EXPECT_EQ((Range{sel.start, sel.end}), selected.back()) << s.what;
        }
    }
    const auto n = static_cast<int>(steps.size());
    // Walk: all the way back, all the way forward, then to and fro, checking every state.
    std::string walk(n, 'u');
    walk += std::string(n, 'r');
    walk += "uuruurrruuuuurrrruurrur";
    int at = n;
    for (char move : walk) {
        if (move == 'u') {
            ASSERT_TRUE(edit.CanUndo());
            edit.Undo();
            --at;
        } else {
            SciCall(edit, Sci::SCI_REDO);
            ++at;
            const auto k = static_cast<std::size_t>(at - 1);
            if (selected[k] != kOwn) {
                edit.DeliverNotices();
                const EditControl::Range sel = edit.GetSelection();
                EXPECT_EQ((Range{sel.start, sel.end}), selected[k]) << "redo of " << steps[k].what;
            }
        }
        ASSERT_EQ(edit.TextRange(0, -1) == states[static_cast<std::size_t>(at)], true)
            << "state " << at << " after " << move;
        EXPECT_EQ(SciCall(edit, Sci::SCI_GETMODIFY) != 0, at != 0) << "the save point";
    }
    // New typing in the middle of the history: nothing is left to redo, and what is left to
    // undo still gives the older states exactly.
    while (at > 3) {
        edit.Undo();
        --at;
    }
    edit.SetSelection(0, 0);
    QTest::keyClicks(edit.Widget(), "new");
    EXPECT_EQ(SciCall(edit, Sci::SCI_CANREDO), 0);
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1) == states[3], true);
    for (int i = 3; i > 0; --i) {
        edit.Undo();
        EXPECT_EQ(edit.TextRange(0, -1) == states[static_cast<std::size_t>(i - 1)], true) << i;
    }
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_EQ(edit.TextRange(0, -1), text);
}

// The component's redo of a step whose insertion was never undone before, and the notices
// of undoing it: an undo after a redo after an undo takes each insertion's text from where it
// is, so a change made with undo collection off at the end (which keeps the history) stays.
TEST(EditControlUndo, AnUnrecordedAppendKeepsTheHistoryExact) {
    test::EditWindow w({500, 300});
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("0123456789", false);
    edit.SetSelection(2, 5);
    edit.ReplaceSelectionAndSelect("abcdefgh");
    const std::string changed = edit.TextRange(0, -1);
    edit.SetSelection(-1, -1);
    edit.ReplaceSelection("tail", false);  // appended: the history stays
    ASSERT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), "0123456789tail");
    SciCall(edit, Sci::SCI_REDO);
    EXPECT_EQ(edit.TextRange(0, -1), changed + "tail");
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), "0123456789tail");
}

}  // namespace
}  // namespace vemlo
