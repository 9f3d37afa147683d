// The Main window: the Edit control filling it, the menus and accelerators, and the
// reactions to the control's notices, to drops, to closing and to another instance's request.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/command_owners.h"
#include "core/app_state.h"
#include "core/command_table.h"
#include "ids/commands.h"
#include "platform/edit_control.h"

namespace vemlo {

class MenuSet;
class FileCommands;
class RecentLists;

class MainWindow : public QMainWindow, public Host {
    Q_OBJECT

  public:
    // Creates the window and its Edit control and applies the settings in `state`.
    MainWindow(Services& services, AppState state);
    ~MainWindow() override;

    AppState& state() { return state_; }
    EditControl& edit() { return *edit_; }
    MenuSet& menus() { return *menus_; }
    AppContext& context() { return context_; }
    Parts& parts() { return *parts_; }
    const CommandTable& commands() const { return commands_; }
    FileCommands& files();
    RecentLists& recent();
    // The Assign-F4 capture: the next menu command is stored for F4 instead of run.
    bool f4Capture() const { return f4Capture_; }
    // The latest command other than Repeat, which F2 runs again.
    cmd::Id lastCommand() const { return lastCommand_; }

    // Every command goes through here: menu items, accelerators (fromAccelerator) and the
    // commands the program sends or posts to itself. Returns the command's result.
    int Dispatch(cmd::Id id, bool fromAccelerator = false);

    // Host
    void RefreshTitle() override;
    void RefreshStatus() override;
    void PostCommand(cmd::Id id) override;
    // While Assign F4 waits, no step is remembered: it is the next command that counts.
    void RememberStep(cmd::Id id) override {
        if (!f4Capture_) lastCommand_ = id;
    }
    void PostFocus() override;
    void ReopenLaunchMenu() override;

    // Shows the window at start: the saved placement, or the default show.
    void ShowAtStart(bool usePlacement);
    // Another instance (or the session) asks to end: true when this one agrees.
    bool QueryEndSession();
    // Sets the enabled, grayed and checked states of a popup that is about to open.
    void InitMenuPopup(QMenu* popup);
    // The Format menu opens only with a selection in a writable document.
    void UpdateFormatMenu();
    // Files dropped on the window, in order.
    void DropFiles(const std::vector<std::string>& names);
    // Applies `wordWrapOff` to the Edit control.
    void ApplyWordWrap();
    // Puts the window's current placement into the Settings record.
    void StorePlacement();
    bool destroyed() const { return destroyed_; }

  signals:
    // The window was destroyed (the settings are saved): the program ends.
    void Destroyed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Create();
    void Destroy();
    void BuildAccelerators();
    void ApplyPlacement();
    void ApplyActiveFont();
    bool OnKey(const EditKeyNotice& notice);
    bool OnMouse(const EditMouseNotice& notice);
    void OnChanged();
    void OnSelectionChanged(std::int64_t start, std::int64_t end);
    void OnSetFocus();
    void AddOwnCommands();
    void SwitchWindows();
    bool AcceleratorEnabled(cmd::Id id);

    Services& services_;
    AppState state_;
    EditControl* edit_ = nullptr;
    std::unique_ptr<MenuSet> menus_;
    AppContext context_;
    std::unique_ptr<Parts> parts_;
    CommandTable commands_;
    bool f4Capture_ = false;
    cmd::Id lastCommand_ = cmd::kHelpTopics;
    bool destroyed_ = false;
};

}  // namespace vemlo
