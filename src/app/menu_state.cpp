// What the window shows about the document: the title, the status item on the menu bar,
// the menus' enabled/grayed/checked states as each opens.
#include <QMenuBar>
#include <cstdio>

#include "app/main_window.h"
#include "app/menus.h"
#include "docs/documents.h"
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
    QMenu* format = menus_->popup(MenuRole::WritableSelection);
    QAction* title = format->menuAction();
    const bool open = state_.selectionPresent && !state_.readOnly;
    if (open && !title->menu()) title->setMenu(format);
    if (!open && title->menu()) title->setMenu(nullptr);
}

// Each item of the popup (and of its submenus) takes what its command's rules say now; an
// item whose command has no rule for a part keeps that part as it is.
void MainWindow::InitMenuPopup(QMenu* popup) {
    const bool rightClick = popup == menus_->popup(MenuRole::RightClick);
    for (QAction* item : MenuSet::ItemsOf(popup)) {
        const MenuRules* rules = commands_.RulesOf(static_cast<cmd::Id>(item->data().toInt()));
        if (!rules || (rightClick && rules->menuBarOnly)) continue;
        if (rules->caption) item->setText(rules->caption());
        if (rules->enabled) item->setEnabled(rules->enabled());
        if (rules->checked) {
            item->setCheckable(true);
            item->setChecked(rules->checked());
        }
        if (rules->isDefault) {
            QFont font = item->font();
            font.setBold(rules->isDefault());
            item->setFont(font);
        }
    }
}

// A key acts as its item of the menu bar would: a key whose item there is grayed by its
// command's rule does nothing. A key without an item in the bar acts always (Open URL's
// Ctrl+F12 among them); so do the Format menu's keys, whose items stay enabled while the
// menu itself is switched off.
bool MainWindow::AcceleratorEnabled(cmd::Id id) {
    return !menus_->InBar(id) || commands_.Enabled(id);
}

}  // namespace vemlo
