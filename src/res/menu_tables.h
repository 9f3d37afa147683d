// The menus as data: the menu bar "MENU1" and the right-click menu "MENU2", in the order and
// with the captions the program shows ("\t" separates a caption from its shortcut text).
#pragma once

#include <cstdint>
#include <span>

namespace vemlo {

// The popups the program treats as what they are, wherever the tables put them and whatever
// they are called.
enum class MenuRole : std::uint8_t {
    None,
    Launch,             // "&L": the launch programs (Show Path opens it again)
    Recent,             // File/Recent: the recent files
    Bookmarks,          // File/Bookmark
    WritableSelection,  // Format: opens only with a selection in a writable document
    RightClick,         // MENU2's popup, shown at the pointer
};

struct MenuEntry {
    enum Kind : std::uint8_t { Item, Separator, Popup, End };
    Kind kind;
    std::uint16_t id;     // Command identifier (0 for popups and separators)
    const char* caption;  // nullptr for separators and ends
    std::uint8_t flags;
    MenuRole role = MenuRole::None;  // for popups
};

inline constexpr std::uint8_t kMenuGrayed = 1;        // shown grayed, cannot be chosen
inline constexpr std::uint8_t kMenuRightJustify = 2;  // this and what follows stand at the right

// A popup's entries run from its Popup entry to the matching End.
std::span<const MenuEntry> Menu1();
std::span<const MenuEntry> Menu2();

}  // namespace vemlo
