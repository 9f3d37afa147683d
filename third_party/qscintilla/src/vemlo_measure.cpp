// Text measuring by cached advances: see vemlo_measure.h.
#include "vemlo_measure.h"

#include "vemlo_bytes.h"

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QPaintDevice>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vemlo::qsci {

namespace {

constexpr char16_t kFirstPrintable = 0x20, kLastPrintable = 0x7E;
constexpr int kLongestCachedRun = 24;
constexpr std::size_t kMostCachedRuns = 1 << 16;  // then the font's runs start again

// The x after each UTF-16 unit of text laid out as QTextLayout does, on one line.
std::vector<double> LayoutPositions(const QString& text, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<double> x(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) x[static_cast<std::size_t>(i)] = line.cursorToX(static_cast<int>(i + 1));
    return x;
}

double Advance(char16_t c, const QFont& font, QPaintDevice* device) {
    return LayoutPositions(QString(QChar(c)), font, device).back();
}

// The advances of one font on one kind of device.
struct FontTable {
    int dpiX = 0, dpiY = 0;
    bool simple = false;  // adding ASCII advances gives what QTextLayout gives
    bool fixedPitch = false;
    // Fixed pitch in whole 64ths of a pixel (as font engines give advances): the advance in
    // 64ths, else -1. Sums of such advances are exact in double, in any order.
    std::int64_t pitchUnits = -1;
    double ascii[128] = {};
    // How far the ink of a printable character reaches past its cell, the widest on either
    // side, in pixels (found when a run is first drawn in part); negative until then.
    double overhang = -1;
    std::unordered_map<char16_t, double> other;  // measured when first met; NaN: general path
    // Short runs the general path measured, by their bytes: random bytes (a binary file)
    // make many short runs of characters from every script, each costing a text shaping.
    std::unordered_map<std::string, std::vector<float>> runs;

    void Build(const QFont& font, QPaintDevice* device) {
        for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) ascii[c] = Advance(c, font, device);
        // Every ordered pair of printable characters against the sums: one line per first
        // character (cursorToX costs the length of the line, so the lines stay short).
        simple = true;
        for (char16_t a = kFirstPrintable; a <= kLastPrintable && simple; ++a) {
            QString pairs;
            for (char16_t b = kFirstPrintable; b <= kLastPrintable; ++b) {
                pairs += QChar(a);
                pairs += QChar(b);
            }
            const std::vector<double> laidOut = LayoutPositions(pairs, font, device);
            double x = 0;
            for (qsizetype i = 0; i < pairs.size(); ++i) {
                x += ascii[pairs[i].unicode()];
                if (std::abs(x - laidOut[static_cast<std::size_t>(i)]) > 1e-3) {
                    simple = false;
                    break;
                }
            }
        }
        // Fixed pitch by what the font does, not by what it says of itself (an alias such
        // as "monospace" may report proportional while every glyph has one advance).
        fixedPitch = true;
        for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c)
            if (ascii[c] != ascii[kFirstPrintable]) fixedPitch = false;
        const double units = ascii[kFirstPrintable] * 64;
        pitchUnits = simple && fixedPitch && units == std::floor(units) && units > 0 && units < 1 << 20
                         ? static_cast<std::int64_t>(units)
                         : -1;
    }

    double Overhang(const QFont& font, QPaintDevice* device) {
        if (overhang < 0) {
            const QFontMetricsF metrics(font, device);
            overhang = 0;
            for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) {
                const QRectF ink = metrics.boundingRect(QChar(c));
                overhang = std::max({overhang, -ink.left(), ink.right() - ascii[c]});
            }
            overhang = std::ceil(overhang) + 1;  // and the pixel antialiasing touches
        }
        return overhang;
    }

    // The advance of a character beyond ASCII, or NaN when it needs shaping.
    double OtherAdvance(char32_t c, const QFont& font, QPaintDevice* device) {
        if (!fixedPitch || c > 0xFFFF || (c >= 0xD800 && c < 0xE000) || c < 0xA0)
            return std::nan("");
        const auto found = other.find(static_cast<char16_t>(c));
        if (found != other.end()) return found->second;
        const QChar q(static_cast<char16_t>(c));
        bool plain = false;
        switch (q.script()) {
            case QChar::Script_Common:
            case QChar::Script_Latin:
            case QChar::Script_Greek:
            case QChar::Script_Cyrillic:
            case QChar::Script_Han:
            case QChar::Script_Hiragana:
            case QChar::Script_Katakana:
                plain = true;
                break;
            default:
                break;
        }
        switch (q.category()) {
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Other_Format:
            case QChar::Other_Control:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                plain = false;
                break;
            default:
                break;
        }
        double advance = plain ? Advance(static_cast<char16_t>(c), font, device) : std::nan("");
        // A character drawn in another font (one without kerning here is not certain) keeps
        // the general path: only one or two cells of this font's pitch are taken.
        const double cell = ascii[kFirstPrintable];
        if (advance != cell && advance != 2 * cell) advance = std::nan("");
        other.emplace(static_cast<char16_t>(c), advance);
        return advance;
    }
};

// A table depends only on what decides the advances: the font's description and the
// device's resolution. Printing realises the fonts again for every page (a new font object
// each time), so tables are kept by description too, and a font object that comes back
// with the same description on the same resolution takes the table already built.
using SharedTable = std::shared_ptr<FontTable>;
constexpr std::size_t kMostKeptDescriptions = 256;  // then the kept tables start again

struct FontEntry {
    std::vector<SharedTable> tables;  // one per device resolution
};

std::unordered_map<const void*, FontEntry>& Fonts() {
    static std::unordered_map<const void*, FontEntry> fonts;
    return fonts;
}

std::unordered_map<std::string, SharedTable>& TablesByDescription() {
    static std::unordered_map<std::string, SharedTable> tables;
    return tables;
}

std::string Description(const QFont& font, int dpiX, int dpiY) {
    // key() leaves out hinting and kerning, which change advances too.
    return font.key().toStdString() + '/' + std::to_string(font.hintingPreference()) + '/' +
           std::to_string(font.kerning()) + '@' + std::to_string(dpiX) + 'x' + std::to_string(dpiY);
}

FontTable& FindTable(const QFont& font, const void* fontKey, QPaintDevice* device) {
    FontEntry& entry = Fonts()[fontKey];
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    for (auto& t : entry.tables)
        if (t->dpiX == dpiX && t->dpiY == dpiY) return *t;
    auto& kept = TablesByDescription();
    const std::string description = Description(font, dpiX, dpiY);
    auto found = kept.find(description);
    if (found == kept.end()) {
        auto table = std::make_shared<FontTable>();
        table->dpiX = dpiX;
        table->dpiY = dpiY;
        table->Build(font, device);
        ++Counts().tablesBuilt;
        if (kept.size() >= kMostKeptDescriptions) kept.clear();
        found = kept.emplace(description, std::move(table)).first;
    }
    entry.tables.push_back(found->second);
    return *entry.tables.back();
}

// The last table asked for: runs come in long series of one font on one device.
struct LastTable {
    const void* fontKey = nullptr;
    QPaintDevice* device = nullptr;
    FontTable* table = nullptr;
    unsigned long releases = 0;  // surfaceReleases when the device's resolution was last asked
} last;
unsigned long surfaceReleases = 0;

FontTable& TableFor(const QFont& font, const void* fontKey, QPaintDevice* device) {
    // The device is asked again once a surface has let go of it: a window moved to another
    // screen changes its resolution. Asking costs more than measuring a short line.
    if (last.table && last.fontKey == fontKey && last.device == device &&
        (!device || last.releases == surfaceReleases ||
         (device->logicalDpiX() == last.table->dpiX && device->logicalDpiY() == last.table->dpiY))) {
        last.releases = surfaceReleases;
        return *last.table;
    }
    FontTable& table = FindTable(font, fontKey, device);
    last = {fontKey, device, &table, surfaceReleases};
    return table;
}

// One character of a UTF-8 run: its code point and length, or length 0 when the bytes are
// not a well-formed, shortest-form sequence.
int DecodeUtf8(const unsigned char* s, int left, char32_t* c) {
    const unsigned char b = s[0];
    int n;
    char32_t v;
    if (b < 0x80) {
        *c = b;
        return 1;
    } else if (b >= 0xC2 && b < 0xE0) {
        n = 2;
        v = b & 0x1F;
    } else if (b >= 0xE0 && b < 0xF0) {
        n = 3;
        v = b & 0x0F;
    } else {
        return 0;  // 4-byte characters (beyond the BMP) take the general path anyway
    }
    if (left < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    if (n == 3 && v < 0x800) return 0;
    *c = v;
    return n;
}

// Runs fn(advance, bytes) for each character; false as soon as one needs the general path.
template <typename Fn>
bool ForEachAdvance(FontTable& table, const QFont& font, QPaintDevice* device, bool utf8,
                    const char* s, int len, Fn fn) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    for (int i = 0; i < len;) {
        const unsigned char b = u[i];
        if (b >= kFirstPrintable && b <= kLastPrintable) {
            fn(table.ascii[b], 1);
            ++i;
            continue;
        }
        char32_t c;
        int n = 1;
        if (utf8) {
            n = DecodeUtf8(u + i, len - i, &c);
            if (n == 0) return false;
        } else {
            c = b;  // Latin-1
        }
        const double advance = table.OtherAdvance(c, font, device);
        if (std::isnan(advance)) return false;
        fn(advance, n);
        i += n;
    }
    return true;
}

// Whether a character that needs shaping is measured the same alone as among characters
// measured by advances: left to right, a base character of its own script (the characters
// of no script that follow it join it, as in a layout of the whole run), no marks, no
// formatting or bidirectional controls, nothing private or unassigned.
bool ShapesAlone(char32_t c) {
    if (c < 0xA0 || c > 0xFFFF || (c >= 0xD800 && c < 0xE000)) return false;
    const QChar q(static_cast<char16_t>(c));
    switch (q.direction()) {
        case QChar::DirL:
            break;
        default:
            return false;
    }
    switch (q.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Other_Control:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
    }
    return q.script() != QChar::Script_Common && q.script() != QChar::Script_Inherited;
}

bool OfNoScript(char32_t c) {
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Common || script == QChar::Script_Inherited;
}

// A combining mark that keeps to the left-to-right order (it takes the direction of its base).
bool IsMark(char32_t c) {
    if (c > 0xFFFF || QChar::direction(c) != QChar::DirNSM) return false;
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return QChar::script(c) == QChar::Script_Inherited;
        default:
            return false;
    }
}

// Whether a character of no script keeps to the left-to-right order among left-to-right text.
bool LeftToRight(char32_t c) {
    switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON:
        case QChar::DirNSM:
            return true;
        default:
            return false;
    }
}

// The positions of a piece of a run (bytes s..s+len) laid out alone, from the font's runs
// when it was met before.
const std::vector<float>& PiecePositions(FontTable& table, const QFont& font, QPaintDevice* device,
                                         const char* s, int len) {
    std::string key(s, static_cast<std::size_t>(len));
    const auto found = table.runs.find(key);
    if (found != table.runs.end()) return found->second;
    const QString text = QString::fromUtf8(s, len);
    const std::vector<double> x = LayoutPositions(text, font, device);
    std::vector<float> positions(static_cast<std::size_t>(len));
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    int unit = 0;
    for (int i = 0; i < len;) {
        const int n = u[i] < 0x80 ? 1 : u[i] < 0xE0 ? 2 : 3;
        for (int k = 0; k < n; ++k) positions[static_cast<std::size_t>(i + k)] = static_cast<float>(x[static_cast<std::size_t>(unit)]);
        i += n;
        ++unit;
    }
    if (table.runs.size() >= kMostCachedRuns) table.runs.clear();
    return table.runs.emplace(std::move(key), std::move(positions)).first->second;
}

// A UTF-8 run in a fixed-pitch font measured by advances where they are known and by laying
// out alone each piece that needs shaping: the pieces begin with a character ShapesAlone
// accepts and take the characters of no script after it (and those the run begins with, when
// no character of a script comes before); a combining mark after a letter measured by its
// advance makes a piece of the two. False when some character does not
// allow it (positions are then left half filled).
bool MeasureByPieces(FontTable& table, const QFont& font, QPaintDevice* device, const char* s,
                     int len, float* positions) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    double x = 0;
    bool scriptBefore = false;  // a character of some script came before: no-script ones join it
    // The character before, when measured by its advance: a mark after it joins it.
    int baseAt = -1;
    double xBeforeBase = 0;
    for (int i = 0; i < len;) {
        char32_t c;
        const int n = u[i] >= kFirstPrintable && u[i] <= kLastPrintable ? (c = u[i], 1) : DecodeUtf8(u + i, len - i, &c);
        if (n == 0) return false;
        const double advance = c >= kFirstPrintable && c <= kLastPrintable ? table.ascii[c] : table.OtherAdvance(c, font, device);
        if (!std::isnan(advance)) {
            scriptBefore = scriptBefore || !OfNoScript(c);
            baseAt = OfNoScript(c) ? -1 : i;
            xBeforeBase = x;
            x += advance;
            for (int k = 0; k < n; ++k) positions[i + k] = static_cast<float>(x);
            i += n;
            continue;
        }
        int start = i;
        if (IsMark(c)) {
            // A mark after a letter measured by its advance: the piece begins with the letter.
            if (baseAt < 0) return false;
            start = baseAt;
            x = xBeforeBase;
        } else if (!ShapesAlone(c)) {
            return false;
        } else if (!scriptBefore) {
            // The characters of no script the run begins with join the first one of a script.
            for (int k = 0; k < i;) {
                char32_t before;
                const int m = DecodeUtf8(u + k, i - k, &before);
                if (m == 0 || !LeftToRight(before)) return false;
                k += m;
            }
            start = 0;
            x = 0;
        }
        scriptBefore = true;
        baseAt = -1;
        int end = i + n;
        while (end < len) {
            char32_t next;
            const int m = DecodeUtf8(u + end, len - end, &next);
            if (m == 0 || !OfNoScript(next)) break;
            if (!LeftToRight(next)) return false;
            end += m;
        }
        const std::vector<float>& piece = PiecePositions(table, font, device, s + start, end - start);
        for (int k = start; k < end; ++k) positions[k] = static_cast<float>(x + piece[static_cast<std::size_t>(k - start)]);
        x += piece.back();
        i = end;
    }
    return true;
}

}  // namespace

MeasureCounts& Counts() {
    static MeasureCounts counts;
    return counts;
}

namespace {
bool lastByAdvances = false;
long long lastPitchUnits = -1;  // the pitch of the table that run was measured in
// The run the general path is measuring now, to keep its result.
struct Pending {
    FontTable* table = nullptr;
    const char* s = nullptr;
    int len = 0;
} pending;
}  // namespace

bool MeasureSimpleText(const QFont& font, const void* fontKey, QPaintDevice* device, bool utf8,
                       const char* s, int len, float* positions) {
    FontTable& table = TableFor(font, fontKey, device);
    pending = {};
    lastByAdvances = false;
    lastPitchUnits = -1;
    if (table.simple) {
        double x = 0;
        int at = 0;
        if (ForEachAdvance(table, font, device, utf8, s, len, [&](double advance, int bytes) {
                x += advance;
                for (int k = 0; k < bytes; ++k) positions[at++] = static_cast<float>(x);
            })) {
            ++Counts().simple;
            lastByAdvances = true;
            lastPitchUnits = table.pitchUnits;
            return true;
        }
    }
    if (table.simple && table.fixedPitch && utf8 && MeasureByPieces(table, font, device, s, len, positions)) {
        ++Counts().pieces;
        return true;
    }
    if (len > 0 && len <= kLongestCachedRun) {
        const auto found = table.runs.find(std::string(s, static_cast<std::size_t>(len)));
        if (found != table.runs.end()) {
            std::copy(found->second.begin(), found->second.end(), positions);
            ++Counts().cached;
            return true;
        }
        pending = {&table, s, len};
    }
    ++Counts().general;
    return false;
}

long long LastRunPitchUnits() {
    return lastPitchUnits;
}

bool LastRunByAdvances() {
    const bool byAdvances = lastByAdvances;
    lastByAdvances = false;
    return byAdvances;
}

void GeneralMeasured(const char* s, int len, const float* positions) {
    if (pending.table && pending.s == s && pending.len == len) {
        auto& runs = pending.table->runs;
        if (runs.size() >= kMostCachedRuns) runs.clear();
        runs.emplace(std::string(s, static_cast<std::size_t>(len)),
                     std::vector<float>(positions, positions + len));
    }
    pending = {};
}

double SimpleTextWidth(const QFont& font, const void* fontKey, QPaintDevice* device, bool utf8,
                       const char* s, int len) {
    FontTable& table = TableFor(font, fontKey, device);
    if (!table.simple) return -1;
    if (table.pitchUnits > 0 && len >= 0) {
        // Printable ASCII alone: len advances, the same sum as adding them one by one.
        if (AllPrintable(reinterpret_cast<const unsigned char*>(s), nullptr, 0, len))
            return static_cast<double>(len * table.pitchUnits) / 64;
    }
    double x = 0;
    const bool ok = ForEachAdvance(table, font, device, utf8, s, len,
                                   [&](double advance, int) { x += advance; });
    return ok ? x : -1;
}

bool VisiblePart(const QFont& font, const void* fontKey, QPaintDevice* device, const char* s,
                 int len, double left, double right, int* first, int* end, double* x) {
    FontTable& table = TableFor(font, fontKey, device);
    if (!table.simple || len <= 0 || !AllPrintable(reinterpret_cast<const unsigned char*>(s), nullptr, 0, len))
        return false;
    // Sums of advances in 64ths of a pixel are exact in double: the part starts where the
    // whole run's pen is, to the 64th the text engine places glyphs by.
    const double reach = table.Overhang(font, device) + table.ascii[kFirstPrintable];
    left -= reach;
    right += reach;
    double pen = 0;
    int i = 0;
    for (; i < len; ++i) {
        const double advance = table.ascii[static_cast<unsigned char>(s[i])];
        if (pen + advance > left) break;
        pen += advance;
    }
    *first = i;
    *x = pen;
    for (; i < len && pen < right; ++i) pen += table.ascii[static_cast<unsigned char>(s[i])];
    *end = i;
    ++Counts().parts;
    return true;
}

void SurfaceReleased() {
    ++surfaceReleases;
}

void ForgetFont(const void* fontKey) {
    pending = {};
    last = {};
    Fonts().erase(fontKey);
}

}  // namespace vemlo::qsci
