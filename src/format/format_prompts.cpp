// The Format commands' prompts, second files and reports.
#include "format/format_prompts.h"

#include "docs/file_commands.h"
#include "format/operations.h"
#include "transform/sha1.h"

namespace vemlo {

namespace {
// Runs the table's operation over the bytes with the answers of the record.
ops::Outcome RunOver(Ui& ui, cmd::Id id, std::span<std::uint8_t> bytes, PromptRecord& record) {
    WaitCursor wait(ui);
    ops::Input in;
    in.working = bytes;
    in.length = bytes.size();
    in.first = record.First();
    in.second = record.Second();
    if (id == cmd::kRc4 || id == cmd::kHalvane)
        in.passphrase = {reinterpret_cast<std::uint8_t*>(record.firstAnswer), record.First().size()};
    ops::Outcome outcome = ops::FindOperation(id)->run(in);
    record.WipeAnswers();
    return outcome;
}

bool WithPassphrase(Ui& ui, bool hideCaption, cmd::Id id, std::span<std::uint8_t> bytes) {
    PromptRecord record;
    if (!PassphrasePrompt(ui, hideCaption, record)) return false;
    RunOver(ui, id, bytes, record);
    return true;
}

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
    // The size rule of the table: Compare's, or Mask's.
    const ops::Operation& op = *ops::FindOperation(equalSize ? cmd::kCompare : cmd::kMask);
    if (const std::uint32_t code = ops::CheckFileSize(op, length, size)) {
        ReleaseComparisonFile(mapping);
        SetLastError(code);
        ui.ShowLastErrorBox();
        return nullptr;
    }
    return mapping.view();
}

void ReleaseComparisonFile(FileMapping& mapping) {
    UnmapWholeFile(mapping);
}

void ShowSha1Digest(Ui& ui, std::span<const std::uint8_t> bytes) {
    std::string text;
    {
        WaitCursor wait(ui);
        text = Sha1DigestText(Sha1Of(bytes));
    }
    ShowSha1Digest(ui, text);
}

std::uint64_t PatchBytes(Ui& ui, std::span<std::uint8_t> bytes) {
    PromptRecord record;
    if (!AskPatchArguments(ui, record)) return 0;
    const ops::Outcome outcome = RunOver(ui, cmd::kPatch, bytes, record);
    ui.ShowInformationBox(outcome.text);
    return outcome.count;
}

bool Rc4WithPassphrase(Ui& ui, bool hideCaption, std::span<std::uint8_t> bytes) {
    return WithPassphrase(ui, hideCaption, cmd::kRc4, bytes);
}

bool HalvaneWithPassphrase(Ui& ui, bool hideCaption, std::span<std::uint8_t> bytes) {
    return WithPassphrase(ui, hideCaption, cmd::kHalvane, bytes);
}

}  // namespace vemlo
