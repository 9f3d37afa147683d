// The input hold: an application-wide event filter for the time of the work.
#include "platform/input_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace vemlo {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

// The top-level widget an event's receiver belongs to, if it is a widget or a widget's window.
QWidget* WindowOf(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window();
    if (auto* window = qobject_cast<QWindow*>(object)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) return top;
    }
    return nullptr;
}

}  // namespace

InputHold::InputHold(QWidget* window) : window_(window ? window->window() : nullptr) {
    qApp->installEventFilter(this);
}

InputHold::~InputHold() {
    qApp->removeEventFilter(this);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!IsUserInput(type)) return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        escape_ = true;
    if (WindowOf(watched) != window_) return false;
    // Claimed, so that no shortcut of the window fires either.
    if (type == QEvent::ShortcutOverride) event->accept();
    return true;
}

}  // namespace vemlo
