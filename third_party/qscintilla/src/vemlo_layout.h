// Short cuts of the line layout for plain text (vemlo_layout.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Scintilla {
class Document;
class EditModel;
class LineLayout;
class Surface;
class ViewStyle;
}  // namespace Scintilla

namespace vemlo::qsci {

// The widths of the representations (control characters, bytes that are not text) met while
// one line is laid out, each measured once: a binary file's line has hundreds, each of which
// was measured through the position cache. Keyed by the representation, which stays put
// while a line is laid out; a slot another one takes is measured again.
class RepresentationWidths {
public:
    // The width kept for repr, or a negative number when there is none.
    float Find(const void* repr) const {
        if (!used_) return -1;
        const Slot& slot = slots_[Index(repr)];
        return slot.repr == repr ? slot.width : -1;
    }
    void Keep(const void* repr, float width) {
        if (!used_) {
            for (Slot& slot : slots_) slot = {nullptr, -1};
            used_ = true;
        }
        slots_[Index(repr)] = {repr, width};
    }

private:
    static constexpr std::size_t kSlots = 256;
    static std::size_t Index(const void* repr) {
        return (reinterpret_cast<std::uintptr_t>(repr) >> 4) % kSlots;
    }
    struct Slot {
        const void* repr;
        float width;
    };
    bool used_ = false;
    Slot slots_[kSlots];  // filled when first used: most lines never meet a representation
};

// How far the run finder looks for the end of a run before it cuts one: it used to look to
// the end of the line, on every paint, however little of the line was in the window.
inline constexpr int kLongestScannedRun = 4096;

// True when the document line certainly fits in `width` on one display line: plain
// printable ASCII in one style, whose measured width (with a margin for the way layout
// splits a line into runs) is below it. False means "lay it out to know".
bool FitsUnwrapped(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::Surface& surface, long line, int width);

// Where the run finder starts drawing a line whose first visible character is at `first`:
// back to the start of its style run, but no further back than kLongestScannedRun bytes (to
// a character's first byte) in single-byte and UTF-8 text, where the run used to be walked
// back to the line's start on every paint.
int DrawingStart(const Scintilla::LineLayout& ll, int lineStart, int first, bool utf8, bool dbcs);

// Fills the positions of a line layout whose first `count` characters are plain printable
// ASCII in one upright style, from the font's advances, as the run-by-run measuring would;
// or, for a long line of a fixed-pitch font that reads the document's bytes (BorrowsText)
// with representations among its characters (a binary file's bytes), from a table of each
// character's width, keeping the x of one character in 256 (the wrap and FollowEdit read
// them in order); false for any other line or a font whose advances do not simply add (the
// positions are then the run measuring's to fill).
bool LayOutPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                     Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count);
// A line layout frees its arrays (it goes, or grows): what LayOutPlainText knew of them goes.
void ForgetLayout(const Scintilla::LineLayout& ll);

// The wrapped sub-lines of a layout LayOutPlainText filled, found by searching the
// positions rather than walking every character; the same breaks as the component's own
// search. False (nothing done) for other layouts and for modes other than word wrap.
bool WrapPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::LineLayout& ll, int width, long lineStart);

// Whether a kept line layout still has the line's characters and styles: `length` bytes
// from lineStart (the line end included only when it is shown), compared in bulk. For
// styles that force no case, where the kept characters are the document's. A plain layout
// of a document without styles made since the last change of any text needs no compare.
bool SameTextAndStyle(const Scintilla::Document& doc, const Scintilla::LineLayout& ll,
                      long lineStart, long length);

// Called as a line layout is invalidated down to `validity` (a LineLayout::validLevel): keeps
// ll.linesBeforeCheck true only while the one invalidation since its lines were last valid
// (or since the last check) asked for a check of text and style. A check that finds the line
// unchanged then keeps the wrapped lines, which depend only on the text, its positions and
// the width (checked apart), and on settings whose change invalidates further.
void NoteInvalidation(Scintilla::LineLayout& ll, int validity);

// Called as the text of any document changes (CellBuffer inserts or deletes bytes).
void NoteTextChanged();

// Whether a line layout of `count` characters reads them from the document rather than
// copying them (LineLayout::chars borrowed): a long line of a document without styles, shown
// as the document has it (no line ends shown, no case forced), in the one style plain lines
// need. Laid out any other way than LayOutPlainText's, the layout copies them after all.
bool BorrowsText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs, long count);

// Called after one insert or delete of `length` bytes at `position`, for each kept layout of
// the view other than the changed line's, while any layout borrows its characters: a
// borrowed plain layout made just before the change whose line the change did not touch
// (after it, or before it in a line that kept its line end) stays valid, moved with its line,
// where it would be laid out again (it has no copy to compare).
void FollowEditElsewhere(Scintilla::LineLayout& ll, long position, long length, bool inserted, long linesAdded);

// Called after one insert or delete of `length` bytes at `position` of the document, with
// the kept layout of the line it is in (before the layouts are marked for a check): a plain
// fixed-pitch layout made just before the change takes the change itself (its characters
// moved, the positions it lacks added, its wrapped lines wrapped again from shortly before
// the change), where laying the line out again would copy and wrap all of it. Any other
// layout is left as it is, to be laid out again. True when the layout's wrapped lines are
// the changed line's.
bool FollowEdit(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs, Scintilla::LineLayout& ll,
                long position, long length, bool inserted);

// How many display lines of a layout start at or before posInLine (with `before`, strictly
// before it): a search of the line starts, which never decrease, where walking them costs
// a step for each of a long line's display lines.
int SubLinesStarting(const Scintilla::LineLayout& ll, int posInLine, bool before);

}  // namespace vemlo::qsci
