// The menus take their items' states from the rules their commands registered, by identifier.
#include <QTest>

#include "app/menus.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

using MenuRulesTest = AppTest;

// The right-click menu holds items of the Edit and Search menus: it gets their commands'
// rules, but Find's, which is the Search menu's alone.
TEST_F(MenuRulesTest, TheRightClickMenuGetsTheRulesOfItsItems) {
    Start();
    Type("abc");
    state().findDialogOpen = true;
    QMenu* rightClick = w().menus().rightClickMenu();
    QMenu* search = w().menus().barMenu(2);
    w().InitMenuPopup(rightClick);
    w().InitMenuPopup(search);
    EXPECT_TRUE(MenuSet::Find(rightClick, cmd::kFind)->isEnabled());
    EXPECT_FALSE(MenuSet::Find(search, cmd::kFind)->isEnabled());
    EXPECT_FALSE(MenuSet::Find(rightClick, cmd::kFindNext)->isEnabled());
    EXPECT_FALSE(MenuSet::Find(rightClick, cmd::kOpenUrl)->isEnabled()) << "no selection";
    EXPECT_TRUE(MenuSet::Find(rightClick, cmd::kUndo)->isEnabled());
    EXPECT_TRUE(MenuSet::Find(rightClick, cmd::kWordWrap)->isChecked());
    state().findDialogOpen = false;
    edit().SetSelection(0, 2);
    Pump();
    w().InitMenuPopup(rightClick);
    EXPECT_TRUE(MenuSet::Find(rightClick, cmd::kFindNext)->isEnabled());
    EXPECT_TRUE(MenuSet::Find(rightClick, cmd::kOpenUrl)->isEnabled());
    EXPECT_FALSE(MenuSet::Find(rightClick, cmd::kClipPreview)->isEnabled());
    state().modified = false;
}

// A key asks its command's enable rule only when its item stands in the menu bar: Open URL's
// Ctrl+F12 acts without a selection though its right-click item is grayed then, and Find's
// Ctrl+F does nothing while the find dialog is open.
TEST_F(MenuRulesTest, AKeyAsksTheRuleOfItsItemInTheBar) {
    Start();
    w().activateWindow();
    edit().setFocus();
    Pump();
    QTest::keyClick(edit().Widget(), Qt::Key_F12, Qt::ControlModifier);
    ASSERT_FALSE(shell.calls.empty());
    EXPECT_EQ(shell.calls.back().program, "open");
    EXPECT_EQ(shell.calls.back().args, std::vector<std::string>{""});
    EXPECT_EQ(w().lastCommand(), cmd::kOpenUrl);
    state().findDialogOpen = true;
    QTest::keyClick(edit().Widget(), Qt::Key_F, Qt::ControlModifier);
    Pump();
    EXPECT_TRUE(ui.openDialogs.empty());
    EXPECT_EQ(w().lastCommand(), cmd::kOpenUrl);
    state().findDialogOpen = false;
}

// The special popups are the ones the tables mark, whatever their captions.
TEST_F(MenuRulesTest, SpecialPopupsAreFoundByTheirMark) {
    Start();
    EXPECT_EQ(w().menus().popup(MenuRole::Launch)->title(), "&L");
    EXPECT_EQ(w().menus().popup(MenuRole::Recent)->title(), "Re&cent");
    EXPECT_EQ(w().menus().popup(MenuRole::Bookmarks)->title(), "&Bookmark");
    EXPECT_EQ(w().menus().popup(MenuRole::WritableSelection), w().menus().barMenu(3));
    EXPECT_EQ(w().menus().popup(MenuRole::RightClick)->title(), "MouseMenu");
    EXPECT_EQ(w().menus().popup(MenuRole::None), nullptr);
}

}  // namespace
}  // namespace vemlo::test
