// sha1, flip, rc4, halvane and patch on whole files, through the Direct operations the
// editor's Direct menu runs (operations/mapped_operation.h): the file is mapped unshared
// (read-only for sha1, read/write for the others), the engine runs over the view in place,
// and the view is flushed to the disk before it is released. An empty file has nothing to
// change, as for the standard tools (sha1 prints the digest of no bytes, and reads a file
// that reports no size to its end: /proc and /sys files give bytes all the same); a file
// cut short by another program meanwhile is reported. A changing command on a file whose earlier
// run was interrupted is refused unless --resume or --undo says what to do about that run.
#include <unistd.h>

#include <string>

#include "commands.h"
#include "operations/direct_journal.h"
#include "operations/mapped_operation.h"
#include "operations/read_digest.h"
#include "passphrase_input.h"
#include "sys/errors.h"
#include "sys/files.h"
#include "tool_io.h"
#include "transform/patch.h"
#include "transform/sha1.h"

namespace vemlo::tool {

namespace {

// The command's name for an operation.
const char* CommandOf(DirectOperation op) {
    switch (op) {
        case DirectOperation::kRc4:
            return "rc4";
        case DirectOperation::kHalvane:
            return "halvane";
        case DirectOperation::kPatch:
            return "patch";
        default:
            return "flip";
    }
}

// A report about the file, in the tool's form: "vemlo-tool: FILE: text".
void Say(const std::string& file, const std::string& text) {
    StderrReporter().ShowInformationBox(file + ": " + text);
}

// What --resume or --undo makes of an interrupted run: the same command only, and never
// without being told.
Recovery ChooseRecovery(DirectOperation op, const std::string& file, const Modifiers& modifiers,
                        const InterruptedRun& run, int* status) {
    const std::string head = InterruptedRunText(run.offset) + " ";
    *status = kExitRefused;
    if (run.op != op) {
        Say(file, head + "It was " + CommandOf(run.op) + ": run vemlo-tool " + CommandOf(run.op) +
                      " on it with --resume or --undo.");
        return Recovery::kLeave;
    }
    switch (modifiers.interrupted) {
        case Modifiers::Interrupted::kRefuse:
            Say(file, head + "Run the same command with --resume to complete it" +
                          (run.canUndo ? " or --undo to undo the part done." : "."));
            return Recovery::kLeave;
        case Modifiers::Interrupted::kUndo:
            if (!run.canUndo) {
                Say(file,
                    head + (run.undoing ? "It was an undo" : "It replaced too many occurrences") +
                        " and cannot be undone; --resume completes it.");
                return Recovery::kLeave;
            }
            *status = kExitOk;
            return Recovery::kUndo;
        case Modifiers::Interrupted::kResume:
            *status = kExitOk;
            return Recovery::kComplete;
    }
    return Recovery::kLeave;
}

// Whether an interrupted run is recorded for the file (looked at while it is held).
bool HasInterruptedRun(const std::string& file) {
    const int fd = OpenExclusive(file, true);
    DirectJournal journal;
    const bool found = fd >= 0 && journal.Open(fd);
    CloseFile(fd);
    return found;
}

// Runs op over the file; a failed flush is reported with the name. status receives the
// exit status of anything that went wrong (the passphrase input's own, for instance).
bool RunInPlace(DirectOperation op, const std::string& file, bool writable, DirectHooks hooks,
                DirectOutcome* outcome, int* status, const Modifiers& modifiers = {}) {
    StderrReporter reporter;
    if (ChangesFile(op) && modifiers.interrupted != Modifiers::Interrupted::kRefuse &&
        !HasInterruptedRun(file)) {
        Say(file, "There is no interrupted operation on this file.");
        *status = kExitRefused;
        return false;
    }
    hooks.interrupted = [&](const InterruptedRun& run) {
        return ChooseRecovery(op, file, modifiers, run, status);
    };
    *outcome = RunMappedOperation(op, file, writable, reporter, hooks);
    switch (outcome->status) {
        case DirectOutcome::kDone:
            return true;
        case DirectOutcome::kFlushFailed:
        case DirectOutcome::kRefused:
            reporter.ShowLastErrorBoxWithName(file);
            *status = kExitFileError;
            return false;
        case DirectOutcome::kWrongPassphrase:
            Say(file, kWrongPassphraseText);
            *status = kExitRefused;
            return false;
        case DirectOutcome::kNotMapped:
            *status = kExitFileError;
            return false;
        case DirectOutcome::kCancelled:
            return false;  // *status was set by the hook that refused
    }
    return false;
}

enum class Content { kEmpty, kBytes, kFailed };

// Whether the file has bytes, looked at under the same unshared open as the mapping: the
// standard tools take an empty file as one with nothing to do, where a mapping refuses it.
Content ContentOf(const std::string& file, bool writable) {
    StderrReporter reporter;
    const int fd = OpenExclusive(file, writable);
    std::uint64_t size = 0;
    const bool ok = fd >= 0 && FileSize(fd, &size);
    CloseFile(fd);
    if (!ok) {
        reporter.ShowLastErrorBoxWithName(file);
        return Content::kFailed;
    }
    return size == 0 ? Content::kEmpty : Content::kBytes;
}

int RunWithPassphrase(DirectOperation op, const std::string& file, const Modifiers& modifiers) {
    const Content content = ContentOf(file, true);
    if (content != Content::kBytes) return content == Content::kEmpty ? kExitOk : kExitFileError;
    int status = kExitOk;
    DirectHooks hooks;
    // Asked once the file is held, so that a file that cannot be mapped costs no typing.
    hooks.ask = [&](DirectArguments& args) {
        Passphrase passphrase;
        status = GetPassphrase(modifiers.passphraseFd, passphrase);
        if (status != kExitOk) return false;
        args.SetKey(passphrase.data(), passphrase.size());
        return true;  // the Passphrase wipes itself
    };
    DirectOutcome outcome;
    return RunInPlace(op, file, true, hooks, &outcome, &status, modifiers) ? kExitOk : status;
}

}  // namespace

int RunSha1Files(const std::vector<std::string>& files) {
    StderrReporter reporter;
    int status = kExitOk;
    for (const auto& file : files) {
        const Content content = ContentOf(file, false);
        if (content == Content::kFailed) {
            status = kExitFileError;
            continue;
        }
        DirectOutcome outcome;
        if (content == Content::kEmpty) {
            // No size is not no bytes: /proc, /sys and some FUSE files give theirs when read.
            std::uint64_t read = 0;
            outcome = Sha1ByReading(file, false, reporter, {}, &read);
            if (outcome.status != DirectOutcome::kDone) {
                status = kExitFileError;
                continue;
            }
        } else {
            int fileStatus = kExitOk;
            if (!RunInPlace(DirectOperation::kSha1, file, false, {}, &outcome, &fileStatus)) {
                status = kExitFileError;
                continue;
            }
        }
        const std::string line = Sha1DigestText(outcome.digest) + "  " + file + "\n";
        if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
    }
    return status;
}

int RunFlipFile(const std::string& file, const Modifiers& modifiers) {
    const Content content = ContentOf(file, true);
    if (content != Content::kBytes) return content == Content::kEmpty ? kExitOk : kExitFileError;
    int status = kExitOk;
    DirectOutcome outcome;
    return RunInPlace(DirectOperation::kFlip, file, true, {}, &outcome, &status, modifiers)
               ? kExitOk
               : status;
}

int RunRc4File(const std::string& file, const Modifiers& modifiers) {
    return RunWithPassphrase(DirectOperation::kRc4, file, modifiers);
}

int RunHalvaneFile(const std::string& file, const Modifiers& modifiers) {
    return RunWithPassphrase(DirectOperation::kHalvane, file, modifiers);
}

int RunPatchFile(const std::string& find, const std::string& replace, const std::string& file,
                 const Modifiers& modifiers) {
    if (find.size() > kAnswerLimit || !PatchArgumentsValid(find, replace))
        return Refuse(kErrorInvalidParameter);
    DirectHooks hooks;
    hooks.ask = [&](DirectArguments& args) {
        args.patchSize = PatchArgumentToBytes(find, args.find);
        PatchArgumentToBytes(replace, args.replace);
        return true;
    };
    const Content content = ContentOf(file, true);
    if (content == Content::kFailed) return kExitFileError;
    int status = kExitOk;
    DirectOutcome outcome;  // an empty file: nothing patched
    if (content == Content::kBytes &&
        !RunInPlace(DirectOperation::kPatch, file, true, hooks, &outcome, &status, modifiers))
        return status;
    if (outcome.foundInterrupted) return kExitOk;  // an earlier run completed or undone
    StderrReporter reporter;
    const std::string message = PatchMessage(outcome.patched) + "\n";
    return WriteOutput(message.data(), message.size(), reporter) ? kExitOk : kExitFileError;
}

}  // namespace vemlo::tool
