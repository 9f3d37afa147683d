// Lines as a binary file has them, for tests of how such text wraps: runs of NULs, bytes
// of any value (machine code) and NUL-ended identifiers, each line 60 to 1260 bytes long
// and ending in CR LF, the same for the same count.
#pragma once

#include <cstdint>
#include <string>

namespace vemlo::test {

inline std::string BinaryLines(int count) {
    std::uint32_t x = 2463534242u;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    std::string text;
    for (int line = 0; line < count; ++line) {
        const std::uint32_t length = 60 + next() % 1200;
        for (std::uint32_t i = 0; i < length;) {
            const std::uint32_t kind = next() % 3, n = 4 + next() % 40;
            for (std::uint32_t k = 0; k < n && i < length; ++k, ++i) {
                char c = '\0';
                if (kind == 1) c = static_cast<char>(next() & 0xFF);
                if (kind == 2) c = k % 12 == 11 ? '\0' : static_cast<char>('a' + next() % 26);
                if (c == '\r' || c == '\n') c = '\0';
                text += c;
            }
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace vemlo::test
