// Halvane, the program's own byte cipher: a running key of two bytes, a step counter and a
// 256-entry table seeded from the passphrase. Each step is its own inverse, so the same
// call encrypts and decrypts.
#pragma once

#include <cstdint>
#include <span>

namespace vemlo {

struct HalvaneState {
    std::uint8_t a;
    std::uint8_t b;
    std::uint8_t c;
    std::uint8_t t[256];
};

// Resets and keys the state; overwrites each passphrase byte with 0 as it is absorbed.
void HalvaneKey(HalvaneState& state, std::span<std::uint8_t> passphrase);
// One step: y for x, and the state moves on (the same new state for x and for y).
std::uint8_t HalvaneStep(HalvaneState& state, std::uint8_t x);

// Runs every byte of data through HalvaneStep, in order, in place.
void HalvaneProcess(HalvaneState& state, std::span<std::uint8_t> data);

// Keys a fresh state with the passphrase (which is wiped), runs every byte of data through
// it in order, and wipes the state.
void HalvaneWithKey(std::span<std::uint8_t> data, std::span<std::uint8_t> passphrase);

}  // namespace vemlo
