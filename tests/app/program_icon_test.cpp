// The program's own icon: built in at every size the desktop asks for, and used by the Main
// window and the About window.
#include "res/program_icon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPointer>

#include "app/startup.h"
#include "platform/qt_ui.h"
#include "support/app_fixture.h"
#include "tools/about_window.h"

namespace vemlo::test {
namespace {

// Checks the built-in icon images, the QIcon made from them, and the windows that show it. The raw
// PNG data is decoded for each listed size; the icon's pixmaps are then compared, pixel by pixel,
// with those images scaled to the expected size. Last, the Main window and the About window are
// opened and their icons compared with the same QIcon.
TEST(ProgramIcon, EverySizeIsAnImageOfThatSize) {
    const std::vector<int> sizes(ProgramIconSizes().begin(), ProgramIconSizes().end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48, 64, 128, 256}));
    for (int size : sizes) {
        const std::string_view png = ProgramIconPng(size);
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                       static_cast<int>(png.size()), "PNG"))
            << size;
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel()) << size;
        // The tile's corner is transparent, its middle is drawn.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
    }
    // A size that is not built in gives empty data, not the nearest image.
    EXPECT_TRUE(ProgramIconPng(17).empty());
    const QIcon icon = ProgramIcon();
    EXPECT_EQ(icon.availableSizes().size(), static_cast<qsizetype>(sizes.size()));
}

QImage Png(int size) {
    const std::string_view png = ProgramIconPng(size);
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                       "PNG");
    // Images of different formats do not compare equal, so both sides of a comparison are brought
    // to this one.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class ProgramIconApp : public AppTest {};

TEST_F(ProgramIconApp, EachSizeIsDrawnFromTheSmallestImageThatCoversIt) {
    const QIcon icon = ProgramIcon();
    const struct {
        QSize asked;
        int from;     // the built-in image it is made from
        QSize given;  // smaller images are not enlarged
    } cases[] = {
        {{16, 16}, 16, {16, 16}}, {{22, 22}, 22, {22, 22}},      {{256, 256}, 256, {256, 256}},
        {{20, 20}, 22, {20, 20}}, {{40, 40}, 48, {40, 40}},      {{100, 100}, 128, {100, 100}},
        {{8, 8}, 16, {8, 8}},     {{300, 300}, 256, {256, 256}}, {{64, 32}, 48, {32, 32}},
    };
    // A request for 20 shrinks the 22 image, while 300 gets the 256 image as it is. The 64 by 32
    // request has 2048 pixels, between the 1024 of the 32 image and the 2304 of the 48 image; it
    // uses the latter, fitted to the shorter side, 32.
    for (const auto& c : cases) {
        const QImage got =
            icon.pixmap(c.asked).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage want = Png(c.from);
        // An exact size is compared untouched. Otherwise the scaling here must be the same as the
        // icon's own, since every pixel has to match.
        if (want.size() != c.given)
            want = want.scaled(c.given, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(got.size(), c.given) << c.asked.width() << "x" << c.asked.height();
        EXPECT_EQ(got, want) << c.asked.width() << "x" << c.asked.height();
    }
    // A disabled icon is the style's disabled look of the same image.
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), QSize(32, 32));
    // Only a difference from the normal image is asked for, as the exact look depends on the
    // style.
    EXPECT_NE(disabled.convertToFormat(QImage::Format_ARGB32_Premultiplied), Png(32));
}

TEST_F(ProgramIconApp, TheMainWindowAndAboutShowIt) {
    Start();
    const QImage expected = ProgramIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(w().windowIcon().pixmap(32, 32).toImage(), expected);
    w().show();
    QtUi qtUi;
    AboutWindow about(qtUi, &w());
    about.Open();
    Pump();
    // The pointer becomes null by itself if the window is deleted, so it cannot dangle after the
    // close below.
    QPointer<QWidget> view;
    // The view is looked up among the top-level windows by its object name; a hidden one does not
    // count.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "about" && top->isVisible()) view = top;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowIcon().pixmap(32, 32).toImage(), expected);
    EXPECT_EQ(view->cursor().pixmap().toImage(), expected) << "the icon is its pointer too";
    // Closed and pumped here so that events left by the close run while the About window and its
    // user interface still exist.
    about.CloseRequest();
    Pump();
}

}  // namespace
}  // namespace vemlo::test
