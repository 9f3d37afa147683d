// Estimated heights for wrapped lines of bytes that are not text (vemlo_wrap.cpp).
//
// With word wrap on, every line's height (how many display lines it takes) used to be found
// by laying the line out, in the background after a load. For a binary file that costs
// seconds: its lines are full of control characters, bytes that are not UTF-8 and stray
// characters of every script, each measured through Qt's general text layout. Such lines
// outside the window now get a height estimated from their characters' widths, without a
// layout, and are laid out when they come into the window, when the caret goes to them, and
// when kWrapExactly asks. Lines of text are always laid out: their display line numbers are
// exact as soon as the background wrap has passed them.
#pragma once

#include <utility>
#include <vector>

namespace Scintilla {
class Document;
class EditModel;
class Surface;
class ViewStyle;
}  // namespace Scintilla

namespace vemlo::qsci {

// Whether the background wrap finds the display lines of long lines of printable ASCII
// without a layout (OneDisplayLine::DisplayLines; the default) or lays each out: for
// comparing the two.
inline bool wrapWithoutLayout = true;

// A message to the component (SendScintilla): wParam is a document line. Lays out every line
// up to and including it whose height is estimated or not found yet, so that display line
// numbers up to it are exact. Returns how many lines it laid out (0: they already were).
inline constexpr unsigned int kWrapExactly = 0x7F00;

// The document lines whose heights are estimates: sorted ranges [first, last + 1).
class EstimatedLines {
public:
    bool Empty() const { return ranges_.empty(); }
    bool Contains(long line) const;
    // The first estimated line in [from, to), or -1.
    long FirstIn(long from, long to) const;
    void Add(long line);
    void Remove(long line);
    void RemoveRange(long from, long to);
    // `count` lines were inserted before `line` (the new lines are not estimates), or the
    // lines [line, line + count) were removed.
    void LinesInserted(long line, long count);
    void LinesRemoved(long line, long count);
    void Clear() { ranges_.clear(); }
    long Count() const;

private:
    std::vector<std::pair<long, long>> ranges_;
};

// Finds, for one wrapping pass, the lines that take one display line without laying them
// out, and the display lines of the others of the same kind. In a document without styles,
// in a fixed-pitch font whose printable characters all have the same advance and none a
// representation, a line of printable ASCII (0x20 to 0x7E: no tab, no control, no byte above
// 0x7E) is laid out from the pitch, and takes one display line exactly when the wrap width is
// greater than the x after its last character: when it has at most a number of characters
// found once for the pass. Its bytes are checked eight a step. The background wrap laid out
// each of a large text's millions of short lines.
//
// A longer line of that kind wraps, in word wrap, where its layout's search would break it:
// that search reads only the x after each character (the pitch times its number, the very
// float the layout holds), the wrap indent and where a space is followed by another
// character (one style: no breaks between styles). DisplayLines makes the same search over
// the document's bytes, so that a text of lines wider than the window is wrapped without a
// layout a line. The bytes are read where they lie in the document, without moving its gap:
// the pass edits nothing.
class OneDisplayLine {
public:
    OneDisplayLine(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::Surface& surface, int width);
    // The first line of [from, to) that is not certain to take one display line (to when
    // each is): each line before it takes exactly one, as its layout would find.
    long FitsUpTo(long from, long to);
    // The display lines of `line` as its layout finds them, when it is a line of the kind
    // above of at most kLongestWrapped characters and the view wraps words; 0: lay it out.
    int DisplayLines(long line);
    // The display lines of the `n` printable ASCII characters at `bytes` (n > 0), wrapped as
    // the layout's word wrap does at this pass's width, pitch and wrap indent; 0 when this
    // pass leaves lines to the layout.
    int DisplayLines(const unsigned char* bytes, long n) const;
    // The most characters a line that takes one display line can have; -1 when this pass
    // leaves every line to the layout.
    long Longest() const { return longest_; }

    // Lines longer than this are laid out: a long line's layout costs little beside its bytes.
    static constexpr long kLongestWrapped = 1 << 16;

private:
    // The bytes [position, position + length) of the document, valid until the next call.
    const unsigned char* Bytes(long position, long length);
    // The bytes of `line` without its line end, in *n; null when the line is empty or longer
    // than `most`.
    const unsigned char* LineBytes(long line, long most, long& n);

    Scintilla::Document* doc_ = nullptr;
    long longest_ = -1;
    // The document's text before its gap and after it, at their positions.
    const char* before_ = nullptr;
    const char* after_ = nullptr;
    long gap_ = 0;
    long length_ = 0;
    std::vector<char> across_;  // a line that crosses the gap, copied

    // The word wrap of longer lines (wraps_ false: left to the layout).
    bool wraps_ = false;
    long long unit_ = 0;            // the advance in 64ths of a pixel
    int widthWhole_ = 0;            // a line narrower than this takes one display line
    int width_ = 0;                 // the width the search compares with (less the end mark)
    float indentAdded_ = 0;         // the wrap indent before the line's own indent
    bool ownIndent_ = false;        // the line's own indent is added
    int indentMost_ = 0;            // past this, the line's own indent is not added
    float indentLeast_ = -1;        // the least wrap indent (a start mark); negative: none
};

// Estimates heights for one wrapping pass (its widths are those of the fonts at that time).
class HeightEstimator {
public:
    // The display lines `line` takes at `width` when it holds bytes that are not text (a NUL,
    // or in UTF-8 display a byte that makes no character): word wrap as the layout does it
    // (breaks after spaces and tabs, tabs to their stops) over its characters' estimated
    // widths, the advances and the representations' widths. 0 for a line of text, and for
    // display modes other than UTF-8 and single-byte; those are laid out.
    int Height(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
               Scintilla::Surface& surface, long line, int width);

private:
    void Measure(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                 Scintilla::Surface& surface, int style);

    int style_ = -1;      // the style the widths are for; -1: not measured yet
    float widths_[256];   // each byte alone: its character's advance or its representation
                          // (but a tab, which reaches the next tab stop)
    float character_ = 0; // a character of two bytes or more
};

}  // namespace vemlo::qsci
