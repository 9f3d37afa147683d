// Byte-wise bitwise NOT over a buffer: the stored Settings record, the built-in website
// address and the Flip operation all use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vemlo {

// Complements every byte of the buffer in place; an empty buffer is left alone.
void Complement(std::span<std::uint8_t> bytes);

}  // namespace vemlo
