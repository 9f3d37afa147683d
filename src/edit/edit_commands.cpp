/*
 * Fills the command table with small edit, insert and launch commands, all registered under one
 * owner name. Each entry pairs an action with the rules that enable, check or highlight its menu
 * item. Actions and rules are lambdas that refer to the context's own objects, so the context must
 * outlive the table. They read the state when they are called, not when they are registered.
 * Launches that need a search or a length check first go through the two local helpers, which
 * report failure in a message box.
 */
#include "edit/edit_commands.h"

#include "core/date_time.h"
#include "platform/edit_control.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace vemlo {

namespace {
// An empty search result ends in an information box naming the missing kind of program; a program
// that was found but fails to start shows the last error instead.
void LaunchHelper(AppContext& context, bool calculator) {
    const std::string program =
        calculator ? FindProgramOnPath({"gnome-calculator", "kcalc", "mate-calc", "galculator",
                                        "qalculate-gtk", "xcalc"})
                   : FindProgramOnPath({"gnome-characters", "gucharmap", "kcharselect"});
    Ui& ui = context.services.ui;
    if (program.empty()) {
        ui.ShowInformationBox(calculator ? "Calculator is unavailable: no calculator program "
                                           "was found on this system."
                                         : "Character Map is unavailable: no character map "
                                           "program was found on this system.");
        return;
    }
    if (!context.services.shell.Run(program, {})) ui.ShowLastErrorBox();
}

void OpenUrl(AppContext& context) {
    const auto sel = context.edit.GetSelection();
    // A selection of 259 passes and one of 260 is refused. The error is set first because the box
    // that follows shows the last error.
    if (sel.end - sel.start >= 260) {
        SetLastError(kErrorInvalidFunction);
        context.services.ui.ShowLastErrorBox();
        return;
    }
    context.services.shell.Open(context.edit.SelectedText());
}

}  // namespace

void AddEditCommands(CommandTable& table, AppContext& c) {
    using namespace cmd;
    constexpr std::string_view kOwner = "edit";
    // These are references, so the lambdas capturing them by reference reach the context's objects
    // and stay valid after this function returns.
    EditControl& edit = c.edit;
    const AppState& s = c.state;
    const MenuRules selection = EnabledWhen([&s] { return s.selectionPresent; });
    const MenuRules writable = EnabledWhen([&s] { return !s.readOnly; });
    table.Add(kOwner, kUndo, NoResult([&edit] { edit.Undo(); }),
              EnabledWhen([&edit] { return edit.CanUndo(); }));
    table.Add(kOwner, kCut, NoResult([&edit] { edit.Cut(); }), selection);
    table.Add(kOwner, kCopy, NoResult([&edit] { edit.Copy(); }), selection);
    table.Add(kOwner, kDelete, NoResult([&edit] { edit.ClearSelection(); }), selection);
    table.Add(kOwner, kSelectAll, NoResult([&edit] { edit.SetSelection(0, edit.Length()); }));
    table.Add(kOwner, kDateTime, NoResult([&edit] { InsertDateTime(edit); }), writable);
    table.Add(kOwner, kFileNameCapture,
              NoResult([&c] { c.state.fileNameCapture = !c.state.fileNameCapture; }),
              CheckedWhen([&s] { return s.fileNameCapture; }));
    table.Add(kOwner, kNewVemlo,
              NoResult([&c] { c.services.shell.Run(c.services.programPath, {}); }),
              EnabledWhen([&s] { return !s.settings.singleInstance; }));
    MenuRules website;
    website.isDefault = [] { return true; };  // the Help menu's default item, in bold
    table.Add(kOwner, kWebsite, NoResult([&c] { c.services.shell.Open(c.state.websiteAddress); }),
              website);
    table.Add(kOwner, kCalculator, NoResult([&c] { LaunchHelper(c, true); }));
    table.Add(kOwner, kCharacterMap, NoResult([&c] { LaunchHelper(c, false); }));
    table.Add(kOwner, kOpenUrl, NoResult([&c] { OpenUrl(c); }), selection);
}

}  // namespace vemlo
