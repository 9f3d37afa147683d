// Where a stored window placement may put the window: on one of the available screens and
// no bigger than it, whatever numbers the stored record holds.
#pragma once

#include <QList>
#include <QRect>
#include <cstdint>
#include <optional>

namespace vemlo {

// The window rectangle for the stored left, top, right and bottom (any 32-bit values) on
// the screens' available areas: the screen it overlaps most (else the first) takes it, its
// size cut to that screen's and its position moved inside. Nothing when the stored rectangle
// is empty (the caller takes its default size) or there is no screen.
std::optional<QRect> PlaceOnScreens(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, const QList<QRect>& screens);

}  // namespace vemlo
