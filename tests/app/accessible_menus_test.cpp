// What screen readers are given for the menus, read through Qt's accessibility interfaces of
// the real window: names without shortcut text, keys as key bindings, empty recent and
// bookmark slots hidden, the status item's three values following the document.
#include "app/accessible_menus.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/menus.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

class AccessibleMenusTest : public AppTest {
  protected:
    void SetUp() override { Start(); }

    static QAccessibleInterface* Of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
    QAction* Item(cmd::Id id) { return w().menus().FindAnywhere(id); }
    QString Name(cmd::Id id) { return Of(Item(id))->text(QAccessible::Name); }
    QString Key(cmd::Id id) {
        QAccessibleInterface* i = Of(Item(id));
        const QStringList keys =
            i->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        return keys.join(';');
    }
    // Shows a menu as its opening would, so that its items count as shown.
    static void Open(QMenu* menu) {
        menu->popup(QPoint(10, 10));
        QTest::qWait(0);
    }
};

TEST_F(AccessibleMenusTest, ItemsAreNamedWithoutShortcutTextAndGiveTheirKey) {
    const struct {
        cmd::Id id;
        const char* name;
        const char* key;
        const char* description;
    } cases[] = {
        {cmd::kSaveAs, "Save As", "Ctrl+Shift+S", ""},
        {cmd::kNew, "New", "Ctrl+N", ""},
        {cmd::kSaveSelection, "Save Selection", "", ""},
        {cmd::kDeleteFile, "Delete", "Shift+Del", ""},
        {cmd::kExit, "Exit", "Esc", ""},
        {cmd::kUndo, "Undo", "Ctrl+Z", ""},
        {cmd::kPaste, "Paste", "Ctrl+V", ""},
        {cmd::kDelete, "Delete", "Del", ""},
        {cmd::kReplace, "Replace", "Ctrl+R", ""},
        {cmd::kGoToLine, "Go To Line", "Ctrl+G", ""},
        {cmd::kUpperCase, "Upper Case", "Ctrl+U", "Ctrl+U,Shift"},
        {cmd::kTrimSpaces, "Trim Spaces", "", "Ctrl,Shift"},
        {cmd::kClipInsert, "Insert", "Ctrl+Shift+F7", ""},
        {cmd::kWebsite, "Website", "F12", ""},
        {cmd::kRecentPrevious, "Previous recent file", "", ""},
        {cmd::kDn, "Down", "", "Caret to the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* i = Of(Item(c.id));
        ASSERT_TRUE(i);
        EXPECT_EQ(i->role(), QAccessible::MenuItem);
        EXPECT_EQ(i->text(QAccessible::Name), c.name);
        EXPECT_EQ(Key(c.id), c.key);
        EXPECT_EQ(i->text(QAccessible::Description), c.description);
    }
    // What the menus show is unchanged.
    EXPECT_EQ(Item(cmd::kSaveAs)->text(), "Save &As\tSh+Ct+S");

    // No item anywhere is heard with a tab, a mnemonic mark or as blank.
    std::vector<QMenu*> menus = w().menus().popups();
    int items = 0;
    for (QMenu* menu : menus) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QString name = Of(a)->text(QAccessible::Name);
            SCOPED_TRACE(a->text().toStdString() + " heard as " + name.toStdString());
            EXPECT_FALSE(name.contains('\t'));
            EXPECT_FALSE(name.contains('&') && !a->text().contains("&&"));
            EXPECT_FALSE(name.trimmed().isEmpty());
            ++items;
        }
    }
    EXPECT_GT(items, 100);
    EXPECT_EQ(Of(w().menus().barAction(0))->text(QAccessible::Name), "File");
    EXPECT_EQ(Of(w().menus().launchMenu()->menuAction())->text(QAccessible::Name), "Launch");
    // The Function Keys list: the key and what it does.
    QMenu* help = w().menus().barMenu(6);
    QStringList keysList;
    for (QAction* a : help->actions())
        if (a->menu())
            for (QAction* k : a->menu()->actions())
                if (!k->isSeparator()) keysList << Of(k)->text(QAccessible::Name);
    EXPECT_EQ(keysList.value(0), "F1 Help");
    EXPECT_EQ(keysList.value(9), "F12 Website");
}

TEST_F(AccessibleMenusTest, EmptyRecentAndBookmarkSlotsAreHidden) {
    const std::string file = env.home() + "/notes.txt";
    StoreString("30002", file);
    StoreString("40003", file);
    for (QMenu* menu : {w().menus().recentMenu(), w().menus().bookmarkMenu()}) {
        Open(menu);
        const cmd::Id first =
            menu == w().menus().recentMenu() ? cmd::kRecentFirst : cmd::kBookmarkFirst;
        const cmd::Id filled =
            menu == w().menus().recentMenu() ? cmd::kRecentFirst + 1 : cmd::kBookmarkFirst + 2;
        for (cmd::Id id = first; id < first + 8; ++id) {
            SCOPED_TRACE(id);
            QAction* a = MenuSet::Find(menu, id);
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->text().trimmed().isEmpty()) << "the menu still shows every slot";
            QAccessibleInterface* i = Of(a);
            EXPECT_EQ(i->state().invisible, id != filled);
            if (id == filled) {
                EXPECT_EQ(i->text(QAccessible::Name).toStdString(), file);
            }
        }
        menu->hide();
    }
    EXPECT_EQ(Key(cmd::kBookmarkFirst + 2), "Alt+3");
    // Disable is no slot: it stays heard.
    Open(w().menus().recentMenu());
    EXPECT_FALSE(Of(Item(cmd::kRecentDisable))->state().invisible);
    w().menus().recentMenu()->hide();
}

TEST_F(AccessibleMenusTest, TheStatusItemIsThreeValuesThatFollowTheDocument) {
    QAccessibleInterface* status = Of(Item(cmd::kStatusItem));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    ASSERT_EQ(status->childCount(), 3);
    EXPECT_EQ(Of(w().menus().corner())->indexOfChild(status), 0);
    const auto values = [&] {
        QStringList v;
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* c = status->child(i);
            v << c->text(QAccessible::Name) + "=" + c->textInterface()->text(0, -1);
            EXPECT_EQ(c->parent(), status);
            EXPECT_EQ(status->indexOfChild(c), i);
        }
        return v.join(", ");
    };
    EXPECT_EQ(values().toStdString(), "Selection length=0, Offset=0x0, Line=1/1");

    Type("one\r\ntwo\r\nthree and more, and more and more");
    edit().SetSelection(26, 36);
    EXPECT_EQ(values().toStdString(), "Selection length=10, Offset=0x1A, Line=3/3");

    // The other items right of the menus.
    EXPECT_EQ(Name(cmd::kInsIndicator), "Insert mode");
    EXPECT_EQ(Of(Item(cmd::kInsIndicator))->text(QAccessible::Description), "On");
    QTest::keyClick(edit().Widget(), Qt::Key_Insert);
    EXPECT_EQ(Of(Item(cmd::kInsIndicator))->text(QAccessible::Description), "Off");
    QTest::keyClick(edit().Widget(), Qt::Key_Insert);
}

}  // namespace
}  // namespace vemlo::test
