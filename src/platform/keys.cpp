// Keyboard state from Qt.
#include "platform/keys.h"

#include <QGuiApplication>

namespace vemlo {

Modifiers QtKeys::Held() const {
    // Asks afresh, since keyboardModifiers() only reflects events already received.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    // Filled by position, so the order must match Modifiers.
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::ShiftModifier),
            m.testFlag(Qt::AltModifier)};
}

}  // namespace vemlo
