// The progress window: Cancel, Escape and closing stop cancellable work only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "platform/qt_ui.h"

namespace vemlo {
namespace {

QProgressDialog* ShownProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

TEST(QtProgress, OnlyACancellableWindowCanBeStopped) {
    QtUi ui;
    const struct {
        bool cancellable;
        void (*stop)(QProgressDialog*);
    } cases[] = {
        {true, [](QProgressDialog* d) { d->findChild<QPushButton*>()->click(); }},
        {true, [](QProgressDialog* d) { d->close(); }},
        {false, [](QProgressDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {false, [](QProgressDialog* d) { d->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cancellable << " case " << (&c - cases));
        auto progress = ui.StartProgress("Working on a file", c.cancellable);
        QThread::msleep(600);  // the window appears after half a second of work
        EXPECT_FALSE(progress->Step(1, 10));
        QProgressDialog* dialog = ShownProgressDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QPushButton*>() != nullptr, c.cancellable)
            << "a Cancel button only where the work can stop";
        c.stop(dialog);
        if (!c.cancellable) {
            EXPECT_TRUE(dialog->isVisible()) << "the window stays until the end";
        }
        QThread::msleep(60);  // Step looks at the window a few times a second
        EXPECT_EQ(progress->Step(2, 10), c.cancellable);
    }
}

}  // namespace
}  // namespace vemlo
