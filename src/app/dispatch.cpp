// Command dispatch: the Assign-F4 capture, the last command for F2, the Main window's own
// commands, and the hand-over of every other command to the part that owns it (the table).
#include <QTimer>

#include "app/main_window.h"
#include "platform/instances.h"
#include "platform/ui.h"

namespace vemlo {

int MainWindow::Dispatch(cmd::Id id, bool fromAccelerator) {
    if (destroyed_) return 0;
    if (state_.streaming) {
        // A command posted before a load began waits until the load is done.
        QTimer::singleShot(50, this,
                           [this, id, fromAccelerator] { Dispatch(id, fromAccelerator); });
        return 0;
    }
    // A key whose menu item is grayed does nothing.
    if (fromAccelerator && !AcceleratorEnabled(id)) return 0;
    if (f4Capture_) {
        if (fromAccelerator) return 0;
        state_.settings.f4Command = id;
        f4Capture_ = false;
        SetLastError(kErrorSuccess);
        services_.ui.ShowLastErrorBox();
        return 0;
    }
    if (id != cmd::kRepeat) lastCommand_ = id;
    int result = 0;
    commands_.Run(id, &result);  // an identifier nobody owns does nothing
    return result;
}

// The commands of the window itself.
void MainWindow::AddOwnCommands() {
    using namespace cmd;
    constexpr std::string_view kOwner = "main window";
    auto own = [this, kOwner](Id id, auto f, MenuRules rules = {}) {
        commands_.Add(kOwner, id, NoResult(f), std::move(rules));
    };
    const AppState& st = state_;
    own(kExit, [this] { close(); });
    own(kMinimize, [this] { showMinimized(); });
    own(
        kTopmost,
        [this] {
            state_.topmost = !state_.topmost;
            setWindowFlag(Qt::WindowStaysOnTopHint, state_.topmost);
            show();
        },
        CheckedWhen([&st] { return st.topmost; }));
    own(kUp, [this] {
        edit_->SetSelection(0, 0);
        PostFocus();
    });
    own(kDn, [this] {
        edit_->SetSelection(-1, -1);
        PostFocus();
    });
    own(kRepeat, [this] { PostCommand(lastCommand_); });
    own(kRunF4, [this] { PostCommand(static_cast<cmd::Id>(state_.settings.f4Command)); });
    own(
        kAssignF4,
        [this] {
            if (services_.ui.ConfirmAreYouSure()) f4Capture_ = true;
        },
        EnabledWhen([this] { return !f4Capture_; }));
    own(
        kWordWrap,
        [this] {
            state_.settings.wordWrapOff = !state_.settings.wordWrapOff;
            ApplyWordWrap();
            // Unwrapped, the lines are counted at once; wrapping, the background wrap tells.
            RefreshStatus();
        },
        CheckedWhen([&st] { return st.settings.wordWrapOff == 0; }));
    own(
        kReadOnly,
        [this] {
            state_.readOnly = !state_.readOnly;
            edit_->SetReadOnly(state_.readOnly);
            UpdateFormatMenu();
            RefreshTitle();
        },
        CheckedWhen([&st] { return st.readOnly; }));
    own(
        kSticky,
        [this] {
            SettingsRecord& s = state_.settings;
            s.sticky = !s.sticky;
            if (s.sticky) StorePlacement();
        },
        CheckedWhen([&st] { return st.settings.sticky != 0; }));
    own(kSwitchWindows, [this] { SwitchWindows(); });
    // The status item and the Ins indicator only show; a click does nothing.
    own(kStatusItem, [] {});
    own(kInsIndicator, [] {});
}

// F6: to the Main window that was active before this one.
void MainWindow::SwitchWindows() {
    if (!services_.instances) return;
    const auto others = services_.instances->Others();
    if (!others.empty()) services_.instances->BringToFront(others.front());
}

}  // namespace vemlo
