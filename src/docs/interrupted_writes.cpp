// The question about interrupted in-place writes.
#include "docs/interrupted_writes.h"

#include "platform/ui.h"
#include "sys/files.h"
#include "sys/write_recovery.h"

namespace vemlo {

namespace {

bool IsFileOf(const InterruptedWrite& write, const std::string& path) {
    const FileIdentity id = IdentityOf(path);
    return id.exists && id.device == write.device && id.inode == write.inode;
}

}  // namespace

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
        if (!only.empty() && !IsFileOf(write, only)) continue;
        if (!except.empty() && IsFileOf(write, except)) continue;
        if (ui.MessageBox(InterruptedWriteQuestion(write.path), kProgramTitle, Buttons::YesNo,
                          Icon::Question) != kIdYes)
            continue;
        WaitCursor wait(ui);
        if (!FinishInterruptedWrite(write)) ui.ShowLastErrorBoxWithName(write.path);
    }
}

}  // namespace vemlo
