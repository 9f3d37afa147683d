// The keyboard after a box: the program's own Qt boxes and dialogs, closed offscreen where no
// window manager gives the focus back, leave it in the Edit control.
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "platform/qt_ui.h"
#include "support/app_fixture.h"
#include "support/dialog_views.h"
#include "support/x_server.h"

namespace vemlo::test {
namespace {

// Closes the modal window that is about to open, as Escape would.
void RejectSoon() {
    QTimer::singleShot(20, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
        else
            RejectSoon();
    });
}

// A dialog of the program's with a field that takes the focus while it is up.
class FieldDialog : public Dialog {
  public:
    std::string_view Kind() const override { return "Field dialog"; }
    bool Exec(QWidget* owner) override {
        QDialog dialog(owner);
        auto* field = new QLineEdit(&dialog);
        field->setFocus();
        return dialog.exec() == QDialog::Accepted;
    }
};

// Runs events until the condition holds or two seconds have passed (an X server answers
// activation requests in its own time).
template <class F>
bool WaitFor(F condition) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

class QtBoxTest : public AppTest {
  protected:
    QtBoxTest() {
        services = std::make_unique<Services>(
            Services{qtUi, keys, *registry, shell, nullptr, "/opt/vemlo/bin/vemlo"});
    }
    void StartActive() {
        ASSERT_TRUE(Start());
        w().activateWindow();
        ASSERT_TRUE(WaitFor([this] { return QApplication::focusWidget() == edit().Widget(); }));
    }
    QtUi qtUi;
};

TEST_F(QtBoxTest, EveryKindOfBoxGivesTheKeyboardBackToTheEditControl) {
    StartActive();
    Type("abc");
    edit().SetSelection(0, 3);
    // The Sha1 digest box, reached through the Format command.
    RejectSoon();
    w().Dispatch(cmd::kSha1);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), edit().Widget()) << "after the digest box";
    EXPECT_TRUE(QApplication::activeWindow() == &w());

    RejectSoon();
    qtUi.MessageBox("Search string not found.", kProgramTitle, Buttons::Ok, Icon::None);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), edit().Widget()) << "after an information box";

    FieldDialog dialog;
    RejectSoon();
    qtUi.Run(dialog);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), edit().Widget()) << "after a dialog of the program's";

    FileDialogRequest request;
    request.title = "Open";
    request.initialDirectory = env.home();
    RejectSoon();
    qtUi.ChooseFile(request);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), edit().Widget()) << "after a file dialog";
}

TEST_F(QtBoxTest, TheFindDialogGivesTheKeyboardBackAsItCloses) {
    StartActive();
    w().Dispatch(cmd::kFind);
    Pump();
    QDialog* find = VisibleTopLevel<QDialog>();
    ASSERT_NE(find, nullptr);
    find->activateWindow();
    Pump();
    ASSERT_EQ(QApplication::activeWindow(), find);
    find->reject();
    Pump();
    EXPECT_FALSE(state().findDialogOpen);
    EXPECT_EQ(QApplication::focusWidget(), edit().Widget());
}

// The same on a real X server without a window manager, where nothing else gives the
// keyboard back: after the digest box, a key reaches the document.
TEST_F(QtBoxTest, OnXWithoutAWindowManagerTheKeysReachTheDocumentAfterABox) {
    if (!OnX()) return RunThisTestOnX();
    StartActive();
    Type("abc");
    edit().SetSelection(0, 3);
    RejectSoon();
    w().Dispatch(cmd::kSha1);
    ASSERT_TRUE(WaitFor([this] { return QApplication::focusWidget() == edit().Widget(); }))
        << "the focus is on " << (QApplication::focusWidget() ? "another widget" : "no window");
    edit().SetSelection(3, 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "abcz");
}

}  // namespace
}  // namespace vemlo::test
