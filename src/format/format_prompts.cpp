// The Format commands' prompts, second files and reports.
#include "format/format_prompts.h"

#include "docs/file_commands.h"
#include "operations/operations.h"
#include "transform/sha1.h"

namespace vemlo {

namespace {
// The row is dereferenced unchecked, so the id must name an operation in the table. Its rule
// judges both answers each time the box closes with a pick.
bool AskValid(Ui& ui, PromptRecord& record, cmd::Id id) {
    const ops::Operation& op = *ops::FindOperation(id);
    return AskUntilValid(
        ui, [&] { return ShowArgumentBox(ui, record); },
        [&] { return ops::AnswersValid(op, record.First(), record.Second()); });
}
}  // namespace

// An accepted but empty box counts as a cancel. The text itself is not checked here, unlike Xor's
// key.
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

// An empty answer still returns true; the caller tests First() itself and then puts the selection
// back unchanged.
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
    // With 100 bytes selected, Compare refuses a file of 99 or 101 bytes, while Mask refuses only
    // the 99.
    if (const std::uint32_t code = ops::CheckFileSize(op, length, size)) {
        // Released before the code is set, so that nothing the unmapping does to the last error
        // can replace what the box shows.
        ReleaseComparisonFile(mapping);
        SetLastError(code);
        ui.ShowLastErrorBox();
        return nullptr;
    }
    // Points into the caller's mapping, so it is valid only until ReleaseComparisonFile.
    return mapping.view();
}

void ReleaseComparisonFile(FileMapping& mapping) {
    UnmapWholeFile(mapping);
}

}  // namespace vemlo
