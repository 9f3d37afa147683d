// Find and replace over the Edit control's bytes.
#include "search/find_replace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/edit_control.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "transform/byte_finder.h"

namespace vemlo {

namespace {

constexpr std::string_view kNotFound = "Text not found.\n\nSearch from top?";
// Replace All reads the Ctrl key at its first search and then once every so many: reading
// it asks the window system, which would cost more than the replacements themselves.
constexpr long kCtrlEvery = 4096;

// Replace All works in slices of so many replacements (or so many bytes built): each goes in
// as one change, and the window paints between them.
constexpr long kSliceMatches = 1 << 18;
constexpr std::size_t kSliceBytes = 16 << 20;

// The text from `from` to its end, in place in the control. The control moves its text
// together when the range spans the gap of its buffer, which costs least when `from` is where
// the last change ended.
std::string_view DocumentBytes(const EditControl& edit, std::int64_t from = 0) {
    return edit.BytesInPlace(from, edit.Length());
}

// Swallows close requests while it is installed.
class HoldCloses : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        return true;
    }
};

FindOptions OptionsFor(const EditControl& edit, std::uint32_t flags) {
    FindOptions options;
    options.matchCase = (flags & kFrMatchCase) != 0;
    options.wholeWord = (flags & kFrWholeWord) != 0;
    options.caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;
    const std::string words = edit.WordCharacters();
    if (!words.empty()) options.words = WordBytesOf(words);
    return options;
}

}  // namespace

FindReplace::FindReplace(AppContext& context)
    : context_(context), request_{0, context.state.findText, {}} {}

FindReplace::~FindReplace() = default;

void FindReplace::AddCommands(CommandTable& table) {
    constexpr std::string_view kOwner = "find and replace";
    const AppState& s = context_.state;
    auto find = [this](cmd::Id id) {
        FindCommand(id == cmd::kReplace);
        return 0;
    };
    // Grayed while the find dialog is open; the right-click menu's Find stays as it is.
    MenuRules findRules = EnabledWhen([&s] { return !s.findDialogOpen; });
    findRules.menuBarOnly = true;
    table.Add(kOwner, cmd::kFind, find, findRules);
    table.Add(kOwner, cmd::kReplace, find,
              EnabledWhen([&s] { return !s.findDialogOpen && !s.readOnly; }));
    table.Add(
        kOwner, cmd::kFindNext,
        [this](cmd::Id) {
            FindNextCommand();
            return 0;
        },
        EnabledWhen([&s] { return !s.findDialogOpen; }));
}

void FindReplace::FindCommand(bool replace) {
    const AppState& state = context_.state;
    const std::int64_t length = state.selectionEnd - state.selectionStart;
    if (state.selectionPresent && length < static_cast<std::int64_t>(kFindTextLimit) + 1)
        context_.state.findText = context_.edit.TextRange(state.selectionStart, state.selectionEnd);
    OpenDialog(replace);
}

void FindReplace::FindNextCommand() {
    if (request_.findWhat.empty() || (request_.flags & (kFrReplace | kFrReplaceAll)))
        context_.host.PostCommand(cmd::kFind);
    else
        SearchStep();
}

void FindReplace::OpenDialog(bool replace) {
    if (dialog_) return;
    closed_.reset();
    // Every opening clears the options; the texts are the last ones.
    request_.flags = kFrHideUpDown;
    dialog_ = std::make_unique<FindDialog>(replace, request_, [this] { OnNotification(); });
    context_.state.findDialogOpen = true;
    context_.services.ui.Open(*dialog_);
}

void FindReplace::OnNotification() {
    if (request_.flags & kFrDialogTerm) {
        context_.services.ui.Close(*dialog_);
        closed_ = std::move(dialog_);
        context_.state.findDialogOpen = false;
        context_.host.RefreshTitle();
        return;
    }
    SearchStep();
}

void FindReplace::SearchStep() {
    EditControl& edit = context_.edit;
    Ui& ui = context_.services.ui;
    const std::uint32_t flags = request_.flags;
    const bool replace = (flags & kFrReplace) != 0;
    const bool replaceAll = (flags & kFrReplaceAll) != 0;
    // A read-only document is not changed, whatever the dialog asks.
    if ((replace || replaceAll) && context_.state.readOnly) return;
    const EditControl::Range selection = edit.GetSelection();
    // Find Next looks past the current hit; Replace first considers the selected hit itself.
    std::int64_t start = replace || replaceAll ? selection.start : selection.end;

    if (replaceAll) {
        WaitCursor wait(ui);
        {
            const EditControl::SelectionHidden hidden(edit);
            const ModeHold busy(context_.state.busy);
            for (;;) {
                const long count = ReplaceAllFrom(start);
                if (count > 0) {
                    // The title shows the changed document while the count is up, though the
                    // dialog is still open.
                    context_.host.RefreshTitle();
                    char text[64];
                    std::snprintf(text, sizeof text, "Replaced %ld occurrence(s)", count);
                    ui.MessageBox(text, kProgramTitle, Buttons::Ok, Icon::Information);
                    break;
                }
                if (ui.MessageBox(kNotFound, kProgramTitle, Buttons::OkCancel, Icon::Information) !=
                    kIdOk)
                    break;
                start = 0;
            }
        }
        // The status item missed the moves made while it ran.
        context_.host.RefreshStatus();
        return;
    }

    const ByteFinder finder(request_.findWhat, OptionsFor(edit, flags));
    long replaced = 0;
    for (;;) {
        // A search made while Ctrl is held down finds nothing.
        std::size_t at = ByteFinder::kNone;
        const std::int64_t base = start > 0 ? start - 1 : 0;  // with the byte before
        if (!context_.services.keys.Held().ctrl)
            at = finder.Find(DocumentBytes(edit, base), static_cast<std::size_t>(start - base));
        if (at != ByteFinder::kNone) {
            const auto position = static_cast<std::int64_t>(at) + base;
            edit.SetSelection(position, position + static_cast<std::int64_t>(finder.size()));
            if (!replace || replaced > 0) return;
            edit.ReplaceSelection(request_.replaceWith, true);
            start = position + static_cast<std::int64_t>(request_.replaceWith.size());
            ++replaced;
            continue;
        }
        if (ui.MessageBox(kNotFound, kProgramTitle, Buttons::OkCancel, Icon::Information) != kIdOk)
            return;
        start = 0;
    }
}

long FindReplace::ReplaceAllFrom(std::int64_t start) {
    EditControl& edit = context_.edit;
    const ByteFinder finder(request_.findWhat, OptionsFor(edit, request_.flags));
    const std::string& with = request_.replaceWith;
    const std::int64_t grow =
        static_cast<std::int64_t>(with.size()) - static_cast<std::int64_t>(finder.size());
    std::int64_t position = start;
    long count = 0;
    bool more = true;
    const EditControl::UndoGroup step(edit);  // every slice in one step
    while (more) {
        more = false;
        // The slice's text starts a byte early: the whole-word rule looks at the byte before.
        const std::int64_t base = position > 0 ? position - 1 : 0;
        const std::string_view text = DocumentBytes(edit, base);
        std::int64_t room = edit.TextLimit() - edit.Length();
        // The replaced stretch is built beside the text (each search resumes after the text
        // just inserted, so it never matches inside it) and goes in as one change.
        std::string out;
        std::size_t first = ByteFinder::kNone, copied = 0;
        auto from = static_cast<std::size_t>(position - base);
        int before = ByteFinder::kBeforeFromText;
        long slice = 0;
        try {
            for (;;) {
                if ((count + slice) % kCtrlEvery == 0 && context_.services.keys.Held().ctrl) break;
                const std::size_t at = finder.Find(text, from, before);
                if (at == ByteFinder::kNone || grow > room) break;
                // A long stretch without a match ends the slice before it, so that no change
                // copies more than a slice's worth of text that stays as it is.
                if (slice > 0 && out.size() + (at - copied) > kSliceBytes) {
                    more = true;
                    break;
                }
                if (first == ByteFinder::kNone) copied = first = at;
                // Room first, so that a failure leaves the stretch built so far whole.
                const std::size_t need = out.size() + (at - copied) + with.size();
                if (need > out.capacity()) out.reserve(std::max(need, out.capacity() * 2));
                out.append(text.substr(copied, at - copied));
                out.append(with);
                copied = from = at + finder.size();
                room -= grow;
                ++slice;
                // What now stands before the next search: the end of the inserted text.
                before = !out.empty() ? static_cast<unsigned char>(out.back())
                         : first > 0  ? static_cast<unsigned char>(text[first - 1])
                                      : ByteFinder::kBeforeNothing;
                if (slice == kSliceMatches) {
                    more = true;
                    break;
                }
            }
        } catch (const std::bad_alloc&) {
            // No room to build more: what is built so far goes in.
            more = false;
        }
        if (slice == 0) break;
        // Replaced in place, never selected: a selection is copied for other programs.
        const auto stretch = static_cast<std::int64_t>(first) + base;
        edit.ReplaceRange(stretch, static_cast<std::int64_t>(copied) + base, out, true);
        count += slice;
        position = stretch + static_cast<std::int64_t>(out.size());
        if (more) LetTheWindowPaint();
    }
    return count;
}

void FindReplace::LetTheWindowPaint() {
    // As during a load: posted commands wait and requests to end are refused; a close of the
    // window is held back too (the text is half replaced).
    QWidget* window = context_.edit.window();
    HoldCloses hold;
    window->installEventFilter(&hold);
    {
        const ModeHold streaming(context_.state.streaming);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    window->removeEventFilter(&hold);
}

void PostFind(AppContext& context, std::string_view text) {
    context.state.findText = std::string(text.substr(0, kFindTextLimit));
    context.host.PostCommand(cmd::kFind);
}

}  // namespace vemlo
