// The Find and Replace dialog: its model's rules, and its Qt view driven by keys offscreen.
#include "search/find_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/clipboard.h"

namespace vemlo {
namespace {

using namespace std::string_literals;

// Keeps a copy of the request's flags at each notice, because the next press overwrites them in
// the request itself. The recorder holds the addresses of this object and of the request, so both
// must outlive the dialog that calls it.
struct Notices {
    std::vector<std::uint32_t> flags;
    std::function<void()> Recorder(FindRequest& request) {
        return [this, &request] { flags.push_back(request.flags); };
    }
};

TEST(FindDialogModel, EachPressWritesOneActionAndTheOptions) {
    std::string findText = "old";
    // The request refers to findText instead of copying it, which is why the checks on findText
    // see what a button press wrote.
    FindRequest request{kFrHideUpDown, findText, "with"};
    Notices notices;
    FindDialog dialog(true, request, notices.Recorder(request));
    EXPECT_EQ(dialog.findWhat(), "old");
    EXPECT_EQ(dialog.replaceWith(), "with");
    EXPECT_FALSE(dialog.matchCase() || dialog.wholeWord());

    dialog.SetFindWhat("new");
    EXPECT_EQ(findText, "old") << "the request changes only when a button is pressed";
    dialog.SetMatchCase(true);
    dialog.FindNext();
    dialog.SetWholeWord(true);
    dialog.SetMatchCase(false);
    dialog.Replace();
    dialog.ReplaceAll();
    dialog.Cancel();
    // Each press clears the action and options of the one before. The second entry has neither
    // kFrFindNext nor kFrMatchCase, which was unticked in between, while kFrHideUpDown, set by the
    // caller, stays through all four.
    EXPECT_EQ(notices.flags, (std::vector<std::uint32_t>{
                                 kFrHideUpDown | kFrFindNext | kFrMatchCase,
                                 kFrHideUpDown | kFrReplace | kFrWholeWord,
                                 kFrHideUpDown | kFrReplaceAll | kFrWholeWord,
                                 // Closing keeps the last action, which Find Next goes by.
                                 kFrHideUpDown | kFrReplaceAll | kFrWholeWord | kFrDialogTerm,
                             }));
    EXPECT_EQ(findText, "new");
}

TEST(FindDialogModel, NoSearchWithoutAFindTextAndTextsCutAt79Bytes) {
    std::string findText;
    FindRequest request{kFrHideUpDown, findText, ""};
    Notices notices;
    FindDialog dialog(false, request, notices.Recorder(request));
    EXPECT_FALSE(dialog.CanSearch());
    // With an empty find text the actions do not even send a notice.
    dialog.FindNext();
    dialog.ReplaceAll();
    EXPECT_TRUE(notices.flags.empty());

    // 101 bytes go in, and the first 79 reach the request.
    dialog.SetFindWhat(std::string(100, 'f') + "\0"s);
    dialog.SetReplaceWith("not in a Find dialog");
    dialog.FindNext();
    EXPECT_EQ(findText, std::string(79, 'f'));
    EXPECT_EQ(request.replaceWith, "") << "the Find dialog has no Replace with";
}

class FindDialogViewTest : public ::testing::Test {
  protected:
    FindDialogViewTest() : request{kFrHideUpDown, findText, ""} {}
    QDialog* View(const char* name) {
        // Only visible windows count, so a null result also means that the dialog has been hidden,
        // which the Replace test relies on at its end.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    template <class T>
    T* Child(QDialog* view, const char* name) {
        // Null when the view has no such child; the Find dialog's test uses this to show that a
        // control is absent.
        return view->findChild<T*>(name);
    }
    // Must stay declared before request, which is built from it, since members are initialized in
    // the order of their declaration.
    std::string findText;
    FindRequest request;
    Notices notices;
};

TEST_F(FindDialogViewTest, TheReplaceDialogsControlsAndKeys) {
    FindDialog dialog(true, request, notices.Recorder(request));
    dialog.Show(nullptr);
    QDialog* view = View("replacedialog");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Replace");
    QStringList labels, boxes, buttons;
    for (auto* l : view->findChildren<QLabel*>()) labels << l->text();
    for (auto* b : view->findChildren<QCheckBox*>()) boxes << b->text();
    for (auto* b : view->findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_EQ(labels, (QStringList{"Fi&nd what:", "Re&place with:"}));
    EXPECT_EQ(boxes, (QStringList{"Match &whole word only", "Match &case"}));
    EXPECT_EQ(buttons, (QStringList{"&Find Next", "&Replace", "Replace &All", "Cancel"}));

    auto* find = Child<QLineEdit>(view, "findwhat");
    auto* findNext = Child<QPushButton>(view, "findnext");
    // The view's own focusWidget answers even when the window is not active.
    // QApplication::focusWidget, used further down, needs the active window, hence the wait for
    // activation before it.
    EXPECT_EQ(view->focusWidget(), find) << "the focus starts in Find what";
    EXPECT_FALSE(findNext->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(view, "replaceall")->isEnabled());
    // The buttons follow the field as it is typed in, with no press needed to refresh them.
    QTest::keyClicks(find, "needle");
    EXPECT_TRUE(findNext->isEnabled());
    // The mnemonics: Alt+P to Replace with, Alt+C and Alt+W tick their boxes.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::keyClick(view, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(view, "replacewith"));
    QTest::keyClicks(QApplication::focusWidget(), "pin");
    auto alt = [&](Qt::Key key) {
        QTest::keyClick(view, key, Qt::AltModifier);
        QTest::qWait(250);  // a mnemonic presses its box the way a click does, a moment later
    };
    alt(Qt::Key_C);
    EXPECT_TRUE(dialog.matchCase());
    alt(Qt::Key_W);
    EXPECT_TRUE(dialog.wholeWord());
    // The same mnemonic unticks the box again, so only Match case is left for the flags checked
    // below.
    alt(Qt::Key_W);
    EXPECT_FALSE(dialog.wholeWord());
    alt(Qt::Key_N);
    EXPECT_EQ(QApplication::focusWidget(), find);
    QTest::keyClick(find, Qt::Key_Return);  // Enter is Find Next
    // One entry only: typing, ticking and moving the focus sent no notice, and Enter sent this
    // one.
    ASSERT_EQ(notices.flags,
              (std::vector<std::uint32_t>{kFrHideUpDown | kFrFindNext | kFrMatchCase}));
    EXPECT_EQ(findText, "needle");
    EXPECT_EQ(request.replaceWith, "pin");
    alt(Qt::Key_A);
    EXPECT_EQ(notices.flags.back(), kFrHideUpDown | kFrReplaceAll | kFrMatchCase);
    QTest::keyClick(find, Qt::Key_Escape);  // Esc is Cancel
    // Masked, because closing keeps the last action and the options in the flags next to
    // kFrDialogTerm.
    EXPECT_EQ(notices.flags.back() & kFrDialogTerm, kFrDialogTerm);
    // The recorder only notes flags and does not act on the closing notice, so the test hides the
    // dialog itself.
    dialog.Hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(View("replacedialog"), nullptr);
}

TEST_F(FindDialogViewTest, TheFindDialogHasNoReplaceControls) {
    FindDialog dialog(false, request, notices.Recorder(request));
    dialog.Show(nullptr);
    QDialog* view = View("finddialog");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Find");
    // findChild finds hidden children too, so null means that the control does not exist, not just
    // that it is out of sight.
    EXPECT_EQ(Child<QLineEdit>(view, "replacewith"), nullptr);
    EXPECT_EQ(Child<QPushButton>(view, "replace"), nullptr);
    EXPECT_EQ(Child<QPushButton>(view, "replaceall"), nullptr);
    // A control both dialogs have, to show that the lookup by name works in this view and that the
    // nulls above mean something.
    EXPECT_NE(Child<QPushButton>(view, "cancel"), nullptr);
}

TEST_F(FindDialogViewTest, AnyBytesStayThemselvesInTheField) {
    // The s suffix makes a string of known length; without it the leading NUL would end the text
    // at once. The letter's two bytes, C3 A9, must come back as two bytes.
    findText = "\0\xFF\xC3\xA9-"s;  // NUL, a byte that is no UTF-8, a UTF-8 letter
    FindDialog dialog(false, request, notices.Recorder(request));
    dialog.Show(nullptr);
    QDialog* view = View("finddialog");
    ASSERT_NE(view, nullptr);
    auto* find = Child<QLineEdit>(view, "findwhat");
    // Puts the cursor at the end with nothing selected, so that the typed letter is added and does
    // not replace the text.
    find->end(false);
    QTest::keyClicks(find, "z");
    EXPECT_EQ(dialog.findWhat(), "\0\xFF\xC3\xA9-z"s);
    // Pasting takes the clipboard's own bytes.
    SetClipboardBytes("\x01\xFE\0!"s);
    // The four pasted bytes include a NUL before the "!", so a paste that stopped at the NUL would
    // lose the last byte.
    QTest::keyClick(find, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.findWhat(), "\0\xFF\xC3\xA9-z\x01\xFE\0!"s);
    QTest::keyClick(find, Qt::Key_Return);
    // Enter carries the same ten bytes on to the request's text, well within the limit of 79.
    EXPECT_EQ(findText, "\0\xFF\xC3\xA9-z\x01\xFE\0!"s);
}

}  // namespace
}  // namespace vemlo
