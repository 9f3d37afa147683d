// Fonts and the background colour of the Edit control, kept in the Settings record in the
// CHARFORMAT layout.
#pragma once

#include <QFont>
#include <cstdint>
#include <string_view>

#include "settings/settings_record.h"

namespace vemlo {

class EditControl;
struct AppContext;

inline constexpr std::uint32_t kCfeBold = 0x1, kCfeItalic = 0x2, kCfeUnderline = 0x4,
                               kCfeStrikeout = 0x8, kCfeAutoColor = 0x40000000;
// bPitchAndFamily of a fixed-pitch (FIXED_PITCH | FF_MODERN) and a proportional
// (VARIABLE_PITCH | FF_SWISS) face.
inline constexpr std::uint8_t kFixedPitchFamily = 0x31, kVariablePitchFamily = 0x22;

// Stores a face name (UTF-8) of at most 31 bytes, zero-terminated; a longer name is cut at
// a character boundary.
void SetFaceName(CharFormat& format, std::string_view face);
// kFixedPitchFamily when every character of the font is as wide as any other.
std::uint8_t PitchAndFamilyOf(const QFont& font);
// The description of a Qt font (size 60, every mask bit, colour black, automatic colour).
CharFormat CharFormatFromFont(const QFont& font);
QFont FontFromCharFormat(const CharFormat& format);
// Shows the document in the font and colour of the description.
void ApplyCharFormat(EditControl& edit, const CharFormat& format);
// The background colour, 0x00BBGGRR.
void SetEditBackground(EditControl& edit, std::uint32_t color);

// Apply font: the active font (`font2` when `activeFont` is non-zero, else `font1`) over all
// the text. The font-apply counter is raised meanwhile, so the change is not an edit.
void ApplyFont(AppContext& context);

}  // namespace vemlo
