// The Help menu's windows, each run by its command.
#include "tools/tool_commands.h"

#include <memory>

#include "platform/edit_control.h"
#include "tools/about_window.h"
#include "tools/disk_use.h"
#include "tools/help_window.h"
#include "tools/tasks.h"

namespace vemlo {

void AddToolCommands(CommandTable& table, AppContext& context) {
    constexpr std::string_view kOwner = "tools";
    table.Add(kOwner, cmd::kHelpTopics, [&context](cmd::Id) { return ShowHelp(context); });
    // The About window outlives its command; one per Main window, kept by the table.
    auto about = std::make_shared<AboutWindow>(context.services.ui, context.edit.window());
    table.Add(kOwner, cmd::kAbout, [about](cmd::Id) {
        if (!about->IsOpen()) about->Open();
        return 0;
    });
    table.Add(kOwner, cmd::kTasks, [&context](cmd::Id) { return ShowTasks(context); });
    table.Add(kOwner, cmd::kDiskUse, [&context](cmd::Id) { return ShowDiskUse(context); });
}

}  // namespace vemlo
