// The page a document is printed on: the printer's page and printable area in device units,
// turned into the text rectangle in twips (1/1440 inch) that the page formatter fills.
#pragma once

#include <cstdint>

namespace vemlo {

// What the printer reports: its resolution and, in device units, the unprintable border at
// the left and top and the whole page.
struct PrinterMetrics {
    std::int32_t dpiX = 0, dpiY = 0;
    std::int32_t offsetX = 0, offsetY = 0;
    std::int32_t width = 0, height = 0;
};

struct TwipsRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// rc: where the text goes, relative to the printable area's origin; rcPage: the whole page.
struct PageLayout {
    TwipsRect rc;
    TwipsRect rcPage;
};

// value × 1440 / dpi, truncated toward zero (0 for a resolution of 0).
std::int32_t DeviceToTwips(std::int32_t value, std::int32_t dpi);
// twips × dpi / 1440, truncated toward zero: back to device units.
std::int32_t TwipsToDevice(std::int32_t twips, std::int32_t dpi);
// A margin in hundredths of a millimetre: × 1440 / 2500, truncated toward zero.
std::int32_t MarginToTwips(std::int32_t hundredthsOfMm);

// Lays out a page with margins (left, top, right, bottom, hundredths of a millimetre) inside
// the printer's unprintable border, the border taken as equal on opposite sides.
PageLayout LayOutPage(const PrinterMetrics& printer, const std::int32_t (&margins)[4]);

}  // namespace vemlo
