// The parts and the commands they own.
#include "app/command_owners.h"

#include "app/registry_commands.h"
#include "app/shell_commands.h"
#include "clip/clipboard_commands.h"
#include "direct/direct_commands.h"
#include "docs/documents.h"

namespace vemlo {

Parts::Parts(AppContext& context)
    : context_(context), documents_(std::make_unique<Documents>(context)) {}

Parts::~Parts() = default;

void Parts::AddCommands(CommandTable& table) {
    AddShellCommands(table, context_);
    AddRegistryCommands(table, context_);
    documents_->AddCommands(table);
    AddClipboardCommands(table, context_);
    AddDirectCommands(table, context_, documents_->dialogs());
    AddNotBuiltYet(table);
}

void AddNotBuiltYet(CommandTable& table) {
    using namespace cmd;
    const CommandTable::Handler nothing = [](Id) { return 0; };
    // Transformations of the selection.
    table.Add(kNotBuiltYet, {kLowerCase,    kUpperCase,    kFill,
                             kTrimSpaces,   kUnwrapLines,  kTabsToSpaces,
                             kWipeNonAscii, kLineEnds,     kDeleteBlankLines,
                             kSortLines,    kReverse,      kShuffle,
                             kRot13,        kFlip,         kXor,
                             kMask,         kRc4,          kHalvane,
                             kBinHex,       kBase64,       kSha1,
                             kCompare,      kFunctionCode, kPatch},
              nothing);

    // Find and replace, go to.
    table.Add(kNotBuiltYet,
              {kFind, kFindNext, kReplace, kGoToLine, kGoToOffset, kSetSelection, kInsertByte},
              nothing);

    // Clipboard tools and the Clipfile.
    table.Add(kNotBuiltYet,
              {kSwap, kCrop, kFindClipboard, kClipboardCapture, kClipAdd, kClipOpen, kClipInsert,
               kClipSelect},
              nothing);

    // Fonts, background, Preferences, printing.
    table.Add(kNotBuiltYet,
              {kFont1, kFont2, kToggleFont, kBackground, kPreferences, kPrint, kSystemPrint,
               kPageSetup, kPrintView},
              nothing);

    // Help, About, Tasks, Disk Use.
    table.Add(kNotBuiltYet, {kHelpTopics, kAbout, kTasks, kDiskUse}, nothing);
}

}  // namespace vemlo
