// Command dispatch: the Assign-F4 capture, the last command for F2, the small commands of
// the shell, and the hand-over of every other command to the part that owns it.
#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimer>

#include "app/command_owners.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "clip/clipboard_commands.h"
#include "docs/file_commands.h"
#include "docs/recent_lists.h"
#include "platform/instances.h"
#include "platform/keys.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "settings/registry_commands.h"

namespace vemlo {

int MainWindow::Dispatch(cmd::Id id, bool fromAccelerator) {
    if (destroyed_) return 0;
    if (state_.streaming) {
        // A command posted before a load began waits until the load is done.
        QTimer::singleShot(50, this, [this, id, fromAccelerator] { Dispatch(id, fromAccelerator); });
        return 0;
    }
    if (state_.f4Capture) {
        if (fromAccelerator) return 0;
        state_.settings.f4Command = id;
        state_.f4Capture = false;
        SetLastError(kErrorSuccess);
        services_.ui.ShowLastErrorBox();
        return 0;
    }
    if (id != cmd::kRepeat) state_.lastCommand = id;
    return RunCommand(id);
}

int MainWindow::RunCommand(cmd::Id id) {
    using namespace cmd;
    SettingsRecord& s = state_.settings;
    Ui& ui = services_.ui;
    if (id >= kRecentFirst && id <= kRecentLast) {
        recent_->RecentItem(id);
        return 0;
    }
    if (id >= kBookmarkFirst && id <= kBookmarkLast) {
        recent_->UseBookmark(id, services_.keys.Held().ctrl);
        return 0;
    }
    if (id >= kLaunchFirst && id <= kLaunchLast) {
        const Modifiers m = services_.keys.Held();
        recent_->UseLaunchItem(id, m.ctrl, m.shift);
        return 0;
    }
    switch (id) {
        // File
        case kNew:
            return files_->New();
        case kOpen:
            return files_->Open();
        case kSave:
            return files_->Save();
        case kSaveAs:
            return files_->SaveAs();
        case kSaveSelection:
            return files_->SaveSelection();
        case kInsertFile:
            return files_->Insert();
        case kReload:
            return files_->Reload();
        case kProperties:
            return files_->Properties();
        case kDeleteFile:
            return files_->Delete();
        case kRename:
            return files_->Rename();
        case kExplore:
            return files_->Explore();
        case kFindFiles:
            return files_->FindFiles();
        case kFileSurf:
            return files_->FileSurf();
        case kNewVemlo:
            services_.shell.Run(services_.programPath, {});
            return 0;
        case kExit:
            close();
            return 0;
        // Recent, bookmarks, launch
        case kRecentDisable:
            recent_->Disable(services_.keys.Held().ctrl);
            return 0;
        case kRecentNext:
            recent_->Step(+1);
            return 0;
        case kRecentPrevious:
            recent_->Step(-1);
            return 0;
        case kDefaultLaunch:
            recent_->DefaultLaunch();
            return 0;
        case kShowPath:
            recent_->ShowPath();
            return 0;
        // Edit
        case kUndo:
            edit_->Undo();
            return 0;
        case kCut:
            edit_->Cut();
            return 0;
        case kCopy:
            edit_->Copy();
            return 0;
        case kDelete:
            edit_->ClearSelection();
            return 0;
        case kPaste:
            Paste(context_);
            return 0;
        case kSelectAll:
            edit_->SetSelection(0, edit_->Length());
            return 0;
        case kDateTime:
            InsertDateTime();
            return 0;
        case kWordWrap:
            s.wordWrapOff = !s.wordWrapOff;
            ApplyWordWrap();
            return 0;
        case kReadOnly:
            state_.readOnly = !state_.readOnly;
            edit_->SetReadOnly(state_.readOnly);
            UpdateFormatMenu();
            RefreshTitle();
            return 0;
        case kFileNameCapture:
            state_.fileNameCapture = !state_.fileNameCapture;
            return 0;
        // Options
        case kAssignF4:
            if (ui.ConfirmAreYouSure()) state_.f4Capture = true;
            return 0;
        case kRegistryBackup:
            RegistryBackup(context_);
            return 0;
        case kRegistryUpdate:
            RegistryUpdate(context_);
            return 0;
        case kRegistryClean:
            RegistryClean(context_);
            return 0;
        case kTopmost:
            state_.topmost = !state_.topmost;
            setWindowFlag(Qt::WindowStaysOnTopHint, state_.topmost);
            show();
            return 0;
        case kSticky:
            s.sticky = !s.sticky;
            if (s.sticky) StorePlacement();
            return 0;
        // Help
        case kWebsite:
            services_.shell.Open(state_.websiteAddress);
            return 0;
        case kCalculator:
            LaunchHelper(true);
            return 0;
        case kCharacterMap:
            LaunchHelper(false);
            return 0;
        // Items of the menu bar and accelerator-only commands
        case kUp:
            edit_->SetSelection(0, 0);
            PostFocus();
            return 0;
        case kDn:
            edit_->SetSelection(-1, -1);
            PostFocus();
            return 0;
        case kOpenUrl:
            OpenUrl();
            return 0;
        case kMinimize:
            showMinimized();
            return 0;
        case kRepeat:
            PostCommand(static_cast<cmd::Id>(state_.lastCommand));
            return 0;
        case kRunF4:
            PostCommand(static_cast<cmd::Id>(s.f4Command));
            return 0;
        case kSwitchWindows:
            SwitchWindows();
            return 0;
        default:
            return RunOwnedCommand(context_, id);
    }
}

// The locale's short date and time, one blank between, as one undoable insertion.
void MainWindow::InsertDateTime() {
    const QLocale locale = QLocale::system();
    const QString text = locale.toString(QDate::currentDate(), QLocale::ShortFormat) + " " +
                         locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    edit_->ReplaceSelection(EncodeText(text), true);
}

// F6: to the Main window that was active before this one.
void MainWindow::SwitchWindows() {
    if (!services_.instances) return;
    const auto others = services_.instances->Others();
    if (!others.empty()) services_.instances->BringToFront(others.front());
}

void MainWindow::LaunchHelper(bool calculator) {
    const std::string program =
        calculator ? FindProgramOnPath({"gnome-calculator", "kcalc", "mate-calc", "galculator",
                                        "qalculate-gtk", "xcalc"})
                   : FindProgramOnPath({"gnome-characters", "gucharmap", "kcharselect"});
    if (program.empty()) {
        services_.ui.ShowInformationBox(calculator
                                            ? "Calculator is unavailable: no calculator program "
                                              "was found on this system."
                                            : "Character Map is unavailable: no character map "
                                              "program was found on this system.");
        return;
    }
    if (!services_.shell.Run(program, {})) services_.ui.ShowLastErrorBox();
}

void MainWindow::OpenUrl() {
    const auto sel = edit_->GetSelection();
    if (sel.end - sel.start >= 260) {
        SetLastError(kErrorInvalidFunction);
        services_.ui.ShowLastErrorBox();
        return;
    }
    services_.shell.Open(edit_->SelectedText());
}

}  // namespace vemlo
