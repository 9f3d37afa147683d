// The accelerator table "ACCEL1": 44 rows, in table order. A virtual-key row matches the key
// with exactly its modifiers; a character row matches the typed character code.
#pragma once

#include <cstdint>
#include <span>

namespace vemlo {

struct AcceleratorRow {
    enum Type : std::uint8_t { VirtKey, Char };
    Type type;
    std::uint16_t key;  // a virtual-key code, or a character code
    bool shift;
    bool ctrl;
    bool alt;
    std::uint16_t id;
};

// The virtual-key codes the table uses.
inline constexpr std::uint16_t kVkEscape = 0x1B, kVkDelete = 0x2E, kVkF1 = 0x70;

std::span<const AcceleratorRow> Accel1();

}  // namespace vemlo
