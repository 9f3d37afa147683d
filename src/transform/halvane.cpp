// Halvane.
#include "transform/halvane.h"

#include <cstring>

#include "transform/wipe.h"

namespace vemlo {

namespace {

// The step on local copies of the state (kept in registers across a whole buffer).
inline std::uint8_t Step(std::uint8_t& a, std::uint8_t& b, std::uint8_t& c, std::uint8_t* t,
                         std::uint8_t x) {
    // These entries are read before the table is written below, because the entry at c or c ^ 0x80
    // may be one of them.
    const std::uint8_t t0 = t[a], t1 = t[t0], t2 = t[b], t3 = t[t2];
    // Bits under 0x55 choose the entry and only bits under 0xAA change, so the same lookup can be
    // repeated on the result to undo it. The lines down to y form a mirrored sequence: fed with y,
    // they pass through t7, t6, t5 and t4 and end at x.
    const std::uint8_t t4 = x ^ (t[(x & 0x55) ^ a] & 0xAA);
    const std::uint8_t t5 = t4 ^ (t[(t4 & 0xAA) ^ b] & 0x55);
    const std::uint8_t t6 =
        t5 ^ static_cast<std::uint8_t>(a + b) ^ static_cast<std::uint8_t>(t0 + t2);
    const std::uint8_t t7 = t6 ^ (t[(t6 & 0xAA) ^ b] & 0x55);
    const std::uint8_t y = t7 ^ (t[(t7 & 0x55) ^ a] & 0xAA);
    // t5 ^ t6 is the same in both directions, as are y & x, x ^ y and t5 & t6 below. That keeps
    // the encrypting and decrypting states in step.
    t[c] ^= a ^ t5 ^ t6;
    t[c ^ 0x80] ^= b ^ t5 ^ t6;
    const std::uint8_t oldA = a;
    a = static_cast<std::uint8_t>((y & x) + t3 + oldA + 1);
    b = b ^ x ^ y ^ (t5 & t6) ^ t1;
    c = static_cast<std::uint8_t>(c + 1);
    return y;
}

}  // namespace

std::uint8_t HalvaneStep(HalvaneState& state, std::uint8_t x) {
    return Step(state.a, state.b, state.c, state.t, x);
}

void HalvaneKey(HalvaneState& state, std::span<std::uint8_t> passphrase) {
    state.a = state.b = state.c = 0;
    std::memset(state.t, 0, sizeof state.t);
    // Bytes past the 256th wrap round and are XORed in again from entry 0. The whole table is
    // seeded before the first step, since steps read from all over it.
    for (std::size_t i = 0; i < passphrase.size(); ++i) state.t[i % 256] ^= passphrase[i];
    for (auto& byte : passphrase) {
        HalvaneStep(state, byte);
        byte = 0;
    }
    WipeBytes(passphrase.data(), passphrase.size());
    // The outputs are dropped; only the state matters. Over 256 steps c goes full circle, so each
    // table entry is changed twice, once as c and once as c ^ 0x80. This also runs for an empty
    // passphrase.
    for (unsigned k = 0; k < 256; ++k) HalvaneStep(state, static_cast<std::uint8_t>(k));
}

void HalvaneProcess(HalvaneState& state, std::span<std::uint8_t> data) {
    // The copies are written back at the end, so a later call continues the stream: data processed
    // in several pieces gives the same bytes as in one call.
    std::uint8_t a = state.a, b = state.b, c = state.c;
    for (auto& byte : data) byte = Step(a, b, c, state.t, byte);
    state.a = a;
    state.b = b;
    state.c = c;
}

void HalvaneWithKey(std::span<std::uint8_t> data, std::span<std::uint8_t> passphrase) {
    HalvaneState state;
    HalvaneKey(state, passphrase);
    HalvaneProcess(state, data);
    WipeBytes(&state, sizeof state);
}

}  // namespace vemlo
