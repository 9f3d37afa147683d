// The clipboard tools and the owner of the Clipfile's commands.
#include "clip/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include "clip/clipfile.h"
#include "platform/clipboard.h"
#include "platform/edit_control.h"
#include "platform/text.h"

namespace vemlo {

namespace {

// The clipboard text in place of the selection, as the Edit control pastes plain text.
void PasteText(AppContext& context) {
    EditControl& edit = context.edit;
    if (edit.IsReadOnly() || !ClipboardHasText()) return;
    edit.ReplaceSelection(ClipboardBytes(), true);
}

}  // namespace

ClipboardTools::ClipboardTools(AppContext& context, FileCommands& files)
    : context_(context), files_(files) {}

ClipboardTools::~ClipboardTools() = default;

void ClipboardTools::AddCommands(CommandTable& table) {
    using namespace cmd;
    auto add = [&table](std::string_view owner, Id id, auto f, MenuRules rules = {}) {
        table.Add(
            owner, id,
            [f](Id) {
                f();
                return 0;
            },
            std::move(rules));
    };
    const AppState& s = context_.state;
    const MenuRules selection = EnabledWhen([&s] { return s.selectionPresent; });
    constexpr std::string_view kClipboard = "clipboard";
    add(
        kClipboard, kPaste, [this] { Paste(); }, EnabledWhen([] { return ClipboardHasText(); }));
    add(
        kClipboard, kSwap, [this] { Swap(); },
        EnabledWhen([&s] { return ClipboardHasText() && s.selectionPresent; }));
    add(
        kClipboard, kCrop, [this] { Crop(); }, selection);
    add(
        kClipboard, kFindClipboard, [this] { FindClipboard(); },
        EnabledWhen([] { return ClipboardHasText(); }));
    add(
        kClipboard, kClipboardCapture, [this] { ToggleCapture(); },
        CheckedWhen([&s] { return s.clipboardCapture; }));
    // The right-click menu's preview of the clipboard text: always grayed, nothing to run.
    MenuRules preview = EnabledWhen([] { return false; });
    preview.caption = [] { return ClipPreviewCaption(); };
    add(
        kClipboard, kClipPreview, [] {}, preview);

    constexpr std::string_view kClipfile = "clipfile";
    AppContext& c = context_;
    add(
        kClipfile, kClipAdd, [&c] { AddToClipfile(c); }, selection);
    add(kClipfile, kClipOpen, [this] { OpenClipfile(context_, files_); });
    add(kClipfile, kClipInsert, [&c] { InsertClipfile(c); });
    add(kClipfile, kClipSelect, [this] { SelectClip(context_, lastClipIndex_); });
}

void ClipboardTools::Paste() {
    EditControl& edit = context_.edit;
    const auto before = edit.GetSelection();
    const std::int64_t oldLength = edit.Length();
    PasteText(context_);
    if (context_.state.settings.preselectPaste)
        edit.SetSelection(before.start, before.end + (edit.Length() - oldLength));
}

void ClipboardTools::Swap() {
    EditControl& edit = context_.edit;
    const auto sel = edit.GetSelection();
    // The clipboard text goes in behind the selection, so the selection keeps its place.
    edit.SetSelection(sel.end, sel.end);
    PasteText(context_);
    edit.SetSelection(sel.start, sel.end);
    edit.Cut();
}

void ClipboardTools::Crop() {
    context_.edit.Copy();
    context_.edit.SetSelection(0, -1);
    PasteText(context_);
}

void ClipboardTools::FindClipboard() {
    if (!ClipboardHasText()) return;
    context_.state.findText = ClipboardBytes().substr(0, kFindClipboardLimit);
    context_.host.PostCommand(cmd::kFind);
}

void ClipboardTools::ToggleCapture() {
    AppState& s = context_.state;
    s.clipboardCapture = !s.clipboardCapture;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!s.clipboardCapture) {
        QObject::disconnect(clipboard, nullptr, &receiver_, nullptr);
        pending_.clear();
        return;
    }
    QObject::connect(clipboard, &QClipboard::dataChanged, &receiver_,
                     [this] { OnClipboardChanged(); });
    // What is on the clipboard now goes in at once.
    lastSeenValid_ = false;
    OnClipboardChanged();
    InsertCaptured();
}

// The clipboard changed. Its text is read now (another program may replace it soon) and
// inserted once the command that may have caused the change is done: a Cut still has to
// delete its selection.
void ClipboardTools::OnClipboardChanged() {
    if (!ClipboardHasText()) {
        // Nothing to insert. Data of another kind (an image) is a change: the same text
        // after it is new again. An emptied clipboard (its owner went) is not: a clipboard
        // manager may bring the same text back.
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (mime && !mime->formats().isEmpty()) lastSeenValid_ = false;
        return;
    }
    std::string text = ClipboardBytes();
    // The same text announced again by another program (its owner went and a clipboard
    // manager took it over) is no change of the text. Our own copies always count.
    if (!ClipboardHoldsOwnCopy() && lastSeenValid_ && text == lastSeen_) return;
    lastSeenValid_ = true;
    lastSeen_ = text;
    if (context_.state.readOnly) return;
    pending_.push_back(std::move(text));
    if (pending_.size() == 1)
        QMetaObject::invokeMethod(
            &receiver_, [this] { InsertCaptured(); }, Qt::QueuedConnection);
}

void ClipboardTools::InsertCaptured() {
    if (context_.state.streaming) {
        // A file is streaming in: the text waits until the document is whole.
        QTimer::singleShot(50, &receiver_, [this] { InsertCaptured(); });
        return;
    }
    while (!pending_.empty()) {
        const std::string text = std::move(pending_.front());
        pending_.pop_front();
        Capture(text);
    }
}

void ClipboardTools::Capture(const std::string& text) {
    const AppState& s = context_.state;
    if (!s.clipboardCapture || s.readOnly) return;
    EditControl& edit = context_.edit;
    edit.ReplaceSelection(text, true);
    edit.ReplaceSelection(s.settings.captureSpacing ? "\r\n\r\n" : "\r\n", false);
}

QString ClipPreviewCaption() {
    if (!ClipboardHasText()) return {};
    // Enough bytes for 15 characters in any locale (UTF-8 takes at most four a character).
    const std::string bytes = ClipboardBytes().substr(0, 4 * kClipPreviewLimit);
    const QString text = DecodeText(bytes);
    QString caption;
    std::size_t shown = 0;
    for (auto it = text.begin(); it != text.end() && shown < kClipPreviewLimit; ++it, ++shown) {
        if (*it == '&') {
            caption += "&&";
        } else if (it->unicode() < 0x20) {
            caption += ' ';
        } else {
            caption += *it;
            if (it->isHighSurrogate() && it + 1 != text.end()) caption += *++it;
        }
    }
    return caption;
}

}  // namespace vemlo
