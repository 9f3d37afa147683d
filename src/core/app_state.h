// What the parts share: the application state (what the program knows about its document and
// its own modes, owned by the Main window), the services, what a part may ask of the window,
// and the context that carries them all.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ids/commands.h"
#include "settings/settings_record.h"
#include "sys/files.h"

namespace vemlo {

class EditControl;
class Instances;
class Keys;
class Registry;
class Shell;
class Ui;

// A mode of the program that is on while something holds it (holds nest). It is read as the
// number of holds (0: off) and changed only through a ModeHold, so that every way out of the
// work that set it turns it off again.
class Mode {
  public:
    operator int() const { return holds_; }  // NOLINT(google-explicit-constructor): read as a count

  private:
    friend class ModeHold;
    int holds_ = 0;
};

// Holds a mode on for its lifetime.
class ModeHold {
  public:
    explicit ModeHold(Mode& mode) : mode_(mode) { ++mode_.holds_; }
    ~ModeHold() { --mode_.holds_; }
    ModeHold(const ModeHold&) = delete;
    ModeHold& operator=(const ModeHold&) = delete;

  private:
    Mode& mode_;
};

struct AppState {
    SettingsRecord settings{};
    std::string currentFileName;  // full name of the document's file; empty when unnamed
    // The document's file as it was when last loaded or saved by us, and the state of it
    // that the reload question was last asked for (asked once per change).
    FileIdentity fileIdentity;
    FileIdentity reloadAskedFor;
    bool modified = false;
    bool readOnly = false;
    std::int64_t selectionStart = 0;
    std::int64_t selectionEnd = 0;
    bool selectionPresent = false;
    bool secondaryInstance = false;
    bool fileNameCapture = false;
    bool clipboardCapture = false;
    int insertMode = 1;  // toggled by every Insert key press
    Mode fontApply;      // on while a font is applied: changes are not edits
    Mode busy;           // on while a replace-all runs: no status refreshes
    Mode streaming;      // on while a file streams in or Replace All paints between slices
    bool findDialogOpen = false;
    std::string findText;  // the last searched text (at most 79 bytes), Find's and Find Clipboard's
    bool topmost = false;
    std::string scratchPath;
    std::string clipfilePath;
    std::string websiteAddress;
};

// The services the program reaches the system through; tests pass fakes.
struct Services {
    Ui& ui;
    Keys& keys;
    Registry& registry;
    Shell& shell;
    Instances* instances = nullptr;  // none in tests that need no other instances
    std::string programPath;         // this program's executable, for New Vemlo and Update
};

// What the parts of the program may ask of the Main window.
class Host {
  public:
    virtual ~Host() = default;
    virtual void RefreshTitle() = 0;
    virtual void RefreshStatus() = 0;
    // Runs a command from the event loop, through dispatch (a posted WM_COMMAND): only where
    // it is a command the user gets in its own right, which F2 repeats and a waiting Assign F4
    // takes. The steps inside a command are calls, never commands sent to the window.
    virtual void PostCommand(cmd::Id id) = 0;
    // What F2 remembers of a step inside a command, as if the step had been a command of its
    // own: the last step a command takes is what F2 repeats (Reload after File Surf or a
    // recent file, Save after a save prompt answered Yes, Date/Time after a ".LOG" stamp).
    // It runs nothing, and a waiting Assign F4 never takes it.
    virtual void RememberStep(cmd::Id id) = 0;
    // Moves the focus into the Edit control and refreshes the status item, from the loop.
    virtual void PostFocus() = 0;
    // Opens the launch menu again (after Show Path), from the loop.
    virtual void ReopenLaunchMenu() = 0;
};

// Everything a part of the program works with.
struct AppContext {
    AppState& state;
    Services& services;
    EditControl& edit;
    Host& host;
};

}  // namespace vemlo
