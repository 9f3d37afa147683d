// The menu and accelerator tables: identifiers and keys unique, shortcut texts matching keys.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "res/accelerator_table.h"
#include "res/menu_tables.h"

namespace vemlo {
namespace {

// Gives a row the name a menu caption would show, with the modifiers in the fixed order Shift,
// Ctrl, Alt, so equal names mean the same keystroke. The tests use it both to find clashes and to
// compare captions. Function keys are counted from kVkF1: kVkF1 + 4 becomes "F5".
std::string KeyName(const AcceleratorRow& r) {
    std::string name;
    if (r.shift) name += "Shift+";
    // A Char row below 0x20 is a control character, typed with Ctrl even if the row's ctrl flag is
    // not set. Its letter is found by adding '@': 0x06 gives 'F', so the name is "Ctrl+F".
    if (r.ctrl || (r.type == AcceleratorRow::Char && r.key < 0x20)) name += "Ctrl+";
    if (r.alt) name += "Alt+";
    if (r.type == AcceleratorRow::Char)
        name += static_cast<char>(r.key < 0x20 ? '@' + r.key : r.key);
    else if (r.key == kVkEscape)
        name += "Esc";
    else if (r.key == kVkDelete)
        name += "Del";
    else if (r.key >= kVkF1 && r.key < kVkF1 + 24)
        name += "F" + std::to_string(r.key - kVkF1 + 1);
    else
        name += static_cast<char>(r.key);
    return name;
}

TEST(Tables, AcceleratorKeysAreUniqueAndOnlyRepeatHasTwo) {
    const auto table = Accel1();
    std::set<std::string> keys;
    std::map<int, int> perId;
    for (const auto& r : table) {
        // insert reports false for a name already in the set, so the message shows the clashing
        // key.
        EXPECT_TRUE(keys.insert(KeyName(r)).second) << KeyName(r);
        ++perId[r.id];
    }
    // Id 10063 must have exactly two keys, and every other id in the table exactly one.
    for (const auto& [id, count] : perId) EXPECT_EQ(count, id == 10063 ? 2 : 1) << id;
}

TEST(Tables, MenuShortcutTextsNameTheAcceleratorKeys) {
    std::map<int, std::string> keyOf;
    // emplace keeps the first row of an id, so a command with two keys must show the earlier one
    // in its caption.
    for (const auto& r : Accel1()) keyOf.emplace(r.id, KeyName(r));
    int checked = 0;
    for (const MenuEntry& e : Menu1()) {
        if (e.kind != MenuEntry::Item || !e.caption || e.id == 65535) continue;
        std::string text = e.caption;
        const auto tab = text.find('\t');
        // Captions without a shortcut, and commands without an accelerator row, are passed over
        // rather than failed.
        if (tab == std::string::npos || !keyOf.count(e.id)) continue;
        std::string shortcut = text.substr(tab + 1);
        // A caption may list several shortcuts separated by commas; only the first is compared.
        if (shortcut.find(',') != std::string::npos) shortcut.resize(shortcut.find(','));
        // Both short forms are three characters long, and neither occurs in its long form, so
        // searching again from the start comes to an end: "Sh+Ct+S" becomes "Shift+Ctrl+S".
        for (auto [from, to] : {std::pair{"Sh+", "Shift+"}, std::pair{"Ct+", "Ctrl+"}})
            for (auto p = shortcut.find(from); p != std::string::npos; p = shortcut.find(from))
                shortcut.replace(p, 3, to);
        EXPECT_EQ(shortcut, keyOf[e.id]) << text;
        ++checked;
    }
    // The loop skips a lot, so this makes sure that enough captions were really compared.
    EXPECT_GT(checked, 25);
}

TEST(Tables, MenuIdentifiersAreUniqueInTheBar) {
    std::set<int> ids;
    int depth = 0;
    for (const MenuEntry& e : Menu1()) {
        if (e.kind == MenuEntry::Popup) ++depth;
        if (e.kind == MenuEntry::End) --depth;
        // Rows with id 65535 are left out, so that id may repeat.
        if (e.kind == MenuEntry::Item && e.id != 65535) {
            EXPECT_TRUE(ids.insert(e.id).second) << e.id;
        }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(ids.count(10027), 1u);
}

// The popups the program treats specially are marked in the tables, each exactly once, and
// only popups carry a mark.
TEST(Tables, EachSpecialPopupIsMarkedOnce) {
    std::map<MenuRole, std::string> marked;
    // One map serves both tables, so a role marked once in each of them fails too.
    for (auto table : {Menu1(), Menu2()})
        for (const MenuEntry& e : table) {
            if (e.role == MenuRole::None) continue;
            EXPECT_EQ(e.kind, MenuEntry::Popup) << e.caption;
            EXPECT_TRUE(marked.emplace(e.role, e.caption).second) << e.caption;
        }
    EXPECT_EQ(marked[MenuRole::Launch], "&L");
    EXPECT_EQ(marked[MenuRole::Recent], "Re&cent");
    EXPECT_EQ(marked[MenuRole::Bookmarks], "&Bookmark");
    EXPECT_EQ(marked[MenuRole::WritableSelection], "Fo&rmat");
    EXPECT_EQ(Menu2()[0].role, MenuRole::RightClick);
    // The four roles looked up by caption and the right-click one: a further role in either table
    // would fail here.
    EXPECT_EQ(marked.size(), 5u);
}

}  // namespace
}  // namespace vemlo
