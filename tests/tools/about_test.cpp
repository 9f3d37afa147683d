// The About window: its generator, the rectangles it draws, its placement, and its life
// over the Main window.
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include "platform/qt_ui.h"
#include "support/app_fixture.h"
#include "tools/about_window.h"

namespace vemlo::test {
namespace {

// Tests the About window from its numbers up to its life on screen. The generator, the rectangle
// routine and the placement are checked alone against worked values. The fixture tests then open
// the window, first by command through the recording `ui`, then on real Qt widgets through QtUi.
// Both look for a main window that is disabled while About is open and enabled again once it has
// closed.
TEST(AboutGeneratorTest, KnownSequences) {
    struct Case {
        std::uint32_t seed;
        std::vector<std::uint32_t> values;
    } cases[] = {{1, {2680, 2301, 12193}}, {0, {2471, 2531, 15766}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        AboutGenerator g(c.seed);
        std::vector<std::uint32_t> got;
        for (std::size_t i = 0; i < c.values.size(); ++i) got.push_back(g.Next());
        EXPECT_EQ(got, c.values);
    }
}

TEST(AboutGeneratorTest, RectanglesDrawTheirNumbersInOrder) {
    // Seed 1 gives 2680, 2301, 12193, 24860, 14455, 23300, 13698; the client is 100 x 50.
    // A coordinate of 0 is not given: it is drawn instead, so later draws move up.
    struct Case {
        // In the first case the x values are draws modulo the client width and the y values modulo
        // its height: 2680 % 100 = 80, 2301 % 100 = 1, 12193 % 50 = 43, 24860 % 50 = 10. The
        // colours are the next draws modulo 256, such as 14455 % 256 = 119. With x given as 30,
        // 2680 serves x2 and 2301 serves y1, as 2301 % 50 = 1.
        int x, y;
        AboutRectangle expected;
    } cases[] = {
        {0, 0, {80, 1, 43, 10, 119, 4, 130}},
        {30, 0, {30, 80, 1, 43, 28, 119, 4}},
        {0, 20, {80, 1, 20, 43, 28, 119, 4}},
        {30, 20, {30, 80, 20, 1, 161, 28, 119}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        AboutGenerator g(1);
        const auto r = NextAboutRectangle(g, c.x, c.y, 100, 50);
        ASSERT_TRUE(r);
        const AboutRectangle& e = c.expected;
        EXPECT_EQ(std::tie(r->x1, r->x2, r->y1, r->y2, r->red, r->green, r->blue),
                  std::tie(e.x1, e.x2, e.y1, e.y2, e.red, e.green, e.blue));
    }
    AboutGenerator g(1);
    EXPECT_FALSE(NextAboutRectangle(g, 5, 5, 0, 50));
    EXPECT_FALSE(NextAboutRectangle(g, 5, 5, 100, 0));
    // Nothing was drawn from the generator for an empty client.
    EXPECT_EQ(g.Next(), 2680u);
    // The corners come in no fixed order, so Bounds() has to sort them. QRect takes both corners
    // as inside. The text point is the midpoint rounded down: (80 + 1) / 2 = 40 and (43 + 10) / 2
    // = 26.
    const AboutRectangle r{80, 1, 43, 10, 0, 0, 0};
    EXPECT_EQ(r.Bounds(), QRect(QPoint(1, 10), QPoint(80, 43)));
    EXPECT_EQ(std::pair(r.TextX(), r.TextY()), std::pair(40, 26));
}

TEST(AboutGeneratorTest, HalfTheMainWindowCentredOnIt) {
    // The size is half of the main window's and the offset a quarter, both rounded down: 801 gives
    // a width of 400 and x = 100 + 200. The 3 x 3 case tells this from halving the space left
    // over, which would give an offset of 1 instead of 0.
    struct Case {
        QRect main, about;
    } cases[] = {
        {QRect(100, 50, 801, 601), QRect(300, 200, 400, 300)},
        {QRect(-500, -40, 640, 480), QRect(-340, 80, 320, 240)},
        {QRect(0, 0, 3, 3), QRect(0, 0, 1, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(AboutPlacement(c.main), c.about) << c.main.x();
}

class AboutTest : public AppTest {};

TEST_F(AboutTest, TheMainWindowIsDisabledUntilTheAboutWindowCloses) {
    Start();
    // The command returns while the window is still open, so the test can go on to drive it.
    EXPECT_EQ(w().Dispatch(cmd::kAbout), 0);
    ASSERT_EQ(ui.openDialogs.size(), 1u);
    auto* about = dynamic_cast<AboutWindow*>(ui.openDialogs.front());
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(w().isEnabled());
    // Its size notice, a tick and pointer moves: corners at the pointer where given.
    about->Resized(200, 100);
    about->Tick();
    ASSERT_TRUE(about->last());
    about->PointerMoved(30, 40);
    EXPECT_EQ(std::pair(about->last()->x1, about->last()->y1), std::pair(30, 40));
    about->CloseRequest();
    EXPECT_TRUE(ui.openDialogs.empty());
    EXPECT_TRUE(w().isEnabled());
    // And it opens again.
    w().Dispatch(cmd::kAbout);
    ASSERT_EQ(ui.openDialogs.size(), 1u);
    static_cast<AboutWindow*>(ui.openDialogs.front())->CloseRequest();
}

TEST_F(AboutTest, AKeyOrAButtonReleaseClosesTheWindowAndGivesTheFocusBack) {
    Start();
    w().show();
    QtUi qtUi;
    for (int input = 0; input < 3; ++input) {
        SCOPED_TRACE(input);
        AboutWindow about(qtUi, &w());
        about.Open();
        Pump();
        // Becomes null by itself when the widget is destroyed, which is how the test sees that
        // closing deletes the view.
        QPointer<QWidget> view;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "about" && top->isVisible()) view = top;
        ASSERT_TRUE(view);
        EXPECT_EQ(view->geometry(), AboutPlacement(w().frameGeometry()));
        EXPECT_FALSE(w().isEnabled());
        // The event is sent straight to the view, so the test doesn't depend on where the real
        // pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(12, 7), view->mapToGlobal(QPointF(12, 7)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        ASSERT_TRUE(about.last());
        EXPECT_EQ(std::pair(about.last()->x1, about.last()->y1), std::pair(12, 7));
        if (input == 0) QTest::keyClick(view, Qt::Key_Q);
        if (input == 1) QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
        if (input == 2) QTest::mouseClick(view, Qt::RightButton, {}, QPoint(5, 5));
        Pump();
        // A widget released with deleteLater() goes only when its DeferredDelete event is
        // delivered, so these events are sent by hand before `view` is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(about.IsOpen());
        EXPECT_FALSE(view);
        EXPECT_TRUE(w().isEnabled());
        EXPECT_EQ(QApplication::activeWindow(), &w());
    }
}

}  // namespace
}  // namespace vemlo::test
