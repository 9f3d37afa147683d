// The question about interrupted in-place writes.
#include "docs/interrupted_writes.h"

#include "docs/file_commands.h"
#include "platform/ui.h"
#include "sys/write_recovery.h"

namespace vemlo {

namespace {

// The file is gone, or another has its name: the kept text goes to a file the user names.
void OfferToSaveElsewhere(AppContext& context, const InterruptedWrite& write) {
    Ui& ui = context.services.ui;
    if (ui.MessageBox(InterruptedWriteElsewhereQuestion(write.path), kProgramTitle, Buttons::YesNo,
                      Icon::Question) != kIdYes)
        return;
    // A record of its own, filled afresh, so a filter chosen here does not carry over to the
    // shared Open and Save As dialogs.
    FileDialogRecord dialogs;
    InitFileDialogs(dialogs);
    std::string name = write.path;
    if (!ChooseSaveFile(context, dialogs, name)) return;
    WaitCursor wait(ui);
    if (!SaveInterruptedWriteAs(write, name)) ui.ShowLastErrorBoxWithName(name);
}

}  // namespace

std::string InterruptedWriteElsewhereQuestion(const std::string& path) {
    return "An earlier save of this file was interrupted, and the file is no longer there "
           "under its name:\n" +
           path +
           "\n\nThe whole new text was kept. Save it under a name you choose?\n(No asks again "
           "at the next start.)";
}

std::string InterruptedWriteQuestion(const std::string& path) {
    return "An earlier save of this file was interrupted: it holds only part of its new text.\n" +
           path +
           "\n\nThe whole new text was kept. Write it into the file now?\n(No asks again at "
           "the next start.)";
}

void OfferInterruptedWrites(AppContext& context, const std::string& only,
                            const std::string& except) {
    Ui& ui = context.services.ui;
    for (const InterruptedWrite& write : FindInterruptedWrites()) {
        // An empty name switches its filter off, so with both empty every write found is asked
        // about.
        if (!only.empty() && !IsFileOfWrite(write, only)) continue;
        if (!except.empty() && IsFileOfWrite(write, except)) continue;
        // The path recorded with the write no longer leads to the file it was made for, so
        // finishing in place would write into a different file or none.
        if (!IsFileOfWrite(write, write.path)) {
            OfferToSaveElsewhere(context, write);
            continue;
        }
        // Any answer but Yes moves on to the next write without touching this one, which leaves it
        // to be found again at the next start.
        if (ui.MessageBox(InterruptedWriteQuestion(write.path), kProgramTitle, Buttons::YesNo,
                          Icon::Question) != kIdYes)
            continue;
        // Ends with this pass of the loop, so the next question does not appear under a wait
        // cursor.
        WaitCursor wait(ui);
        if (!FinishInterruptedWrite(write)) ui.ShowLastErrorBoxWithName(write.path);
    }
}

}  // namespace vemlo
