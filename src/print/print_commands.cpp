// Page Setup, Print View, System Print and the commands of the Print submenu.
#include "print/print_commands.h"

#include <QPrinter>
#include <algorithm>
#include <memory>

#include "docs/file_commands.h"
#include "platform/edit_control.h"
#include "platform/shell.h"
#include "print/print_dialogs.h"

namespace vemlo {

namespace {

// Print view's wrapping at the printer's line width; the window's own wrapping (as
// `wordWrapOff` says) and right margin come back on every path out.
class PrinterWidthWrap {
  public:
    PrinterWidthWrap(AppContext& context, std::int32_t lineTwips)
        : context_(context), rightMargin_(context.edit.RightMargin()) {
        EditControl& edit = context_.edit;
        const long line = TwipsToDevice(lineTwips, edit.logicalDpiX());
        const long left = edit.LeftMargin();
        const long room = edit.viewport()->width() - left - line;
        edit.SetWordWrap(true);
        edit.SetRightMargin(static_cast<int>(std::max(0L, room)));
    }
    ~PrinterWidthWrap() {
        EditControl& edit = context_.edit;
        edit.SetRightMargin(rightMargin_);
        edit.SetWordWrap(context_.state.settings.wordWrapOff == 0);
    }
    PrinterWidthWrap(const PrinterWidthWrap&) = delete;
    PrinterWidthWrap& operator=(const PrinterWidthWrap&) = delete;

  private:
    AppContext& context_;
    int rightMargin_;
};
}  // namespace

bool PageSetup(AppContext& context, PrinterSetup& setup) {
    std::int32_t(&margins)[4] = context.state.settings.pageMargins;
    PageSetupDialog dialog(setup, margins);
    if (!context.services.ui.Run(dialog)) return false;
    std::copy(std::begin(dialog.margins), std::end(dialog.margins), margins);
    return true;
}

void PrintView(AppContext& context, PrinterSetup& setup) {
    PrintDialog dialog(setup);
    if (!context.services.ui.Run(dialog)) return;
    const PageLayout layout =
        LayOutPage(setup.UsePrintableArea(), context.state.settings.pageMargins);
    PrinterWidthWrap wrap(context, layout.rc.right - layout.rc.left);
    context.services.ui.MessageBox("", kProgramTitle, Buttons::Ok, Icon::None);
}

void SystemPrint(AppContext& context, FileCommands& files) {
    AppState& state = context.state;
    if (state.currentFileName.empty()) return;
    // The prompt's answer decides only whether the document is saved first.
    (void)files.SaveIfUnsure();
    std::string failure;
    bool printed;
    {
        WaitCursor wait(context.services.ui);  // while lp takes the job
        printed = context.services.shell.Print(state.currentFileName, &failure);
    }
    if (printed) return;
    if (failure.empty())
        context.services.ui.ShowLastErrorBox();
    else
        context.services.ui.ShowLastErrorBoxWithName(failure);
}

void AddPrintCommands(CommandTable& table, AppContext& context, FileCommands& files) {
    constexpr std::string_view kOwner = "printing";
    // The printer setup is shared by the three dialogs for the window's lifetime.
    auto setup = std::make_shared<PrinterSetup>();
    table.Add(kOwner, cmd::kPrint, NoResult([&context, setup] { PrintDocument(context, *setup); }));
    table.Add(kOwner, cmd::kPageSetup, NoResult([&context, setup] { PageSetup(context, *setup); }));
    table.Add(kOwner, cmd::kPrintView, NoResult([&context, setup] { PrintView(context, *setup); }));
    const AppState& s = context.state;
    table.Add(kOwner, cmd::kSystemPrint,
              NoResult([&context, &files] { SystemPrint(context, files); }),
              EnabledWhen([&s] { return !s.currentFileName.empty(); }));
}

}  // namespace vemlo
