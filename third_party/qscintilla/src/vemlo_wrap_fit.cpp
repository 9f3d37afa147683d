// Lines wrapped without a layout (OneDisplayLine in vemlo_wrap.h).
//
// The layout of such a line (LayOutPlainText in vemlo_layout.cpp) finds every x from the
// pitch the measuring gives for a space, and the wrap keeps the line whole when the width
// is greater than the x after its last character. Both are asked here once for a wrapping
// pass; each line then costs its line start and a check of its bytes. A line that does not
// fit is broken as the layout's word wrap (WrapPlainText, and the component's character by
// character search it stands for) breaks it, from the same floats.
#include "vemlo_wrap.h"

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
#include "vemlo_bytes.h"
#include "vemlo_measure.h"
#include "vemlo_positions.h"

namespace vemlo::qsci {

OneDisplayLine::OneDisplayLine(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                               Scintilla::Surface& surface, int width) {
    using Scintilla::Style;
    Scintilla::Document& doc = *model.pdoc;
    // Each line laid out in style 0, its end of line not shown, nothing below it.
    if (!(doc.Options() & SC_DOCUMENTOPTION_STYLES_NONE) || vs.viewEOL || vs.annotationVisible ||
        vs.styles.empty())
        return;
    const Style& st = vs.styles[0];
    if (!st.visible || st.italic || st.caseForce != Style::caseMixed) return;
    // Every printable character shown as itself, and the pitch the layout takes.
    if (model.reprs.ContainsAnyByte(0x20, 0x7E)) return;
    Scintilla::FontAlias font = st.font;
    Scintilla::XYPOSITION space[1];
    (void)LastRunByAdvances();
    surface.MeasureWidths(font, " ", 1, space);
    const long long unit = LastRunByAdvances() ? LastRunPitchUnits() : -1;
    if (unit <= 0) return;
    // The layout keeps a line whole when width > its x after character n (a width under
    // 20 counts as 20), the comparison made in float as there.
    const auto w = static_cast<Scintilla::XYPOSITION>(std::max(width, 20));
    const auto fits = [&](long n) { return w > LinePositions::Pitch(unit, n); };
    long n = static_cast<long>(static_cast<double>(std::max(width, 20)) * 64 / static_cast<double>(unit));
    while (n > 0 && !fits(n)) --n;
    while (fits(n + 1) && n < kLongestWrapped) ++n;
    // Longer lines are left to the layout.
    wrap_.longest = std::min(n, kLongestWrapped);
    doc_ = &doc;
    // The text where it lies: neither range crosses the gap, so the buffer stays as it is.
    length_ = static_cast<long>(doc.Length());
    gap_ = static_cast<long>(doc.GapPosition());
    before_ = doc.RangePointer(0, gap_);
    after_ = doc.RangePointer(gap_, length_ - gap_);

    // Word wrap of the lines that do not fit, with what LayoutLine sets before its search:
    // the width less the end mark's room, and the wrap indent.
    if (vs.wrapState != Scintilla::eWrapWord || !wrapWithoutLayout) return;
    PitchWrap& wrap = wrap_;
    wrap.widthWhole = std::max(width, 20);
    wrap.width = wrap.widthWhole;
    if (vs.wrapVisualFlags & SC_WRAPVISUALFLAG_END) wrap.width -= static_cast<int>(vs.aveCharWidth);
    switch (vs.wrapIndentMode) {
        case SC_WRAPINDENT_FIXED:
            wrap.indentAdded = vs.wrapVisualStartIndent * vs.aveCharWidth;
            break;
        case SC_WRAPINDENT_INDENT:
            wrap.indentAdded = doc.IndentSize() * vs.spaceWidth;
            break;
        case SC_WRAPINDENT_DEEPINDENT:
            wrap.indentAdded = doc.IndentSize() * 2 * vs.spaceWidth;
            break;
        default:
            wrap.indentAdded = 0;
    }
    wrap.ownIndent = vs.wrapIndentMode != SC_WRAPINDENT_FIXED;
    wrap.indentMost = wrap.width - static_cast<int>(vs.aveCharWidth) * 15;
    wrap.indentLeast = (vs.wrapVisualFlags & SC_WRAPVISUALFLAG_START) ? vs.aveCharWidth : -1;
    wrap.unit = unit;
    wrap.wraps = true;
}

const unsigned char* OneDisplayLine::Bytes(long position, long length) {
    if (position + length <= gap_) return reinterpret_cast<const unsigned char*>(before_ + position);
    if (position >= gap_) return reinterpret_cast<const unsigned char*>(after_ + (position - gap_));
    // Across the gap: copied, into room kept for the pass.
    if (static_cast<long>(across_.size()) < length) across_.resize(static_cast<std::size_t>(length));
    const long first = gap_ - position;
    std::memcpy(across_.data(), before_ + position, static_cast<std::size_t>(first));
    std::memcpy(across_.data() + first, after_, static_cast<std::size_t>(length - first));
    return reinterpret_cast<const unsigned char*>(across_.data());
}

const unsigned char* OneDisplayLine::LineBytes(long line, long most, long& n) {
    const Sci::Position start = doc_->LineStart(line);
    n = static_cast<long>(doc_->LineStart(line + 1) - start);
    if (n <= 0 || n > most + 2) return nullptr;  // (too long even without its line end)
    const unsigned char* bytes = Bytes(static_cast<long>(start), n);
    if (line < doc_->LinesTotal() - 1) {
        // The line end, as Document::LineEnd finds it: back over the CR or LF, and over the
        // CR of a CR LF.
        --n;
        if (n > 0 && bytes[n - 1] == '\r' && bytes[n] == '\n') --n;
    }
    return n <= most ? bytes : nullptr;
}

long OneDisplayLine::FitsUpTo(long from, long to) {
    const long longest_ = wrap_.longest;
    if (longest_ < 0) return from;
    const Scintilla::Document& doc = *doc_;
    to = std::min<long>(to, doc.LinesTotal());
    const long last = doc.LinesTotal() - 1;
    Sci::Position start = doc.LineStart(from);
    for (long line = from; line < to; ++line) {
        const Sci::Position next = doc.LineStart(line + 1);
        long n = static_cast<long>(next - start);
        if (n > longest_ + 2) return line;  // too long even without its line end
        if (n > 0) {
            const unsigned char* bytes = Bytes(static_cast<long>(start), n);
            if (line < last) {
                --n;
                if (n > 0 && bytes[n - 1] == '\r' && bytes[n] == '\n') --n;
            }
            if (n > longest_ || !AllPrintable(bytes, nullptr, 0, static_cast<int>(n))) return line;
        }
        start = next;
    }
    return to;
}

int OneDisplayLine::DisplayLines(long line) {
    if (!wrap_.wraps) return 0;
    long n = 0;
    const unsigned char* bytes = LineBytes(line, kLongestWrapped, n);
    if (!bytes) return 0;
    if (n == 0) return 1;
    if (!AllPrintable(bytes, nullptr, 0, static_cast<int>(n))) return 0;
    return wrap_.DisplayLines(bytes, n);
}

bool PitchWrap::operator==(const PitchWrap& o) const {
    return longest == o.longest && wraps == o.wraps && unit == o.unit && widthWhole == o.widthWhole &&
           width == o.width && indentAdded == o.indentAdded && ownIndent == o.ownIndent &&
           indentMost == o.indentMost && indentLeast == o.indentLeast;
}

int PitchWrap::Height(const unsigned char* bytes, long n) const {
    if (longest < 0) return 0;
    if (n <= 0) return 1;
    if (n > std::max(longest, wraps ? kLongestWrapped : 0L)) return 0;
    if (!AllPrintable(bytes, nullptr, 0, static_cast<int>(n))) return 0;
    if (n <= longest) return 1;
    return DisplayLines(bytes, n);
}

// LayoutLine's word wrap of a layout WrapPlainText wraps (WrapFrom in vemlo_layout.cpp), over
// the bytes: every character is one byte, so every byte starts one.
int PitchWrap::DisplayLines(const unsigned char* bytes, long n) const {
    using X = Scintilla::XYPOSITION;
    if (!wraps || n <= 0) return 0;
    const long long u = unit;
    const auto x = [u](long i) { return LinePositions::Pitch(u, i); };
    // Whole: width > the x after the last character (the width at least 20).
    if (widthWhole > x(n)) return 1;
    // The wrap indent: what the mode adds, and the x of the line's first character that is not
    // a space when the mode adds the line's own; not past 15 characters short of the width,
    // and at least a character's width where a mark shows the start.
    X wrapIndent = indentAdded;
    if (ownIndent) {
        for (long i = 0; i < n; ++i) {
            if (bytes[i] != ' ') {
                wrapIndent += x(i);
                break;
            }
        }
    }
    if (wrapIndent > indentMost) wrapIndent = indentAdded;
    if (indentLeast >= 0 && wrapIndent < indentLeast) wrapIndent = indentLeast;

    int lines = 0;
    long lastGoodBreak = 0, lastLineStart = 0, p = 0;
    double startOffset = 0;
    while (p < n) {
        // The first character q whose end passes the width: x - startOffset >= width, which
        // FirstPassing (vemlo_layout.cpp) asks as x >= the least float at or past
        // startOffset + width, that is x >= startOffset + width in double.
        const double threshold = startOffset + width;
        const auto passes = [&](long i) { return static_cast<double>(x(i)) >= threshold; };
        if (!passes(n)) break;  // the rest fits
        const double guess = std::ceil(threshold * 64 / static_cast<double>(u));
        long j = std::clamp<long>(static_cast<long>(std::min(guess, static_cast<double>(n))), p + 1, n);
        while (j > p + 1 && passes(j - 1)) --j;
        while (!passes(j)) ++j;
        const long q = j - 1;
        // The last break in [max(p, 1), q): a character other than a space after a space.
        for (long r = q - 1; r >= std::max(p, 1L); --r) {
            if (bytes[r - 1] == ' ' && bytes[r] != ' ') {
                lastGoodBreak = r;
                break;
            }
        }
        if (lastGoodBreak == lastLineStart) {
            // None: before q, and at least one character a display line.
            if (q > 0) lastGoodBreak = q;
            if (lastGoodBreak == lastLineStart) lastGoodBreak = lastLineStart + 1;
        }
        lastLineStart = lastGoodBreak;
        ++lines;
        startOffset = static_cast<double>(x(lastGoodBreak)) - wrapIndent;
        p = lastGoodBreak + 1;
    }
    return lines + 1;
}

}  // namespace vemlo::qsci
