// Heights of wrapped lines without a layout: estimated for lines of bytes that are not text
// (vemlo_wrap.cpp), exact from the pitch for lines of printable ASCII (vemlo_wrap_fit.cpp),
// found ahead in worker threads for a large text (vemlo_wrap_ahead.cpp).
//
// With word wrap on, every line's height (how many display lines it takes) used to be found
// by laying the line out, in the background after a load. For a binary file that costs
// seconds: its lines are full of control characters, bytes that are not UTF-8 and stray
// characters of every script, each measured through Qt's general text layout. Such lines
// outside the window now get a height estimated from their characters' widths, without a
// layout, and are laid out when they come into the window, when the caret goes to them, and
// when kWrapExactly asks. Lines of text get exact heights (laid out, or from the pitch): their
// display line numbers are exact as soon as the background wrap has passed them.
#pragma once

#include <deque>
#include <memory>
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

// The word wrap of lines of printable ASCII (0x20 to 0x7E: no tab, no control, no byte above
// 0x7E) laid out from the pitch, for one wrapping pass: in a document without styles, in a
// fixed-pitch font whose printable characters all have the same advance and none a
// representation, such a line takes one display line exactly when the wrap width is greater
// than the x after its last character, when it has at most `longest` characters. A longer
// one wraps, in word wrap, where its layout's search breaks it: that search reads only the x
// after each character (the pitch times its number, the very float the layout holds), the
// wrap indent and where a space is followed by another character (one style: no breaks
// between styles). DisplayLines makes the same search over the bytes. A pure function of the
// bytes and these values, for worker threads too.
struct PitchWrap {
    // Lines longer than this are laid out: a long line's layout costs little beside its bytes.
    static constexpr long kLongestWrapped = 1 << 16;

    long longest = -1;          // the most characters of one display line; -1: lay every line out
    bool wraps = false;         // longer lines are wrapped here (word wrap); false: laid out
    long long unit = 0;         // the advance in 64ths of a pixel
    int widthWhole = 0;         // a line narrower than this takes one display line
    int width = 0;              // the width the search compares with (less the end mark)
    float indentAdded = 0;      // the wrap indent before the line's own indent
    bool ownIndent = false;     // the line's own indent is added
    int indentMost = 0;         // past this, the line's own indent is not added
    float indentLeast = -1;     // the least wrap indent (a start mark); negative: none

    // The display lines of the `n` printable ASCII characters at `bytes` (n > 0), wrapped as
    // the layout's word wrap does; 0 when lines are left to the layout.
    int DisplayLines(const unsigned char* bytes, long n) const;
    // The display lines of a line of `n` bytes (without its line end) as its layout finds
    // them, when it is of the kind above; 0: lay it out.
    int Height(const unsigned char* bytes, long n) const;
    bool operator==(const PitchWrap& other) const;
};

// Finds, for one wrapping pass, the lines that take one display line without laying them
// out, and the display lines of the longer ones of the same kind (PitchWrap). The background
// wrap laid out each of a large text's millions of lines. The bytes are read where they lie
// in the document, without moving its gap: the pass edits nothing.
class OneDisplayLine {
public:
    OneDisplayLine(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::Surface& surface, int width);
    // The first line of [from, to) that is not certain to take one display line (to when
    // each is): each line before it takes exactly one, as its layout would find. Its bytes
    // are checked eight a step.
    long FitsUpTo(long from, long to);
    // The display lines of `line` as its layout finds them, when it is a line of the kind
    // above of at most kLongestWrapped characters and the view wraps words; 0: lay it out.
    int DisplayLines(long line);
    // The most characters a line that takes one display line can have; -1 when this pass
    // leaves every line to the layout.
    long Longest() const { return wrap_.longest; }
    const PitchWrap& Wrap() const { return wrap_; }

    static constexpr long kLongestWrapped = PitchWrap::kLongestWrapped;

private:
    // The bytes [position, position + length) of the document, valid until the next call.
    const unsigned char* Bytes(long position, long length);
    // The bytes of `line` without its line end, in *n; null when the line is empty or longer
    // than `most`.
    const unsigned char* LineBytes(long line, long most, long& n);

    PitchWrap wrap_;
    Scintilla::Document* doc_ = nullptr;
    // The document's text before its gap and after it, at their positions.
    const char* before_ = nullptr;
    const char* after_ = nullptr;
    long gap_ = 0;
    long length_ = 0;
    std::vector<char> across_;  // a line that crosses the gap, copied
};

// The heights of the lines ahead of the background wrap of a large text, found in worker
// threads (PitchWrap::Height over copies of the text) while the window's thread does other
// work, and applied by the wrap's steps in line order. Each chunk of lines is copied from the
// document during a wrap step (from where the text lies, without moving the gap), with the
// key it was made under (the document, its count of text changes, the pass's PitchWrap); a
// worker then reads only its copy and writes only the chunk's heights, so nothing the
// document does can race it, and a chunk whose key no longer holds (any text changed,
// another width or font) is dropped unread. The workers start with the first large wrap and
// are stopped and joined when the wrap is done, and with the view.
class WrapAhead {
public:
    struct Key {
        const void* doc = nullptr;
        unsigned long changes = 0;
        PitchWrap wrap;
        bool operator==(const Key& other) const {
            return doc == other.doc && changes == other.changes && wrap == other.wrap;
        }
    };

    WrapAhead();
    ~WrapAhead();
    WrapAhead(const WrapAhead&) = delete;
    WrapAhead& operator=(const WrapAhead&) = delete;

    // The heights found under `key` for `line` and the lines after it: `count` of them (0:
    // lay that line out), or null when none is ready. Chunks made under another key, or that
    // end before `line`, are dropped.
    const int* Ready(const Key& key, long line, long& count);
    // Gives the workers the text to copy of the next lines not yet given to them (from
    // `ahead` on, before `end`), a few chunks ahead, when [line, end) holds many lines; the
    // chunks that end before `line` are dropped. From then until Copied returns, the text
    // must not change nor its gap move: a wrap step, which only reads it.
    void Plan(Scintilla::Document& doc, const Key& key, long line, long ahead, long end);
    // Returns once the text Plan gave is copied (this thread copies what is left).
    void Copied();
    // Calls Copied when it goes: on every way out of a step that plans (an exception too).
    class CopiedAtEnd {
    public:
        explicit CopiedAtEnd(WrapAhead* ahead) : ahead_(ahead) {}
        ~CopiedAtEnd() {
            if (ahead_) ahead_->Copied();
        }
        CopiedAtEnd(const CopiedAtEnd&) = delete;
        CopiedAtEnd& operator=(const CopiedAtEnd&) = delete;

    private:
        WrapAhead* ahead_;
    };
    // A step wrapped `fitting` lines that fit one display line and `others` itself.
    void Note(long fitting, long others) {
        if (fitting + others >= 8) worthwhile_ = others * 4 > fitting + others;
    }
    // Whether the last step that wrapped lines itself found a quarter of them or more to be
    // other than lines that fit: only then are heights found ahead.
    bool Worthwhile() const { return worthwhile_; }
    // Drops every chunk, and stops and joins the workers (the wrap is done).
    void Release();

    // Whether the background wrap finds heights ahead in worker threads (the default).
    static inline bool enabled = true;
    // So far (tests): the lines whose heights the workers found that the wrap applied, the
    // chunks planned, and those dropped unread as their key no longer held.
    static inline long linesApplied = 0;
    static inline long chunksPlanned = 0;
    static inline long chunksDropped = 0;

private:
    struct Chunk;
    struct Workers;
    void Clear();

    bool worthwhile_ = false;
    std::unique_ptr<Workers> workers_;
    std::deque<std::shared_ptr<Chunk>> chunks_;  // planned, in line order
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
