// The background hold: an application-wide event filter for the time of a stream.
#include "platform/background_hold.h"

#include <QApplication>
#include <QEvent>
#include <cstring>

#include "platform/edit_control.h"

namespace vemlo {

namespace {

// The component keeps its idle work and ticks on an object of its own (no widget, no
// parent) and on timers that object owns.
bool IsComponentTimer(QObject* watched) {
    for (QObject* o = watched; o; o = o->parent())
        if (std::strcmp(o->metaObject()->className(), "QsciScintillaQt") == 0) return true;
    return false;
}

bool IsPaint(QEvent::Type type) {
    return type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater;
}

}  // namespace

BackgroundHold::BackgroundHold(EditControl& edit) : edit_(edit) {
    qApp->installEventFilter(this);
}

BackgroundHold::~BackgroundHold() {
    qApp->removeEventFilter(this);
    if (heldPaint_) {
        edit_.Widget()->update();
        edit_.viewport()->update();
    }
}

bool BackgroundHold::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A timer event held back is not lost: the timer stays on and fires again afterwards.
    if (type == QEvent::Timer) return IsComponentTimer(watched);
    if (IsPaint(type) && (watched == edit_.Widget() || watched == edit_.viewport())) {
        heldPaint_ = true;
        return true;
    }
    return false;
}

}  // namespace vemlo
