// Lines that take one display line without a layout (OneDisplayLine in vemlo_wrap.h).
//
// The layout of such a line (LayOutPlainText in vemlo_layout.cpp) finds every x from the
// pitch the measuring gives for a space, and the wrap keeps the line whole when the width
// is greater than the x after its last character. Both are asked here once for a wrapping
// pass; each line then costs its line start and a check of its bytes.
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

namespace {

// The text read at once: many short lines for one copy.
constexpr long kWindow = 1 << 16;

}  // namespace

OneDisplayLine::OneDisplayLine(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                               Scintilla::Surface& surface, int width) {
    using Scintilla::Style;
    const Scintilla::Document& doc = *model.pdoc;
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
    while (fits(n + 1) && n < kWindow) ++n;
    // Past a piece of the text: left to the layout.
    longest_ = std::min(n, kWindow - 2);
    doc_ = &doc;
}

const unsigned char* OneDisplayLine::Bytes(long position, long length) {
    if (position < windowStart_ || position + length > windowStart_ + windowLength_) {
        if (window_.empty()) window_.resize(kWindow);
        windowStart_ = position;
        windowLength_ = std::min<long>(kWindow, doc_->Length() - position);
        doc_->GetCharRange(window_.data(), windowStart_, windowLength_);
    }
    return reinterpret_cast<const unsigned char*>(window_.data()) + (position - windowStart_);
}

long OneDisplayLine::FitsUpTo(long from, long to) {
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
            const unsigned char* bytes = Bytes(start, n);
            if (line < last) {
                // The line end, as Document::LineEnd finds it: back over the CR or LF, and
                // over the CR of a CR LF.
                --n;
                if (n > 0 && bytes[n - 1] == '\r' && bytes[n] == '\n') --n;
            }
            if (n > longest_ || !AllPrintable(bytes, nullptr, 0, static_cast<int>(n))) return line;
        }
        start = next;
    }
    return to;
}

}  // namespace vemlo::qsci
