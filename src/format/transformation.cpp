// RunSelectionTransformation: copy-out through the memory stream, argument, run, report,
// write-back.
#include "format/transformation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "format/format_prompts.h"
#include "format/function_code.h"
#include "operations/operations.h"
#include "platform/edit_control.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "sys/memory.h"
#include "sys/page_buffer.h"

namespace vemlo {

namespace {

// Wipes the prompt's answers (a passphrase, a key) on every path out of a run.
struct WipedAnswers {
    PromptRecord record;
    ~WipedAnswers() { record.WipeAnswers(); }
};

std::span<std::uint8_t> AnswerBytes(char* answer) {
    return {reinterpret_cast<std::uint8_t*>(answer), std::strlen(answer)};
}

void Report(Ui& ui, std::uint32_t code) {
    SetLastError(code);
    ui.ShowLastErrorBox();
}

enum class Asked { kCancelled, kRun, kBackUnchanged };

// The operation's argument into `in` (answers in `record`, the second file in `file`).
// Prompts run without the wait cursor.
Asked AskArgument(FormatContext& format, const ops::Operation& op, ops::Input& in,
                  PromptRecord& record, FileMapping& file) {
    AppContext& context = format.context;
    Ui& ui = context.services.ui;
    bool asked = true;
    switch (op.argument) {
        case ops::Argument::kNone:
            break;
        case ops::Argument::kFill:
            asked = AskFillByte(ui, record);
            break;
        case ops::Argument::kXor:
            asked = AskXorKey(ui, record);
            break;
        case ops::Argument::kPatch:
            asked = AskPatchArguments(ui, record);
            break;
        case ops::Argument::kPassphrase:
            asked = PassphrasePrompt(ui, context.state.settings.hideCaption != 0, record);
            in.passphrase = AnswerBytes(record.firstAnswer);
            break;
        case ops::Argument::kFile: {
            const std::uint8_t* bytes = ChooseComparisonFile(context, format.dialogs, file,
                                                             in.length, op.id == cmd::kCompare);
            asked = bytes != nullptr;
            if (bytes) in.file = {bytes, in.length};
            break;
        }
        case ops::Argument::kFunctionCode:
            // Cancelled or left empty: the selection goes back unchanged.
            if (!AskFunctionCode(ui, record) || record.First().empty())
                return Asked::kBackUnchanged;
            if (!ops::FunctionCodeMatches(
                    record.First(), StoredFunctionCode(context.services.registry), in.caseMode)) {
                Report(ui, kErrorInvalidParameter);
                return Asked::kCancelled;
            }
            break;
    }
    in.first = record.First();
    in.second = record.Second();
    return asked ? Asked::kRun : Asked::kCancelled;
}

// The plan's refusal or Output buffer (in `output`), then the run.
ops::Outcome RunOperation(Ui& ui, const ops::Operation& op, ops::Input& in, PageBuffer& output) {
    WaitCursor wait(ui);
    ops::Outcome refused;
    refused.writeBack = false;
    const ops::Plan plan = op.plan(in.length, in.keys);
    if (plan.refusal) {
        refused.refusal = plan.refusal;
        return refused;
    }
    if (plan.output) {
        if (!output.Allocate(*plan.output)) {
            ui.ShowLastErrorBox();
            return refused;
        }
        in.output = output.bytes();
    }
    return op.run(in);
}

void ShowReport(Ui& ui, const ops::Outcome& outcome) {
    switch (outcome.report) {
        case ops::Report::kDigest:
            ShowSha1Digest(ui, outcome.text);
            break;
        case ops::Report::kCompare:
            ui.MessageBox(outcome.text, kProgramTitle, Buttons::Ok, Icon::None);
            break;
        case ops::Report::kPatched:
            ui.ShowInformationBox(outcome.text);
            break;
        case ops::Report::kNone:
            break;
    }
}

// Whether a result of up to `resultLength` bytes can go in place of the selection: under
// the text limit (a result is never cut short), with memory for the undo record's copy of
// the replaced bytes (the result's own bytes stay in the text). Says so when not.
bool RoomForResult(AppContext& context, EditControl::Range sel, std::int64_t resultLength) {
    const EditControl& edit = context.edit;
    const std::int64_t replaced = sel.end - sel.start;
    if (edit.Length() - replaced + resultLength <= edit.TextLimit() &&
        replaced <= AvailableMemory())
        return true;
    context.services.ui.MessageBox("Exceeded edit space", kProgramTitle, Buttons::Ok,
                                   Icon::Exclamation);
    return false;
}

// The result in place of the selection, selected.
void WriteBack(AppContext& context, EditControl::Range sel, std::span<const std::uint8_t> result) {
    EditControl& edit = context.edit;
    const auto resultLength = static_cast<std::int64_t>(result.size());
    if (!RoomForResult(context, sel, resultLength)) return;
    // One piece: one undoable step, and about half the time and memory of handing a large
    // result over in stream-sized chunks. A longer text moves to a larger buffer once.
    WaitCursor wait(context.services.ui);
    {
        const EditControl::RedrawOff still(edit);
        edit.ReserveRoom(edit.Length() - (sel.end - sel.start) + resultLength);
        edit.ReplaceSelectionAndSelect(
            {reinterpret_cast<const char*>(result.data()), result.size()});
    }
    if (resultLength == 0) context.host.RefreshTitle();
}

// The bytes a run in pieces takes from the text at a time.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// The run of a row that can go in pieces, over the selection where it lies in the Edit
// control: each piece copied out, run, and put in place of its bytes, so that neither the
// selection nor its result is ever held whole beside the text. The same bytes as the whole
// run (the rows' runners guarantee it) and the same refusals, made before any change; one
// undoable step, the result selected. Sha1 only reads the pieces, for its digest.
void RunInPieces(FormatContext& format, const ops::Operation& op, const ops::Input& in,
                 EditControl::Range sel) {
    AppContext& context = format.context;
    EditControl& edit = context.edit;
    Ui& ui = context.services.ui;
    ops::PieceInput pieceInput;
    pieceInput.ctrl = in.keys.ctrl;
    pieceInput.shift = in.keys.shift;
    pieceInput.first = in.first;
    pieceInput.passphrase = in.passphrase;
    pieceInput.file = in.file;
    pieceInput.total = in.length;
    ops::PieceStart start = ops::StartPieces(op, pieceInput);
    if (start.refusal) {
        Report(ui, start.refusal);
        return;
    }
    ops::PieceRunner& runner = *start.runner;
    const bool digest = op.id == cmd::kSha1;
    const std::size_t pieceBytes = std::min(kPieceBytes, in.length);
    const std::size_t outBytes = runner.OutputSize(pieceBytes);
    PageBuffer buffer;
    if (!buffer.Allocate(pieceBytes + outBytes)) {
        ui.ShowLastErrorBox();
        return;
    }
    const std::span<std::uint8_t> piece = buffer.bytes().first(pieceBytes);
    const std::span<std::uint8_t> out = buffer.bytes().subspan(pieceBytes, outBytes);
    const auto length = static_cast<std::int64_t>(in.length);
    // The most the result can be: the row's conversion of the whole selection at once.
    const std::int64_t most =
        std::max(length, static_cast<std::int64_t>(runner.OutputSize(in.length)));
    if (!digest && !RoomForResult(context, sel, most)) return;

    WaitCursor wait(ui);
    std::int64_t at = sel.start;  // where the next piece's bytes are in the text
    std::int64_t left = length;
    bool taken = true;
    const auto put = [&](std::int64_t replaced, std::span<const std::uint8_t> bytes) {
        taken =
            taken && edit.ReplacePiece(at, at + replaced,
                                       {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        at += static_cast<std::int64_t>(bytes.size());
    };
    std::string text;
    {
        const EditControl::RedrawOff still(edit);
        std::optional<EditControl::UndoGroup> step;
        if (!digest) {
            step.emplace(edit);
            edit.ReserveRoom(edit.Length() - length + most);
        }
        while (left > 0 && taken) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, pieceBytes));
            const std::string_view bytes = edit.BytesInPlace(at, at + static_cast<std::int64_t>(n));
            std::memcpy(piece.data(), bytes.data(), n);
            left -= static_cast<std::int64_t>(n);
            const std::span<const std::uint8_t> result = runner.Run(piece.first(n), out);
            if (digest)
                at += static_cast<std::int64_t>(n);
            else
                put(static_cast<std::int64_t>(n), result);
        }
        const ops::PieceRunner::End end = runner.Finish(out);
        text = end.text;
        if (!digest && taken) put(0, end.bytes);
        if (!digest && taken) edit.SelectReplaced({sel.start, at}, sel.end);
    }
    if (digest) {
        ShowSha1Digest(ui, text);
        return;
    }
    if (!taken) {
        // Out of memory half-way: the text as it was, and the window says why.
        edit.Undo();
        edit.SetSelection(sel.start, sel.end);
        return;
    }
    if (at == sel.start) context.host.RefreshTitle();
}

}  // namespace

void RunSelectionTransformation(FormatContext& format, const ops::Operation& op) {
    AppContext& context = format.context;
    EditControl& edit = context.edit;
    Ui& ui = context.services.ui;

    EditControl::Range sel = edit.GetSelection();
    if (edit.Length() < sel.end) {
        sel.end = edit.Length();
        edit.SetSelection(sel.start, sel.end);
    }
    const auto length = static_cast<std::size_t>(sel.end - sel.start);

    // A row that can run in pieces runs over the selection where it lies, without a copy.
    const Modifiers heldNow = context.services.keys.Held();
    const ops::Keys keysNow{heldNow.ctrl, heldNow.shift};
    if (length > 0 && ops::RunsInPieces(op, keysNow, length)) {
        ops::Input in;
        in.length = length;
        in.keys = keysNow;
        in.caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;
        WipedAnswers answers;
        FileMapping file;
        const Asked asked = AskArgument(format, op, in, answers.record, file);
        if (asked == Asked::kRun) RunInPieces(format, op, in, sel);
        ReleaseComparisonFile(file);
        return;
    }

    // The selection and three zero bytes after it, copied out through the memory stream.
    std::optional<PageBuffer> working(std::in_place);
    if (!working->Allocate(length + 3)) {
        ui.ShowLastErrorBox();
        return;
    }
    {
        WaitCursor wait(ui);
        edit.CopyOut(working->bytes().first(length), true);
    }

    // The keys count as they are held now, not when the menu opened.
    const Modifiers held = context.services.keys.Held();
    ops::Input in;
    in.working = working->bytes();
    in.length = length;
    in.keys = {held.ctrl, held.shift};
    in.caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;

    WipedAnswers answers;
    FileMapping file;
    const Asked asked = AskArgument(format, op, in, answers.record, file);
    if (asked == Asked::kCancelled) return;
    ops::Outcome outcome;
    outcome.result = working->bytes().first(length);
    PageBuffer output;
    if (asked == Asked::kRun) outcome = RunOperation(ui, op, in, output);
    ReleaseComparisonFile(file);
    // A result in the Output buffer needs the copy of the selection no more.
    if (outcome.writeBack && !outcome.result.empty() && outcome.result.data() == output.data())
        working.reset();
    if (outcome.refusal) Report(ui, outcome.refusal);
    ShowReport(ui, outcome);
    if (outcome.writeBack) WriteBack(context, sel, outcome.result);
}

void AddFormatCommands(CommandTable& table, AppContext& context, FileDialogRecord& dialogs) {
    constexpr std::string_view kOwner = "format";
    auto format = std::make_shared<FormatContext>(FormatContext{context, dialogs});
    const AppState& s = context.state;
    for (const ops::Operation& op : ops::Operations()) {
        // The Format menu's own items have no rules (the menu opens only with a writable
        // selection); Search/Patch is grayed without one.
        MenuRules rules;
        if (op.id == cmd::kPatch)
            rules = EnabledWhen([&s] { return s.selectionPresent && !s.readOnly; });
        table.Add(
            kOwner, op.id,
            [format, &op](cmd::Id id) {
                if (id == cmd::kFunctionCode) {
                    // Only while something is selected.
                    const auto sel = format->context.edit.GetSelection();
                    if (sel.end <= sel.start) return 0;
                }
                RunSelectionTransformation(*format, op);
                return 0;
            },
            std::move(rules));
    }
}

}  // namespace vemlo
