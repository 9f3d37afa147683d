// The Format commands' prompts, second files and reports.
#include "format/format_prompts.h"

#include "docs/file_commands.h"
#include "format/operations.h"
#include "platform/clipboard.h"

namespace vemlo {

namespace {
bool AskValid(Ui& ui, PromptRecord& record, cmd::Id id) {
    const ops::Operation& op = *ops::FindOperation(id);
    return AskUntilValid(
        ui, [&] { return ShowArgumentBox(ui, record); },
        [&] { return ops::AnswersValid(op, record.First(), record.Second()); });
}
}  // namespace

bool AskFillByte(Ui& ui, PromptRecord& record) {
    record = PromptRecord{};
    record.secondText = "One character or Hex/Dec (0xA/10)";
    record.secondStyle = kEsReadOnly;
    return ShowArgumentBox(ui, record) && !record.First().empty();
}

bool AskXorKey(Ui& ui, PromptRecord& record) {
    record = PromptRecord{};
    record.caption = "XOR [Esc,Tab,Ent]";
    record.secondText = "Enter Hex code above, eg. E4";
    record.secondStyle = kEsReadOnly;
    return AskValid(ui, record, cmd::kXor);
}

bool AskPatchArguments(Ui& ui, PromptRecord& record) {
    record = PromptRecord{};
    record.caption = "Arguments must be equal in length [Esc,Tab,Ent]";
    record.firstText = "Hex to find, eg. 0D0A";
    record.secondText = "Hex to replace with, eg. 2020";
    return AskValid(ui, record, cmd::kPatch);
}

bool AskFunctionCode(Ui& ui, PromptRecord& record) {
    record = PromptRecord{};
    record.secondText = "Enter your function code above";
    record.secondStyle = kEsReadOnly;
    return ShowArgumentBox(ui, record);
}

const std::uint8_t* ChooseComparisonFile(AppContext& context, FileDialogRecord& dialogs,
                                         FileMapping& mapping, std::uint64_t length,
                                         bool equalSize) {
    std::string name;
    if (!ChooseOpenFile(context, dialogs, name)) return nullptr;
    Ui& ui = context.services.ui;
    std::uint64_t size = 0;
    if (!MapWholeFile(mapping, name, &size, false, ui)) return nullptr;
    if (length > size || (equalSize && length != size)) {
        ReleaseComparisonFile(mapping);
        SetLastError(kErrorInvalidData);
        ui.ShowLastErrorBox();
        return nullptr;
    }
    return mapping.view();
}

void ReleaseComparisonFile(FileMapping& mapping) {
    UnmapWholeFile(mapping);
}

void ShowSha1Digest(Ui& ui, const std::string& digestText) {
    if (ui.MessageBox("Copy to clipboard...", digestText, Buttons::OkCancel, Icon::Question) ==
        kIdOk)
        PutTextOnClipboard(digestText);
}

void PutTextOnClipboard(std::string_view text) {
    SetClipboardBytes(text);
}

}  // namespace vemlo
