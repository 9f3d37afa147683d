// The CLIPS dialog's Qt view, driven offscreen with keys and mouse.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "clip/clips_dialog.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

// Acts on the dialog once it is open.
void WhenOpen(std::function<void(QDialog&, QListWidget&)> act) {
    // Exec blocks in a loop of its own, so a zero timer queued beforehand fires inside that loop,
    // when the dialog is the active modal widget. The lambda holds its own copy of act, because
    // WhenOpen has already returned by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>("list444");
        ASSERT_NE(list, nullptr);
        act(*dialog, *list);
        // Exec returns only after the dialog closes, so one that act left open is rejected here
        // and Exec gives false.
        if (dialog->isVisible()) dialog->reject();
    });
}

void RightClick(QListWidget& list) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list.viewport(), &event);
}

TEST(ClipsDialogView, KeysAndMouseDoWhatTheCaptionSays) {
    std::vector<std::string> copied;
    ClipsDialog dialog({"one", "two\r\nlines", "three"}, 1,
                       [&copied](std::string_view clip) { copied.emplace_back(clip); });
    bool stillOpen = false;
    WhenOpen([&](QDialog& d, QListWidget& list) {
        EXPECT_EQ(d.windowTitle(), "Press Enter, Double-click or Right-click");
        ASSERT_EQ(list.count(), 3);
        // The row shows CR and LF as one space each, hence two spaces; the clip itself keeps its
        // bytes, as the copied list shows after Exec.
        EXPECT_EQ(list.item(1)->text(), "two  lines");
        EXPECT_EQ(list.currentRow(), 1);
        RightClick(list);
        // Read while Exec is still running, since afterwards the dialog is closed in every case.
        stillOpen = d.isVisible();
        // Down moves from the starting row 1 to row 2, so Enter must choose "three".
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Exec(nullptr));
    EXPECT_EQ(copied, std::vector<std::string>{"two\r\nlines"});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.chosen(), "three");

    ClipsDialog again({"one", "two"}, 0, nullptr);
    WhenOpen([](QDialog&, QListWidget& list) {
        // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not
        // to the list.
        const QRect second = list.visualItemRect(list.item(1));
        // A double-click as the window system delivers it: a press, then the double-click.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, second.center());
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(second.center()),
                        list.viewport()->mapToGlobal(QPointF(second.center())), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &dbl);
    });
    EXPECT_TRUE(again.Exec(nullptr));
    EXPECT_EQ(again.chosen(), "two");
}

TEST(ClipsDialogView, EscClosesAndEnterWithoutALineDoesNot) {
    ClipsDialog dialog({"one"}, 0, nullptr);
    WhenOpen([](QDialog&, QListWidget& list) { QTest::keyClick(&list, Qt::Key_Escape); });
    EXPECT_FALSE(dialog.Exec(nullptr));
    EXPECT_EQ(dialog.lastIndex(), 0);

    // Nothing selected: Enter does not close it.
    ClipsDialog beyond({"one"}, 5, nullptr);
    // Index 5 lies outside the one-line list, so no row is current. Enter leaves the dialog open,
    // and the rejection in WhenOpen is what makes Exec return false.
    bool open = false;
    WhenOpen([&open](QDialog& d, QListWidget& list) {
        QTest::keyClick(&list, Qt::Key_Return);
        open = d.isVisible();
    });
    EXPECT_FALSE(beyond.Exec(nullptr));
    EXPECT_TRUE(open);
}

}  // namespace
}  // namespace vemlo::test
