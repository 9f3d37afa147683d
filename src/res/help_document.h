// The help document: an RTF document (code page 1252) built into the program.
#pragma once

#include <string_view>

namespace vemlo {

std::string_view HelpDocument();

}  // namespace vemlo
