// RC4, the published stream cipher: the key schedule and the keystream XORed over data.
#pragma once

#include <cstdint>
#include <span>

namespace vemlo {

// The permutation and the two indices of one RC4 run. Each entry (a byte value) is kept in a
// word of its own: byte-wide entries make the keystream loop markedly slower.
struct Rc4State {
    std::uint32_t s[256];
    std::uint32_t i;
    std::uint32_t j;
};

// The key schedule; key is 1 to 256 bytes.
void Rc4Key(Rc4State& state, std::span<const std::uint8_t> key);
// XORs data with the next data.size() keystream bytes.
void Rc4Process(Rc4State& state, std::span<std::uint8_t> data);

// Encrypts or decrypts data with a fresh state keyed by key, from the first keystream
// byte on (nothing dropped); the state is wiped afterwards.
void Rc4WithKey(std::span<std::uint8_t> data, std::span<const std::uint8_t> key);

}  // namespace vemlo
