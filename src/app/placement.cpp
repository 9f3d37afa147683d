// Keeping a restored window on the screens.
#include "app/placement.h"

#include <algorithm>

namespace vemlo {

std::optional<QRect> PlaceOnScreens(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, const QList<QRect>& screens) {
    // In 64 bits: a stored right - left may not fit in 32.
    const std::int64_t width = std::int64_t{right} - left;
    const std::int64_t height = std::int64_t{bottom} - top;
    if (width <= 0 || height <= 0 || screens.isEmpty()) return std::nullopt;

    const auto overlap = [&](const QRect& s) {
        const std::int64_t x = std::min<std::int64_t>(right, std::int64_t{s.x()} + s.width()) -
                               std::max<std::int64_t>(left, s.x());
        const std::int64_t y = std::min<std::int64_t>(bottom, std::int64_t{s.y()} + s.height()) -
                               std::max<std::int64_t>(top, s.y());
        // Both sides must be positive: two negative gaps, say -100 and -50, would otherwise
        // multiply to an overlap of 5000.
        return x > 0 && y > 0 ? x * y : 0;
    };
    QRect screen = screens.front();
    std::int64_t best = 0;
    for (const QRect& s : screens) {
        // Strictly greater, so on a tie the earlier screen stays, and with no overlap at all the
        // first one does.
        if (const std::int64_t o = overlap(s); o > best) {
            best = o;
            screen = s;
        }
    }
    // The size is cut before the position is clamped: with w no wider than the screen, the upper
    // bound cannot fall below the lower one, which std::clamp requires. On a screen from 0 to
    // 1920, a window 800 wide stored at left 1500 moves to 1120.
    const int w = static_cast<int>(std::min<std::int64_t>(width, screen.width()));
    const int h = static_cast<int>(std::min<std::int64_t>(height, screen.height()));
    const std::int64_t x =
        std::clamp<std::int64_t>(left, screen.x(), std::int64_t{screen.x()} + screen.width() - w);
    const std::int64_t y =
        std::clamp<std::int64_t>(top, screen.y(), std::int64_t{screen.y()} + screen.height() - h);
    return QRect(static_cast<int>(x), static_cast<int>(y), w, h);
}

}  // namespace vemlo
