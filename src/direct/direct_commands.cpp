// The Direct operations of the editor, over the mapped-file step vemlo-tool runs too.
#include "direct/direct_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "core/prompts.h"
#include "direct/file_list.h"
#include "docs/file_commands.h"
#include "operations/mapped_operation.h"
#include "operations/read_digest.h"
#include "platform/ui.h"
#include "sys/files.h"
#include "transform/patch.h"
#include "transform/sha1.h"

namespace vemlo {

namespace {

// Whether two identities name the same file (its bytes may differ).
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

DirectOperation OperationOf(cmd::Id id) {
    switch (id) {
        case cmd::kDirectSha1:
            return DirectOperation::kSha1;
        case cmd::kDirectPatch:
            return DirectOperation::kPatch;
        case cmd::kDirectRc4:
            return DirectOperation::kRc4;
        case cmd::kDirectHalvane:
            return DirectOperation::kHalvane;
        default:
            return DirectOperation::kFlip;
    }
}

// What the progress window says: the work and the file, and that a change cannot be
// stopped.
std::string ProgressText(DirectOperation op, const std::string& path) {
    const char* work = op == DirectOperation::kSha1    ? "Sha1 of "
                       : op == DirectOperation::kPatch ? "Patching "
                       : op == DirectOperation::kFlip  ? "Flipping "
                       : op == DirectOperation::kRc4   ? "Rc4 over "
                                                       : "Halvane over ";
    std::string text = work + path;
    if (ChangesFile(op)) text += "\n\nThe file is changed in place: this cannot be cancelled.";
    return text;
}

// The passphrase, typed twice; the prompt's record is wiped once the key is copied.
bool AskPassphrase(AppContext& context, DirectArguments& args) {
    PromptRecord record;
    if (!PassphrasePrompt(context.services.ui, context.state.settings.hideCaption != 0, record))
        return false;
    args.SetKey(record.First().data(), record.First().size());
    record.WipeAnswers();
    return true;
}

// Patch's two hexadecimal strings, asked as the Format menu asks them.
bool AskPatchBytes(Ui& ui, DirectArguments& args) {
    PromptRecord record;
    if (!AskPatchArguments(ui, record)) return false;
    args.patchSize = PatchArgumentToBytes(record.First(), args.find);
    PatchArgumentToBytes(record.Second(), args.replace);
    return true;
}

// An interrupted earlier run on the file: complete it (Yes), undo the part done (No), or
// leave the file as it is (Cancel).
Recovery AskAboutInterruptedRun(Ui& ui, const std::string& name, const InterruptedRun& run) {
    std::string text = InterruptedRunText(run.offset) + "\n" + name + "\n\n" +
                       InterruptedRunName(run) + " was not finished.";
    if (!run.canUndo) {
        text += "\n\nComplete it now?";
        return ui.MessageBox(text, kProgramTitle, Buttons::OkCancel, Icon::Question) == kIdOk
                   ? Recovery::kComplete
                   : Recovery::kLeave;
    }
    text += "\n\nYes completes it, No undoes the part done, Cancel leaves the file as it is.";
    const int answer = ui.MessageBox(text, kProgramTitle, Buttons::YesNoCancel, Icon::Question);
    return answer == kIdYes  ? Recovery::kComplete
           : answer == kIdNo ? Recovery::kUndo
                             : Recovery::kLeave;
}

}  // namespace

int RunDirectOperation(AppContext& context, FileDialogRecord& dialogs, cmd::Id id) {
    Ui& ui = context.services.ui;
    const DirectOperation op = OperationOf(id);
    std::string name;
    if (!ChooseOpenFile(context, dialogs, name)) return 0;

    // The wait cursor and the progress window come once the arguments are in.
    std::optional<WaitCursor> wait;
    std::unique_ptr<Progress> progress;
    DirectHooks hooks;
    hooks.ask = [&](DirectArguments& args) {
        return op == DirectOperation::kPatch ? AskPatchBytes(ui, args)
                                             : AskPassphrase(context, args);
    };
    hooks.progress = [&](std::uint64_t done, std::uint64_t total) {
        if (!progress) {
            wait.emplace(ui);
            progress = ui.StartProgress(ProgressText(op, name), !ChangesFile(op));
        }
        return progress->Step(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    };
    hooks.interrupted = [&](const InterruptedRun& run) {
        return AskAboutInterruptedRun(ui, name, run);
    };
    hooks.askAgain = [&](DirectArguments& args) { return AskPassphrase(context, args); };
    // The document is not touched, so after a change of its own file it no longer holds
    // what the file holds: it is treated as a change by another program.
    AppState& s = context.state;
    const bool documentsFile = ChangesFile(op) && !s.currentFileName.empty() &&
                               SameFile(IdentityOf(name), IdentityOf(s.currentFileName));
    DirectOutcome outcome;
    bool map = true;
    // A file that reports no size may still give bytes when read (/proc, /sys, some FUSE
    // files): its digest is of those. One that gives none is refused by the mapping.
    if (op == DirectOperation::kSha1 && ReportsNoSize(name)) {
        std::uint64_t read = 0;
        outcome = Sha1ByReading(name, true, ui, hooks, &read);
        map = outcome.status == DirectOutcome::kDone && read == 0;
    }
    if (map) outcome = RunMappedOperation(op, name, true, ui, hooks);
    progress.reset();
    wait.reset();
    const bool changed =
        outcome.status == DirectOutcome::kFlushFailed ||
        (outcome.status == DirectOutcome::kDone &&
         (op != DirectOperation::kPatch || outcome.patched > 0 || outcome.foundInterrupted));
    // Forgotten even where the file's time did not move on: Save asks before writing it.
    if (documentsFile && changed) s.fileIdentity = {};

    switch (outcome.status) {
        case DirectOutcome::kNotMapped:  // reported with the name
        case DirectOutcome::kCancelled:
            break;
        case DirectOutcome::kFlushFailed:
        case DirectOutcome::kRefused:
            ui.ShowLastErrorBox();
            break;
        case DirectOutcome::kWrongPassphrase:
            ui.ShowInformationBox(kWrongPassphraseText);
            break;
        case DirectOutcome::kDone:
            if (outcome.foundInterrupted) {
                SetLastError(kErrorSuccess);
                ui.ShowLastErrorBox();
            } else if (op == DirectOperation::kSha1) {
                ShowSha1Digest(ui, Sha1DigestText(outcome.digest));
            } else if (op == DirectOperation::kPatch) {
                ui.ShowInformationBox(PatchMessage(outcome.patched));
            } else {
                SetLastError(kErrorSuccess);
                ui.ShowLastErrorBox();
            }
            break;
    }
    // An unmodified document is offered the file's new bytes.
    if (documentsFile && changed) CheckFileOnActivation(context);
    return 0;
}

void AddDirectCommands(CommandTable& table, AppContext& context, FileDialogRecord& dialogs) {
    using namespace cmd;
    constexpr std::string_view kOwner = "direct";
    table.Add(kOwner, {kDirectSha1, kDirectPatch, kDirectFlip, kDirectRc4, kDirectHalvane},
              [&context, &dialogs](Id id) { return RunDirectOperation(context, dialogs, id); });
    table.Add(kOwner,
              {kTimeClone, kTimeCurrent, kTimeReset, kNameLower, kNameUpper, kNamePrefix,
               kNameCutPrefix, kNameRot13},
              [&context, &dialogs](Id id) { return RunFileListCommand(context, dialogs, id); });
}

}  // namespace vemlo
