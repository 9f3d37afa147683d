// Dialog font, units and placement for the Help menu's windows.
#include "tools/tool_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include "core/dialog_units.h"

namespace vemlo {

// Gives the dialogs their font, their size and a place in the middle of a screen.
QFont ToolDialogFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QSize DialogUnitsSize(const QFont& font, int width, int height) {
    return DialogUnits(font).Size(width, height);
}

void CenterOnScreen(QWidget* window, QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : QApplication::screenAt(QCursor::pos());
    // No owner, and a pointer that is on no screen: the primary screen serves. With no screen at
    // all the window stays where it is.
    if (!screen) screen = QApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window->size());
    // The available area leaves out panels and taskbars.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace vemlo
