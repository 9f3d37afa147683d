// Main window: creation, the Edit control's notices, drops, closing and destruction.
#include "app/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/menus.h"
#include "app/placement.h"
#include "docs/documents.h"
#include "docs/file_commands.h"
#include "fonts/fonts.h"
#include "platform/accelerators.h"
#include "platform/instances.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_caption.h"
#include "res/accelerator_table.h"
#include "sys/paths.h"
#include "sys/registry.h"

namespace vemlo {

namespace {
constexpr std::uint32_t kSwShowNormal = 1, kSwShowMinimized = 2, kSwShowMaximized = 3;
}  // namespace

MainWindow::MainWindow(Services& services, AppState state)
    : services_(services),
      state_(std::move(state)),
      edit_(new EditControl(this)),
      context_{state_, services_, *edit_, *this} {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);
    setCentralWidget(edit_->Widget());
    menus_ = std::make_unique<MenuSet>(menuBar(), this, [this](cmd::Id id) { Dispatch(id); });
    parts_ = std::make_unique<Parts>(context_);
    AddOwnCommands();
    parts_->AddCommands(commands_);
    // Said once, when it happens: what the program keeps is not being kept.
    services_.registry.OnWriteFailure([self = QPointer<MainWindow>(this)](const std::string& path) {
        if (self) self->services_.ui.ShowInformationBox(SettingsNotSavedReport(path));
    });
    Create();
}

MainWindow::~MainWindow() = default;

FileCommands& MainWindow::files() {
    return parts_->documents().files();
}

RecentLists& MainWindow::recent() {
    return parts_->documents().recent();
}

// What the window does when it is created: the control's setup and the settings applied.
void MainWindow::Create() {
    SettingsRecord& s = state_.settings;
    edit_->keyFilter = [this](const EditKeyNotice& n) { return OnKey(n); };
    edit_->mouseFilter = [this](const EditMouseNotice& n) { return OnMouse(n); };
    connect(edit_, &EditControl::Changed, this, &MainWindow::OnChanged);
    connect(edit_, &EditControl::SelectionChanged, this, &MainWindow::OnSelectionChanged);
    // The line count of the status item follows the background wrap. A load's pieces change
    // it too, and the load shows the status once it is done.
    connect(edit_, &EditControl::DisplayLinesChanged, this, [this] {
        if (state_.busy == 0 && !state_.streaming) RefreshStatus();
    });
    connect(edit_, &EditControl::OutOfSpace, this, [this] {
        services_.ui.MessageBox("Exceeded edit space", kProgramTitle, Buttons::Ok,
                                Icon::Exclamation);
    });
    edit_->viewport()->installEventFilter(this);
    edit_->viewport()->setAcceptDrops(true);

    if (s.flags & kFlagLoaded) {
        if (s.flags & kFlagCustomBackground) SetEditBackground(*edit_, s.backgroundColor);
        ApplyActiveFont();
    } else {
        s.font1 = CharFormatFromFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        s.f4Command = cmd::kHelpTopics;
        s.placement.length = 44;
        ApplyActiveFont();
    }
    if (s.font2.size == 0) {
        s.font1.effects &= ~kCfeAutoColor;
        s.font2 = s.font1;
        for (auto& m : s.pageMargins) m = 1000;
    }
    ApplyWordWrap();

    for (QMenu* popup : menus_->popups())
        connect(popup, &QMenu::aboutToShow, this, [this, popup] { InitMenuPopup(popup); });
    // Font 1 and Font 2 carry a radio mark for the active one.
    auto* fonts = new QActionGroup(this);
    for (cmd::Id id : {cmd::kFont1, cmd::kFont2}) {
        if (QAction* item = menus_->FindAnywhere(id)) {
            item->setCheckable(true);
            fonts->addAction(item);
        }
    }
    BuildAccelerators();
    UpdateFormatMenu();
    state_.selectionStart = state_.selectionEnd = 0;
}

// The accelerator table as window shortcuts; they dispatch as accelerators, which the
// Assign-F4 capture ignores.
void MainWindow::BuildAccelerators() {
    const auto table = Accel1();
    auto add = [this](const QKeySequence& keys, cmd::Id id) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, id] { Dispatch(id, true); });
        addAction(action);
    };
    std::vector<QKeySequence> taken;
    for (const AcceleratorRow& row : table)
        if (row.type == AcceleratorRow::VirtKey)
            taken.push_back(VirtualKeySequence(row.key, row.shift, row.ctrl, row.alt));
    for (const AcceleratorRow& row : table) {
        if (row.type == AcceleratorRow::VirtKey) {
            add(VirtualKeySequence(row.key, row.shift, row.ctrl, row.alt), row.id);
            continue;
        }
        // A typed character: every key that types it, unless a key row claims that key.
        for (const QKeySequence& keys : CharacterSequences(row.key, row.alt))
            if (std::find(taken.begin(), taken.end(), keys) == taken.end()) add(keys, row.id);
    }
}

void MainWindow::ApplyWordWrap() {
    edit_->SetWordWrap(state_.settings.wordWrapOff == 0);
}

void MainWindow::ApplyActiveFont() {
    ApplyFont(context_);
}

void MainWindow::ShowAtStart(bool usePlacement) {
    if (state_.settings.hideCaption) ShowNoCaption(this);
    if (usePlacement) {
        ApplyPlacement();
    } else {
        resize(800, 600);
        show();
    }
}

void MainWindow::StorePlacement() {
    WindowPlacement& p = state_.settings.placement;
    p.length = 44;
    p.flags = 0;
    p.showCommand = isMaximized()   ? kSwShowMaximized
                    : isMinimized() ? kSwShowMinimized
                                    : kSwShowNormal;
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    p.normalRect[0] = r.left();
    p.normalRect[1] = r.top();
    p.normalRect[2] = r.left() + r.width();
    p.normalRect[3] = r.top() + r.height();
}

void MainWindow::ApplyPlacement() {
    const WindowPlacement& p = state_.settings.placement;
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    // The stored numbers are used only as far as they fit the screens there are now.
    if (const auto r = PlaceOnScreens(p.normalRect[0], p.normalRect[1], p.normalRect[2],
                                      p.normalRect[3], screens))
        setGeometry(*r);
    else
        resize(800, 600);
    if (p.showCommand == kSwShowMaximized)
        showMaximized();
    else if (p.showCommand == kSwShowMinimized)
        showMinimized();
    else
        show();
}

bool MainWindow::OnKey(const EditKeyNotice& n) {
    switch (n.key) {
        case EditKeyNotice::Space:
            if (!state_.readOnly) return false;
            QTimer::singleShot(0, edit_->Widget(), [e = edit_] { e->PageDown(); });
            return true;
        case EditKeyNotice::Insert:
            state_.insertMode = !state_.insertMode;
            if (QAction* ins = menus_->FindAnywhere(cmd::kInsIndicator))
                ins->setEnabled(state_.insertMode != 0);
            return false;
        case EditKeyNotice::A:
            if (!n.ctrl || n.alt) return false;
            PostCommand(cmd::kSelectAll);
            return true;
        case EditKeyNotice::V:
            if (!n.ctrl || n.alt) return false;
            PostCommand(cmd::kPaste);
            return true;
        case EditKeyNotice::Other:
            return false;
    }
    return false;
}

bool MainWindow::OnMouse(const EditMouseNotice& n) {
    if (n.button == EditMouseNotice::LeftUp) {
        if (n.ctrl && !n.shift) {
            const auto sel = edit_->GetSelection();
            state_.selectionStart = sel.start;
            state_.selectionEnd = sel.end;
            if (sel.end != sel.start) edit_->Copy();
        }
        return false;
    }
    if (n.shift && !n.ctrl) {
        PostCommand(cmd::kSwitchWindows);
        return true;
    }
    if (n.ctrl && !n.shift) {
        PostCommand(cmd::kPaste);
        return true;
    }
    menus_->rightClickMenu()->popup(edit_->mapToGlobal(n.position));
    return false;
}

void MainWindow::OnChanged() {
    if (state_.fontApply) return;
    MarkChanged(context_);
}

void MainWindow::OnSelectionChanged(std::int64_t start, std::int64_t end) {
    state_.selectionStart = start;
    state_.selectionEnd = end;
    state_.selectionPresent = end != start;
    UpdateFormatMenu();
    if (state_.busy == 0) RefreshStatus();
}

void MainWindow::OnSetFocus() {
    edit_->setFocus(Qt::OtherFocusReason);
    RefreshStatus();
}

void MainWindow::PostFocus() {
    QTimer::singleShot(0, this, [this] { OnSetFocus(); });
}

void MainWindow::ReopenLaunchMenu() {
    QTimer::singleShot(0, this, [this] {
        if (!destroyed_) menus_->corner()->setActiveAction(menus_->launchMenu()->menuAction());
    });
}

void MainWindow::PostCommand(cmd::Id id) {
    QTimer::singleShot(0, this, [this, id] {
        if (!destroyed_) Dispatch(id, false);
    });
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (services_.instances) services_.instances->NoteActivated();
        // Asked from the loop, not inside the activation itself.
        QTimer::singleShot(0, this, [this] {
            if (!destroyed_) CheckFileOnActivation(context());
        });
        OnSetFocus();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (destroyed_) {
        event->accept();
        return;
    }
    if (files().SaveIfUnsure() == SaveAnswer::cancelled) {
        event->ignore();
        return;
    }
    event->accept();
    Destroy();
}

bool MainWindow::QueryEndSession() {
    // In the middle of a load the document is incomplete: nothing may save or close it.
    if (state_.streaming) return false;
    if (files().SaveIfUnsure() == SaveAnswer::cancelled) return false;
    MarkDiscarded(context_);
    return true;
}

// What the window does as it goes: the first instance keeps its placement, the last folder
// and the Settings record; clipboard capture ends.
void MainWindow::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    parts_->documents().recovery().Close();
    SettingsRecord& s = state_.settings;
    if (!state_.secondaryInstance) {
        // A settings database held by another program costs the exit one short wait and
        // one report, whatever the number of values.
        services_.registry.BeginWrites(kExitWritesWaitMs);
        if (!s.sticky) StorePlacement();
        if (s.useLastDirectory) {
            std::string dir = CurrentDirectory();
            // A failure is reported once, when the group ends.
            (void)services_.registry.WriteString(RegistryRoot::CurrentUser, kProgramKey,
                                                 kLastDirectoryValueName, dir.c_str(),
                                                 static_cast<std::uint32_t>(dir.size() + 1));
        }
        SaveSettings(services_.registry, s);
        services_.registry.EndWrites();
    }
    if (state_.clipboardCapture) {
        // Run directly: Dispatch refuses a window that is going (and F4 capture or F2's
        // memory have no say here).
        int result = 0;
        commands_.Run(cmd::kClipboardCapture, &result);
    }
    hide();
    emit Destroyed();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names.push_back(EncodeFileName(url.toLocalFile()));
    event->acceptProposedAction();
    DropFiles(names);
}

// File drops on the Edit control are the window's; text drags stay the control's.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasUrls()) {
                dropEvent(e);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::DropFiles(const std::vector<std::string>& names) {
    if (state_.fileNameCapture && !state_.readOnly) {
        for (const auto& name : names) {
            edit_->ReplaceSelection(name, false);
            edit_->ReplaceSelection("\r\n", false);
        }
        return;
    }
    if (names.size() != 1) {
        services_.ui.MessageBox("Only one file at a time!", kProgramTitle, Buttons::Ok, Icon::None);
    } else if (const OpenResult opened =
                   files().OpenPath(names.front(), FileCommands::Steps::forgotten);
               opened != OpenResult::cancelled) {
        // As with Open, a file that failed to load part-way leaves an unmodified document.
        if (opened == OpenResult::failed) MarkLoaded(context_);
        raise();
        activateWindow();
    }
    edit_->setFocus(Qt::OtherFocusReason);
    RefreshStatus();
}

}  // namespace vemlo
