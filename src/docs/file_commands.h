// The File menu's document commands, File Surf and Find Files, and the shared Open and
// Save As dialogs. Each command returns what a sender of it relies on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"

namespace vemlo {

// The description shared by every Open and Save As dialog.
struct FileDialogRecord {
    std::vector<std::pair<std::string, std::string>> filters;  // label, pattern
    int filterIndex = 0;  // 1-based; 0 = the first pair; the user's choice is kept
};

// Prepares the shared dialog description (its filters).
void InitFileDialogs(FileDialogRecord& record);
// The Open and Save As dialogs over a name buffer (in: the initial name; out: the choice).
// The current folder follows the folder the user ended in.
bool ChooseOpenFile(AppContext& context, FileDialogRecord& record, std::string& name,
                    const std::string& title = {});
// A Save As dialog that never asks before replacing a file leaves that question to the
// caller's own rule (Rename never replaces one).
bool ChooseSaveFile(AppContext& context, FileDialogRecord& record, std::string& name,
                    const std::string& title = {}, bool askBeforeReplacing = true);

// The file after the one named in the buffer among the current folder's files, in name
// order, wrapping to the first; false (buffer unchanged) with fewer than two files.
bool SurfNextFile(std::string& path);
// Overwrites the file with 0xAA and then 0x55, each flushed, and deletes it.
bool SecureDelete(AppContext& context, const std::string& path);
// The question before Save writes over a file another program changed since we loaded or
// saved it, and the one on activation for an unmodified document whose file changed.
inline constexpr const char* kChangedSinceOpenedText =
    "The file was changed by another program since it was opened.\n\nSave anyway?";
inline constexpr const char* kChangedReloadText =
    "The file was changed by another program.\n\nReload it?";

// On activation of the window: when the document is unmodified and its file was changed by
// another program since we loaded or saved it, asks once per change whether to reload it
// (Yes reloads, the caret staying where it was if the text still reaches it). The reload is
// no command: it is neither what F2 repeats nor taken by a waiting Assign F4.
void CheckFileOnActivation(AppContext& context);

// The document's modified flag is set here and nowhere else.
// The text changed (an edit or a load streaming in): the title shows the mark, unless the
// find dialog is open.
void MarkChanged(AppContext& context);
// The text is what its file holds (a load, or a new empty document).
void MarkLoaded(AppContext& context);
// The text is in its file (a save).
void MarkSaved(AppContext& context);
// The changes are given up (an agreed end, or the document's file deleted): no prompt and
// no recovery copy for them.
void MarkDiscarded(AppContext& context);
// Loads the document's file again over the text. True when it loaded (the document is then
// unmodified); false when it failed (reported; the document has no file name).
bool ReloadDocument(AppContext& context);

// What the save prompt came to: the text is in its file (saved now, or it was not
// modified), the user chose not to save it, or what asked should stop.
enum class SaveAnswer { saved, discarded, cancelled };
// What opening a file as the document came to: opened, the save prompt cancelled (nothing
// changed), or the load failed (reported; the document has no file name).
enum class OpenResult { opened, cancelled, failed };

// The text of the Properties box for a file.
std::string FilePropertiesText(const std::string& path);

class FileCommands {
  public:
    FileCommands(AppContext& context, FileDialogRecord& dialogs)
        : context_(context), dialogs_(dialogs) {}

    // "Save changes..." for a modified document (Yes at once with Auto-save): Yes saves
    // through Save, and a save that did not happen is cancelled.
    SaveAnswer SaveIfUnsure();
    // What New and then Reload of the name do: the save prompt, an empty document, and the
    // file loaded as the document. An empty path leaves the new, empty document. The steps
    // are what F2 repeats afterwards (New, then Reload), unless the opening is not a command
    // (a drop).
    enum class Steps { remembered, forgotten };
    OpenResult OpenPath(std::string path, Steps steps = Steps::remembered);

    int New();     // 1 when the save prompt was cancelled
    int Open();    // 0
    int Save();    // 1 when saved
    int SaveAs();  // 1 when saved (or cancelled with Auto-save on)
    int SaveSelection();
    int Insert();
    int Reload();  // 1 when loading failed
    int Properties();
    int Delete();
    int Rename();
    int Explore();
    int FindFiles();
    int FileSurf();

  private:
    AppContext& context_;
    FileDialogRecord& dialogs_;
};

}  // namespace vemlo
