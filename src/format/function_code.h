// The function code of the hidden command (Ctrl+Shift+F12): a setting, the registry value
// "10044" under the program's key, kept as the bitwise complement of the upper-case code
// followed by a zero byte, so that it never stands in clear in the program's files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vemlo {

class Registry;

inline constexpr std::string_view kFunctionCodeValueName = "10044";

// The code in force when the value is missing, in the stored form.
inline constexpr std::uint8_t kDefaultFunctionCode[] = {0xAE, 0xAB, 0xAD, 0xA9, 0x00};

// The stored form from the registry (REG_BINARY), or the default when the value is missing,
// of another type, or empty.
std::vector<std::uint8_t> StoredFunctionCode(Registry& registry);

}  // namespace vemlo
