// The Argument box and Small box views, offscreen: placed at the pointer, the hint selected,
// masked fields, the typing limits, Enter confirming and Esc cancelling.
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/prompts.h"
#include "gtest/gtest.h"

namespace vemlo {
namespace {

// Runs `act` on the box once it is open (the box runs its own loop), then lets Exec return.
bool ExecWith(Dialog& box, const std::function<void(QDialog&)>& act) {
    // Set by the timer's lambda, so that a box which never opened is told apart from one that was
    // cancelled; Exec gives false for both.
    bool acted = false;
    // Queued before Exec so that it fires in the box's own loop. The act must close the box
    // itself, with Enter or Esc; otherwise only the five-second timer ends Exec.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        acted = true;
        act(*dialog);
    });
    // A box that never became modal is closed rather than left hanging.
    QTimer::singleShot(5000, [] {
        // Any visible dialog is rejected, modal or not, because the active modal widget is just
        // what may be absent in this case.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
    const bool confirmed = box.Exec(nullptr);
    EXPECT_TRUE(acted) << "the box did not open modally";
    return confirmed;
}

TEST(PromptViews, TheArgumentBoxOpensAtThePointerWithItsHintSelectedAndTakes32Characters) {
    // The pointer is moved before Exec, since the box takes its position from it on opening.
    QCursor::setPos(321, 234);
    PromptRecord r;
    r.caption = "Arguments must be equal in length [Esc,Tab,Ent]";
    r.firstText = "Hex to find, eg. 0D0A";
    r.secondText = "hint";
    // Only the second field gets the password style, so the echo mode checks show that each field
    // follows its own style.
    r.secondStyle = kEsPassword;
    ArgumentBox box(r);
    const bool confirmed = ExecWith(box, [](QDialog& d) {
        EXPECT_EQ(d.pos(), QCursor::pos());
        EXPECT_EQ(d.windowTitle(), "Arguments must be equal in length [Esc,Tab,Ent]");
        auto* first = d.findChild<QLineEdit*>("field101");
        auto* second = d.findChild<QLineEdit*>("field102");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->selectedText(), "Hex to find, eg. 0D0A");
        EXPECT_EQ(first->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(second->echoMode(), QLineEdit::Password);
        // The selected hint gives way to the first key. Of the 40 characters typed the field keeps
        // 32, so none of the hint is left in the answer.
        QTest::keyClicks(first, QString(40, 'x'));  // replaces the selected hint
        QTest::keyClick(first, Qt::Key_Return);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(r.First(), std::string(32, 'x'));
    // The second field was never typed in, and Enter still answers with the text it held.
    EXPECT_EQ(r.Second(), "hint");
}

TEST(PromptViews, EscLeavesTheAnswersAsTheyWereAndAReadOnlyFieldCannotBeTyped) {
    PromptRecord r;
    r.secondText = "Enter Hex code above, eg. E4";
    r.secondStyle = kEsReadOnly;
    ArgumentBox box(r);
    const bool confirmed = ExecWith(box, [](QDialog& d) {
        auto* first = d.findChild<QLineEdit*>("field101");
        auto* second = d.findChild<QLineEdit*>("field102");
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(second->isReadOnly());
        // The keys do reach the first field, so its empty answer below shows that Esc drops typed
        // text and not that nothing was typed.
        QTest::keyClicks(first, "E4");
        QTest::keyClick(first, Qt::Key_Escape);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(r.First(), "");
}

TEST(PromptViews, TheArgumentBoxsFieldsAreNamedForAScreenReader) {
    // One row holds the caption and the style given to both fields, then the accessible names
    // expected for the box and its two fields.
    struct Case {
        std::string caption;
        std::uint32_t style;
        const char *box, *first, *second;
    };
    // Without a caption the box falls back to a general name. With one, the caption names the box,
    // and the passphrase row gives the fields names of their own.
    for (const Case& c :
         {Case{"", 0, "Argument box", "First argument", "Second argument"},
          Case{"Enter passphrase twice [Esc,Tab,Ent]", kEsPassword,
               "Enter passphrase twice [Esc,Tab,Ent]", "Passphrase", "Passphrase again"}}) {
        PromptRecord r;
        r.caption = c.caption;
        r.firstStyle = r.secondStyle = c.style;
        ArgumentBox box(r);
        EXPECT_FALSE(ExecWith(box, [&](QDialog& d) {
            EXPECT_EQ(d.accessibleName(), c.box);
            auto* first = d.findChild<QLineEdit*>("field101");
            auto* second = d.findChild<QLineEdit*>("field102");
            ASSERT_TRUE(first && second);
            EXPECT_EQ(first->accessibleName(), c.first);
            EXPECT_EQ(second->accessibleName(), c.second);
            // The description repeats the caption, so it is empty in the first case.
            EXPECT_EQ(second->accessibleDescription().toStdString(), c.caption);
            QTest::keyClick(first, Qt::Key_Escape);
        }));
    }
}

TEST(PromptViews, TheSmallBoxTakesTenCharactersAndEnterConfirms) {
    std::string answer = "before";
    SmallBox box(answer);
    EXPECT_TRUE(ExecWith(box, [](QDialog& d) {
        auto* field = d.findChild<QLineEdit*>("field106");
        ASSERT_TRUE(field);
        QTest::keyClicks(field, "0123456789AB");
        QTest::keyClick(field, Qt::Key_Return);
    }));
    // Twelve characters were typed and ten kept. Had "before" stayed in the field, the ten digits
    // would not have fitted.
    EXPECT_EQ(answer, "0123456789");

    // What a screen reader hears of a box that shows no text.
    SmallBox named(answer, {"Go To Line", "Line number"});
    // The first string names both the box and its field, and the second describes both, since the
    // box shows no text to read out.
    EXPECT_FALSE(ExecWith(named, [](QDialog& d) {
        EXPECT_EQ(d.accessibleName(), "Go To Line");
        EXPECT_EQ(d.accessibleDescription(), "Line number");
        auto* field = d.findChild<QLineEdit*>("field106");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->accessibleName(), "Go To Line");
        EXPECT_EQ(field->accessibleDescription(), "Line number");
        QTest::keyClick(field, Qt::Key_Escape);
    }));

    SmallBox again(answer);
    EXPECT_FALSE(ExecWith(again, [](QDialog& d) {
        auto* field = d.findChild<QLineEdit*>("field106");
        ASSERT_TRUE(field);
        QTest::keyClicks(field, "5");
        QTest::keyClick(field, Qt::Key_Escape);
    }));
    // The 5 typed before Esc is dropped, and the string still holds what the first box confirmed.
    EXPECT_EQ(answer, "0123456789");
}

}  // namespace
}  // namespace vemlo
