// The File Time and File Name commands.
#include "direct/file_list.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include "core/own_change.h"
#include "core/prompts.h"
#include "docs/file_commands.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "sys/files.h"
#include "sys/paths.h"
#include "transform/byte_ops.h"
#include "transform/case_map.h"
#include "transform/number.h"

namespace vemlo {

bool FileSelection::SelectFiles(AppContext& context, std::string& out) {
    names_.clear();
    active_ = false;
    FileDialogRequest request;
    request.title = "Select Files";
    request.initialDirectory = CurrentDirectory();
    request.multiple = true;
    request.overwritePrompt = false;
    const bool ok = context.services.ui.ChooseFile(request);
    // The dialog leaves the current folder where the user ended, as every Open dialog does.
    // (A folder gone meanwhile leaves the current one.)
    if (!request.endDirectory.empty()) (void)SetCurrentDirectory(request.endDirectory);
    if (!ok || request.fileNames.empty()) return false;
    names_ = std::move(request.fileNames);
    cursor_ = 0;
    active_ = true;
    return NextSelectedFile(out);
}

bool FileSelection::NextSelectedFile(std::string& out) {
    if (!active_) return false;
    if (cursor_ == names_.size()) {
        active_ = false;
        names_.clear();
        return false;
    }
    out = names_[cursor_++];
    return true;
}

bool ReadFileTimes(int fd, FileTimes* times) {
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &sx) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const auto time = [](const statx_timestamp& t) {
        return timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
    };
    times->access = time(sx.stx_atime);
    times->modification = time(sx.stx_mtime);
    times->creation = (sx.stx_mask & STATX_BTIME) ? time(sx.stx_btime) : times->modification;
    return true;
}

namespace {

constexpr std::size_t kPrefixPathLimit = 260;

bool IsTimeCommand(cmd::Id id) {
    return id == cmd::kTimeClone || id == cmd::kTimeCurrent || id == cmd::kTimeReset;
}

// The access and modification times of one file opened unshared for writing; false (with
// the last error) when it cannot be opened. The result of setting them is not examined.
bool ApplyTimes(const std::string& path, cmd::Id id, const FileTimes& given, bool useModified) {
    const int fd = OpenExclusive(path, true);
    if (fd < 0) return false;
    timespec set[2] = {given.access, given.modification};
    if (id == cmd::kTimeReset) {
        FileTimes own;
        if (ReadFileTimes(fd, &own)) {
            const timespec t = useModified ? own.modification : own.creation;
            set[0] = set[1] = t;
        } else {
            set[0].tv_nsec = set[1].tv_nsec = UTIME_OMIT;
        }
    }
    (void)::futimens(fd, set);
    CloseFile(fd);
    return true;
}

// Renames a file within its folder, never replacing another file; false with the last
// error set. The same name is nothing to do. A name that differs only in case on a file
// system that ignores case names the same file, which may be renamed over itself.
bool RenameInFolder(const std::string& path, const std::string& newName) {
    const std::string folder = FolderOf(path);
    const std::string target = (folder == "/" ? std::string() : folder) + "/" + newName;
    if (target == path) return true;
    if (MoveNoReplace(path, target)) return true;
    const int err = errno;
    struct stat a, b;
    if (err == EEXIST && ::lstat(path.c_str(), &a) == 0 && ::lstat(target.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino && ::rename(path.c_str(), target.c_str()) == 0)
        return true;
    SetLastErrorFromErrno(err);
    return false;
}

// Whether two names stand for the same entry of the same folder (however the folder is
// spelled): renaming one renames the other. Another hard link to the file is another entry.
bool SameEntry(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const std::string fa = FullPathName(a), fb = FullPathName(b);
    if (fa == fb) return true;
    if (NamePart(fa) != NamePart(fb)) return false;
    struct stat da, db;
    return ::stat(FolderOf(fa).c_str(), &da) == 0 && ::stat(FolderOf(fb).c_str(), &db) == 0 &&
           da.st_dev == db.st_dev && da.st_ino == db.st_ino;
}

// The bytes taken by a name's first n characters, counted as names are shown: in a UTF-8
// locale a valid UTF-8 sequence is one character and any other byte one on its own, else
// every byte is one. The whole name when it has n characters or fewer.
std::size_t FirstCharactersSize(const std::string& name, std::uint32_t n, CaseMode mode) {
    if (mode != CaseMode::kUtf8) return n < name.size() ? n : name.size();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < n && at < name.size(); ++i) {
        const std::size_t sequence = Utf8SequenceLength({bytes + at, name.size() - at});
        at += sequence ? sequence : 1;
    }
    return at;
}

std::span<std::uint8_t> Bytes(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

NewName NewFileName(cmd::Id id, std::string name, std::string_view entered, std::size_t pathSize,
                    CaseMode caseMode) {
    NewName next;
    switch (id) {
        case cmd::kNameLower:
            LowerCase(Bytes(name), caseMode);
            break;
        case cmd::kNameUpper:
            UpperCase(Bytes(name), caseMode);
            break;
        case cmd::kNamePrefix:
            if (entered.size() + pathSize >= kPrefixPathLimit) {
                next.error = kErrorBufferOverflow;
                return next;
            }
            name.insert(0, entered);
            break;
        case cmd::kNameCutPrefix: {
            const std::uint32_t n = ParseNumber(entered, nullptr, 10);
            const std::size_t cut = FirstCharactersSize(name, n, caseMode);
            if (n < 1 || cut >= name.size()) {
                next.error = kErrorInvalidParameter;
                next.reportAnswer = true;
                return next;
            }
            name.erase(0, cut);
            break;
        }
        default:  // Rot13
            Rot13Bytes(Bytes(name));
            break;
    }
    next.name = std::move(name);
    return next;
}

int RunFileListCommand(AppContext& context, FileDialogRecord& dialogs, cmd::Id id) {
    Ui& ui = context.services.ui;
    FileTimes given;
    PromptRecord prompt;

    // Preparation.
    if (id == cmd::kTimeCurrent) {
        ::clock_gettime(CLOCK_REALTIME, &given.modification);
        given.access = given.creation = given.modification;
    } else if (id == cmd::kTimeClone) {
        std::string source;
        if (!ChooseOpenFile(context, dialogs, source)) return 0;
        const int fd = OpenExclusive(source, false);
        const bool read = fd >= 0 && ReadFileTimes(fd, &given);
        CloseFile(fd);
        if (!read) {
            ui.ShowLastErrorBoxWithName(source);
            return 0;
        }
    } else if (id == cmd::kNamePrefix || id == cmd::kNameCutPrefix) {
        if (id == cmd::kNameCutPrefix) prompt.caption = "Num. of char. to cut";
        prompt.secondStyle = kEsReadOnly;
        if (!ShowArgumentBox(ui, prompt) || prompt.First().empty()) return 0;
    }

    FileSelection selection;
    std::string path;
    if (!selection.SelectFiles(context, path)) return 0;
    const CaseMode caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;
    const std::string entered(prompt.First());
    long count = 0;
    do {
        ++count;
        if (IsTimeCommand(id)) {
            const OwnChange own(context.state, path);
            if (!ApplyTimes(path, id, given, context.state.settings.useModifiedTime != 0)) {
                ui.ShowLastErrorBoxWithName(path);
                --count;
            }
            continue;
        }
        const NewName next = NewFileName(id, NamePart(path), entered, path.size(), caseMode);
        if (next.error) {
            SetLastError(next.error);
            ui.ShowLastErrorBoxWithName(next.reportAnswer ? entered : path);
            --count;
            continue;
        }
        const bool document = SameEntry(path, context.state.currentFileName);
        if (!RenameInFolder(path, next.name)) {
            ui.ShowLastErrorBoxWithName(path);
            --count;
        } else if (document) {
            // The open document follows its file to the new name (the file itself, and so
            // its identity, is the same).
            AppState& s = context.state;
            const std::string folder = FolderOf(FullPathName(s.currentFileName));
            s.currentFileName = (folder == "/" ? std::string() : folder) + "/" + next.name;
            context.host.RefreshTitle();
        }
    } while (selection.NextSelectedFile(path));

    if (count != 0) {
        SetLastError(kErrorSuccess);
        ui.ShowLastErrorBox();
    }
    return 0;
}

}  // namespace vemlo
