// Byte tests for plain text, eight bytes a step, shared by the measuring and the layout.
#pragma once

#include <cstdint>
#include <cstring>

namespace vemlo::qsci {

// Whether each of the n bytes is printable ASCII (0x20 to 0x7E), and each style is `style`
// when styles is not null: eight bytes a step.
inline bool AllPrintable(const unsigned char* chars, const unsigned char* styles, unsigned char style, int n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto less = [](std::uint64_t x, std::uint64_t k) { return (x - k * kOnes) & ~x & kHigh; };
    int i = 0;
    std::uint64_t bad = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, chars + i, 8);
        bad |= less(x, 0x20) | (x & kHigh) | less(x ^ (0x7F * kOnes), 1);
        if (styles) {
            std::uint64_t y;
            std::memcpy(&y, styles + i, 8);
            bad |= less(y ^ (style * kOnes), 1);
        }
    }
    for (; i < n; ++i)
        if (chars[i] < 0x20 || chars[i] > 0x7E || (styles && styles[i] != style)) return false;
    return bad == 0;
}

}  // namespace vemlo::qsci
