// What the window shows about the document: the title, the status item on the menu bar,
// the menus' enabled/grayed/checked states as each opens.
#include <QMenuBar>
#include <cstdio>

#include "app/main_window.h"
#include "app/menus.h"
#include "clip/clipboard_commands.h"
#include "docs/documents.h"
#include "platform/clipboard.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace vemlo {

void MainWindow::RefreshTitle() {
    // Every change of the modified flag ends here: an unmodified document keeps no store.
    if (!state_.modified) parts_->documents().recovery().Settle();
    if (state_.settings.hideCaption) return;
    std::string title = "VEMLO ";
    title += state_.readOnly ? "#" : "-";
    title += " ";
    title += state_.currentFileName.empty() ? "No file name" : state_.currentFileName;
    if (state_.modified) title += "*";
    title += "  [" + std::to_string(static_cast<unsigned long long>(edit_->Length())) + "]";
    QString text = DecodeText(title);
    // Qt reads "[*]" in a title as its modified mark; keep it literal.
    text.replace("[*]", "[*][*]");
    setWindowTitle(text);
}

void MainWindow::RefreshStatus() {
    char text[96];
    const std::int64_t start = state_.selectionStart;
    std::snprintf(text, sizeof text, "%llu  0x%llX  %lld/%lld",
                  static_cast<unsigned long long>(state_.selectionEnd - start),
                  static_cast<unsigned long long>(start),
                  static_cast<long long>(edit_->LineFromPosition(start) + 1),
                  static_cast<long long>(edit_->LineCount()));
    if (QAction* item = menus_->FindAnywhere(cmd::kStatusItem)) item->setText(text);
    menus_->FitCorner();
}

void MainWindow::UpdateFormatMenu() {
    // Without a selection, or read-only, the Format title stays as it is but does not open.
    QAction* title = menus_->barAction(3);
    QMenu* format = menus_->barMenu(3);
    const bool open = state_.selectionPresent && !state_.readOnly;
    if (open && !title->menu()) title->setMenu(format);
    if (!open && title->menu()) title->setMenu(nullptr);
}

void MainWindow::InitMenuPopup(QMenu* popup) {
    using namespace cmd;
    const MenuSet& m = *menus_;
    const bool sel = state_.selectionPresent;
    const bool ro = state_.readOnly;
    const bool named = !state_.currentFileName.empty();
    const bool find = state_.findDialogOpen;
    const SettingsRecord& s = state_.settings;
    const bool rightClick = popup == m.rightClickMenu();

    if (rightClick) {
        m.SetText(popup, kClipPreview, ClipPreviewCaption());
        m.SetEnabled(popup, kClipPreview, false);
        m.SetEnabled(popup, kOpenUrl, sel);
    }
    if (popup == m.barMenu(0)) {
        m.SetEnabled(popup, kSaveSelection, sel);
        m.SetEnabled(popup, kSave, !ro);
        for (Id id : {kReload, kRename, kSystemPrint, kProperties}) m.SetEnabled(popup, id, named);
        m.SetEnabled(popup, kDeleteFile, named && !ro);
        m.SetEnabled(popup, kInsertFile, !ro);
        m.SetEnabled(popup, kNewVemlo, !s.singleInstance);
    }
    if (popup == m.barMenu(1) || rightClick) {
        const bool clipText = ClipboardHasText();
        m.SetEnabled(popup, kUndo, edit_->CanUndo());
        m.SetEnabled(popup, kPaste, clipText);
        m.SetEnabled(popup, kSwap, clipText && sel);
        for (Id id : {kCut, kCopy, kDelete}) m.SetEnabled(popup, id, sel);
        m.SetChecked(popup, kWordWrap, s.wordWrapOff == 0);
        m.SetChecked(popup, kReadOnly, ro);
    }
    if (popup == m.barMenu(1)) {
        m.SetEnabled(popup, kCrop, sel);
        m.SetEnabled(popup, kInsertByte, !ro);
        m.SetEnabled(popup, kDateTime, !ro);
        m.SetChecked(popup, kFileNameCapture, state_.fileNameCapture);
        m.SetChecked(popup, kClipboardCapture, state_.clipboardCapture);
    }
    if (popup == m.barMenu(2) || rightClick) {
        m.SetEnabled(popup, kFindNext, !find);
        m.SetEnabled(popup, kFindClipboard, ClipboardHasText());
    }
    if (popup == m.barMenu(2)) {
        m.SetEnabled(popup, kFind, !find);
        m.SetEnabled(popup, kReplace, !find && !ro);
        m.SetEnabled(popup, kPatch, sel && !ro);
    }
    if (popup == m.barMenu(4)) m.SetEnabled(popup, kClipAdd, sel);
    if (popup == m.barMenu(5)) {
        m.SetChecked(popup, kFont1, s.activeFont == 0);
        m.SetChecked(popup, kFont2, s.activeFont != 0);
        m.SetEnabled(popup, kAssignF4, !f4Capture_);
        m.SetChecked(popup, kTopmost, state_.topmost);
        m.SetChecked(popup, kSticky, s.sticky != 0);
        m.SetEnabled(popup, kRegistryClean, !state_.secondaryInstance);
    }
    if (popup == m.barMenu(6)) m.SetDefault(popup, kWebsite);
    if (popup == m.launchMenu()) ApplyMenuUpdates(popup, recent().LaunchMenu());
    if (popup == m.recentMenu()) ApplyMenuUpdates(popup, recent().RecentMenu());
    if (popup == m.bookmarkMenu()) ApplyMenuUpdates(popup, recent().BookmarkMenu());
}

namespace {
// The item with the identifier under a menu-bar title, and the popups that lead to it.
QAction* FindWithPath(QAction* title, cmd::Id id, std::vector<QMenu*>& path) {
    QMenu* popup = title->menu();
    if (!popup) return !title->isSeparator() && title->data().toInt() == id ? title : nullptr;
    path.push_back(popup);
    for (QAction* a : popup->actions())
        if (QAction* item = FindWithPath(a, id, path)) return item;
    path.pop_back();
    return nullptr;
}
}  // namespace

// A key acts as its item of the menu bar would: the popups holding the item get their rules
// first, as if they opened, and a grayed item's key does nothing. A key without an item in
// the bar acts always; so do the Format menu's keys, whose items stay enabled while the menu
// itself is switched off.
bool MainWindow::AcceleratorEnabled(cmd::Id id) {
    QList<QAction*> titles = menus_->bar()->actions();
    titles += menus_->corner()->actions();
    for (QAction* title : titles) {
        std::vector<QMenu*> path;
        if (QAction* item = FindWithPath(title, id, path)) {
            for (QMenu* popup : path) InitMenuPopup(popup);
            return item->isEnabled();
        }
    }
    return true;
}

void MainWindow::ApplyMenuUpdates(QMenu* popup, const std::vector<MenuItemUpdate>& updates) {
    for (const MenuItemUpdate& u : updates) {
        switch (u.kind) {
            case MenuItemUpdate::Text:
                MenuSet::SetText(popup, u.id, DecodeText(u.text));
                break;
            case MenuItemUpdate::Enabled:
                MenuSet::SetEnabled(popup, u.id, u.on);
                break;
            case MenuItemUpdate::Checked:
                MenuSet::SetChecked(popup, u.id, u.on);
                break;
            case MenuItemUpdate::Default:
                MenuSet::SetDefault(popup, u.id);
                break;
        }
    }
}

}  // namespace vemlo
