// Bytes as hexadecimal text and back (Bin/Hex), and the pair reader of hexadecimal answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "transform/cpu.h"
#include "transform/refusal.h"

namespace vemlo {

// Writes two upper-case digits per byte, high half first, into out (at least 2 * in.size()
// bytes; no terminator). Returns 2 * in.size().
std::size_t BytesToHex(std::span<const std::uint8_t> in, std::uint8_t* out,
                       Engine engine = Engine::kBest);

// Reads text.size() / 2 pairs of characters, each on its own in base 16 (as ParseNumber
// reads "XY"), and writes the low byte of each as one output byte. A bad character ends only
// its own pair: "1G" gives 0x01, "G1" 0x00, " 7" 0x07. out may be text.data() (the engine
// writes byte k only after reading characters 2k and 2k+1). An odd last character is ignored.
// Returns the number of bytes written.
std::size_t HexPairsToBytes(std::span<const std::uint8_t> text, std::uint8_t* out,
                            Engine engine = Engine::kBest);

// Ctrl+Bin/Hex: hexadecimal text to bytes in place. Refused (invalid parameter) unless the
// length is even and at least 2; otherwise the new length is half the old one.
SizeResult HexTextToBytes(std::span<std::uint8_t> text, Engine engine = Engine::kBest);

}  // namespace vemlo
