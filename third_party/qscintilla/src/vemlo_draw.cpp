// Drawing from kept glyphs: see vemlo_draw.h.
#include "vemlo_draw.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <unordered_map>
#include <utility>

namespace vemlo::qsci {

namespace {

constexpr std::size_t kMostKeptTexts = 64;  // then they start again

struct Kept {
    QFont font;
    int dpiX = 0, dpiY = 0;
    QList<QGlyphRun> runs;  // positions from the baseline's start
};

std::unordered_multimap<QString, Kept>& KeptTexts() {
    static std::unordered_multimap<QString, Kept> kept;
    return kept;
}

const QList<QGlyphRun>& GlyphsOf(const QFont& font, QPaintDevice* device, const QString& text) {
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    auto& kept = KeptTexts();
    const auto [from, to] = kept.equal_range(text);
    for (auto it = from; it != to; ++it)
        if (it->second.dpiX == dpiX && it->second.dpiY == dpiY && it->second.font == font &&
            it->second.font.styleStrategy() == font.styleStrategy())
            return it->second.runs;
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Glyph positions are sums of advances in 64ths of a pixel, exact in a qreal: moved to
    // the baseline's start they stay exact, and land where drawText puts them.
    const QPointF baseline(line.x(), line.y() + line.ascent());
    QList<QGlyphRun> runs = layout.glyphRuns();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p -= baseline;
        run.setPositions(positions);
    }
    if (kept.size() >= kMostKeptTexts) kept.clear();
    return kept.emplace(text, Kept{font, dpiX, dpiY, std::move(runs)})->second.runs;
}

}  // namespace

void DrawKeptGlyphs(QPainter& painter, const QFont& font, QPaintDevice* device, const QPointF& origin,
                    const QString& text) {
    for (const QGlyphRun& run : GlyphsOf(font, device, text)) painter.drawGlyphRun(origin, run);
}

}  // namespace vemlo::qsci
