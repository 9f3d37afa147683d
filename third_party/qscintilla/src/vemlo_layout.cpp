// Short cuts of the line layout for plain text: see vemlo_layout.h. Most lines of a text
// are shorter than the window, so wrapping them needs only their width; and a long line of
// plain text (a minified script, base64) is laid out by adding advances rather than run by
// run through the component's general machinery, which costs ten times as much a byte.
#include "vemlo_layout.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>
#include <limits>
#include <forward_list>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
#include "CharacterSet.h"
#include "Position.h"
#include "UniqueString.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "ContractionState.h"
#include "CellBuffer.h"
#include "PerLine.h"
#include "KeyMap.h"
#include "Indicator.h"
#include "LineMarker.h"
#include "Style.h"
#include "ViewStyle.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"
#include "Selection.h"
#include "PositionCache.h"
#include "EditModel.h"
#include "UniConversion.h"
#include "vemlo_bytes.h"
#include "vemlo_measure.h"

namespace vemlo::qsci {

namespace {

// Longer lines are left to the layout: they rarely fit, and the copy would cost.
constexpr Sci::Position kLongestChecked = 1024;

// Lines of this many characters or more borrow the document's bytes when plain; shorter ones
// are copied, which costs little.
constexpr Sci::Position kShortestBorrowed = 4096;


}  // namespace

bool FitsUnwrapped(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::Surface& surface, long line, int width) {
    using Scintilla::Style;
    const Scintilla::Document& doc = *model.pdoc;
    if (vs.viewEOL || width < 20) return false;
    const Sci::Position start = doc.LineStart(line);
    const Sci::Position length = doc.LineEnd(line) - start;
    if (length <= 0) return true;
    if (length > kLongestChecked) return false;
    const int style = doc.StyleIndexAt(start);
    if (style >= static_cast<int>(vs.styles.size())) return false;
    const Style& st = vs.styles[static_cast<std::size_t>(style)];
    if (st.caseForce != Style::caseMixed || !st.visible) return false;
    Scintilla::FontAlias font = st.font;
    // Cheaper than measuring: too many characters for the width even at the narrowest.
    if (st.aveCharWidth > 0 && length * st.aveCharWidth * 0.25 > width) return false;

    char bytes[kLongestChecked];
    doc.GetCharRange(bytes, start, length);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    if (!AllPrintable(u, nullptr, 0, static_cast<int>(length))) return false;
    // Each byte shown as itself.
    if (model.reprs.ContainsAnyByte(0x20, 0x7E)) {
        bool shownOtherwise = false;
        for (Sci::Position i = 0; i < length; ++i) shownOtherwise |= model.reprs.ContainsByte(u[i]);
        if (shownOtherwise) return false;
    }
    if (!(doc.Options() & SC_DOCUMENTOPTION_STYLES_NONE))
        for (Sci::Position i = 1; i < length; ++i)
            if (doc.StyleIndexAt(start + i) != style) return false;
    // The layout measures a line in runs of about a hundred bytes; a kerned font may
    // lose or gain a pixel or two at each run's ends.
    const double margin = 2 + vs.aveCharWidth + 2.0 * static_cast<double>(length / 64);
    return surface.WidthText(font, bytes, static_cast<int>(length)) + margin < width;
}

int DrawingStart(const Scintilla::LineLayout& ll, int lineStart, int first, bool utf8, bool dbcs) {
    const LineStyles& styles = ll.styles;
    int at = first;
    while (at > lineStart && styles[at] == styles[at - 1] && (dbcs || first - at < kLongestScannedRun))
        --at;
    if (utf8)
        while (at > lineStart && (static_cast<unsigned char>(ll.chars[at]) & 0xC0) == 0x80) --at;
    return at;
}

namespace {

// The characters of a layout for one pass that changes nothing (a scan, a wrap): the layout's
// own array, or a borrowed line's bytes where they lie in the document, found without moving
// its gap (a run across the gap, or past the line's end, is copied). The pointers hold while
// the pass runs: nothing edits or moves the document's text meanwhile.
class PassText {
public:
    PassText(const Scintilla::EditModel& model, const Scintilla::LineLayout& ll) : chars_(ll.chars) {
        Scintilla::Document* doc = model.pdoc;
        if (!ll.chars.Borrowed() || ll.chars.Document() != doc) return;
        start_ = ll.chars.Start();
        length_ = ll.chars.Length();
        gap_ = doc->GapPosition();
        const Sci::Position size = doc->Length();
        if (start_ + length_ > size) return;  // (never: the window copies then)
        // Neither range crosses the gap: the buffer stays as it is.
        before_ = doc->RangePointer(0, gap_);
        after_ = doc->RangePointer(gap_, size - gap_);
        direct_ = true;
    }
    // Characters i to i + n - 1 in one piece.
    const char* Run(Sci::Position i, Sci::Position n) {
        if (!direct_) return chars_.Run(i, n);
        const Sci::Position from = start_ + i, to = from + n;
        if (i >= 0 && i + n <= length_) {
            if (to <= gap_) return before_ + from;
            if (from >= gap_) return after_ + (from - gap_);
        }
        scratch_.assign(static_cast<std::size_t>(std::max<Sci::Position>(n, 1)), 0);
        // The line's part of it, before the gap and after it.
        const Sci::Position first = start_ + std::max<Sci::Position>(i, 0);
        const Sci::Position last = start_ + std::min(i + n, length_);
        char* into = scratch_.data() + (first - from);
        if (first < std::min(last, gap_)) {
            std::memcpy(into, before_ + first, static_cast<std::size_t>(std::min(last, gap_) - first));
            into += std::min(last, gap_) - first;
        }
        if (std::max(first, gap_) < last)
            std::memcpy(into, after_ + (std::max(first, gap_) - gap_), static_cast<std::size_t>(last - std::max(first, gap_)));
        return scratch_.data();
    }
    char operator[](Sci::Position i) const {
        if (!direct_) return chars_[i];
        return i >= 0 && i < length_ ? At(start_ + i) : 0;
    }

private:
    char At(Sci::Position position) const { return position < gap_ ? before_[position] : after_[position - gap_]; }

    const LineChars& chars_;
    bool direct_ = false;
    Sci::Position start_ = 0, length_ = 0, gap_ = 0;
    const char* before_ = nullptr;  // the bytes before the gap, at their positions
    const char* after_ = nullptr;   // and those after it, from the gap's position on
    std::vector<char> scratch_;
};

// The layouts whose positions LayOutPlainText found last, so that wrapping knows their
// characters are plain. A layout laid out again the other way leaves the table, and one
// that frees its arrays too.
struct PlainLayout {
    const char* chars = nullptr;    // the array of characters the entry is about (null: borrowed)
    unsigned long textChanges = 0;  // the count of text changes when it was laid out
};
unsigned long& textChanges = textChangeCount;  // changes of any document's text so far
std::unordered_map<const Scintilla::LineLayout*, PlainLayout>& PlainLayouts() {
    static std::unordered_map<const Scintilla::LineLayout*, PlainLayout> layouts;
    return layouts;
}

// The positions of a long line of a fixed-pitch font in which some characters are shown as
// representations (a binary file's bytes, control characters, bytes that make no UTF-8
// character): the width of each character is fixed by what it is, from a table of the
// 256 byte values (printable ASCII at the pitch, a representation at its measured width) and
// one of the other characters met, measured once each. The x at the first character that
// starts in each block of kBlock bytes is kept (a 32nd of a byte for each byte of text);
// the x of any other comes from adding widths from there, reading the document's bytes.
// Widths are whole 64ths of a pixel, so the sums are exact: the x of a character is the
// same float the run-by-run layout stores, to that float's rounding.
class TablePositions : public PositionSource {
public:
    static constexpr std::ptrdiff_t kBlock = 256;
    // What the tables keep of a character beside its width (below kFlags).
    static constexpr std::int64_t kFlags = std::int64_t{1} << 40;
    static constexpr std::int64_t kRepresentation = kFlags;  // shown as a representation
    static constexpr std::int64_t kAlone = kFlags << 1;      // measured alone, not by advances

    TablePositions(const LineChars& chars, bool utf8) : chars_(chars), utf8_(utf8) {
        std::fill(std::begin(units_), std::end(units_), -1);
    }
    float At(std::ptrdiff_t i) const override {
        i = std::clamp<std::ptrdiff_t>(i, 0, length_);
        const std::ptrdiff_t block = i / kBlock;
        const std::uint64_t kept = blocks_[static_cast<std::size_t>(block)];
        std::ptrdiff_t k = block * kBlock + static_cast<std::ptrdiff_t>(kept & 0xFF);
        std::int64_t x = static_cast<std::int64_t>(kept >> 8);
        // At or before k: inside the character that ends at k, which all its bytes end at.
        if (i > k) {
            const Scintilla::Document* doc = chars_.Document();
            const std::ptrdiff_t start = chars_.Start();
            unsigned char bytes[kBlock + 8];
            const std::ptrdiff_t n = std::min<std::ptrdiff_t>(i - k + 4, length_ - k);
            for (std::ptrdiff_t j = 0; j < n; ++j)
                bytes[j] = static_cast<unsigned char>(doc ? doc->CharAt(start + k + j) : chars_[k + j]);
            std::ptrdiff_t at = 0;
            while (at < i - k) {
                int width = 1;
                x += Width(bytes + at, static_cast<int>(n - at), width);
                at += width;
            }
        }
        return LinePositions::Pitch(x, 1);
    }

    // The width in 64ths of the character at `bytes` (`ahead` bytes readable), and its length.
    std::int64_t Width(const unsigned char* bytes, int ahead, int& length) const {
        length = 1;
        const unsigned char b = bytes[0];
        if (!Leads(b)) return units_[b] & (kFlags - 1);
        length = Scintilla::UTF8DrawBytes(bytes, ahead);
        if (length == 1) return units_[b] & (kFlags - 1);
        return others_.find(CodeOf(bytes, length))->second & (kFlags - 1);
    }
    // Whether a byte may start a character of several bytes (from C2 to F4 in UTF-8).
    bool Leads(unsigned char b) const noexcept { return utf8_ && b >= 0xC2 && b <= 0xF4; }
    static std::uint32_t CodeOf(const unsigned char* bytes, int length) {
        std::uint32_t code = 0;
        for (int j = 0; j < length; ++j) code = code << 8 | bytes[j];
        return code;
    }

    std::int64_t units_[0x100];                              // -1: not known yet
    std::unordered_map<std::uint32_t, std::int64_t> others_;  // characters of several bytes
    std::vector<std::uint64_t> blocks_;  // x << 8 | where the block's first character starts
    std::ptrdiff_t length_ = 0;

private:
    const LineChars& chars_;
    bool utf8_;
};

// Lays out a borrowed line of `count` characters of a fixed-pitch font (`unit` 64ths a
// character) from a table of widths, as the run-by-run layout would place them: false, with
// nothing set, for a line with a character whose width is not fixed (a tab) or is not a
// whole number of 64ths, and for a font the measuring does not take by advances.
bool LayOutByTable(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count, std::int64_t unit,
                   PassText& text) {
    const Scintilla::Document& doc = *model.pdoc;
    const bool utf8 = doc.dbcsCodePage == SC_CP_UTF8;
    if (!layOutByTable || !ll.chars.Borrowed() || (doc.dbcsCodePage != 0 && !utf8) ||
        vs.styles.size() <= STYLE_CONTROLCHAR)
        return false;
    auto table = std::make_unique<TablePositions>(ll.chars, utf8);
    // Printable ASCII has no representation here: each at the pitch (keys typed later too).
    for (int c = 0x20; c < 0x7F; ++c) table->units_[c] = unit;
    Scintilla::FontAlias font = vs.styles[ll.styles[0]].font;
    Scintilla::FontAlias controlFont = vs.styles[STYLE_CONTROLCHAR].font;
    // A width in whole 64ths, or -1.
    const auto whole = [](double width) -> std::int64_t {
        const double u = width * 64;
        return u == std::floor(u) && u >= 0 && u < (1 << 24) ? static_cast<std::int64_t>(u) : -1;
    };
    // The width of a character with what the table keeps of it: its representation's as the
    // layout measures it, or its own measured alone (by advances: as in any run of them;
    // otherwise as in a run of it alone, between two representations).
    const auto measure = [&](const char* bytes, int length) -> std::int64_t {
        if (const Scintilla::Representation* repr = model.reprs.RepresentationFromCharacter(bytes, length)) {
            if (length == 1 && bytes[0] == '\t') return -1;
            const auto shownAs = [](std::int64_t width) {
                return width < 0 ? width : width | TablePositions::kRepresentation;
            };
            if (vs.controlCharWidth > 0.0) return shownAs(whole(vs.controlCharWidth));
            const std::string& shown = repr->stringRep;
            if (shown.empty() || shown.size() > 200) return -1;
            Scintilla::XYPOSITION x[256];
            surface.MeasureWidths(controlFont, shown.c_str(), static_cast<int>(shown.size()), x);
            return shownAs(whole(static_cast<double>(x[shown.size() - 1] + vs.ctrlCharPadding)));
        }
        if (length == 1 && static_cast<unsigned char>(bytes[0]) >= 0x20 &&
            static_cast<unsigned char>(bytes[0]) < 0x7F)
            return unit;
        Scintilla::XYPOSITION x[4];
        (void)LastRunByAdvances();
        surface.MeasureWidths(font, bytes, length, x);
        const std::int64_t width = whole(static_cast<double>(x[length - 1]));
        return width < 0 || LastRunByAdvances() ? width : width | TablePositions::kAlone;
    };
    const std::ptrdiff_t blocks = count / TablePositions::kBlock + 1;
    table->blocks_.assign(static_cast<std::size_t>(blocks), 0);
    table->length_ = count;
    std::int64_t x = 0;
    std::ptrdiff_t nextBlock = 0;  // the first block whose first character is not found yet
    constexpr std::ptrdiff_t kPiece = 1 << 20;
    std::ptrdiff_t k = 0;
    // Whether the character before is a representation (or there is none), and whether it
    // needs one after it.
    bool afterRepresentation = true, needsRepresentation = false;
    while (k < count) {
        const std::ptrdiff_t n = std::min<std::ptrdiff_t>(kPiece + 4, count - k);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.Run(k, n));
        const std::ptrdiff_t end = k + std::min<std::ptrdiff_t>(kPiece, n);
        const std::ptrdiff_t from = k;
        while (k < end) {
            while (nextBlock * TablePositions::kBlock <= k) {
                table->blocks_[static_cast<std::size_t>(nextBlock)] =
                    static_cast<std::uint64_t>(x) << 8 | static_cast<std::uint64_t>(k - nextBlock * TablePositions::kBlock);
                ++nextBlock;
            }
            const unsigned char* at = bytes + (k - from);
            const int ahead = static_cast<int>(std::min<std::ptrdiff_t>(4, count - k));
            int length = 1;
            std::int64_t width;
            if (!table->Leads(at[0]) || (length = Scintilla::UTF8DrawBytes(at, ahead)) == 1) {
                length = 1;
                width = table->units_[at[0]];
                if (width < 0) {
                    width = measure(reinterpret_cast<const char*>(at), 1);
                    if (width < 0) return false;
                    table->units_[at[0]] = width;
                }
            } else {
                const std::uint32_t code = TablePositions::CodeOf(at, length);
                const auto found = table->others_.find(code);
                if (found != table->others_.end()) {
                    width = found->second;
                } else {
                    width = measure(reinterpret_cast<const char*>(at), length);
                    if (width < 0 || table->others_.size() > 100000) return false;
                    table->others_.emplace(code, width);
                }
            }
            if (needsRepresentation && !(width & TablePositions::kRepresentation)) return false;
            needsRepresentation = (width & TablePositions::kAlone) != 0;
            if (needsRepresentation && !afterRepresentation) return false;
            afterRepresentation = (width & TablePositions::kRepresentation) != 0;
            x += width & (TablePositions::kFlags - 1);
            k += length;
        }
    }
    for (; nextBlock < blocks; ++nextBlock)
        table->blocks_[static_cast<std::size_t>(nextBlock)] =
            static_cast<std::uint64_t>(x) << 8 | static_cast<std::uint64_t>(count - nextBlock * TablePositions::kBlock);
    ll.positions.SetSource(std::move(table));
    return true;
}

bool Plain(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
           Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count, PlainLayout& kept) {
    using Scintilla::Style;
    if (count <= 0) return false;
    const unsigned char style = ll.styles[0];
    if (style >= vs.styles.size()) return false;
    const Style& st = vs.styles[style];
    if (!st.visible || st.italic || st.caseForce != Style::caseMixed) return false;
    Scintilla::FontAlias font = st.font;
    PassText text(model, ll);
    const unsigned char* styles = ll.styles.Stored();  // null: style 0 everywhere
    kept.chars = ll.chars.Own();
    // The characters in pieces (all of them in one when they are the layout's own).
    const int piece = ll.chars.Borrowed() ? 1 << 20 : count;
    const auto charsAt = [&](int i, int n) {
        return reinterpret_cast<const unsigned char*>(text.Run(i, n));
    };
    // Fixed pitch, every printable character shown as itself: the x after character i is
    // (i + 1) advances whatever the characters are, found from the pitch and not stored.
    const auto fillPitch = [&](std::int64_t u) {
        // A document without styles has style 0 everywhere.
        const bool styled = !(model.pdoc->Options() & SC_DOCUMENTOPTION_STYLES_NONE);
        for (int at = 0; at < count; at += piece) {
            const int n = std::min(piece, count - at);
            if (!AllPrintable(charsAt(at, n), styled && styles ? styles + at : nullptr, style, n)) return false;
        }
        ll.positions.SetPitch(u);
        return true;
    };
    // The measuring knows the pitch of the font it measured a space in: when no printable
    // character has a representation, that is all the layout needs.
    {
        Scintilla::XYPOSITION space[1];
        (void)LastRunByAdvances();
        surface.MeasureWidths(font, " ", 1, space);
        const long long u = LastRunByAdvances() ? LastRunPitchUnits() : -1;
        if (u > 0 && !model.reprs.ContainsAnyByte(0x20, 0x7E))
            return fillPitch(u) || LayOutByTable(model, vs, surface, ll, count, u, text);
    }
    // The advances, as the run measuring finds them: a run of every printable character.
    char printable[0x7F - 0x20];
    for (int c = 0x20; c < 0x7F; ++c) printable[c - 0x20] = static_cast<char>(c);
    Scintilla::XYPOSITION x[sizeof printable];
    (void)LastRunByAdvances();
    surface.MeasureWidths(font, printable, static_cast<int>(sizeof printable), x);
    if (!LastRunByAdvances()) return false;
    double advance[0x100];  // negative: not plain
    std::fill(std::begin(advance), std::end(advance), -1.0);
    for (int c = 0x20; c < 0x7F; ++c)
        if (!model.reprs.Contains(printable + (c - 0x20), 1))
            advance[c] = static_cast<double>(x[c - 0x20]) - (c == 0x20 ? 0.0 : x[c - 0x21]);
    // Advances in whole 64ths of a pixel (as font engines give them) add up exactly in
    // double, in any order: the sums are then whole numbers of 64ths, added as integers,
    // which is the same x at a fraction of the time on a line of megabytes.
    std::int64_t units[0x100];
    std::fill(std::begin(units), std::end(units), -1);
    bool whole = true;
    for (int c = 0x20; c < 0x7F; ++c) {
        if (advance[c] < 0) continue;
        const double u = advance[c] * 64;
        whole = whole && u == std::floor(u) && u < 1 << 20;
        units[c] = whole ? static_cast<std::int64_t>(u) : 0;
    }
    bool pitch = whole && units[0x20] >= 0;
    for (int c = 0x20; c < 0x7F && pitch; ++c) pitch = units[c] == units[0x20];
    if (pitch) return fillPitch(units[0x20]);
    Scintilla::XYPOSITION* positions = ll.positions.Data();
    positions[0] = 0;
    if (whole) {
        std::int64_t sum = 0;
        for (int from = 0; from < count; from += piece) {
            const int n = std::min(piece, count - from);
            const unsigned char* chars = charsAt(from, n) - from;
            for (int i = from; i < from + n; ++i) {
                const std::int64_t u = units[chars[i]];
                if (u < 0 || (styles && styles[i] != style)) return false;
                sum += u;
                positions[i + 1] = static_cast<Scintilla::XYPOSITION>(static_cast<double>(sum) / 64);
            }
        }
        return true;
    }
    double at = 0;
    for (int from = 0; from < count; from += piece) {
        const int n = std::min(piece, count - from);
        const unsigned char* chars = charsAt(from, n) - from;
        for (int i = from; i < from + n; ++i) {
            const double a = advance[chars[i]];
            if (a < 0 || (styles && styles[i] != style)) return false;
            at += a;
            positions[i + 1] = static_cast<Scintilla::XYPOSITION>(at);
        }
    }
    return true;
}

}  // namespace

bool LayOutPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                     Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count) {
    auto& layouts = PlainLayouts();
    const auto found = layouts.find(&ll);
    PlainLayout kept = found != layouts.end() ? found->second : PlainLayout{};
    if (!Plain(model, vs, surface, ll, count, kept)) {
        if (found != layouts.end()) layouts.erase(found);
        return false;
    }
    kept.textChanges = textChanges;
    if (found != layouts.end()) {
        found->second = kept;
    } else {
        if (layouts.size() >= 4096) layouts.clear();  // the rest take the general way
        layouts.emplace(&ll, kept);
    }
    return true;
}

void ForgetLayout(const Scintilla::LineLayout& ll) {
    PlainLayouts().erase(&ll);
}

namespace {

// Where line starts after the last one of a wrapped layout are put: the state of the search
// once display line `line` is known to start at `start`.
struct WrapState {
    int line = 0;
    Sci::Position start = 0;
};

// The x after character j of a fixed-pitch layout (unit: the advance in 64ths), the very
// float the positions hold.
Scintilla::XYPOSITION PitchX(std::int64_t unit, Sci::Position j) {
    return LinePositions::Pitch(unit, j);
}

// The last character (q) of the display line that starts at p with startOffset: the first
// one whose end passes the width; -1 when the rest of the line fits.
Sci::Position FirstPassing(const Scintilla::LineLayout& ll, std::int64_t unit, Sci::Position p,
                           double startOffset, int width) {
    const Sci::Position n = ll.numCharsInLine;
    // x - startOffset >= width, which is exact in double for these magnitudes, as a
    // comparison with the least float at or past startOffset + width.
    const double threshold = startOffset + width;
    auto least = static_cast<Scintilla::XYPOSITION>(threshold);
    if (static_cast<double>(least) < threshold)
        least = std::nextafter(least, std::numeric_limits<Scintilla::XYPOSITION>::infinity());
    const auto passes = [least](Scintilla::XYPOSITION x) { return x >= least; };
    if (!passes(ll.positions[n])) return -1;
    if (unit > 0) {
        const double guess = std::ceil(static_cast<double>(least) * 64 / static_cast<double>(unit));
        Sci::Position j = std::clamp<Sci::Position>(static_cast<Sci::Position>(guess), p + 1, n);
        while (j > p + 1 && passes(PitchX(unit, j - 1))) j--;
        while (!passes(PitchX(unit, j))) j++;  // the last one passes
        return j - 1;
    }
    // The first q >= p whose end passes the width (positions never decrease): steps
    // doubling from p until one passes, then a binary search in the last step, which
    // stays within a few cache lines of a display line's positions.
    const Scintilla::XYPOSITION* positions = ll.positions.Stored();
    const Scintilla::XYPOSITION* first = positions + p + 1;
    const Scintilla::XYPOSITION* last = positions + n + 1;
    std::ptrdiff_t step = 1;
    while (step < last - first && !passes(first[step - 1])) {
        first += step;
        step *= 2;
    }
    const Scintilla::XYPOSITION* end = std::partition_point(first, first + std::min(step, last - first),
                                                            [&](Scintilla::XYPOSITION x) { return !passes(x); });
    return (end - positions) - 1;
}

double StartOffset(const Scintilla::LineLayout& ll, std::int64_t unit, const WrapState& state) {
    if (state.line == 0) return 0;
    const double x = unit > 0 ? PitchX(unit, state.start) : ll.positions[state.start];
    return x - ll.wrapIndent;
}

// Wraps a plain layout from `state` to its end, as the character by character search does
// it: a line breaks before the first character that passes the width, or after the last
// space before it (one style, so no style breaks), or before the last character when there
// is no space, with at least one character a line.
void WrapFrom(const Scintilla::EditModel& model, Scintilla::LineLayout& ll, int width, long lineStart,
              std::int64_t unit, WrapState state) {
    const Scintilla::Document& doc = *model.pdoc;
    PassText chars(model, ll);
    const Sci::Position n = ll.numCharsInLine;
    Sci::Position lastGoodBreak = state.start, lastLineStart = state.start;
    Sci::Position p = state.line == 0 ? 0 : state.start + 1;
    double startOffset = StartOffset(ll, unit, state);
    ll.lines = state.line;
    while (p < n) {
        const Sci::Position q = FirstPassing(ll, unit, p, startOffset, width);
        if (q < 0) break;
        // The last break opportunity r in [max(p, 1), q): a space before r, none at r.
        const Sci::Position low = std::max<Sci::Position>(p, 1) - 1;  // where spaces may be
        Sci::Position high = q - 1;                                   // (exclusive)
        while (high > low) {
            const char* run = chars.Run(low, high - low);
            const void* found = memrchr(run, ' ', static_cast<std::size_t>(high - low));
            if (!found) break;
            const Sci::Position space = low + (static_cast<const char*>(found) - run);
            if (chars[space + 1] != ' ') {
                lastGoodBreak = space + 1;
                break;
            }
            high = space;
        }
        if (lastGoodBreak == lastLineStart) {
            // Every byte of plain text is a character of its own: q is where one starts.
            if (q > 0) lastGoodBreak = q;
            if (lastGoodBreak == lastLineStart)
                lastGoodBreak = doc.MovePositionOutsideChar(lastGoodBreak + lineStart + 1, 1) - lineStart;
        }
        lastLineStart = lastGoodBreak;
        ll.lines++;
        ll.SetLineStart(ll.lines, static_cast<int>(lastGoodBreak));
        startOffset = StartOffset(ll, unit, {ll.lines, lastGoodBreak});
        p = lastGoodBreak + 1;
    }
    ll.lines++;
}

// Fixed pitch: the advance in 64ths when the positions come from it; else -1.
std::int64_t PitchOf(const Scintilla::LineLayout& ll) {
    return ll.positions.Pitch() > 0 ? ll.positions.Pitch() : -1;
}

// The bytes of a line for one pass, read a piece at a time: the pointer At gives holds until
// the next call.
class PieceReader {
public:
    PieceReader(PassText& text, Sci::Position length) : text_(text), length_(length) {}
    const unsigned char* At(Sci::Position i, Sci::Position need) {
        if (i < from_ || i + need > to_) {
            constexpr Sci::Position kPiece = 1 << 16;
            from_ = std::max<Sci::Position>(0, i - 16);
            to_ = std::min(length_, std::max(from_ + kPiece, i + need));
            bytes_ = reinterpret_cast<const unsigned char*>(text_.Run(from_, to_ - from_));
        }
        return bytes_ + (i - from_);
    }
    unsigned char operator[](Sci::Position i) { return i < length_ ? *At(i, 1) : 0; }

private:
    PassText& text_;
    Sci::Position length_;
    const unsigned char* bytes_ = nullptr;
    Sci::Position from_ = 0, to_ = 0;
};

// The x of the characters of a layout TablePositions places, read in order: from the
// character last read, or from the start of a block when a read goes back or far ahead.
class TableCursor {
public:
    TableCursor(const TablePositions& table, PieceReader& bytes) : table_(table), bytes_(bytes) {}
    std::int64_t Units(Sci::Position i) {
        // Back, or far ahead: from the start of i's block.
        if (i <= previous_ || i < blockStart_ || i - k_ > 2 * TablePositions::kBlock) {
            const Sci::Position block = i / TablePositions::kBlock;
            const std::uint64_t kept = table_.blocks_[static_cast<std::size_t>(block)];
            blockStart_ = block * TablePositions::kBlock;
            k_ = blockStart_ + static_cast<Sci::Position>(kept & 0xFF);
            x_ = static_cast<std::int64_t>(kept >> 8);
            previous_ = blockStart_ - 1;
        }
        while (k_ < i) {
            const int ahead = static_cast<int>(std::min<Sci::Position>(4, table_.length_ - k_));
            int length = 1;
            x_ += table_.Width(bytes_.At(k_, ahead), ahead, length);
            previous_ = k_;
            k_ += length;
        }
        // i is k_, or in the character that ends at k_ (after previous_).
        return x_;
    }
    Scintilla::XYPOSITION operator[](Sci::Position i) { return LinePositions::Pitch(Units(i), 1); }

private:
    const TablePositions& table_;
    PieceReader& bytes_;
    Sci::Position k_ = 0, previous_ = -1, blockStart_ = 0;
    std::int64_t x_ = 0;
};

// Wraps a layout TablePositions placed from `state` to its end, as the component's character
// by character search does, reading its positions in order.
void WrapByTable(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs, Scintilla::LineLayout& ll,
                 const TablePositions& table, int width, long posLineStart, WrapState state = {}) {
    const Scintilla::Document& doc = *model.pdoc;
    PassText text(model, ll);
    const Sci::Position n = ll.numCharsInLine;
    PieceReader chars(text, n);
    TableCursor positions(table, chars);
    // The character the byte p is in: from start to end, with the x at its end (in 64ths and
    // as the float the positions hold); read one after the other, found again after a jump.
    Sci::Position start = 0, end = 0;
    std::int64_t xEnd = 0;
    Scintilla::XYPOSITION xEndFloat = 0;
    const auto next = [&] {
        const int ahead = static_cast<int>(std::min<Sci::Position>(4, n - end));
        int length = 1;
        xEnd += table.Width(chars.At(end, ahead), ahead, length);
        xEndFloat = LinePositions::Pitch(xEnd, 1);
        start = end;
        end += length;
    };
    const auto seek = [&](Sci::Position p) {
        if (p >= start && p < end) return;
        if (p == end) {
            next();
            return;
        }
        // From the block's first character (the byte may be in the one before it).
        const Sci::Position block = p / TablePositions::kBlock;
        const std::uint64_t kept = table.blocks_[static_cast<std::size_t>(block)];
        start = end = block * TablePositions::kBlock + static_cast<Sci::Position>(kept & 0xFF);
        xEnd = static_cast<std::int64_t>(kept >> 8);
        if (p < end) {
            xEndFloat = LinePositions::Pitch(xEnd, 1);
            start = p;
            return;
        }
        do next();
        while (end <= p);
    };
    Sci::Position lastGoodBreak = state.start;
    Sci::Position lastLineStart = state.start;
    Scintilla::XYACCUMULATOR startOffset = state.line == 0 ? 0 : positions[state.start] - ll.wrapIndent;
    Sci::Position p = state.line == 0 ? 0 : state.start + 1;
    ll.lines = state.line;
    while (p < n) {
        seek(p);
        // The x after byte p: the end of its character.
        if ((xEndFloat - startOffset) >= width) {
            if (lastGoodBreak == lastLineStart) {
                if (p > 0)
                    lastGoodBreak = doc.MovePositionOutsideChar(p + posLineStart, -1) - posLineStart;
                if (lastGoodBreak == lastLineStart)
                    lastGoodBreak = doc.MovePositionOutsideChar(lastGoodBreak + posLineStart + 1, 1) - posLineStart;
            }
            lastLineStart = lastGoodBreak;
            ll.lines++;
            ll.SetLineStart(ll.lines, static_cast<int>(lastGoodBreak));
            startOffset = positions[lastGoodBreak];
            startOffset -= ll.wrapIndent;
            p = lastGoodBreak + 1;
            continue;
        }
        if (p > 0) {
            if (vs.wrapState == Scintilla::eWrapChar) {
                lastGoodBreak = doc.MovePositionOutsideChar(p + posLineStart, -1) - posLineStart;
                p = doc.MovePositionOutsideChar(p + 1 + posLineStart, 1) - posLineStart;
                continue;
            } else if (p == start) {
                // (One style: no break between styles; a space is a character of its own.)
                const unsigned char* at = chars.At(p - 1, 2);
                if (Scintilla::IsSpaceOrTab(at[0]) && !Scintilla::IsSpaceOrTab(at[1])) lastGoodBreak = p;
            }
        }
        p++;
    }
    ll.lines++;
}

// Where the search of the display line that starts at state.start (wrapped from `state`)
// finds its end: the first byte whose x passes the width; -1 when the rest of the line fits.
Sci::Position TableLineEnd(const Scintilla::EditModel& model, Scintilla::LineLayout& ll,
                           const TablePositions& table, int width, WrapState state) {
    PassText text(model, ll);
    const Sci::Position n = ll.numCharsInLine;
    PieceReader chars(text, n);
    TableCursor positions(table, chars);
    const Scintilla::XYACCUMULATOR startOffset = state.line == 0 ? 0 : positions[state.start] - ll.wrapIndent;
    for (Sci::Position p = state.line == 0 ? 0 : state.start + 1; p < n; ++p)
        if ((positions[p + 1] - startOffset) >= width) return p;
    return -1;
}

// FollowEdit for a layout TablePositions placed: the widths of the characters from shortly
// before the change to the line's end (a character of several bytes may have been made or
// broken there) found again from the tables, and the display lines wrapped again from the
// first whose search reached the change. False (laid out again) when a character there has
// no width in the tables yet or needs its neighbours to be representations.
bool FollowEditByTable(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs, Scintilla::LineLayout& ll,
                       TablePositions& table, PlainLayout& kept, long position, long length, bool inserted) {
    using Scintilla::LineLayout;
    const Scintilla::Document& doc = *model.pdoc;
    if (!ll.chars.Borrowed() || kept.textChanges + 1 != textChanges || ll.validity < LineLayout::llCheckTextAndStyle ||
        !(doc.Options() & SC_DOCUMENTOPTION_STYLES_NONE) || vs.viewEOL || vs.someStylesForceCase ||
        vs.edgeState == EDGE_BACKGROUND || model.reprs.ContainsAnyByte(0x20, 0x7E) ||
        ll.numCharsInLine != ll.numCharsBeforeEOL)
        return false;
    const bool linesValid = ll.validity == LineLayout::llLines ||
                            (ll.validity == LineLayout::llCheckTextAndStyle && ll.linesBeforeCheck);
    const Sci::Line line = doc.SciLineFromPosition(position);
    const Sci::Position lineStart = doc.LineStart(line);
    const Sci::Position lineLength = doc.LineStart(line + 1) - lineStart;
    const Sci::Position n = ll.numCharsInLine;
    const Sci::Position e = position - lineStart;
    const Sci::Position grown = n + (inserted ? length : -length);
    if (e < 0 || (inserted ? e > n : e + length > n) || doc.LineEnd(line) - lineStart != grown ||
        lineLength > ll.maxLineLength || grown > std::numeric_limits<int>::max() / 2 ||
        ll.chars.Document() != &doc || ll.chars.Start() != lineStart || ll.chars.Length() != n)
        return false;
    ll.Invalidate(LineLayout::llInvalid);
    ll.chars.Borrow(&doc, lineStart, grown);
    // From a block that starts well before the change: what comes before it is as it was.
    const std::ptrdiff_t block = std::max<std::ptrdiff_t>(0, e / TablePositions::kBlock - 1);
    const std::uint64_t first = table.blocks_[static_cast<std::size_t>(block)];
    std::ptrdiff_t k = block * TablePositions::kBlock + static_cast<std::ptrdiff_t>(first & 0xFF);
    std::int64_t x = static_cast<std::int64_t>(first >> 8);
    const std::ptrdiff_t blocks = grown / TablePositions::kBlock + 1;
    table.blocks_.resize(static_cast<std::size_t>(blocks));
    table.length_ = grown;
    {
        PassText text(model, ll);
        PieceReader bytes(text, grown);
        std::ptrdiff_t nextBlock = block + 1;
        // As the layout checks them: a character measured alone between representations
        // (the first one's neighbour before it is not known here).
        bool afterRepresentation = false, needsRepresentation = false;
        while (k < grown) {
            while (nextBlock * TablePositions::kBlock <= k) {
                table.blocks_[static_cast<std::size_t>(nextBlock)] =
                    static_cast<std::uint64_t>(x) << 8 | static_cast<std::uint64_t>(k - nextBlock * TablePositions::kBlock);
                ++nextBlock;
            }
            const int ahead = static_cast<int>(std::min<std::ptrdiff_t>(4, grown - k));
            const unsigned char* at = bytes.At(k, ahead);
            int charLength = 1;
            std::int64_t width = -1;
            if (!table.Leads(at[0]) || (charLength = Scintilla::UTF8DrawBytes(at, ahead)) == 1) {
                charLength = 1;
                width = table.units_[at[0]];
            } else {
                const auto found = table.others_.find(TablePositions::CodeOf(at, charLength));
                if (found != table.others_.end()) width = found->second;
            }
            if (width < 0 || (needsRepresentation && !(width & TablePositions::kRepresentation))) return false;
            needsRepresentation = (width & TablePositions::kAlone) != 0;
            if (needsRepresentation && !afterRepresentation) return false;
            afterRepresentation = (width & TablePositions::kRepresentation) != 0;
            x += width & (TablePositions::kFlags - 1);
            k += charLength;
        }
        for (; nextBlock < blocks; ++nextBlock)
            table.blocks_[static_cast<std::size_t>(nextBlock)] =
                static_cast<std::uint64_t>(x) << 8 | static_cast<std::uint64_t>(grown - nextBlock * TablePositions::kBlock);
    }
    ll.styles.Set(grown, 0);
    kept.textChanges = textChanges;
    ll.numCharsInLine = ll.numCharsBeforeEOL = static_cast<int>(grown);
    ll.validity = LineLayout::llPositions;
    if (!linesValid || vs.wrapState != Scintilla::eWrapWord || ll.widthLine == LineLayout::wrapWidthInfinite)
        return false;
    const LinePositions& positions = ll.positions;
    // As the layout wraps a line: the width (at least 20) less the end mark, the indent.
    int width = ll.widthLine;
    if (width > positions[grown]) {
        ll.lines = 1;
        ll.validity = LineLayout::llLines;
        return true;
    }
    if (vs.wrapVisualFlags & SC_WRAPVISUALFLAG_END) width -= static_cast<int>(vs.aveCharWidth);
    Scintilla::XYPOSITION wrapAddIndent = 0;
    switch (vs.wrapIndentMode) {
    case SC_WRAPINDENT_FIXED:
        wrapAddIndent = vs.wrapVisualStartIndent * vs.aveCharWidth;
        break;
    case SC_WRAPINDENT_INDENT:
        wrapAddIndent = doc.IndentSize() * vs.spaceWidth;
        break;
    case SC_WRAPINDENT_DEEPINDENT:
        wrapAddIndent = doc.IndentSize() * 2 * vs.spaceWidth;
        break;
    }
    Scintilla::XYPOSITION wrapIndent = wrapAddIndent;
    if (vs.wrapIndentMode != SC_WRAPINDENT_FIXED) {
        for (Sci::Position i = 0; i < grown; i++) {
            if (!Scintilla::IsSpaceOrTab(ll.chars[i])) {
                wrapIndent += positions[i];
                break;
            }
        }
    }
    if (wrapIndent > width - static_cast<int>(vs.aveCharWidth) * 15) wrapIndent = wrapAddIndent;
    if ((vs.wrapVisualFlags & SC_WRAPVISUALFLAG_START) && (wrapIndent < vs.aveCharWidth))
        wrapIndent = vs.aveCharWidth;
    WrapState from;
    if (ll.lines > 1 && wrapIndent == ll.wrapIndent) {
        // Before the change, a character of several bytes may have been made or broken.
        const Sci::Position changed = std::max<Sci::Position>(0, e - 4);
        from.line = SubLinesStarting(ll, static_cast<int>(changed), false) - 1;
        while (from.line > 0) {
            const auto reaches = [&](int sub) {
                const Sci::Position q = TableLineEnd(model, ll, table, width, {sub, ll.LineStart(sub)});
                return q < 0 || q + 1 >= changed;
            };
            if (!reaches(from.line - 1) && !reaches(0)) break;
            from.line--;
        }
        from.start = ll.LineStart(from.line);
    }
    ll.wrapIndent = wrapIndent;
    WrapByTable(model, vs, ll, table, width, static_cast<long>(lineStart), from);
    ll.validity = LineLayout::llLines;
    return true;
}

}  // namespace

bool WrapPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::LineLayout& ll, int width, long lineStart) {
    if (const auto* table = dynamic_cast<const TablePositions*>(ll.positions.Source())) {
        WrapByTable(model, vs, ll, *table, width, lineStart);
        return true;
    }
    if (vs.wrapState != Scintilla::eWrapWord) return false;
    const auto layout = PlainLayouts().find(&ll);
    if (layout == PlainLayouts().end()) return false;
    // Fixed pitch: the x after character i is (i + 1) advances, the very float the positions
    // hold, so where a line passes the width is a division checked against that float. The
    // positions are not read: on a line of megabytes each display line's would be a cache miss.
    WrapFrom(model, ll, width, lineStart, PitchOf(ll), {});
    return true;
}

int SubLinesStarting(const Scintilla::LineLayout& ll, int posInLine, bool before) {
    // Line 0 starts at 0; the others at ll.LineStart(j), never decreasing.
    int low = 0, high = std::max(ll.lines, 0);  // the answer is in [low, high]
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int start = ll.LineStart(middle);
        if (before ? start < posInLine : start <= posInLine)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool FollowEdit(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs, Scintilla::LineLayout& ll,
                long position, long length, bool inserted) {
    using Scintilla::LineLayout;
    auto& layouts = PlainLayouts();
    const auto found = layouts.find(&ll);
    if (found == layouts.end() || length <= 0) return false;
    PlainLayout& kept = found->second;
    if (auto* table = dynamic_cast<TablePositions*>(const_cast<PositionSource*>(ll.positions.Source())))
        return FollowEditByTable(model, vs, ll, *table, kept, position, length, inserted);
    const Scintilla::Document& doc = *model.pdoc;
    // A fixed-pitch layout of a document without styles, made just before this change, in
    // which no printable character has a representation: its positions depend on nothing
    // but the number of characters, and its characters are the document's line before it.
    const std::int64_t unit = PitchOf(ll);
    if (kept.chars != ll.chars.Own() || unit <= 0 ||
        kept.textChanges + 1 != textChanges || ll.validity < LineLayout::llCheckTextAndStyle ||
        !(doc.Options() & SC_DOCUMENTOPTION_STYLES_NONE) || vs.viewEOL || vs.someStylesForceCase ||
        vs.edgeState == EDGE_BACKGROUND || model.reprs.ContainsAnyByte(0x20, 0x7E) ||
        ll.numCharsInLine != ll.numCharsBeforeEOL)
        return false;
    const bool linesValid = ll.validity == LineLayout::llLines ||
                            (ll.validity == LineLayout::llCheckTextAndStyle && ll.linesBeforeCheck);
    const Sci::Line line = doc.SciLineFromPosition(position);
    const Sci::Position lineStart = doc.LineStart(line);
    const Sci::Position lineLength = doc.LineStart(line + 1) - lineStart;  // with its line end
    const Sci::Position n = ll.numCharsInLine;
    const Sci::Position e = position - lineStart;  // where the change is in the line
    const Sci::Position grown = n + (inserted ? length : -length);
    if (e < 0 || (inserted ? e > n : e + length > n) || doc.LineEnd(line) - lineStart != grown ||
        lineLength > ll.maxLineLength || grown > std::numeric_limits<int>::max() / 2)
        return false;
    // Any failure from here on leaves the layout to be laid out again.
    ll.Invalidate(LineLayout::llInvalid);
    if (ll.chars.Borrowed()) {
        // The characters are the document's already: the line's new length, and whether
        // what came in is plain.
        if (ll.chars.Document() != &doc || ll.chars.Start() != lineStart || ll.chars.Length() != n)
            return false;
        ll.chars.Borrow(&doc, lineStart, grown);
        if (inserted) {
            for (Sci::Position at = 0; at < length; at += LineChars::kWindow) {
                const Sci::Position piece = std::min<Sci::Position>(LineChars::kWindow, length - at);
                if (!AllPrintable(reinterpret_cast<const unsigned char*>(ll.chars.Run(e + at, piece)), nullptr, 0,
                                  static_cast<int>(piece)))
                    return false;
            }
        }
    } else {
        char* chars = ll.chars.Data();
        if (inserted) {
            std::memmove(chars + e + length, chars + e, static_cast<std::size_t>(n - e));
            doc.GetCharRange(chars + e, position, length);
            if (!AllPrintable(reinterpret_cast<const unsigned char*>(chars + e), nullptr, 0, static_cast<int>(length)))
                return false;
            // Styles (all 0) for the characters added, the line end and the one after it.
            if (unsigned char* styles = ll.styles.Stored())
                std::memset(styles + (lineLength - length), 0, static_cast<std::size_t>(length) + 1);
        } else {
            std::memmove(chars + e, chars + e + length, static_cast<std::size_t>(n - e - length));
        }
        // The line end as a fresh layout holds it: its bytes, the first one replaced by 0.
        doc.GetCharRange(chars + grown, lineStart + grown, lineLength - grown);
        chars[grown] = 0;
    }
    ll.styles.Set(grown, 0);
    const LineChars& chars = ll.chars;
    kept.textChanges = textChanges;
    const LinePositions& positions = ll.positions;
    ll.numCharsInLine = ll.numCharsBeforeEOL = static_cast<int>(grown);
    ll.validity = LineLayout::llPositions;
    if (!linesValid || vs.wrapState != Scintilla::eWrapWord || ll.widthLine == LineLayout::wrapWidthInfinite)
        return false;
    // As the layout wraps a line: the width (at least 20) less the end mark, the indent.
    int width = ll.widthLine;
    if (width > positions[grown]) {
        ll.lines = 1;
        ll.validity = LineLayout::llLines;
        return true;
    }
    if (vs.wrapVisualFlags & SC_WRAPVISUALFLAG_END) width -= static_cast<int>(vs.aveCharWidth);
    Scintilla::XYPOSITION wrapAddIndent = 0;
    switch (vs.wrapIndentMode) {
    case SC_WRAPINDENT_FIXED:
        wrapAddIndent = vs.wrapVisualStartIndent * vs.aveCharWidth;
        break;
    case SC_WRAPINDENT_INDENT:
        wrapAddIndent = doc.IndentSize() * vs.spaceWidth;
        break;
    case SC_WRAPINDENT_DEEPINDENT:
        wrapAddIndent = doc.IndentSize() * 2 * vs.spaceWidth;
        break;
    }
    Scintilla::XYPOSITION wrapIndent = wrapAddIndent;
    if (vs.wrapIndentMode != SC_WRAPINDENT_FIXED) {
        for (Sci::Position i = 0; i < grown; i++) {
            if (!Scintilla::IsSpaceOrTab(chars[i])) {
                wrapIndent += positions[i];
                break;
            }
        }
    }
    if (wrapIndent > width - static_cast<int>(vs.aveCharWidth) * 15) wrapIndent = wrapAddIndent;
    if ((vs.wrapVisualFlags & SC_WRAPVISUALFLAG_START) && (wrapIndent < vs.aveCharWidth))
        wrapIndent = vs.aveCharWidth;
    WrapState from;
    if (ll.lines > 1 && wrapIndent == ll.wrapIndent) {
        // The display lines before the change keep their starts while the search that found
        // each stayed clear of the change: from the one the change is in, back past any
        // whose search reached it.
        from.line = SubLinesStarting(ll, static_cast<int>(e), false) - 1;
        while (from.line > 0) {
            const auto reaches = [&](int sub) {
                const WrapState s{sub, ll.LineStart(sub)};
                const Sci::Position q = FirstPassing(ll, unit, s.line == 0 ? 0 : s.start + 1,
                                                     StartOffset(ll, unit, s), width);
                return q < 0 || q + 1 >= e;
            };
            if (!reaches(from.line - 1) && !reaches(0)) break;
            from.line--;
        }
        from.start = ll.LineStart(from.line);
    }
    ll.wrapIndent = wrapIndent;
    WrapFrom(model, ll, width, static_cast<long>(lineStart), unit, from);
    ll.validity = LineLayout::llLines;
    return true;
}

bool SameTextAndStyle(const Scintilla::Document& doc, const Scintilla::LineLayout& ll,
                      long lineStart, long length) {
    if (length != ll.numCharsInLine) return false;
    // A document without styles has style 0 everywhere, and a layout from another document
    // (which may have had styles) is invalidated in full when the document changes: the kept
    // styles are the zeros they were laid out with.
    const bool styled = !(doc.Options() & SC_DOCUMENTOPTION_STYLES_NONE);
    // Nothing changed since this plain layout was made (typing in a long line lays it out,
    // and the paint that follows would compare megabytes).
    if (!styled) {
        const auto found = PlainLayouts().find(&ll);
        if (found != PlainLayouts().end() && found->second.chars == ll.chars.Own() &&
            found->second.textChanges == textChanges)
            return !ll.chars.Borrowed() ||
                   (ll.chars.Document() == &doc && ll.chars.Start() == lineStart && ll.chars.Length() == length);
    }
    // Borrowed characters are the document's as it is now, whatever it was laid out from:
    // unknown, so laid out again.
    if (ll.chars.Borrowed()) return false;
    // In slices, so that a long line needs no copy of its own.
    constexpr Sci::Position kSlice = 1 << 16;
    static char chars[kSlice];
    static char styles[kSlice];
    for (Sci::Position at = 0; at < length; at += kSlice) {
        const Sci::Position n = std::min(kSlice, length - at);
        doc.GetCharRange(chars, lineStart + at, n);
        if (std::memcmp(chars, ll.chars.Own() + at, static_cast<std::size_t>(n)) != 0) return false;
        if (!styled) continue;
        doc.GetStyleRange(reinterpret_cast<unsigned char*>(styles), lineStart + at, n);
        if (!ll.styles.Stored() ||
            std::memcmp(styles, ll.styles.Stored() + at, static_cast<std::size_t>(n)) != 0)
            return false;
    }
    // The style kept after the last character (for a filled line end) is the last one's.
    const int last = length > 0 ? doc.StyleIndexAt(lineStart + length - 1) : 0;
    return ll.styles[length] == last;
}

void NoteTextChanged() {
    ++textChanges;
}

bool BorrowsText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs, long count) {
    using Scintilla::Style;
    if (count < kShortestBorrowed || vs.viewEOL || vs.someStylesForceCase ||
        !(model.pdoc->Options() & SC_DOCUMENTOPTION_STYLES_NONE) || vs.styles.empty())
        return false;
    // As LayOutPlainText needs it: one upright style shown in its own case.
    const Style& st = vs.styles[0];
    return st.visible && !st.italic && st.caseForce == Style::caseMixed;
}

const char* LineChars::Fill(std::ptrdiff_t i, std::ptrdiff_t length) const {
    // Around i, so that reads walking back from it hit the window too.
    const std::ptrdiff_t size = std::max(kWindow, length);
    const std::ptrdiff_t from = i - (size - length) / 2;
    window_.assign(static_cast<std::size_t>(size), 0);
    // What the line has of it: its characters, as far as the document holds them.
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(from, 0);
    const std::ptrdiff_t last = std::min({from + size, length_, static_cast<std::ptrdiff_t>(doc_->Length()) - start_});
    if (last > first)
        doc_->GetCharRange(window_.data() + (first - from), start_ + first, last - first);
    windowStart_ = from;
    windowLength_ = size;
    stamp_ = textChangeCount;
    return window_.data() + (i - from);
}

void FollowEditElsewhere(Scintilla::LineLayout& ll, long position, long length, bool inserted, long linesAdded) {
    using Scintilla::LineLayout;
    if (!ll.chars.Borrowed() || length <= 0) return;
    auto& layouts = PlainLayouts();
    const auto found = layouts.find(&ll);
    // Laid out just before the change, and not laid out again since.
    if (found == layouts.end() || found->second.textChanges + 1 != textChanges ||
        ll.validity < LineLayout::llPositions)
        return;
    const Sci::Position start = ll.chars.Start();
    // Past the line and its end (of at most three bytes, a Unicode line end): nothing of it
    // changed.
    const bool after = position > start + ll.chars.Length() + 3;
    // Before the line, in the line before it (no line end added or gone): it moved.
    const bool before = linesAdded == 0 && position + (inserted ? 0 : length) < start;
    if (!after && !before) return;
    if (before) ll.chars.Borrow(ll.chars.Document(), start + (inserted ? length : -length), ll.chars.Length());
    found->second.textChanges = textChanges;
}

void NoteInvalidation(Scintilla::LineLayout& ll, int validity) {
    using Scintilla::LineLayout;
    if (validity == LineLayout::llCheckTextAndStyle) {
        if (ll.validity == LineLayout::llLines)
            ll.linesBeforeCheck = true;
        else if (ll.validity != LineLayout::llCheckTextAndStyle)
            ll.linesBeforeCheck = false;
    } else if (validity < LineLayout::llLines) {
        ll.linesBeforeCheck = false;
    }
}

}  // namespace vemlo::qsci
