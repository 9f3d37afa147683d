// Byte operations, word-at-a-time where the bytes do not depend on each other.
#include "transform/byte_ops.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "transform/hex.h"
#include "transform/number.h"

namespace vemlo {

namespace {

// Rewrites byte buffers in place through lookup tables, eight-byte words or standard algorithms,
// always keeping their length. Two small parsers turn a typed answer into the single byte that the
// fill and XOR operations take, and give no value for an answer they refuse. The tables are built
// at compile time and never change, so the operations share no mutable state and can run in any
// order.
constexpr std::array<std::uint8_t, 256> MakeRot13() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned v = c;
        if ((c >= 'A' && c <= 'M') || (c >= 'a' && c <= 'm')) v = c + 13;
        if ((c >= 'N' && c <= 'Z') || (c >= 'n' && c <= 'z')) v = c - 13;
        t[c] = static_cast<std::uint8_t>(v);
    }
    return t;
}
constexpr auto kRot13 = MakeRot13();

constexpr std::array<std::uint8_t, 256> MakeWipe() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool keep = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E);
        t[c] = static_cast<std::uint8_t>(keep ? c : 0x20);
    }
    return t;
}
constexpr auto kWipe = MakeWipe();

}  // namespace

std::optional<std::uint8_t> FillByteFromAnswer(std::string_view answer) {
    if (answer.empty()) return std::nullopt;
    if (answer.size() == 1) return static_cast<std::uint8_t>(answer[0]);
    return static_cast<std::uint8_t>(ParseNumber(answer, nullptr, 0) & 0xFF);
}

void FillBytes(std::span<std::uint8_t> bytes, std::uint8_t fill) {
    std::memset(bytes.data(), fill, bytes.size());
}

void TabsToSpaces(std::span<std::uint8_t> bytes) {
    std::replace(bytes.begin(), bytes.end(), std::uint8_t{0x09}, std::uint8_t{0x20});
}

void WipeNonAscii(std::span<std::uint8_t> bytes) {
    for (auto& b : bytes) b = kWipe[b];
}

void ReverseBytes(std::span<std::uint8_t> bytes) {
    std::reverse(bytes.begin(), bytes.end());
}

void ShuffleBytes(std::span<std::uint8_t> bytes) {
    std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        // Going through memcpy lets the word be read and written at an address of any alignment.
        std::memcpy(&w, p + i, 8);
        // The low byte of each 16-bit lane moves up and the high byte moves down. Bytes 11 22 load
        // on a little-endian machine as 0x2211, become 0x1122 and are stored as 22 11.
        w = (w & 0x00FF00FF00FF00FFull) << 8 | (w >> 8 & 0x00FF00FF00FF00FFull);
        std::memcpy(p + i, &w, 8);
    }
    // At most seven bytes remain. With 11 bytes the word loop takes 0 to 7, this swaps 8 and 9,
    // and byte 10 stays.
    for (; i + 2 <= n; i += 2) std::swap(p[i], p[i + 1]);
}

void Rot13Bytes(std::span<std::uint8_t> bytes) {
    for (auto& b : bytes) b = kRot13[b];
}

std::optional<std::uint8_t> XorKeyFromAnswer(std::string_view answer) {
    // The length is the only ground for refusal. Characters that are not digits still give a key
    // by the pair rules: "4G" gives 0x04 and "G4" gives 0x00.
    if (answer.size() != 2) return std::nullopt;
    std::uint8_t key = 0;
    HexPairsToBytes({reinterpret_cast<const std::uint8_t*>(answer.data()), 2}, &key);
    return key;
}

void XorBytes(std::span<std::uint8_t> bytes, std::uint8_t key) {
    std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    // The multiplication copies the key into all eight bytes, with no carry between them: 0x5A
    // becomes 0x5A5A5A5A5A5A5A5A.
    const std::uint64_t k = 0x0101010101010101ull * key;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        w ^= k;
        std::memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] ^= key;
}

void XorWithMask(std::span<std::uint8_t> bytes, std::span<const std::uint8_t> mask) {
    std::uint8_t* p = bytes.data();
    const std::uint8_t* m = mask.data();
    // Taking the smaller size keeps both accesses in bounds.
    const std::size_t n = std::min(bytes.size(), mask.size());
    for (std::size_t i = 0; i < n; ++i) p[i] ^= m[i];
}

}  // namespace vemlo
