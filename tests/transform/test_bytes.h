// Small helpers for the engine tests: byte strings from text and random data.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vemlo::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
inline std::string S(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Random text over a small alphabet, so that the patterns an operation looks for occur often.
inline Bytes RandomFrom(std::string_view alphabet, std::size_t n, std::mt19937& rng) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(alphabet[rng() % alphabet.size()]);
    return out;
}

inline Bytes FromHex(std::string_view hex) {
    Bytes out;
    int half = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (half < 0) {
            half = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(half << 4 | v));
            half = -1;
        }
    }
    return out;
}

}  // namespace vemlo::test
