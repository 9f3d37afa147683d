// Qt menus from the menu tables.
#include "app/menus.h"

#include <QFont>
#include <algorithm>

#include "app/accessible_menus.h"
#include "platform/text.h"

namespace vemlo {

QString MenuCaption(const char* caption) {
    return DecodeText(caption ? caption : "");
}

// The bar is built first, while buildingBar_ is still true, so barItems_ collects identifiers from
// MENU1 alone. It also puts MENU1's items ahead of MENU2's in items_, which FindAnywhere relies
// on.
MenuSet::MenuSet(QMenuBar* bar, QWidget* owner, std::function<void(cmd::Id)> onCommand)
    : bar_(bar), corner_(new QMenuBar(bar)), onCommand_(std::move(onCommand)) {
    InstallMenuAccessibility();
    corner_->setObjectName("statusItems");
    MarkStatusBar(corner_);
    Build(bar_, Menu1(), 0, 0);
    buildingBar_ = false;
    bar_->setCornerWidget(corner_, Qt::TopRightCorner);
    FitCorner();
    // The right-click menu is the first popup of MENU2.
    auto m2 = Menu2();
    // This popup is made by hand because its parent is the owner, not the bar. Build then starts
    // at entry 1, just past the popup's own entry, and at depth 1: at depth 0 the rightSide_ left
    // over from the bar would send the items to the corner.
    auto* rightClick = new QMenu(MenuCaption(m2[0].caption), owner);
    popups_.push_back(rightClick);
    roles_.emplace_back(m2[0].role, rightClick);
    Build(rightClick, m2, 1, 1);
}

QMenu* MenuSet::popup(MenuRole role) const {
    for (const auto& [r, menu] : roles_)
        if (r == role) return menu;
    return nullptr;
}

bool MenuSet::InBar(cmd::Id id) const {
    return std::find(barItems_.begin(), barItems_.end(), id) != barItems_.end();
}

// A submenu's title is not returned, only the items inside it, in display order.
std::vector<QAction*> MenuSet::ItemsOf(QMenu* popup) {
    std::vector<QAction*> items;
    for (QAction* a : popup->actions()) {
        if (QMenu* inner = a->menu()) {
            const std::vector<QAction*> more = ItemsOf(inner);
            items.insert(items.end(), more.begin(), more.end());
        } else if (!a->isSeparator()) {
            items.push_back(a);
        }
    }
    return items;
}

QAction* MenuSet::AddItem(QWidget* target, const MenuEntry& e) {
    auto* action = new QAction(MenuCaption(e.caption), target);
    // The identifier travels in the action's data; Find, FindAnywhere and InitMenuPopup read it
    // back from there.
    action->setData(static_cast<int>(e.id));
    if (e.flags & kMenuGrayed) action->setEnabled(false);
    const cmd::Id id = e.id;
    if (id == cmd::kStatusItem)
        MarkStatusItem(action, target);
    else
        MarkMenuItem(action, target);
    // An inert item is shown, but choosing it runs nothing.
    if (id != cmd::kInert)
        QObject::connect(action, &QAction::triggered, action, [this, id] { onCommand_(id); });
    target->addAction(action);
    items_.push_back(action);
    return action;
}

// Builds the entries from index up to the End that closes this level; returns the index
// after that End.
std::size_t MenuSet::Build(QWidget* target, std::span<const MenuEntry> entries, std::size_t i,
                           int depth) {
    while (i < entries.size()) {
        const MenuEntry& e = entries[i];
        switch (e.kind) {
            case MenuEntry::End:
                return i + 1;
            case MenuEntry::Separator:
                // At bar level the target is no QMenu, so a separator there is skipped.
                if (auto* menu = qobject_cast<QMenu*>(target)) menu->addSeparator();
                ++i;
                break;
            case MenuEntry::Item:
                // The marked entry only switches sides: it gets no action itself, and its
                // identifier enters neither items_ nor barItems_. The switch lasts for the
                // remaining top-level entries.
                if (depth == 0 && (e.flags & kMenuRightJustify)) {
                    // From here on the bar's items stand at its right end.
                    rightSide_ = true;
                    ++i;
                    break;
                }
                AddItem(depth == 0 && rightSide_ ? corner_ : target, e);
                // Items in the corner count as bar items too.
                if (buildingBar_) barItems_.push_back(e.id);
                ++i;
                break;
            case MenuEntry::Popup: {
                QWidget* parentWidget = depth == 0 && rightSide_ ? corner_ : target;
                auto* menu = new QMenu(MenuCaption(e.caption), parentWidget);
                popups_.push_back(menu);
                if (auto* b = qobject_cast<QMenuBar*>(parentWidget))
                    b->addMenu(menu);
                else
                    qobject_cast<QMenu*>(parentWidget)->addMenu(menu);
                // Menus in the corner are left out, so barMenu positions count only those on the
                // left.
                if (depth == 0 && !rightSide_) barMenus_.push_back(menu);
                MarkMenuItem(menu->menuAction(), parentWidget);
                if (e.role != MenuRole::None) roles_.emplace_back(e.role, menu);
                if (e.role == MenuRole::Launch) SetAccessibleItemName(menu->menuAction(), "Launch");
                // The nested call consumes the popup's own End. With a Popup at 4, items at 5 and
                // 6 and End at 7, it starts at 5 and returns 8, where this level goes on.
                i = Build(menu, entries, i + 1, depth + 1);
                break;
            }
        }
    }
    return i;
}

void MenuSet::FitCorner() const {
    const QSize wanted = corner_->sizeHint();
    // RefreshStatus calls this each time, so an unchanged width must not cost a new layout of the
    // bar.
    if (corner_->minimumWidth() == wanted.width()) return;
    corner_->setMinimumWidth(wanted.width());
    // The bar lays out its corner widget when it is set again.
    bar_->setCornerWidget(corner_, Qt::TopRightCorner);
    corner_->show();
}

// Searches depth first, so a match inside a submenu wins over a later item of the popup itself. A
// null popup finds nothing.
QAction* MenuSet::Find(QMenu* popup, cmd::Id id) {
    if (!popup) return nullptr;
    for (QAction* a : popup->actions()) {
        if (a->menu()) {
            if (QAction* inner = Find(a->menu(), id)) return inner;
        } else if (!a->isSeparator() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

QAction* MenuSet::FindAnywhere(cmd::Id id) const {
    // In build order: for an identifier in both the bar and the right-click menu, the bar's item
    // is returned.
    for (QAction* a : items_)
        if (a->data().toInt() == id) return a;
    return nullptr;
}

}  // namespace vemlo
