// The Clipfile commands: Add, Open, Insert and Select.
#include "clip/clipfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clip/clips_dialog.h"
#include "docs/document_io.h"
#include "docs/file_commands.h"
#include "platform/clipboard.h"
#include "platform/edit_control.h"
#include "platform/ui.h"
#include "sys/errors.h"
#include "sys/file_mapping.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace vemlo {

std::vector<std::string> SplitClips(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> clips;
    const std::size_t size = bytes.size();
    auto isBreak = [&](std::size_t k) { return bytes[k] == '\r' || bytes[k] == '\n'; };
    std::size_t start = 0;
    std::size_t i = 1;
    while (i + 3 < size) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n' && bytes[i + 2] == '\r') {
            clips.emplace_back(reinterpret_cast<const char*>(bytes.data() + start), i - start);
            std::size_t next = i + 1;
            while (next < size && isBreak(next)) ++next;
            start = next;
            i = start + 1;
        } else {
            ++i;
        }
    }
    return clips;
}

namespace {

// The error for a Clipfile name that holds something other than a regular file.
void SetNotAFileError(const struct stat& st) {
    SetLastError(S_ISDIR(st.st_mode) ? kErrorAccessDenied : kErrorInvalidData);
}

// False, with the last error set, when the Clipfile's name holds a FIFO, a device, a socket
// or a folder: the Clipfile is only ever a regular file (a FIFO would wait for its other end,
// holding the window). A missing Clipfile passes: what opens it reports that.
bool IsRegularOrMissing(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    SetNotAFileError(st);
    return false;
}

}  // namespace

bool AppendToClipfile(const std::string& path, std::string_view clip, bool* opened) {
    *opened = false;
    if (!MakeFolders(FolderOf(path), 0700)) return false;
    // Without blocking: a FIFO with no reader must not hold the program in open().
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        SetLastErrorFromErrno();
        // A FIFO without a reader refuses a writer that does not wait: say what it is.
        [[maybe_unused]] const bool regular = IsRegularOrMissing(path);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetNotAFileError(st);
        close(fd);
        return false;
    }
    // Unshared: another program holding the file makes this a sharing violation. The size
    // to cut back to is the one under the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        close(fd);
        return false;
    }
    *opened = true;
    std::string record(clip);
    record += kClipSeparator;
    bool ok = WriteFully(fd, record.data(), record.size());
    if (!ok) {
        // A part-written clip would run into the next one: cut it off again.
        const std::uint32_t error = GetLastError();
        [[maybe_unused]] const int cut = ftruncate(fd, st.st_size);
        SetLastError(error);
    }
    if (close(fd) != 0 && ok) {
        SetLastErrorFromErrno();
        ok = false;
    }
    return ok;
}

void AddToClipfile(AppContext& context) {
    EditControl& edit = context.edit;
    const auto sel = edit.GetSelection();
    if (sel.end == sel.start) return;
    const std::string& path = context.state.clipfilePath;
    bool opened = false;
    if (!AppendToClipfile(path, edit.TextRange(sel.start, sel.end), &opened)) {
        if (opened)
            context.services.ui.ShowLastErrorBox();
        else
            context.services.ui.ShowLastErrorBoxWithName(path);
        return;
    }
    // The highlight goes as a sign that the clip was taken; the next selection shows again.
    edit.HideSelectionUntilMoved();
}

// Reports a Clipfile that is not a regular file, with its name; true when it was refused.
bool RefuseIfNotAFile(AppContext& context) {
    if (IsRegularOrMissing(context.state.clipfilePath)) return false;
    context.services.ui.ShowLastErrorBoxWithName(context.state.clipfilePath);
    return true;
}

void OpenClipfile(AppContext& context, FileCommands& files) {
    if (RefuseIfNotAFile(context)) return;
    files.OpenPath(context.state.clipfilePath);
}

void InsertClipfile(AppContext& context) {
    if (RefuseIfNotAFile(context)) return;
    const std::string path = context.state.clipfilePath;
    LoadDocument(context, path, true);
}

void SelectClip(AppContext& context, int& lastClipIndex) {
    std::vector<std::string> clips;
    {
        if (RefuseIfNotAFile(context)) return;
        const FileBytes file = ReadWholeFile(context.state.clipfilePath, context.services.ui);
        // A missing or empty Clipfile has been reported: the dialog closes at once.
        if (!file) return;
        clips = SplitClips({file.data(), static_cast<std::size_t>(file.size())});
    }
    ClipsDialog dialog(std::move(clips), lastClipIndex,
                       [](std::string_view clip) { SetClipboardBytes(clip); });
    const bool chosen = context.services.ui.Run(dialog);
    lastClipIndex = dialog.lastIndex();
    if (chosen) context.edit.ReplaceSelection(dialog.chosen(), false);
}

}  // namespace vemlo
