// The documents part: the file commands, the shared Open and Save As dialogs, the recent
// files, bookmarks and launch programs, and the commands they own.
#pragma once

#include "core/app_state.h"
#include "core/command_table.h"
#include "docs/file_commands.h"
#include "docs/recent_lists.h"
#include "docs/recovery.h"

namespace vemlo {

class Documents {
  public:
    explicit Documents(AppContext& context);
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;

    void AddCommands(CommandTable& table);

    FileDialogRecord& dialogs() { return dialogs_; }
    FileCommands& files() { return files_; }
    RecentLists& recent() { return recent_; }
    RecoveryKeeper& recovery() { return recovery_; }

  private:
    AppContext& context_;
    FileDialogRecord dialogs_;
    FileCommands files_;
    RecentLists recent_;
    RecoveryKeeper recovery_;
};

}  // namespace vemlo
