// The Print submenu: Print (the document or the selection through the Edit control's page
// formatter), Page Setup, Print View and System Print.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

class FileCommands;
class PrinterSetup;

// Print document: true when the job ended with success. Nothing to print, a cancelled
// dialog or a cancelled job end silently; a failed job shows the last-error box; a page on
// which nothing fits stops the job with a report.
bool PrintDocument(AppContext& context, PrinterSetup& setup);
// Page setup: true when the margins were changed.
bool PageSetup(AppContext& context, PrinterSetup& setup);
// Print view: the document wrapped at the printer's line width until a box is dismissed.
void PrintView(AppContext& context, PrinterSetup& setup);
// System print: the file on disk handed to the desktop's print command, after the save
// prompt.
void SystemPrint(AppContext& context, FileCommands& files);

inline constexpr std::string_view kNothingFitsText =
    "Printing stopped: the page has no room for the text (margins too wide or a line taller "
    "than the page).";

void AddPrintCommands(CommandTable& table, AppContext& context, FileCommands& files);

}  // namespace vemlo
