// File commands and the shared file dialogs.
#include "docs/file_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "docs/document_io.h"
#include "docs/recent_lists.h"
#include "platform/edit_control.h"
#include "platform/shell.h"
#include "platform/ui.h"
#include "sys/file_mapping.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace vemlo {

void InitFileDialogs(FileDialogRecord& record) {
    // "*.*" means every name; on Linux programs carry no extension, so "Programs" lists every
    // file too.
    record.filters = {{"All Files", "*.*"}, {"Text", "*.txt"}, {"Programs", "*"}};
    record.filterIndex = 0;
}

namespace {
// Both dialogs end here. On cancel the name keeps its old value, yet the filter choice and the
// folder the user ended in are taken over either way, so the next dialog starts from them.
bool ChooseFile(AppContext& context, FileDialogRecord& record, std::string& name,
                const std::string& title, bool save, bool askBeforeReplacing) {
    FileDialogRequest request;
    request.save = save;
    request.title = title;
    request.initialDirectory = CurrentDirectory();
    request.fileName = name;
    request.filters = record.filters;
    request.filterIndex = record.filterIndex;
    request.overwritePrompt = save && askBeforeReplacing;
    if (save && context.state.settings.txtDefaultExtension) request.defaultExtension = "txt";
    const bool ok = context.services.ui.ChooseFile(request);
    record.filterIndex = request.filterIndex;
    // The dialog leaves the current folder where the user ended.
    // (A folder gone meanwhile leaves the current one.)
    if (!request.endDirectory.empty()) (void)SetCurrentDirectory(request.endDirectory);
    if (ok) name = request.fileName;
    return ok;
}

std::string TimeText(const timespec& t) {
    char text[64];
    std::tm tm{};
    localtime_r(&t.tv_sec, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}
}  // namespace

bool ChooseOpenFile(AppContext& context, FileDialogRecord& record, std::string& name,
                    const std::string& title) {
    return ChooseFile(context, record, name, title, false, false);
}

bool ChooseSaveFile(AppContext& context, FileDialogRecord& record, std::string& name,
                    const std::string& title, bool askBeforeReplacing) {
    return ChooseFile(context, record, name, title, true, askBeforeReplacing);
}

// Lists the current folder but builds the result with the folder of path, so the two need to be
// the same; NoteRecentFile changes to the folder of the document's file when it can.
bool SurfNextFile(std::string& path) {
    if (path.empty()) return false;
    const std::string full = FullPathName(path);
    const std::string name = NamePart(full);
    DIR* dir = opendir(".");
    if (!dir) return false;
    std::vector<std::string> files;
    while (const dirent* e = readdir(dir)) {
        // A link, or an entry whose type the file system does not report, needs stat, which
        // follows links: a link to a folder is left out, while a dangling link stays in the list
        // because its stat fails.
        const bool maybeDir = e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        if (maybeDir) {
            struct stat st;
            if (e->d_type == DT_DIR || (stat(e->d_name, &st) == 0 && S_ISDIR(st.st_mode))) continue;
        }
        files.emplace_back(e->d_name);
    }
    closedir(dir);
    if (files.size() < 2) return false;
    // The folder's files in name order (the bytes of the names).
    std::sort(files.begin(), files.end());
    // Position counts from 1, and 0 means the name was not found. With files a, b, c the name b
    // gives position 2, target 3 and so files[2], which is c. The name c gives position 3, equal
    // to the size, so target 1 leads back to a; an unknown name goes there too.
    std::size_t position = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i] == name) position = i + 1;
    const std::size_t target = position == files.size() || position == 0 ? 1 : position + 1;
    const std::string folder = FolderOf(full);
    // The root folder is itself a slash, so it is dropped first: otherwise the result would begin
    // with two.
    path = (folder == "/" ? std::string() : folder) + "/" + files[target - 1];
    return true;
}

bool SecureDelete(AppContext& context, const std::string& path) {
    Ui& ui = context.services.ui;
    std::uint64_t size = 0;
    FileMapping mapping;
    std::uint8_t* view = MapWholeFile(mapping, path, &size, true, ui);
    if (!view) return false;
    {
        WaitCursor wait(ui);
        // Each pattern is flushed before the next step; without that the second could replace the
        // first in memory before it was written out. A failed flush is reported but does not stop
        // the deletion.
        for (const std::uint8_t pattern : {std::uint8_t{0xAA}, std::uint8_t{0x55}}) {
            std::memset(view, pattern, size);
            if (!FlushMapping(mapping)) ui.ShowLastErrorBoxWithName(path);
        }
    }
    UnmapWholeFile(mapping);
    if (unlink(path.c_str()) != 0) {
        SetLastErrorFromErrno();
        ui.ShowLastErrorBoxWithName(path);
        return false;
    }
    return true;
}

std::string FilePropertiesText(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return SystemErrorText(GetLastError()) + "\n" + path;
    }
    std::string text = "Name: " + path + "\n";
    text += "Size: " + std::to_string(static_cast<long long>(st.st_size)) + " bytes\n";
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        const timespec created{sx.stx_btime.tv_sec, static_cast<long>(sx.stx_btime.tv_nsec)};
        text += "Created: " + TimeText(created) + "\n";
    }
    text += "Modified: " + TimeText(st.st_mtim) + "\n";
    text += "Accessed: " + TimeText(st.st_atim) + "\n";
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    std::string rwx = "---------";
    const char* letters = "rwxrwxrwx";
    // Shifting 0400 right walks from the owner's read bit to the others' execute bit. Mode 0644
    // matches at i = 0, 1, 3 and 6, which gives rw-r--r--, with 0644 as the octal form beside it.
    for (int i = 0; i < 9; ++i)
        if (st.st_mode & (0400 >> i)) rwx[static_cast<std::size_t>(i)] = letters[i];
    text += "Permissions: " + rwx + " (" + mode + ")";
    return text;
}

void CheckFileOnActivation(AppContext& context) {
    AppState& s = context.state;
    if (s.currentFileName.empty() || s.modified || s.streaming) return;
    const FileIdentity now = IdentityOf(s.currentFileName);
    if (now == s.fileIdentity || now == s.reloadAskedFor) return;
    // Stored before the question opens, so a further activation that finds the same identity
    // returns above, whatever the answer was. A later change gives a different identity and asks
    // again.
    s.reloadAskedFor = now;
    if (!now.exists) return;  // nothing to reload; Save asks before writing it again
    if (context.services.ui.MessageBox(kChangedReloadText, kProgramTitle, Buttons::YesNo,
                                       Icon::Question) != kIdYes)
        return;
    // Taken before the reload replaces the text. A caret at 120 is not put back when the new
    // length is 80.
    const std::int64_t caret = context.edit.GetSelection().start;
    context.host.RememberStep(cmd::kReload);
    if (ReloadDocument(context) && caret <= context.edit.Length())
        context.edit.SetSelection(caret, caret);
}

namespace {
void MarkUnmodified(AppContext& context) {
    context.state.modified = false;
    context.host.RefreshTitle();
}
}  // namespace

void MarkChanged(AppContext& context) {
    context.state.modified = true;
    if (!context.state.findDialogOpen) context.host.RefreshTitle();
}

void MarkLoaded(AppContext& context) {
    MarkUnmodified(context);
}

void MarkSaved(AppContext& context) {
    MarkUnmodified(context);
}

void MarkDiscarded(AppContext& context) {
    MarkUnmodified(context);
}

bool ReloadDocument(AppContext& context) {
    AppState& s = context.state;
    if (LoadDocument(context, s.currentFileName, false)) {
        MarkLoaded(context);
        return true;
    }
    // Without a name the next Save goes through Save As, so what a failed load left behind is not
    // written over the file by a plain Save.
    s.currentFileName.clear();
    context.host.RefreshTitle();
    return false;
}

SaveAnswer FileCommands::SaveIfUnsure() {
    AppState& s = context_.state;
    if (!s.modified) return SaveAnswer::saved;
    int answer = kIdYes;
    if (!s.settings.autoSave)
        answer = context_.services.ui.MessageBox("Save changes...", kProgramTitle,
                                                 Buttons::YesNoCancel, Icon::Question);
    if (answer == kIdNo) return SaveAnswer::discarded;
    if (answer != kIdYes) return SaveAnswer::cancelled;
    // Half a file is streaming in: nothing may be saved over it.
    if (s.streaming) return SaveAnswer::cancelled;
    context_.host.RememberStep(cmd::kSave);
    // A refused overwrite or a failed write makes Save return 0, which becomes cancelled here so
    // that New and Open keep the text.
    return Save() == 1 ? SaveAnswer::saved : SaveAnswer::cancelled;
}

// The path is taken by value: New clears currentFileName, which would empty a reference to it. New
// has to run first, since its prompt may save the old text under the old name, and it wipes the
// name that is set afterwards.
OpenResult FileCommands::OpenPath(std::string path, Steps steps) {
    const bool remember = steps == Steps::remembered;
    if (remember) context_.host.RememberStep(cmd::kNew);
    if (New() == 1) return OpenResult::cancelled;
    if (path.empty()) return OpenResult::opened;
    context_.state.currentFileName = std::move(path);
    if (remember) context_.host.RememberStep(cmd::kReload);
    return ReloadDocument(context_) ? OpenResult::opened : OpenResult::failed;
}

// The prompt comes first, so a cancel leaves text and name alone. The flag is cleared after the
// name, so the title refresh it causes sees the document without one.
int FileCommands::New() {
    AppState& s = context_.state;
    if (SaveIfUnsure() == SaveAnswer::cancelled) return 1;
    context_.edit.ClearAll();
    s.currentFileName.clear();
    s.fileIdentity = {};
    MarkLoaded(context_);
    context_.host.PostFocus();
    return 0;
}

// Unlike in OpenPath, the old text is cleared after a file was chosen, so cancelling the dialog
// keeps the document and its modified flag, even when the user answered No to saving.
int FileCommands::Open() {
    AppState& s = context_.state;
    if (SaveIfUnsure() == SaveAnswer::cancelled) return 0;
    if (!ChooseOpenFile(context_, dialogs_, s.currentFileName)) return 0;
    context_.edit.ClearAll();
    if (!LoadDocument(context_, s.currentFileName, false)) s.currentFileName.clear();
    // Loaded or not (a load stopped part-way included), the document counts as unmodified.
    MarkLoaded(context_);
    return 0;
}

// An unnamed document goes to Save As. For a named one the recorded identity is compared with that
// of the file now; a difference asks first, with No as the default. When the question is refused
// or the write fails, the modified flag is left alone, so the text is still offered for saving
// later.
int FileCommands::Save() {
    AppState& s = context_.state;
    if (s.currentFileName.empty()) return SaveAs();
    // Another program's work in the file is not written over without a word.
    if (IdentityOf(s.currentFileName) != s.fileIdentity &&
        context_.services.ui.MessageBox(kChangedSinceOpenedText, kProgramTitle,
                                        Buttons::YesNoDefaultNo, Icon::Exclamation) != kIdYes)
        return 0;
    if (!SaveDocument(context_, s.currentFileName, false)) return 0;
    MarkSaved(context_);
    return 1;
}

// There is no identity check as in Save, because the dialog is asked to prompt before replacing a
// file. The recent list is touched after the write succeeded, not before.
int FileCommands::SaveAs() {
    AppState& s = context_.state;
    if (!ChooseSaveFile(context_, dialogs_, s.currentFileName)) return s.settings.autoSave ? 1 : 0;
    context_.host.RefreshTitle();
    if (!SaveDocument(context_, s.currentFileName, false)) return 0;
    MarkSaved(context_);
    NoteRecentFile(context_);
    return 1;
}

int FileCommands::SaveSelection() {
    std::string name;
    if (ChooseSaveFile(context_, dialogs_, name)) SaveDocument(context_, name, true);
    return 0;
}

int FileCommands::Insert() {
    // The loaded text replaces the selection, so its end moves by the change in length. With 10 to
    // 15 selected in a text of 100, a file of 20 makes the length 115; the new end is 15 + 15 =
    // 30, and 10 to 30, the inserted text, is selected.
    const auto sel = context_.edit.GetSelection();
    const std::int64_t before = context_.edit.Length();
    std::string name;
    if (ChooseOpenFile(context_, dialogs_, name) && LoadDocument(context_, name, true))
        context_.edit.SetSelection(sel.start, sel.end + (context_.edit.Length() - before));
    return 0;
}

int FileCommands::Reload() {
    AppState& s = context_.state;
    if (s.modified &&
        context_.services.ui.MessageBox("Changes will be lost", kProgramTitle, Buttons::OkCancel,
                                        Icon::Information) == kIdCancel)
        return 0;
    return ReloadDocument(context_) ? 0 : 1;
}

int FileCommands::Properties() {
    (void)SaveIfUnsure();  // offered only: the answer does not stop the command
    context_.services.ui.ShowInformationBox(FilePropertiesText(context_.state.currentFileName));
    return 0;
}

int FileCommands::Delete() {
    AppState& s = context_.state;
    if (context_.services.ui.MessageBox("Permanently delete file?", kProgramTitle,
                                        Buttons::OkCancel, Icon::Warning) == kIdCancel)
        return 0;
    // The file that follows the document, found before the document disappears.
    s.scratchPath = s.currentFileName;
    SurfNextFile(s.scratchPath);
    bool deleted;
    if (s.settings.secureDelete) {
        deleted = SecureDelete(context_, s.currentFileName);
    } else {
        deleted = unlink(s.currentFileName.c_str()) == 0;
        if (!deleted) SetLastErrorFromErrno();
    }
    if (deleted) {
        // Must come before New, whose save prompt would otherwise offer to write the changes back
        // to the file just deleted.
        MarkDiscarded(context_);
        context_.host.RememberStep(cmd::kNew);
        New();
    } else if (!s.settings.secureDelete) {
        context_.services.ui.ShowLastErrorBox();
    }
    if (s.settings.openNextAfterDelete) {
        s.currentFileName = s.scratchPath;
        context_.host.RememberStep(cmd::kReload);
        Reload();
    }
    return 0;
}

int FileCommands::Rename() {
    AppState& s = context_.state;
    std::string name = s.currentFileName;
    // The dialog never offers to replace a file: the move never does, and says why it failed.
    if (!ChooseSaveFile(context_, dialogs_, name, "Rename", false)) return 0;
    if (!MoveNoReplace(s.currentFileName, name)) {
        context_.services.ui.ShowLastErrorBoxWithName(name);
        return 0;
    }
    s.currentFileName = name;
    // The identity is read again after the move; with a stale one Save could ask about a change by
    // another program.
    s.fileIdentity = IdentityOf(name);
    context_.host.RefreshTitle();
    return 0;
}

int FileCommands::Explore() {
    context_.services.shell.Open(CurrentDirectory());
    return 0;
}

int FileCommands::FindFiles() {
    // A file-search program for the current folder where one is installed, else the folder.
    const std::string folder = CurrentDirectory();
    const std::string finder = FindProgramOnPath({"catfish", "kfind", "gnome-search-tool"});
    if (finder.empty() || !context_.services.shell.Run(finder, {folder}))
        context_.services.shell.Open(folder);
    return 0;
}

int FileCommands::FileSurf() {
    AppState& s = context_.state;
    // scratchPath remembers the last place, so surfing goes on from there when the document has no
    // name, for example after a load failed and cleared it.
    if (!s.currentFileName.empty()) s.scratchPath = s.currentFileName;
    if (SurfNextFile(s.scratchPath)) OpenPath(s.scratchPath);
    return 0;
}

}  // namespace vemlo
