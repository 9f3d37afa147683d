// The clipboard commands.
#include "clip/clipboard_commands.h"

#include "platform/clipboard.h"
#include "platform/edit_control.h"

namespace vemlo {

void Paste(AppContext& context) {
    EditControl& edit = context.edit;
    if (edit.IsReadOnly() || !ClipboardHasText()) return;
    const std::string bytes = ClipboardBytes();
    const auto before = edit.GetSelection();
    const std::int64_t oldLength = edit.Length();
    edit.ReplaceSelection(bytes, true);
    if (context.state.settings.preselectPaste)
        edit.SetSelection(before.start, before.end + (edit.Length() - oldLength));
}

void AddClipboardCommands(CommandTable& table, AppContext& context) {
    constexpr std::string_view kOwner = "clipboard";
    table.Add(kOwner, cmd::kPaste, [&context](cmd::Id) {
        Paste(context);
        return 0;
    });
    // The right-click menu's preview of the clipboard text: always grayed, nothing to run.
    table.Add(kOwner, cmd::kClipPreview, [](cmd::Id) { return 0; });
}

}  // namespace vemlo
