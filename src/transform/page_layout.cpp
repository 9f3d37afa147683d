// Page layout arithmetic.
#include "transform/page_layout.h"

#include <algorithm>
#include <limits>

namespace vemlo {

namespace {
// Products are formed in 64 bits so that no value the dialogs can hold overflows; the result
// is kept within 32 bits.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
// The 64-bit parameters widen the 32-bit arguments before the multiplication, whose product then
// fits. Multiplying first keeps the precision: 100 units at 600 dpi give 100 * 1440 / 600 = 240,
// where dividing first would give 0.
std::int32_t MulDivTruncate(std::int64_t value, std::int64_t mul, std::int64_t div) {
    return div == 0 ? 0 : Clamp32(value * mul / div);
}
}  // namespace

std::int32_t DeviceToTwips(std::int32_t value, std::int32_t dpi) {
    return MulDivTruncate(value, 1440, dpi);
}

std::int32_t TwipsToDevice(std::int32_t twips, std::int32_t dpi) {
    return MulDivTruncate(twips, dpi, 1440);
}

std::int32_t MarginToTwips(std::int32_t hundredthsOfMm) {
    return MulDivTruncate(hundredthsOfMm, 1440, 2500);
}

PageLayout LayOutPage(const PrinterMetrics& p, const std::int32_t (&margins)[4]) {
    const std::int32_t offX = DeviceToTwips(p.offsetX, p.dpiX);
    const std::int32_t offY = DeviceToTwips(p.offsetY, p.dpiY);
    const std::int32_t pageW = DeviceToTwips(p.width, p.dpiX);
    const std::int32_t pageH = DeviceToTwips(p.height, p.dpiY);
    PageLayout layout;
    layout.rcPage = {0, 0, pageW, pageH};
    layout.rc.left = MarginToTwips(margins[0]);
    layout.rc.top = MarginToTwips(margins[1]);
    // The border is subtracted twice, once because rc counts from the printable area's origin and
    // once for the opposite side. A page of 12240 twips with a border of 240 and a margin of 1000
    // (576 twips) gives 12240 - 480 - 576 = 11184. Large margins can push right below left, which
    // TwipsRect::Empty reports.
    layout.rc.right =
        Clamp32(std::int64_t{pageW} - 2 * std::int64_t{offX} - MarginToTwips(margins[2]));
    layout.rc.bottom =
        Clamp32(std::int64_t{pageH} - 2 * std::int64_t{offY} - MarginToTwips(margins[3]));
    return layout;
}

}  // namespace vemlo
