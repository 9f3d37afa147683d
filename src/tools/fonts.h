// Fonts and the background colour of the Edit control, kept in the Settings record in the
// CHARFORMAT layout.
#pragma once

#include <QFont>
#include <cstdint>

#include "settings/settings_record.h"

namespace vemlo {

class EditControl;

inline constexpr std::uint32_t kCfeBold = 0x1, kCfeItalic = 0x2, kCfeUnderline = 0x4,
                               kCfeStrikeout = 0x8, kCfeAutoColor = 0x40000000;

// The description of a Qt font (size 60, every mask bit, colour black, automatic colour).
CharFormat CharFormatFromFont(const QFont& font);
QFont FontFromCharFormat(const CharFormat& format);
// Shows the document in the font and colour of the description.
void ApplyCharFormat(EditControl& edit, const CharFormat& format);
// The background colour, 0x00BBGGRR.
void SetEditBackground(EditControl& edit, std::uint32_t color);

}  // namespace vemlo
