// Raw messages to the Edit control's component, for tests and benchmarks that check what the
// component itself holds or compare against its own calls. The program's code has no such way.
#pragma once

#include "platform/edit_control.h"

namespace vemlo {

struct EditControlAccess {
    static long Call(const EditControl& edit, unsigned int message, unsigned long wParam = 0,
                     long lParam = 0) {
        return edit.Call(message, wParam, lParam);
    }
    static QsciScintillaBase& Component(EditControl& edit) { return edit; }
};

namespace test {

// A Scintilla message to the control, then the notices it caused.
inline long SciCall(const EditControl& edit, unsigned int message, unsigned long wParam = 0,
                    long lParam = 0) {
    return EditControlAccess::Call(edit, message, wParam, lParam);
}

// The component itself, for messages sent past the control (it hears of them only later).
inline QsciScintillaBase& Component(EditControl& edit) {
    return EditControlAccess::Component(edit);
}

}  // namespace test

}  // namespace vemlo
