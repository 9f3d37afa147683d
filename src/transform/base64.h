// Base64 in the standard alphabet, written without padding or line breaks, and read back
// without checking characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "transform/cpu.h"
#include "transform/refusal.h"

namespace vemlo {

// ceil(4n / 3): the length of the text Base64Encode writes for n bytes.
constexpr std::size_t Base64EncodedLength(std::size_t n) {
    return n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0);
}
// floor(3n / 4): the number of bytes Base64Decode writes for n characters.
constexpr std::size_t Base64DecodedLength(std::size_t n) {
    return n / 4 * 3 + (n % 4 ? n % 4 - 1 : 0);
}

// The decoding table: every byte value 0, then each alphabet character its value 0-63. So
// "=", line ends and every other byte outside the alphabet read as 0.
constexpr std::array<std::uint8_t, 256> BuildBase64DecodeTable() {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::uint8_t, 256> t{};
    for (unsigned k = 0; k < 64; ++k)
        t[static_cast<unsigned char>(kAlphabet[k])] = static_cast<std::uint8_t>(k);
    return t;
}

// Writes the text of in, then a zero byte, into out (at least Base64EncodedLength + 1
// bytes). Returns the text's length.
std::size_t Base64Encode(std::span<const std::uint8_t> in, std::uint8_t* out,
                         Engine engine = Engine::kBest);

// Decodes groups of four characters, each byte written only when the characters it needs
// are present, into out (at least Base64DecodedLength bytes; out may be text.data()).
// Returns the number of bytes written.
std::size_t Base64Decode(std::span<const std::uint8_t> text, std::uint8_t* out,
                         Engine engine = Engine::kBest);

// Ctrl+Base64: refused (invalid parameter) below 2 characters, else Base64Decode.
SizeResult Base64DecodeText(std::span<const std::uint8_t> text, std::uint8_t* out,
                            Engine engine = Engine::kBest);

}  // namespace vemlo
