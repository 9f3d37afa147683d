// The Edit control's scoped guards and memory streams, and the program's mode holds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "support/edit_window.h"

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;

// The span borrows the string's storage, so the string must outlive every use of it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Traced from "abc": the outer edit gives "Xbc", the nested one "Xbcyz", the last "<Xbcyz".
TEST(EditControlGuards, AnUndoGroupIsOneStepAndNests) {
    EditControl edit;
    edit.ReplaceSelection("abc", true);
    // Drops the record of typing "abc", so CanUndo being false after a single Undo proves the
    // three edits made one step.
    edit.EmptyUndoBuffer();
    {
        const EditControl::UndoGroup outer(edit);
        edit.SetSelection(0, 1);
        edit.ReplaceSelection("X", true);
        {
            const EditControl::UndoGroup inner(edit);
            edit.SetSelection(3, 3);
            edit.ReplaceSelection("yz", true);
        }
        // Edits again after the inner group has closed; if that had ended the outer group too,
        // this would be a step of its own and one Undo would not reach "abc".
        edit.SetSelection(0, 0);
        edit.ReplaceSelection("<", true);
    }
    ASSERT_EQ(edit.TextRange(0, -1), "<Xbcyz");
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), "abc") << "one Undo takes back the whole group";
    EXPECT_FALSE(edit.CanUndo());
}

// The component cannot be asked whether it hides the selection: what it paints tells.
TEST(EditControlGuards, TheSelectionIsHiddenOnlyWhileTheGuardLives) {
    test::EditWindow w(QSize(300, 80));
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("abcdef abcdef", false);
    test::SciCall(edit, Sci::SCI_SETCARETWIDTH, 0);  // no caret: only the selection differs
    // Pending events run first so that the picture is taken after the control has handled its
    // queued updates.
    const auto shown = [&edit] {
        QCoreApplication::processEvents();
        return edit.viewport()->grab().toImage();
    };
    // An empty selection gives the reference picture: same text, nothing highlighted.
    edit.SetSelection(6, 6);
    const QImage plain = shown();
    edit.SetSelection(0, 6);
    const QImage selected = shown();
    ASSERT_NE(plain, selected) << "a selection is painted";
    {
        const EditControl::SelectionHidden guard(edit);
        EXPECT_EQ(shown(), plain);
        EXPECT_EQ(edit.SelectedText(), "abcdef") << "hidden, not gone";
    }
    EXPECT_EQ(shown(), selected);

    edit.HideSelectionUntilMoved();
    EXPECT_EQ(shown(), plain);
    edit.SetSelection(0, 6);
    EXPECT_EQ(shown(), plain) << "a selection that does not move stays hidden";
    // Moves away and back, so the final range equals the one in `selected` and the pictures can be
    // compared directly.
    edit.SetSelection(1, 6);
    edit.SetSelection(0, 6);
    EXPECT_EQ(shown(), selected) << "the next selection shows";
}

TEST(EditControlGuards, MemoryStreamsCopyOutWhatFitsAndReplaceFromABuffer) {
    std::string text(200'000, '\0');  // past the streams' 64 KiB read pieces
    // 7 shares no factor with 256, so each stretch of 256 bytes holds every value once (0, 7, 14,
    // ...), and bytes copied from a slightly wrong offset would not match.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 % 256);
    EditControl edit;
    edit.ReplaceFrom(Bytes(text), false);
    ASSERT_EQ(edit.TextRange(0, -1), text);
    EXPECT_FALSE(edit.CanUndo()) << "a whole-text replacement leaves no undo record";

    const struct {
        std::int64_t start, end;
        std::size_t room;
    } cases[] = {
        {0, 0, 16},             // nothing selected: nothing out
        {10, 20, 10},           // exactly the room
        {10, 20, 4},            // less room than the selection: what fits
        {5, 150'000, 200'000},  // across the gap and the streams' pieces
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " into " +
                     std::to_string(c.room));
        edit.SetSelection(c.start, c.end);
        // 0xEE marks untouched room, so a write past the returned count shows up below.
        std::vector<std::uint8_t> buffer(c.room, 0xEE);
        const std::int64_t n = edit.CopyOut(buffer, true);
        // The smaller of selection and room: 10..20 into 4 gives 4, and 5..150,000 into 200,000
        // gives 149,995.
        const auto expected = std::min<std::int64_t>(c.end - c.start, c.room);
        // Stops here on a mismatch, because n is used below as an offset into the buffer.
        ASSERT_EQ(n, expected);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n),
                  text.substr(static_cast<std::size_t>(c.start), static_cast<std::size_t>(n)));
        // With a full buffer there is no byte at index n to look at.
        if (static_cast<std::size_t>(n) < c.room) {
            EXPECT_EQ(buffer[n], 0xEE) << "nothing past it";
        }
    }

    edit.SetSelection(1, 3);
    const std::string with("\0\r\n\xFF", 4);
    edit.ReplaceFrom(Bytes(with), true);
    // Two selected bytes became four, so the first six are the old byte 0, the four new ones and
    // the old byte 3.
    EXPECT_EQ(edit.TextRange(0, 6), text.substr(0, 1) + with + text.substr(3, 1));
    edit.Undo();
    EXPECT_EQ(edit.TextRange(0, -1), text) << "a selection replacement is one undoable step";
}

TEST(ModeHold, AModeIsOnWhileHeldAndHoldsNest) {
    Mode mode;
    EXPECT_EQ(mode, 0);
    {
        const ModeHold first(mode);
        EXPECT_EQ(mode, 1);
        {
            const ModeHold second(mode);
            EXPECT_EQ(mode, 2);
        }
        // Ending the second hold takes the count from 2 to 1, so the mode stays on until the first
        // one ends as well.
        EXPECT_TRUE(mode);
    }
    EXPECT_FALSE(mode);
    // The hold is taken before the branch, so both returns pass through its destructor.
    const auto leaveEarly = [&mode](bool early) {
        const ModeHold hold(mode);
        if (early) return 1;
        return 2;
    };
    EXPECT_EQ(leaveEarly(true), 1);
    EXPECT_EQ(mode, 0) << "every way out lets go";
}

}  // namespace
}  // namespace vemlo
