// Page layout arithmetic: device units and margins to twips, the text rectangle of a page.
#include "transform/page_layout.h"

#include <gtest/gtest.h>

namespace vemlo {
namespace {

TEST(PageLayout, ConversionsTruncateTowardZero) {
    const struct {
        std::int32_t value, dpi, twips;
    } device[] = {{600, 600, 1440}, {7, 600, 16}, {-7, 600, -16}, {1, 0, 0}, {5, 300, 24}};
    for (const auto& c : device) EXPECT_EQ(DeviceToTwips(c.value, c.dpi), c.twips) << c.value;
    // 2500, not 2540, hundredths of a millimetre to the inch.
    const struct {
        std::int32_t margin, twips;
    } margins[] = {{2540, 1463}, {1000, 576},    {2500, 1440},
                   {1, 0},       {-2540, -1463}, {2000000000, 1152000000}};
    for (const auto& c : margins) EXPECT_EQ(MarginToTwips(c.margin), c.twips) << c.margin;
    EXPECT_EQ(TwipsToDevice(1463, 1200), 1219);
    EXPECT_EQ(TwipsToDevice(-1440, 96), -96);
}

TEST(PageLayout, MarginsLieInsideTheUnprintableBorder) {
    // A4 at 600 dpi with a border of 0.25 inch at the left and 0.1 inch at the top.
    const PrinterMetrics printer{600, 600, 150, 60, 4960, 7016};
    const std::int32_t margins[4] = {2540, 1000, 1000, 2540};
    const PageLayout layout = LayOutPage(printer, margins);
    EXPECT_EQ(layout.rcPage.left, 0);
    EXPECT_EQ(layout.rcPage.top, 0);
    EXPECT_EQ(layout.rcPage.right, 11904);
    EXPECT_EQ(layout.rcPage.bottom, 16838);
    EXPECT_EQ(layout.rc.left, 1463);
    EXPECT_EQ(layout.rc.top, 576);
    EXPECT_EQ(layout.rc.right, 11904 - 2 * 360 - 576);
    EXPECT_EQ(layout.rc.bottom, 16838 - 2 * 144 - 1463);
    EXPECT_FALSE(layout.rc.Empty());

    // Margins wider than the page leave no room.
    const std::int32_t wide[4] = {15000, 1000, 15000, 1000};
    EXPECT_TRUE(LayOutPage(printer, wide).rc.Empty());
}

}  // namespace
}  // namespace vemlo
