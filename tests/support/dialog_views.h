// Driving a real Qt dialog in an offscreen test: the test's function runs once the dialog
// is up (inside its exec), and the dialog is closed afterwards whatever the function did.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <type_traits>

namespace vemlo::test {

// The visible top-level widget of type T, or nullptr.
template <class T>
T* VisibleTopLevel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<T*>(top); w && w->isVisible()) return w;
    return nullptr;
}

// Runs `drive` on the dialog of type T shown next; a dialog still open after it is
// rejected, so a failing check never leaves the test waiting.
template <class T = QDialog>
void WhenShown(std::type_identity_t<std::function<void(T&)>> drive) {
    QTimer::singleShot(0, [drive = std::move(drive)] {
        T* dialog = VisibleTopLevel<T>();
        ASSERT_NE(dialog, nullptr) << "no dialog came up";
        drive(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

}  // namespace vemlo::test
