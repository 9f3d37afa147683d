// The parts and the commands they own.
#include "app/command_owners.h"

#include "app/registry_commands.h"
#include "app/shell_commands.h"
#include "clip/clipboard_commands.h"
#include "docs/documents.h"
#include "search/find_replace.h"
#include "search/go_to.h"

namespace vemlo {

Parts::Parts(AppContext& context)
    : context_(context),
      documents_(std::make_unique<Documents>(context)),
      findReplace_(std::make_unique<FindReplace>(context)) {}

Parts::~Parts() = default;

void Parts::AddCommands(CommandTable& table) {
    AddShellCommands(table, context_);
    AddRegistryCommands(table, context_);
    documents_->AddCommands(table);
    AddClipboardCommands(table, context_);
    findReplace_->AddCommands(table);
    AddGoToCommands(table, context_);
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

    // Direct operations, file times and names.
    table.Add(
        kNotBuiltYet,
        {kDirectSha1, kDirectPatch, kDirectFlip, kDirectRc4, kDirectHalvane, kTimeClone,
         kTimeCurrent, kTimeReset, kNameLower, kNameUpper, kNamePrefix, kNameCutPrefix, kNameRot13},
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
