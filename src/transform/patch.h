// Patch: every occurrence of one byte string replaced by another of the same length, in one
// left-to-right pass (matches never overlap; replaced bytes are not searched again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vemlo {

// The Patch box's answers are usable when the first holds at least two characters, an even
// number, and the second exactly as many.
bool PatchArgumentsValid(std::string_view find, std::string_view replace);

// An answer as bytes (HexPairsToBytes; characters are not checked). out must hold
// answer.size() / 2 bytes. Returns that count.
std::size_t PatchArgumentToBytes(std::string_view answer, std::uint8_t* out);

// Replaces every occurrence of find by replace (both the same non-zero length, else
// nothing happens) and returns how many there were.
std::uint64_t PatchScan(std::span<std::uint8_t> data, std::span<const std::uint8_t> find,
                        std::span<const std::uint8_t> replace);

// The same pass taken in pieces: replaces the matches that start at *position or later and
// before limit (a match may run past limit), and moves *position to where the pass goes on.
// Calls with growing limits, up to data.size(), give exactly PatchScan's result.
std::uint64_t PatchScanPiece(std::span<std::uint8_t> data, std::span<const std::uint8_t> find,
                             std::span<const std::uint8_t> replace, std::size_t* position,
                             std::size_t limit);

// "Patched N occurrence(s)"
std::string PatchMessage(std::uint64_t count);

}  // namespace vemlo
