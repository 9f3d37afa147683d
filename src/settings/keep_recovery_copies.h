// The preference "Keep recovery copies": whether the unsaved document is kept in the recovery
// store. A registry value of its own beside the Settings record (whose layout stays as it
// is): one byte, 0 or 1; on when missing.
#pragma once

#include <string_view>

namespace vemlo {

class Registry;

inline constexpr std::string_view kKeepRecoveryCopiesValueName = "KeepRecoveryCopies";
inline constexpr std::string_view kKeepRecoveryCopiesLabel = "Keep recovery copies";

bool KeepRecoveryCopies(Registry& registry);
void SetKeepRecoveryCopies(Registry& registry, bool on);

}  // namespace vemlo
