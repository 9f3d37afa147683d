// The parts and the commands they own.
#include "app/command_owners.h"

#include "app/registry_commands.h"
#include "app/shell_commands.h"
#include "clip/clipboard_commands.h"
#include "direct/direct_commands.h"
#include "docs/documents.h"
#include "format/transformation.h"
#include "prefs/preferences.h"
#include "print/print_commands.h"
#include "search/find_replace.h"
#include "search/go_to.h"
#include "tools/font_commands.h"
#include "tools/tool_commands.h"

namespace vemlo {

Parts::Parts(AppContext& context)
    : context_(context),
      documents_(std::make_unique<Documents>(context)),
      clipboard_(std::make_unique<ClipboardTools>(context)),
      findReplace_(std::make_unique<FindReplace>(context)) {}

Parts::~Parts() = default;

void Parts::AddCommands(CommandTable& table) {
    AddShellCommands(table, context_);
    AddRegistryCommands(table, context_);
    documents_->AddCommands(table);
    clipboard_->AddCommands(table);
    AddToolCommands(table, context_);
    AddFontCommands(table, context_);
    AddPreferencesCommands(table, context_);
    AddPrintCommands(table, context_);
    AddFormatCommands(table, context_, documents_->dialogs());
    findReplace_->AddCommands(table);
    AddGoToCommands(table, context_);
    AddDirectCommands(table, context_, documents_->dialogs());
}

}  // namespace vemlo
