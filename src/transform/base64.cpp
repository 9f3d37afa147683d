// Base64 conversions: portable table code and AVX2 code chosen at run time. The vector
// paths follow the well-known shuffle-and-multiply scheme; a decoding block holding any
// byte outside the alphabet is handed to the portable code, which reads it as 0.
#include "transform/base64.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Turns each 3 bytes into 4 characters and back. When the caller allows the best engine and the
// processor has AVX2, a vector loop takes as many whole blocks as it can and returns how much
// input it used; the portable code does the rest, or everything if no vector loop ran. The two can
// be joined because the blocks are whole groups: 24 bytes when encoding, 32 characters when
// decoding.
#define VEMLO_BASE64_AVX2 1
#endif

namespace vemlo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr auto kDecode = BuildBase64DecodeTable();

// Two characters for every 12-bit value, first character in the low byte.
constexpr std::array<std::uint16_t, 4096> MakeCharPairs() {
    std::array<std::uint16_t, 4096> t{};
    for (unsigned v = 0; v < 4096; ++v)
        t[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[v >> 6]) |
                                          static_cast<unsigned char>(kAlphabet[v & 63]) << 8);
    return t;
}
constexpr auto kCharPairs = MakeCharPairs();

std::size_t EncodePortable(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    std::size_t i = 0, o = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const std::uint32_t v =
            std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        // The upper 12 bits of the group give the first two characters, the lower 12 the last two.
        // On a little-endian machine the pair's low byte is stored first, which keeps the
        // characters in order.
        std::memcpy(out + o, &kCharPairs[v >> 12], 2);
        std::memcpy(out + o + 2, &kCharPairs[v & 0xFFF], 2);
    }
    // The bits left over are filled up with zeros and no "=" follows: the single byte 0x4D gives
    // "TQ", and 0x4D 0x61 gives "TWE".
    if (n - i == 1) {
        out[o++] = kAlphabet[in[i] >> 2];
        out[o++] = kAlphabet[(in[i] & 3) << 4];
    } else if (n - i == 2) {
        out[o++] = kAlphabet[in[i] >> 2];
        out[o++] = kAlphabet[(in[i] & 3) << 4 | in[i + 1] >> 4];
        out[o++] = kAlphabet[(in[i + 1] & 15) << 2];
    }
    return o;
}

// Decodes whole groups and a short last group; safe in place (byte 3g+k is written only
// after characters 4g..4g+3 were read).
std::size_t DecodePortable(const std::uint8_t* text, std::size_t n, std::uint8_t* out) {
    std::size_t r = 0, w = 0;
    for (; r + 4 <= n; r += 4, w += 3) {
        // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes 4D 61 6E.
        // Padding counts as characters of value 0, so "TQ==" gives 4D 00 00, three bytes and not
        // one.
        const std::uint32_t v = std::uint32_t{kDecode[text[r]]} << 18 |
                                std::uint32_t{kDecode[text[r + 1]]} << 12 |
                                std::uint32_t{kDecode[text[r + 2]]} << 6 | kDecode[text[r + 3]];
        out[w] = static_cast<std::uint8_t>(v >> 16);
        out[w + 1] = static_cast<std::uint8_t>(v >> 8);
        out[w + 2] = static_cast<std::uint8_t>(v);
    }
    const std::size_t rest = n - r;
    // One character left over holds only 6 bits and gives no byte. Two give one byte, three give
    // two.
    if (rest >= 2) {
        const std::uint8_t d0 = kDecode[text[r]], d1 = kDecode[text[r + 1]];
        const std::uint8_t d2 = rest == 3 ? kDecode[text[r + 2]] : 0;
        out[w++] = static_cast<std::uint8_t>(d0 << 2 | d1 >> 4);
        if (rest == 3) out[w++] = static_cast<std::uint8_t>(d1 << 4 | d2 >> 2);
    }
    return w;
}

#ifdef VEMLO_BASE64_AVX2
__attribute__((target("avx2"))) inline __m256i EncodeTranslate(__m256i v) {
    const __m256i lut =
        _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71, -4,
                         -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    // Makes a table index from each value: 0 to 51 become 0, and 52 to 63 become 1 to 12.
    __m256i idx = _mm256_subs_epu8(v, _mm256_set1_epi8(51));
    // The comparison yields -1 where v is above 25, so subtracting it adds 1. Upper case now has
    // index 0, lower case 1, digits 2 to 11, "+" 12 and "/" 13. The table holds what to add: value
    // 26 has index 1, and 26 + 71 = 97 is "a".
    idx = _mm256_sub_epi8(idx, _mm256_cmpgt_epi8(v, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(v, _mm256_shuffle_epi8(lut, idx));
}

// 24 bytes to 32 characters per step; reads 4 bytes beyond each 24, so stops 4 early.
__attribute__((target("avx2"))) std::size_t EncodeAvx2(const std::uint8_t* in, std::size_t n,
                                                       std::uint8_t* out) {
    // Copies each 3 bytes a, b, c as b, a, c, b, so that both 16-bit halves hold, unbroken, the
    // bits of two characters.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0,
                                            2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    std::size_t i = 0, o = 0;
    for (; i + 28 <= n; i += 24, o += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12));
        __m256i v = _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), spread);
        // t0 and t1 take the first and third character of each group, t2 and t3 the second and
        // fourth. The multiplications stand in for shifts that differ between neighbouring 16-bit
        // words: the high half of a product with 0x0040 is a shift right by 10, the low half with
        // 0x0010 a shift left by 4.
        const __m256i t0 = _mm256_and_si256(v, _mm256_set1_epi32(0x0fc0fc00));
        const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
        const __m256i t2 = _mm256_and_si256(v, _mm256_set1_epi32(0x003f03f0));
        const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
        v = _mm256_or_si256(t1, t3);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), EncodeTranslate(v));
    }
    return i;
}

// 32 characters to 24 bytes per step. Returns the characters consumed.
__attribute__((target("avx2"))) std::size_t DecodeAvx2(const std::uint8_t* text, std::size_t n,
                                                       std::uint8_t* out) {
    const __m256i lutLo =
        _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                         0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                         0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi =
        _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                         -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i gather = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                            2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t r = 0, w = 0;
    for (; r + 32 <= n; r += 32, w += 24) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + r));
        // The shift works on 32-bit units and brings in bits of the neighbouring byte; the mask
        // removes them.
        const __m256i hiN = _mm256_and_si256(_mm256_srli_epi32(s, 4), nibble);
        const __m256i loN = _mm256_and_si256(s, nibble);
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiN);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, loN);
        // A byte is outside the alphabet when its two table entries share a bit. For "=" (0x3D)
        // they are 0x1B and 0x02, which share 0x02. One such byte sends all 32 characters to the
        // portable code, and the loop then steps on as usual.
        if (!_mm256_testz_si256(lo, hi)) {
            DecodePortable(text + r, 32, out + w);
            continue;
        }
        // The high half of the byte picks the amount to add. "/" shares its high half with "+", so
        // the comparison's -1 moves it to an entry of its own: 47 + 16 = 63, while "+" gives 43 +
        // 19 = 62.
        const __m256i roll =
            _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(s, slash), hiN));
        s = _mm256_add_epi8(s, roll);
        // Joins neighbours in two steps, first * 64 + second, then first * 4096 + second. For
        // "TWFu" that is 1238 and 366, then 0x4D616E.
        s = _mm256_maddubs_epi16(s, _mm256_set1_epi32(0x01400140));
        s = _mm256_madd_epi16(s, _mm256_set1_epi32(0x00011000));
        // Puts the three bytes of each number in order, 12 together in each 128-bit half. The byte
        // shuffle cannot cross the halves, so the permutation after it closes the gap.
        s = _mm256_shuffle_epi8(s, gather);
        s = _mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        // Stores 16 and then 8 bytes, exactly the 24 decoded. A full 32-byte store could run past
        // an out buffer of just Base64DecodedLength bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w), _mm256_castsi256_si128(s));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + w + 16), _mm256_extracti128_si256(s, 1));
    }
    return r;
}
#endif

}  // namespace

std::size_t Base64Encode(std::span<const std::uint8_t> in, std::uint8_t* out, Engine engine) {
    std::size_t done = 0;
#ifdef VEMLO_BASE64_AVX2
    // EncodeAvx2 is compiled for AVX2 whatever the build's own target, so it may be called only
    // after this check of the processor.
    if (engine == Engine::kBest && Cpu().avx2) done = EncodeAvx2(in.data(), in.size(), out);
#else
    (void)engine;
#endif
    // For 52 bytes the vector loop takes 48 and writes 64 characters; the portable code turns the
    // last 4 bytes into 6 more, 70 in all.
    const std::size_t o =
        done / 3 * 4 + EncodePortable(in.data() + done, in.size() - done, out + done / 3 * 4);
    out[o] = 0;
    return o;
}

std::size_t Base64Decode(std::span<const std::uint8_t> text, std::uint8_t* out, Engine engine) {
    std::size_t done = 0;
#ifdef VEMLO_BASE64_AVX2
    if (engine == Engine::kBest && Cpu().avx2) done = DecodeAvx2(text.data(), text.size(), out);
#else
    (void)engine;
#endif
    return done / 4 * 3 +
           DecodePortable(text.data() + done, text.size() - done, out + done / 4 * 3);
}

SizeResult Base64DecodeText(std::span<const std::uint8_t> text, std::uint8_t* out, Engine engine) {
    // Fewer than 2 characters cannot make a byte; out is left untouched.
    if (text.size() < 2) return SizeResult::Refused(kRefusalInvalidParameter);
    return SizeResult::Done(Base64Decode(text, out, engine));
}

}  // namespace vemlo
