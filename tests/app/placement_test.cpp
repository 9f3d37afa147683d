// A stored window placement, however wild its numbers, puts the window on the screens.
#include "app/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <climits>

#include "settings/settings_record.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

// Checks that stored window edges become a rectangle that fits a screen, or nothing when they
// enclose no area. The first test gives PlaceOnScreens edges and a made-up pair of screens; the
// second sends a wild record through the settings store and looks at the window that Start opens.
TEST(PlaceOnScreens, KeepsTheWindowOnTheScreensAndWithinTheirSize) {
    const QList<QRect> screens{QRect(0, 0, 1280, 900), QRect(1280, 0, 1920, 1080)};
    const struct {
        const char* what;
        std::int32_t left, top, right, bottom;
        std::optional<QRect> placed;
    } cases[] = {
        {"inside the first", 40, 50, 640, 450, QRect(40, 50, 600, 400)},
        {"inside the second", 1400, 100, 2200, 700, QRect(1400, 100, 800, 600)},
        {"mostly on the second", 1200, 10, 1800, 410, QRect(1280, 10, 600, 400)},
        {"far left", -32767, 100, -32167, 500, QRect(0, 100, 600, 400)},
        {"far off both: the first, at its nearest corner", 32767, 32767, 33367, 33167,
         QRect(680, 500, 600, 400)},
        {"larger than any: the one it covers most", 0, 0, 32767, 32767, QRect(1280, 0, 1920, 1080)},
        {"whole 32-bit range", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX,
         QRect(1280, 0, 1920, 1080)},
        {"empty", 10, 10, 10, 500, std::nullopt},
        {"upside down", 500, 500, 10, 10, std::nullopt},
    };
    // The window goes to the screen it overlaps most. Edges 1200 to 1800 lie 80 wide on the first
    // and 520 on the second, so the left moves to 1280. Far off both, it ends at 1280 - 600 = 680
    // and 900 - 400 = 500. The full 32-bit range is 4294967295 wide, more than a 32-bit int holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceOnScreens(c.left, c.top, c.right, c.bottom, screens), c.placed);
    }
    EXPECT_EQ(PlaceOnScreens(0, 0, 10, 10, {}), std::nullopt);
}

class PlacementTest : public AppTest {};

TEST_F(PlacementTest, AStoredPlacementOffTheScreensIsBroughtBack) {
    SettingsRecord r{};
    r.placement.length = 44;
    r.placement.showCommand = 1;  // normal
    // Each pair spans 65534, so the size has to shrink as well as the position move.
    r.placement.normalRect[0] = -32767;
    r.placement.normalRect[1] = -32767;
    r.placement.normalRect[2] = 32767;
    r.placement.normalRect[3] = 32767;
    SaveSettings(*registry, r);
    Start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect window = w().geometry();
    // (The window manager's frame may shift it by its border.)
    EXPECT_LE(window.width(), screen.width());
    EXPECT_LE(window.height(), screen.height());
    EXPECT_TRUE(screen.contains(window.topLeft()))
        << "window at " << window.x() << "," << window.y();
}

}  // namespace
}  // namespace vemlo::test
