// Short cuts of the line layout for plain text: see vemlo_layout.h. Most lines of a text
// are shorter than the window, so wrapping them needs only their width; and a long line of
// plain text (a minified script, base64) is laid out by adding advances rather than run by
// run through the component's general machinery, which costs ten times as much a byte.
#include "vemlo_layout.h"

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

bool LayOutPlainText(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                     Scintilla::Surface& surface, Scintilla::LineLayout& ll, int count) {
    using Scintilla::Style;
    if (count <= 0) return false;
    const unsigned char style = ll.styles[0];
    if (style >= vs.styles.size()) return false;
    const Style& st = vs.styles[style];
    if (!st.visible || st.italic || st.caseForce != Style::caseMixed) return false;
    Scintilla::FontAlias font = st.font;
    const char* chars = ll.chars.get();
    const unsigned char* styles = ll.styles.get();
    bool plain[0x80] = {};
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(chars[i]);
        if (styles[i] != style) return false;
        if (b < 0x80 && plain[b]) continue;
        if (b < 0x20 || b > 0x7E || model.reprs.Contains(chars + i, 1)) return false;
        plain[b] = true;
    }
    // The advances, as the run measuring finds them: a run of every printable character.
    char printable[0x7F - 0x20];
    for (int c = 0x20; c < 0x7F; ++c) printable[c - 0x20] = static_cast<char>(c);
    Scintilla::XYPOSITION x[sizeof printable];
    (void)LastRunByAdvances();
    surface.MeasureWidths(font, printable, static_cast<int>(sizeof printable), x);
    if (!LastRunByAdvances()) return false;
    double advance[0x80] = {};
    for (int c = 0x20; c < 0x7F; ++c)
        advance[c] = static_cast<double>(x[c - 0x20]) - (c == 0x20 ? 0.0 : x[c - 0x21]);
    Scintilla::XYPOSITION* positions = ll.positions.get();
    double at = 0;
    positions[0] = 0;
    for (int i = 0; i < count; ++i) {
        at += advance[static_cast<unsigned char>(chars[i])];
        positions[i + 1] = static_cast<Scintilla::XYPOSITION>(at);
    }
    return true;
}

}  // namespace vemlo::qsci
