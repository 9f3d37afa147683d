// The input hold: a held window gets no keys, clicks or shortcuts; other windows (the
// progress window) work; Escape anywhere is noted; everything works again afterwards.
#include "platform/input_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace vemlo {
namespace {

TEST(InputHold, HoldsBackTheWindowsInputAndNotesEscape) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    QLineEdit other;  // another top-level window, as the progress window is
    other.show();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    {
        InputHold hold(&window);
        QTest::keyClicks(edit, "typed");
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), "");
        EXPECT_EQ(shortcuts, 0);
        EXPECT_FALSE(hold.EscapePressed());
        QTest::keyClicks(&other, "ok");
        EXPECT_EQ(other.text(), "ok") << "the other window takes its input";
        QTest::keyClick(&other, Qt::Key_Escape);
        EXPECT_TRUE(hold.EscapePressed()) << "Escape counts wherever it was pressed";
    }
    QTest::keyClicks(edit, "after");
    EXPECT_EQ(edit->text(), "after");
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1) << "shortcuts work again";
}

}  // namespace
}  // namespace vemlo
