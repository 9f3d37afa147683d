// What the windows of the Help menu share: their 8-point dialog font, sizes given in
// dialog units of that font, and placement.
#pragma once

#include <QFont>
#include <QSize>

class QWidget;

namespace vemlo {

// The system's dialog font at 8 points.
QFont ToolDialogFont();
// A size in dialog units (a quarter of the font's average character width across, an eighth
// of its height down).
QSize DialogUnitsSize(const QFont& font, int width, int height);
// Moves a window to the middle of the screen its owner (or the pointer) is on.
void CenterOnScreen(QWidget* window, QWidget* owner);

}  // namespace vemlo
