// The Qt menus built from the menu tables: the menu bar (its right-hand items in a corner
// bar), the right-click menu, and item lookup by Command identifier as the menu-state rules
// need it (an item is found inside a popup and the popup's own submenus).
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "ids/commands.h"
#include "res/menu_tables.h"

namespace vemlo {

class MenuSet {
  public:
    // Builds the menus into the bar; every item chosen calls onCommand with its identifier.
    MenuSet(QMenuBar* bar, QWidget* owner, std::function<void(cmd::Id)> onCommand);
    // The menus belong to their Qt parents; a copy would share them.
    MenuSet(const MenuSet&) = delete;
    MenuSet& operator=(const MenuSet&) = delete;

    QMenuBar* bar() const { return bar_; }
    QMenuBar* corner() const { return corner_; }
    // The bar's menus by position (File 0 ... Help 6).
    QMenu* barMenu(int position) const { return barMenus_.at(static_cast<std::size_t>(position)); }
    QAction* barAction(int position) const { return barMenu(position)->menuAction(); }
    // The popup the menu tables mark with the role; nullptr for none.
    QMenu* popup(MenuRole role) const;
    QMenu* launchMenu() const { return popup(MenuRole::Launch); }
    QMenu* recentMenu() const { return popup(MenuRole::Recent); }
    QMenu* bookmarkMenu() const { return popup(MenuRole::Bookmarks); }
    QMenu* rightClickMenu() const { return popup(MenuRole::RightClick); }
    // Whether an item with the identifier stands in the menu bar (its menus and right-hand
    // items), not only in the right-click menu.
    bool InBar(cmd::Id id) const;
    // The items of the popup and of its submenus.
    static std::vector<QAction*> ItemsOf(QMenu* popup);

    // The first item with the identifier in the popup or its submenus; nullptr when none.
    static QAction* Find(QMenu* popup, cmd::Id id);
    // An item of the bar itself (the right-hand items) or of any menu.
    QAction* FindAnywhere(cmd::Id id) const;

    // Gives the corner bar the room its items need (after a caption there changed).
    void FitCorner() const;

    // Every popup, for connecting their about-to-show signals.
    const std::vector<QMenu*>& popups() const { return popups_; }

  private:
    std::size_t Build(QWidget* target, std::span<const MenuEntry> entries, std::size_t index,
                      int depth);
    QAction* AddItem(QWidget* target, const MenuEntry& entry);

    QMenuBar* bar_;
    QMenuBar* corner_;
    std::function<void(cmd::Id)> onCommand_;
    std::vector<QMenu*> barMenus_;
    std::vector<QMenu*> popups_;
    std::vector<QAction*> items_;
    std::vector<std::pair<MenuRole, QMenu*>> roles_;
    std::vector<cmd::Id> barItems_;
    bool rightSide_ = false;
    bool buildingBar_ = true;  // MENU1 is being built
};

// The menu caption as Qt shows it: the bytes decoded, the mnemonic and shortcut text kept.
QString MenuCaption(const char* caption);

}  // namespace vemlo
