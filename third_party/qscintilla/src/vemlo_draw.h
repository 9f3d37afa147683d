// Drawing the part of a run that a small paint changes (a blinking caret's cells), for the Qt
// layer's Surface: the part's glyphs are kept as Qt's own layout shaped them, so that a part
// drawn again (twice a second under the caret) is drawn without shaping its text again.
#pragma once

class QFont;
class QPainter;
class QPaintDevice;
class QPointF;
class QString;

namespace vemlo::qsci {

// Draws text with its baseline starting at origin, in the painter's pen, as
// QPainter::drawText(origin, text) draws it in font on device.
void DrawKeptGlyphs(QPainter& painter, const QFont& font, QPaintDevice* device, const QPointF& origin,
                    const QString& text);

}  // namespace vemlo::qsci
