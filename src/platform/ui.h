// Everything that asks the user something or shows a message goes through Ui, so the
// program runs with QtUi and the tests answer from a script (ScriptedUi).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sys/errors.h"

class QWidget;

namespace vemlo {

// The first button is the default (Enter), but YesNoDefaultNo's: No, where Yes would undo
// another program's work. YesNoLater: Yes, No and Later, which answers kIdCancel.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, YesNoLater };
enum class Icon { None, Information, Question, Warning, Exclamation };

// Answers of a message box (the Windows identifiers, which callers compare with).
enum DialogAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

inline constexpr std::string_view kProgramTitle = "VEMLO";

// One Open or Save As dialog. Names and folders are bytes, as the file system keeps them.
struct FileDialogRequest {
    bool save = false;
    std::string title;             // empty: the platform's default title
    std::string initialDirectory;  // the folder the dialog opens in
    std::string fileName;          // in: the initial name; out: the chosen full name
    std::vector<std::pair<std::string, std::string>> filters;  // label, pattern
    int filterIndex = 0;           // in/out: 1-based pair; 0 means the first pair
    std::string defaultExtension;  // without the dot; empty for none
    bool overwritePrompt = true;   // Save As asks before replacing a file
    std::string endDirectory;      // out: the folder the user ended in
    // An Open dialog choosing any number of existing files: their full names come back in
    // fileNames (fileName holds the first).
    bool multiple = false;
    std::vector<std::string> fileNames;
};

// A progress window for long work; it appears only once the work has taken about half a
// second, and offers Cancel (and Escape).
class Progress {
  public:
    virtual ~Progress() = default;
    // Tells how far the work is; true when the user asked to stop.
    virtual bool Step(std::int64_t done, std::int64_t total) = 0;
};

// A dialog of the program: a model whose fields are plain data (the caller fills them and
// reads the answers) and whose rules are tested without a display, with the view that shows
// it. Ui::Run shows it modally; in tests ScriptedUi answers it through the model instead.
class Dialog {
  public:
    virtual ~Dialog() = default;
    // The kind's name, as tests and logs name it ("Argument box", "Small box", ...).
    virtual std::string_view Kind() const = 0;
    // Builds the real dialog over the model and runs it; true when the user confirmed.
    virtual bool Exec(QWidget* owner) = 0;
};

// A dialog that stays open beside the window (find and replace): Open shows it and returns
// at once; the dialog reports through its model; Close takes it down.
class ModelessDialog {
  public:
    virtual ~ModelessDialog() = default;
    virtual std::string_view Kind() const = 0;
    virtual void Show(QWidget* owner) = 0;
    virtual void Hide() = 0;
};

class Ui : public ErrorReporter {
  public:
    // A modal message box owned by the focused window; returns a DialogAnswer.
    virtual int MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                           Icon icon) = 0;
    // An Open or Save As dialog; true when the user confirmed a name.
    virtual bool ChooseFile(FileDialogRequest& request) = 0;

    // Starts a progress window for work described by the text. A window that is not
    // cancellable has no Cancel button and ignores Escape (Step never asks to stop).
    virtual std::unique_ptr<Progress> StartProgress(std::string_view text,
                                                    bool cancellable = true) = 0;

    // Every dialog of the program's own, and the system's font, colour, print and page
    // dialogs, each behind a model of its kind.
    virtual bool Run(Dialog& dialog) = 0;
    virtual void Open(ModelessDialog& dialog) = 0;
    virtual void Close(ModelessDialog& dialog) = 0;

    virtual void PushWaitCursor() = 0;
    virtual void PopWaitCursor() = 0;

    void ShowInformationBox(std::string_view text) final {
        MessageBox(text, kProgramTitle, Buttons::Ok, Icon::Information);
    }
    // "Are you sure..." with Yes and No; true only for Yes.
    bool ConfirmAreYouSure() {
        return MessageBox("Are you sure...", kProgramTitle, Buttons::YesNo, Icon::Question) ==
               kIdYes;
    }
};

// Shows the wait cursor for its lifetime; the previous cursor comes back on every path.
class WaitCursor {
  public:
    explicit WaitCursor(Ui& ui) : ui_(ui) { ui_.PushWaitCursor(); }
    ~WaitCursor() { ui_.PopWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    Ui& ui_;
};

}  // namespace vemlo
