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

// Eight keystream bytes, the first in the lowest byte, for i + 1 == base, a multiple of 8
// (so the eight entries s[base..base+7] are the i side of all eight steps).
//
// RC4 is byte-serial; what limits it is the chain j -> s[i] -> j. Loading s[i] after the
// previous step's store to s[j] makes the processor wait for that store (it may be the
// same entry: one time in 256), so the eight s[i] are loaded before any store, and a step
// whose j lands on an entry still ahead in the block reloads the rest (rare, and a
// predictable branch). The chain is then one addition per byte.
inline std::uint64_t EightBytes(std::uint32_t* s, unsigned base, std::uint8_t& j) {
    std::uint32_t* const b = s + base;
    std::uint32_t v[8];
    for (int u = 0; u < 8; ++u) v[u] = b[u];
    std::uint64_t stream = 0;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
    for (int u = 0; u < 8; ++u) {
        const std::uint32_t si = v[u];
        j = static_cast<std::uint8_t>(j + si);
        const std::uint32_t sj = s[j];
        b[u] = sj;
        s[j] = si;
        stream |= std::uint64_t{s[static_cast<std::uint8_t>(si + sj)]} << (8 * u);
        // j inside the block: the entries not used yet are loaded again (those already
        // used are loaded too; one test is cheaper than two).
        if (static_cast<std::uint8_t>(j - base) < 8) [[unlikely]] {
            for (int x = u + 1; x < 8; ++x) v[x] = b[x];
        }
    }
    return stream;
}

}  // namespace

void Rc4Process(Rc4State& state, std::span<std::uint8_t> data) {
    std::uint32_t* const s = state.s;
    unsigned i = state.i, j = state.j;
    std::uint8_t* p = data.data();
    const std::size_t n = data.size();
    std::size_t k = 0;
    // Byte by byte until the next i starts a block of eight entries.
    for (; k < n && (i & 7) != 7; ++k) p[k] ^= static_cast<std::uint8_t>(NextByte(s, i, j));
    // Eight keystream bytes gathered into a word and XORed at once (byte u of the word is
    // data byte k + u, so only on little-endian machines). The loop keeps few values live
    // (a pointer, its end, the block's first i and j), so that none waits in memory.
    if constexpr (std::endian::native == std::endian::little) {
        std::uint8_t* q = p + k;
        std::uint8_t* const end = q + ((n - k) & ~std::size_t{7});
        unsigned base = (i + 1) & 0xFF;
        std::uint8_t j8 = static_cast<std::uint8_t>(j);
        for (; q != end; q += 8) {
            const std::uint64_t stream = EightBytes(s, base, j8);
            base = (base + 8) & 0xFF;
            std::uint64_t w;
            std::memcpy(&w, q, 8);
            w ^= stream;
            std::memcpy(q, &w, 8);
        }
        k = static_cast<std::size_t>(q - p);
        i = (base - 1) & 0xFF;
        j = j8;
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
