// The Qt dialogs behind Ui, answered by clicking their buttons offscreen.
#include "platform/qt_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace vemlo {
namespace {

// Clicks a button of the message box that is about to open.
void ClickSoon(QMessageBox::StandardButton button, QString* seenText = nullptr,
               QString* seenTitle = nullptr) {
    // The zero timer only queues the click, so this must be called before the box is opened.
    // MessageBox blocks until it is answered, and the queued call runs from the box's own event
    // loop. The pointers are captured by value, so the strings they point to must live until the
    // box closes.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Text and title are read before the click, because the click ends the box.
        if (seenText) *seenText = box->text();
        if (seenTitle) *seenTitle = box->windowTitle();
        box->button(button)->click();
    });
}

// The same button must give the same identifier whichever set it belongs to: Cancel gives
// kIdCancel both beside Yes and No and beside Ok.
TEST(QtUi, MessageBoxAnswersAreTheProgramsIdentifiers) {
    QtUi ui;
    const struct {
        Buttons buttons;
        QMessageBox::StandardButton click;
        int answer;
    } cases[] = {{Buttons::YesNoCancel, QMessageBox::Yes, kIdYes},
                 {Buttons::YesNoCancel, QMessageBox::No, kIdNo},
                 {Buttons::YesNoCancel, QMessageBox::Cancel, kIdCancel},
                 {Buttons::OkCancel, QMessageBox::Ok, kIdOk},
                 {Buttons::OkCancel, QMessageBox::Cancel, kIdCancel},
                 {Buttons::Ok, QMessageBox::Ok, kIdOk}};
    for (const auto& c : cases) {
        ClickSoon(c.click);
        EXPECT_EQ(ui.MessageBox("Save changes...", "VEMLO", c.buttons, Icon::Question), c.answer);
    }
}

TEST(QtUi, EnterAnswersTheDefaultButton) {
    QtUi ui;
    const struct {
        Buttons buttons;
        int answer;
    } cases[] = {{Buttons::YesNo, kIdYes},
                 {Buttons::YesNoCancel, kIdYes},
                 {Buttons::YesNoDefaultNo, kIdNo},
                 {Buttons::OkCancel, kIdOk}};
    for (const auto& c : cases) {
        // Return goes to the box and not to one of its buttons, so the answer comes from the
        // default button alone. YesNo and YesNoDefaultNo therefore answer the same key with kIdYes
        // and kIdNo.
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(ui.MessageBox("Save anyway?", "VEMLO", c.buttons, Icon::Exclamation), c.answer)
            << static_cast<int>(c.buttons);
    }
}

TEST(QtUi, InformationBoxShowsTheTextUnderTheProgramsTitle) {
    QtUi ui;
    QString text, title;
    ClickSoon(QMessageBox::Ok, &text, &title);
    ui.ShowInformationBox("Only one file at a time!\n<b>not markup</b>");
    EXPECT_EQ(title, "VEMLO");
    EXPECT_EQ(text, "Only one file at a time!\n<b>not markup</b>");
}

TEST(QtUi, ABoxIsWideEnoughForItsWholeCaption) {
    // The Sha1 box: a short text under the digest of "abc" as its caption.
    const std::string digest = "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D";
    QtUi ui;
    int boxWidth = 0, captionWidth = 0;
    // Capturing the locals by reference works because the call runs inside MessageBox, before this
    // test body goes on. The width is measured while the box is open and laid out.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxWidth = box->width();
        captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(ui.MessageBox("Copy to clipboard...", digest, Buttons::OkCancel, Icon::Question),
              kIdCancel);
    // Room for the caption and the frame's buttons beside it.
    EXPECT_GE(boxWidth, captionWidth + 100);
}

TEST(QtUi, WaitCursorComesBackOnEveryPath) {
    QtUi ui;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // Overrides stack in Qt, so each WaitCursor has to take off just its own. After the inner
        // scope the outer one must still be in force, and only after both is there no override,
        // which Qt reports as a null pointer.
        WaitCursor outer(ui);
        {
            WaitCursor inner(ui);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vemlo
