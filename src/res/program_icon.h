// The program's icon, built into the program as PNG images at the desktop's sizes.
#pragma once

#include <span>
#include <string_view>

namespace vemlo {

// The sizes in pixels, smallest first.
std::span<const int> ProgramIconSizes();
// The PNG bytes of the icon at one of those sizes; empty for any other size.
std::string_view ProgramIconPng(int size);

}  // namespace vemlo
