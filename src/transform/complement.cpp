// Bitwise NOT over a buffer, a machine word at a time.
#include "transform/complement.h"

#include <cstring>

namespace vemlo {

void Complement(std::span<std::uint8_t> bytes) {
    std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        w = ~w;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
}

}  // namespace vemlo
