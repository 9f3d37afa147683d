// RC4.
#include "transform/rc4.h"

#include "transform/wipe.h"

namespace vemlo {

void Rc4Key(Rc4State& state, std::span<const std::uint8_t> key) {
    for (unsigned k = 0; k < 256; ++k) state.s[k] = static_cast<std::uint8_t>(k);
    std::uint8_t j = 0;
    const std::size_t n = key.size();
    for (unsigned k = 0, m = 0; k < 256; ++k) {
        j = static_cast<std::uint8_t>(j + state.s[k] + key[m]);
        std::swap(state.s[k], state.s[j]);
        if (++m == n) m = 0;
    }
    state.i = 0;
    state.j = 0;
}

void Rc4Process(Rc4State& state, std::span<std::uint8_t> data) {
    // Indices in full-width registers; the state's bytes are read and written directly.
    std::uint8_t* const s = state.s;
    unsigned i = state.i, j = state.j;
    std::uint8_t* p = data.data();
    std::uint8_t* const end = p + data.size();
    for (; p != end; ++p) {
        i = (i + 1) & 0xFF;
        const unsigned si = s[i];
        j = (j + si) & 0xFF;
        const unsigned sj = s[j];
        s[i] = static_cast<std::uint8_t>(sj);
        s[j] = static_cast<std::uint8_t>(si);
        *p ^= s[(si + sj) & 0xFF];
    }
    state.i = static_cast<std::uint8_t>(i);
    state.j = static_cast<std::uint8_t>(j);
}

void Rc4WithKey(std::span<std::uint8_t> data, std::span<const std::uint8_t> key) {
    Rc4State state;
    Rc4Key(state, key);
    Rc4Process(state, data);
    WipeBytes(&state, sizeof state);
}

}  // namespace vemlo
