// The go-to and selection commands.
#include "search/go_to.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/prompts.h"
#include "platform/edit_control.h"
#include "platform/ui.h"
#include "transform/number.h"

namespace vemlo {

namespace {

// Numbers past the largest position stand for it (the end of the text, or no such line).
constexpr std::uint64_t kLastPosition = std::numeric_limits<std::int64_t>::max() / 4;

// The Small box's text, or false when it was cancelled or left empty.
bool AskSmall(Ui& ui, std::string* text, const SmallBoxPrompt& prompt) {
    return ShowSmallBox(ui, *text, prompt) && !text->empty();
}

// The Argument box with its caption and two hints, shown again until both answers are given
// and `valid` takes them; false when cancelled.
bool AskBothNumbers(Ui& ui, PromptRecord& record, const char* caption, const char* firstText,
                    const char* secondText, const std::function<bool()>& valid) {
    record.caption = caption;
    record.firstText = firstText;
    record.secondText = secondText;
    return AskUntilValid(
        ui, [&] { return ShowArgumentBox(ui, record); },
        [&] { return !record.First().empty() && !record.Second().empty() && valid(); });
}

}  // namespace

std::int64_t LineStart(const EditControl& edit, std::int64_t line) {
    // Display line numbers counted exactly, not from estimated heights.
    if (line < 0) {
        const std::int64_t caret = edit.Caret();
        edit.ExactLinesToPosition(caret);
        line = edit.LineFromPosition(caret);
    } else {
        edit.ExactLinesTo(line);
    }
    return edit.LineStart(line);
}

void GoToLine(AppContext& context) {
    std::string text;
    if (!AskSmall(context.services.ui, &text, {"Go To Line", "Line number"})) return;
    const std::uint64_t n = ParseNumber64(text, nullptr, 10);
    const auto line = static_cast<std::int64_t>(std::min<std::uint64_t>(n, kLastPosition)) - 1;
    const std::int64_t position = LineStart(context.edit, line);
    if (position >= 0) context.edit.SetSelection(position, position);
}

void GoToOffset(AppContext& context) {
    std::string text;
    if (!AskSmall(context.services.ui, &text, {"Go To Offset", "Offset Hex/Dec (0xA/10)"})) return;
    const auto n = static_cast<std::int64_t>(
        std::min<std::uint64_t>(ParseNumber64(text, nullptr, 0), kLastPosition));
    context.edit.SetSelection(n, n);
}

void SetSelectionByNumbers(AppContext& context) {
    Ui& ui = context.services.ui;
    EditControl& edit = context.edit;
    PromptRecord record;
    std::uint64_t start = 0, end = 0;
    const auto valid = [&] {
        const std::uint64_t b = ParseNumber64(record.Second(), nullptr, 0);
        if (record.First().front() == '=') {
            // A size from the caret (or the selection's start); a sum past 64 bits wraps.
            start = static_cast<std::uint64_t>(edit.GetSelection().start);
            end = start + b;
        } else {
            start = ParseNumber64(record.First(), nullptr, 0);
            end = b;
        }
        return end != 0 && end <= static_cast<std::uint64_t>(edit.Length()) && start < end;
    };
    if (AskBothNumbers(ui, record, "Set Selection [Esc,Tab,Ent]",
                       "Start Hex/Dec |  \"=\" From cursor", "End Hex/Dec   |  Size Hex/Dec",
                       valid))
        edit.SetSelection(static_cast<std::int64_t>(start), static_cast<std::int64_t>(end));
}

void InsertByte(AppContext& context) {
    // Grayed while read-only; a repeated or assigned command does not change the text either.
    if (context.state.readOnly) return;
    Ui& ui = context.services.ui;
    EditControl& edit = context.edit;
    PromptRecord record;
    std::uint32_t value = 0;
    std::uint64_t size = 0;
    const auto valid = [&] {
        value = ParseNumber(record.First(), nullptr, 0);
        size = ParseNumber64(record.Second(), nullptr, 0);
        // A run the text cannot hold is refused like a value out of range.
        const EditControl::Range sel = edit.GetSelection();
        const std::int64_t room = edit.TextLimit() - (edit.Length() - (sel.end - sel.start));
        return value <= 255 && size != 0 && room > 0 && size <= static_cast<std::uint64_t>(room);
    };
    if (!AskBothNumbers(ui, record, "Insert Byte [Esc,Tab,Ent]", "Hex/Dec (eg.0xA/10)", "Size (1+)",
                        valid))
        return;

    WaitCursor wait(ui);
    auto remaining = static_cast<std::int64_t>(size);
    edit.StreamIn(
        [&](char* buffer, int wanted, int* got) {
            const int n = static_cast<int>(std::min<std::int64_t>(wanted, remaining));
            std::memset(buffer, static_cast<int>(value), static_cast<std::size_t>(n));
            remaining -= n;
            *got = n;
            return 0;
        },
        true);
}

void AddGoToCommands(CommandTable& table, AppContext& context) {
    constexpr std::string_view kOwner = "go to";
    auto add = [&](cmd::Id id, void (*command)(AppContext&), MenuRules rules = {}) {
        table.Add(
            kOwner, id,
            [&context, command](cmd::Id) {
                command(context);
                return 0;
            },
            std::move(rules));
    };
    const AppState& s = context.state;
    add(cmd::kGoToLine, GoToLine);
    add(cmd::kGoToOffset, GoToOffset);
    add(cmd::kSetSelection, SetSelectionByNumbers);
    add(cmd::kInsertByte, InsertByte, EnabledWhen([&s] { return !s.readOnly; }));
}

}  // namespace vemlo
