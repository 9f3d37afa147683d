// The recent-file list, the bookmarks and the launch programs: three sets of eight file
// names kept as registry values named after their menu items.
#pragma once

#include <string>

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

struct FileDialogRecord;
class FileCommands;

// After a full load or Save As: makes the document's folder current and records the
// document in the recent list (the first instance only, while the list is enabled).
void NoteRecentFile(AppContext& context);

// The short caption of a launch program: its name without the folder and extension, in
// upper case ("C:\\Tools\\notepad.exe" and "/usr/bin/notepad" both give "NOTEPAD").
std::string LaunchShortName(const std::string& program);

class RecentLists {
  public:
    RecentLists(AppContext& context, FileDialogRecord& dialogs, FileCommands& files)
        : context_(context), dialogs_(dialogs), files_(files) {}

    // The menu rules of a recent slot (its path, or ">" when empty; the slot written last is
    // the default item, but in a second instance), a bookmark ("Alt+&N  path") and a launch
    // item ("&N  NAME", or the full path with Show Path on), read as their menus open.
    MenuRules RecentItemRules(cmd::Id id) const;
    MenuRules BookmarkRules(cmd::Id id) const;
    MenuRules LaunchItemRules(cmd::Id id) const;

    // 1 when the user cancelled (the New before it), else 0.
    int OpenRecentSlot(cmd::Id id, bool erase);
    int RecentItem(cmd::Id id);
    void Disable(bool ctrl);
    // "&>" (+1) and "&<" (-1).
    void Step(int delta);
    void UseBookmark(cmd::Id id, bool ctrl);
    void UseLaunchItem(cmd::Id id, bool ctrl, bool shift);
    void DefaultLaunch();
    void ShowPath();

  private:
    std::string Read(cmd::Id id) const;
    void Write(cmd::Id id, const std::string& value) const;
    void Delete(cmd::Id id) const;

    AppContext& context_;
    FileDialogRecord& dialogs_;
    FileCommands& files_;
};

}  // namespace vemlo
