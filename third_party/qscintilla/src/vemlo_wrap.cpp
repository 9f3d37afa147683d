// Wrapping without laying out lines that fit: see vemlo_wrap.h. Most lines of a text are
// shorter than the window; measuring one takes a copy of its bytes and a sum of cached
// advances, where laying it out takes the whole line layout machinery.
#include "vemlo_wrap.h"

#include <cstddef>
#include <cstring>
#include <forward_list>
#include <map>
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

namespace vemlo::qsci {

namespace {

// Longer lines are left to the layout: they rarely fit, and the copy would cost.
constexpr Sci::Position kLongestChecked = 1024;

}  // namespace

bool FitsUnwrapped(const Scintilla::EditModel& model, Scintilla::ViewStyle& vs,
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
    Style& st = vs.styles[static_cast<std::size_t>(style)];
    if (st.caseForce != Style::caseMixed || !st.visible) return false;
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
    return surface.WidthText(st.font, bytes, static_cast<int>(length)) + margin < width;
}

}  // namespace vemlo::qsci
