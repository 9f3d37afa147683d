// RunSelectionTransformation: copy-out through the memory stream, argument, run, report,
// write-back.
#include "format/transformation.h"

#include <cstring>
#include <memory>

#include "docs/document_io.h"
#include "format/format_prompts.h"
#include "format/function_code.h"
#include "format/operations.h"
#include "format/page_buffer.h"
#include "platform/edit_control.h"
#include "platform/keys.h"
#include "platform/text.h"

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

}  // namespace

void RunSelectionTransformation(FormatContext& format, cmd::Id id) {
    AppContext& context = format.context;
    EditControl& edit = context.edit;
    Ui& ui = context.services.ui;

    EditControl::Range sel = edit.GetSelection();
    const std::int64_t textLength = edit.Length();
    if (textLength < sel.end) {
        sel.end = textLength;
        edit.SetSelection(sel.start, sel.end);
    }
    const auto length = static_cast<std::size_t>(sel.end - sel.start);

    // The selection and three zero bytes after it.
    PageBuffer working;
    if (!working.Allocate(length + 3)) {
        ui.ShowLastErrorBox();
        return;
    }
    {
        WaitCursor wait(ui);
        StreamBytesOut(context, working.bytes().first(length), true);
    }
    const ops::Operation* op = ops::FindOperation(id);
    if (!op) return;

    const Modifiers held = context.services.keys.Held();
    ops::Input in;
    in.working = working.bytes();
    in.length = length;
    in.keys = {held.ctrl, held.shift};
    in.caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;

    // The argument: prompts run without the wait cursor.
    WipedAnswers answers;
    PromptRecord& record = answers.record;
    FileMapping file;
    bool run = true;
    switch (op->argument) {
        case ops::Argument::kNone:
            break;
        case ops::Argument::kFill:
            if (!AskFillByte(ui, record)) return;
            break;
        case ops::Argument::kXor:
            if (!AskXorKey(ui, record)) return;
            break;
        case ops::Argument::kPatch:
            if (!AskPatchArguments(ui, record)) return;
            break;
        case ops::Argument::kPassphrase:
            if (!PassphrasePrompt(ui, context.state.settings.hideCaption != 0, record)) return;
            in.passphrase = AnswerBytes(record.firstAnswer);
            break;
        case ops::Argument::kFile: {
            const bool equalSize = op->id == cmd::kCompare;
            const std::uint8_t* bytes =
                ChooseComparisonFile(context, format.dialogs, file, length, equalSize);
            if (!bytes) return;
            in.file = {bytes, length};
            break;
        }
        case ops::Argument::kFunctionCode:
            // Cancelled or left empty: the selection goes back unchanged.
            if (!AskFunctionCode(ui, record) || record.First().empty()) {
                run = false;
                break;
            }
            if (!ops::FunctionCodeMatches(record.First(),
                                          StoredFunctionCode(context.services.registry),
                                          in.caseMode)) {
                Report(ui, kErrorInvalidParameter);
                return;
            }
            break;
    }
    in.first = record.First();
    in.second = record.Second();

    ops::Outcome outcome;
    outcome.result = working.bytes().first(length);
    PageBuffer output;
    if (run) {
        WaitCursor wait(ui);
        const ops::Plan plan = op->plan(length, in.keys);
        if (plan.refusal) {
            outcome = {};
            outcome.refusal = plan.refusal;
        } else {
            if (plan.output) {
                if (!output.Allocate(*plan.output)) {
                    ReleaseComparisonFile(file);
                    ui.ShowLastErrorBox();
                    return;
                }
                in.output = output.bytes();
            }
            outcome = op->run(in);
        }
    }
    ReleaseComparisonFile(file);
    if (outcome.refusal) {
        Report(ui, outcome.refusal);
        return;
    }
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
    if (!outcome.writeBack) return;
    // A result that does not fit under the text limit is not cut short: the selection stays.
    const auto resultLength = static_cast<std::int64_t>(outcome.result.size());
    if (textLength - static_cast<std::int64_t>(length) + resultLength > edit.TextLimit()) {
        ui.MessageBox("Exceeded edit space", kProgramTitle, Buttons::Ok, Icon::Exclamation);
        return;
    }

    // The result replaces the selection in one piece: one undoable step, and about half the
    // time and memory of handing a large result over in stream-sized chunks.
    WaitCursor wait(ui);
    edit.SetRedraw(false);
    edit.ReplaceSelection(
        {reinterpret_cast<const char*>(outcome.result.data()), outcome.result.size()}, true);
    edit.SetRedraw(true);
    edit.SetSelection(sel.start, sel.start + resultLength);
    if (resultLength == 0) context.host.RefreshTitle();
}

void AddFormatCommands(CommandTable& table, AppContext& context, FileDialogRecord& dialogs) {
    constexpr std::string_view kOwner = "format";
    auto format = std::make_shared<FormatContext>(FormatContext{context, dialogs});
    for (const ops::Operation& op : ops::Operations()) {
        table.Add(kOwner, op.id, [format](cmd::Id id) {
            if (id == cmd::kFunctionCode) {
                // Only while something is selected.
                const auto sel = format->context.edit.GetSelection();
                if (sel.end <= sel.start) return 0;
            }
            RunSelectionTransformation(*format, id);
            return 0;
        });
    }
}

}  // namespace vemlo
