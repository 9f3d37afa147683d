// The byte operations of the Format menu that need no key material: Fill, Tabs to Spaces,
// Wipe Non-ASCII, Reverse, Shuffle, Rot13, Xor and Mask (Flip is Complement, complement.h).
// All work in place over exactly the bytes given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vemlo {

// Fill's answer: one character is that byte; a longer answer is read in the Hex/Dec number
// syntax and its low 8 bits taken ("7" is '7', "07" and "0x7" are 0x07). Empty: none (the
// operation ends without a change).
std::optional<std::uint8_t> FillByteFromAnswer(std::string_view answer);
void FillBytes(std::span<std::uint8_t> bytes, std::uint8_t fill);

// Every TAB becomes one space.
void TabsToSpaces(std::span<std::uint8_t> bytes);
// Every byte but TAB, LF, CR and 0x20-0x7E becomes a space.
void WipeNonAscii(std::span<std::uint8_t> bytes);
// The byte order reversed.
void ReverseBytes(std::span<std::uint8_t> bytes);
// Bytes 0 and 1, 2 and 3, ... change places; an odd last byte stays.
void ShuffleBytes(std::span<std::uint8_t> bytes);
// Letters A-Z and a-z move 13 places round their alphabet; every other byte stays.
void Rot13Bytes(std::span<std::uint8_t> bytes);

// Xor's answer: exactly two characters, read as one hexadecimal pair (HexPairsToBytes);
// anything else is refused (none: the prompt asks again).
std::optional<std::uint8_t> XorKeyFromAnswer(std::string_view answer);
void XorBytes(std::span<std::uint8_t> bytes, std::uint8_t key);
// Mask: byte i XOR mask byte i; mask must hold at least bytes.size() bytes (the rest of it
// is ignored).
void XorWithMask(std::span<std::uint8_t> bytes, std::span<const std::uint8_t> mask);

}  // namespace vemlo
