// RC4.
#include "transform/rc4.h"

#include <bit>
#include <cstring>
#include <utility>

#include "transform/wipe.h"

namespace vemlo {

void Rc4Key(Rc4State& state, std::span<const std::uint8_t> key) {
    for (unsigned k = 0; k < 256; ++k) state.s[k] = k;
    unsigned j = 0;
    const std::size_t n = key.size();
    for (unsigned k = 0, m = 0; k < 256; ++k) {
        j = (j + state.s[k] + key[m]) & 0xFF;
        std::swap(state.s[k], state.s[j]);
        if (++m == n) m = 0;
    }
    state.i = 0;
    state.j = 0;
}

namespace {

// One keystream byte; i and j live in registers across a whole buffer.
inline std::uint32_t NextByte(std::uint32_t* s, unsigned& i, unsigned& j) {
    i = (i + 1) & 0xFF;
    const std::uint32_t si = s[i];
    j = (j + si) & 0xFF;
    const std::uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    return s[(si + sj) & 0xFF];
}

}  // namespace

void Rc4Process(Rc4State& state, std::span<std::uint8_t> data) {
    std::uint32_t* const s = state.s;
    unsigned i = state.i, j = state.j;
    std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    std::size_t k = 0;
    // Eight keystream bytes gathered into a word and XORed at once (byte u of the word is
    // data byte k + u, so only on little-endian machines).
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= n; k += 8) {
            std::uint64_t stream = 0;
            for (int u = 0; u < 8; ++u) stream |= std::uint64_t{NextByte(s, i, j)} << (8 * u);
            std::uint64_t w;
            std::memcpy(&w, p + k, 8);
            w ^= stream;
            std::memcpy(p + k, &w, 8);
        }
    }
    for (; k < n; ++k) p[k] ^= static_cast<std::uint8_t>(NextByte(s, i, j));
    state.i = i;
    state.j = j;
}

void Rc4WithKey(std::span<std::uint8_t> data, std::span<const std::uint8_t> key) {
    Rc4State state;
    Rc4Key(state, key);
    Rc4Process(state, data);
    WipeBytes(&state, sizeof state);
}

}  // namespace vemlo
