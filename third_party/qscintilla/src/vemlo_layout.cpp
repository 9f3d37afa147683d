// Short cuts of the line layout for plain text: see vemlo_layout.h. Most lines of a text
// are shorter than the window, so wrapping them needs only their width; and a long line of
// plain text (a minified script, base64) is laid out by adding advances rather than run by
// run through the component's general machinery, which costs ten times as much a byte.
#include "vemlo_layout.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>
#include <limits>
#include <forward_list>
#include <map>
#include <unordered_set>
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
#include "vemlo_measure.h"

namespace vemlo::qsci {

namespace {

// Longer lines are left to the layout: they rarely fit, and the copy would cost.
constexpr Sci::Position kLongestChecked = 1024;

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
    bool plain[0x80] = {};  // printable and shown as itself, asked once per byte value
    for (Sci::Position i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (plain[b & 0x7F] && b < 0x80) continue;
        if (b < 0x20 || b > 0x7E || model.reprs.Contains(bytes + i, 1)) return false;
        plain[b] = true;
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
    const unsigned char* styles = ll.styles.get();
    int at = first;
    while (at > lineStart && styles[at] == styles[at - 1] && (dbcs || first - at < kLongestScannedRun))
        --at;
    if (utf8)
        while (at > lineStart && (static_cast<unsigned char>(ll.chars[at]) & 0xC0) == 0x80) --at;
    return at;
}

namespace {

// The layouts whose positions LayOutPlainText filled last, so that wrapping knows their
// characters are plain. A layout laid out again the other way leaves the set; one freed
// and made again at the same address is laid out before it is wrapped.
std::unordered_set<const Scintilla::LineLayout*>& PlainLayouts() {
    static std::unordered_set<const Scintilla::LineLayout*> layouts;
    return layouts;
}

bool LaidOutPlain(Scintilla::LineLayout& ll, bool plain) {
    auto& layouts = PlainLayouts();
    if (!plain) {
        layouts.erase(&ll);
    } else {
        if (layouts.size() >= 4096) layouts.clear();  // the rest take the general way
        layouts.insert(&ll);
    }
    return plain;
}

bool Plain(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
           Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count) {
    using Scintilla::Style;
    if (count <= 0) return false;
    const unsigned char style = ll.styles[0];
    if (style >= vs.styles.size()) return false;
    const Style& st = vs.styles[style];
    if (!st.visible || st.italic || st.caseForce != Style::caseMixed) return false;
    Scintilla::FontAlias font = st.font;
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
    const auto* chars = reinterpret_cast<const unsigned char*>(ll.chars.get());
    const unsigned char* styles = ll.styles.get();
    Scintilla::XYPOSITION* positions = ll.positions.get();
    double at = 0;
    positions[0] = 0;
    for (int i = 0; i < count; ++i) {
        const double a = advance[chars[i]];
        if (a < 0 || styles[i] != style) return false;
        at += a;
        positions[i + 1] = static_cast<Scintilla::XYPOSITION>(at);
    }
    return true;
}

}  // namespace

bool LayOutPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                     Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count) {
    return LaidOutPlain(ll, Plain(model, vs, surface, ll, count));
}

bool WrapPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                   Scintilla::LineLayout& ll, int width, long lineStart) {
    if (vs.wrapState != Scintilla::eWrapWord || !PlainLayouts().count(&ll)) return false;
    const Scintilla::Document& doc = *model.pdoc;
    const char* chars = ll.chars.get();
    const Scintilla::XYPOSITION* positions = ll.positions.get();
    const Sci::Position n = ll.numCharsInLine;
    // As the character by character search does it: a line breaks before the first character
    // that passes the width, or after the last space before it (one style, so no style
    // breaks), or before the last character when there is no space, with at least one
    // character a line.
    Sci::Position lastGoodBreak = 0, lastLineStart = 0, p = 0;
    double startOffset = 0;
    while (p < n) {
        // x - startOffset >= width, which is exact in double for these magnitudes, as a
        // comparison with the least float at or past startOffset + width.
        const double threshold = startOffset + width;
        auto least = static_cast<Scintilla::XYPOSITION>(threshold);
        if (static_cast<double>(least) < threshold)
            least = std::nextafter(least, std::numeric_limits<Scintilla::XYPOSITION>::infinity());
        const auto passes = [least](Scintilla::XYPOSITION x) { return x >= least; };
        // The first q >= p whose end passes the width: a forward search, as lines are short
        // next to their layout (a binary one would miss the cache at every step).
        const Scintilla::XYPOSITION* end = std::find_if(positions + p + 1, positions + n + 1, passes);
        if (end == positions + n + 1) break;
        const Sci::Position q = (end - positions) - 1;
        // The last break opportunity r in [max(p, 1), q): a space before r, none at r.
        const Sci::Position low = std::max<Sci::Position>(p, 1) - 1;  // where spaces may be
        Sci::Position high = q - 1;                                   // (exclusive)
        while (high > low) {
            const void* found = memrchr(chars + low, ' ', static_cast<std::size_t>(high - low));
            if (!found) break;
            const Sci::Position space = static_cast<const char*>(found) - chars;
            if (chars[space + 1] != ' ') {
                lastGoodBreak = space + 1;
                break;
            }
            high = space;
        }
        if (lastGoodBreak == lastLineStart) {
            if (q > 0) lastGoodBreak = doc.MovePositionOutsideChar(q + lineStart, -1) - lineStart;
            if (lastGoodBreak == lastLineStart)
                lastGoodBreak = doc.MovePositionOutsideChar(lastGoodBreak + lineStart + 1, 1) - lineStart;
        }
        lastLineStart = lastGoodBreak;
        ll.lines++;
        ll.SetLineStart(ll.lines, static_cast<int>(lastGoodBreak));
        startOffset = positions[lastGoodBreak];
        startOffset -= ll.wrapIndent;
        p = lastGoodBreak + 1;
    }
    ll.lines++;
    return true;
}

bool SameTextAndStyle(const Scintilla::Document& doc, const Scintilla::LineLayout& ll,
                      long lineStart, long length) {
    if (length != ll.numCharsInLine) return false;
    // In slices, so that a long line needs no copy of its own.
    constexpr Sci::Position kSlice = 1 << 16;
    static char chars[kSlice];
    static char styles[kSlice];
    for (Sci::Position at = 0; at < length; at += kSlice) {
        const Sci::Position n = std::min(kSlice, length - at);
        doc.GetCharRange(chars, lineStart + at, n);
        doc.GetStyleRange(reinterpret_cast<unsigned char*>(styles), lineStart + at, n);
        if (std::memcmp(chars, ll.chars.get() + at, static_cast<std::size_t>(n)) != 0 ||
            std::memcmp(styles, ll.styles.get() + at, static_cast<std::size_t>(n)) != 0)
            return false;
    }
    // The style kept after the last character (for a filled line end) is the last one's.
    const int last = length > 0 ? doc.StyleIndexAt(lineStart + length - 1) : 0;
    return ll.styles[length] == last;
}

}  // namespace vemlo::qsci
