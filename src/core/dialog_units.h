// Dialog units, the measure dialogs are laid out in: a quarter of the font's average character
// width across, an eighth of its character height down.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

namespace vemlo {

struct DialogUnits {
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics m(font);
        x = m.averageCharWidth();
        y = m.height();
    }
    QRect Rect(int left, int top, int width, int height) const {
        return QRect(left * x / 4, top * y / 8, width * x / 4, height * y / 8);
    }
    QSize Size(int width, int height) const { return QSize(width * x / 4, height * y / 8); }
    int x, y;
};

}  // namespace vemlo
