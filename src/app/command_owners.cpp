// The parts and the commands they own.
#include "app/command_owners.h"

#include "clip/clipboard_commands.h"
#include "direct/direct_commands.h"
#include "docs/documents.h"
#include "edit/edit_commands.h"
#include "fonts/font_commands.h"
#include "format/transformation.h"
#include "prefs/preferences.h"
#include "print/print_commands.h"
#include "registry/registry_commands.h"
#include "search/find_replace.h"
#include "search/go_to.h"
#include "tools/tool_commands.h"

namespace vemlo {

// Members are built in the order the header declares them, so documents_ must stay declared before
// clipboard_, whose construction already calls documents_->files().
Parts::Parts(AppContext& context)
    : context_(context),
      documents_(std::make_unique<Documents>(context)),
      clipboard_(std::make_unique<ClipboardTools>(context, documents_->files())),
      findReplace_(std::make_unique<FindReplace>(context)) {}

// Defaulted here because the header only forward-declares the three classes, and unique_ptr needs
// their full definitions to delete them.
Parts::~Parts() = default;

// The MainWindow constructor calls this after AddOwnCommands and before Create, so the active
// font, word wrap and key filters are not yet set up.
void Parts::AddCommands(CommandTable& table) {
    AddEditCommands(table, context_);
    AddRegistryCommands(table, context_);
    documents_->AddCommands(table);
    clipboard_->AddCommands(table);
    AddToolCommands(table, context_);
    AddFontCommands(table, context_);
    AddPreferencesCommands(table, context_);
    AddPrintCommands(table, context_, documents_->files());
    AddFormatCommands(table, context_, documents_->dialogs());
    findReplace_->AddCommands(table);
    AddGoToCommands(table, context_);
    AddDirectCommands(table, context_, documents_->dialogs());
}

}  // namespace vemlo
