// Hexadecimal conversions: a portable table path and an AVX2 path chosen at run time.
#include "transform/hex.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Converts bytes to upper-case hexadecimal text and back. When the caller's engine choice and the
// processor allow it, an AVX2 loop handles whole blocks of 32 bytes and returns how many it did;
// the table loop then finishes from that point, or does everything. Both routes follow the same
// rules, also for pairs that are not two digits, which still produce a byte. Decoding may write
// over its own input, and the last function here relies on that.
#define VEMLO_HEX_AVX2 1
#endif

namespace vemlo {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Each entry holds two characters ready to be copied out together: 0x4F gives 0x4634, stored as
// '4' then 'F'. This depends on little-endian byte order.
constexpr std::array<std::uint16_t, 256> MakeHexPairs() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)  // little-endian: the first character in the low byte
        t[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(kDigits[b >> 4]) |
                                          static_cast<unsigned char>(kDigits[b & 15]) << 8);
    return t;
}
constexpr auto kHexPairs = MakeHexPairs();

constexpr std::array<std::uint8_t, 256> MakeDigitValues() {
    std::array<std::uint8_t, 256> t{};
    // 0xFF marks a character that is no digit, so a test for less than 16 is enough to tell them
    // apart.
    for (auto& v : t) v = 0xFF;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
    for (unsigned c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (unsigned c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    return t;
}
constexpr auto kDigitValue = MakeDigitValues();

// One pair read as ParseNumber(base 16) reads the two-character text "c0 c1".
inline std::uint8_t PairValue(std::uint8_t c0, std::uint8_t c1) {
    const std::uint8_t d0 = kDigitValue[c0], d1 = kDigitValue[c1];
    // "4F" gives 0x4F, "4G" stops after the first digit and gives 0x04, " 7" skips the blank and
    // gives 0x07, and "G7" gives 0.
    if (d0 < 16) return d1 < 16 ? static_cast<std::uint8_t>(d0 << 4 | d1) : d0;
    if (c0 == ' ' || c0 == '\t') return d1 < 16 ? d1 : 0;
    return 0;
}

void BytesToHexPortable(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    // The output grows twice as fast as the input is read, so out must not overlap in.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &kHexPairs[in[i]], 2);
}

void PairsToBytesPortable(const std::uint8_t* text, std::size_t pairs, std::uint8_t* out) {
    // Both characters are read before out[k] is written, and k never passes 2 * k, so out may be
    // the text itself.
    for (std::size_t k = 0; k < pairs; ++k) out[k] = PairValue(text[2 * k], text[2 * k + 1]);
}

#ifdef VEMLO_HEX_AVX2
__attribute__((target("avx2"))) std::size_t BytesToHexAvx2(const std::uint8_t* in, std::size_t n,
                                                           std::uint8_t* out) {
    // The sixteen digits appear twice because the shuffle looks up within each 128-bit half
    // separately.
    const __m256i lut = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                         'C', 'D', 'E', 'F', '0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        // There is no shift for single bytes; the 16-bit shift brings in bits from the
        // neighbouring byte, which the mask removes.
        const __m256i hi =
            _mm256_shuffle_epi8(lut, _mm256_and_si256(_mm256_srli_epi16(x, 4), low4));
        const __m256i lo = _mm256_shuffle_epi8(lut, _mm256_and_si256(x, low4));
        const __m256i a = _mm256_unpacklo_epi8(hi, lo);  // bytes 0-7 | 16-23
        const __m256i b = _mm256_unpackhi_epi8(hi, lo);  // bytes 8-15 | 24-31
        // Unpacking also works per half, leaving the text out of order. 0x20 joins the low halves,
        // for bytes 0 to 15, and 0x31 the high halves, for bytes 16 to 31.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                            _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32),
                            _mm256_permute2x128_si256(a, b, 0x31));
    }
    return i;
}

// Digit values of 32 characters; false when any of them is not a hexadecimal digit.
__attribute__((target("avx2"))) inline bool DigitsAvx2(__m256i x, __m256i* values) {
    // Characters below '0' wrap round to large values. The minimum with 9 then equals the value
    // only for 0 to 9, which serves as an unsigned comparison.
    const __m256i t = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(9)), t);
    // Setting bit 0x20 makes capitals small: 'C' (0x43) becomes 0x63, u is 2 and the digit value
    // 12. No character outside A-F and a-f lands in the range 0 to 5.
    const __m256i u =
        _mm256_sub_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(u, _mm256_set1_epi8(5)), u);
    *values = _mm256_blendv_epi8(_mm256_add_epi8(u, _mm256_set1_epi8(10)), t, isDigit);
    return _mm256_movemask_epi8(_mm256_or_si256(isDigit, isLetter)) == -1;
}

// Whole blocks of 64 characters; a block with any other character is read pair by pair.
__attribute__((target("avx2"))) std::size_t PairsToBytesAvx2(const std::uint8_t* text,
                                                             std::size_t pairs, std::uint8_t* out) {
    // The low byte of each weight, 0x10, meets the first character. "4F" gives 4 * 16 + 15 * 1 =
    // 79, which is 0x4F.
    const __m256i weights = _mm256_set1_epi16(0x0110);  // first character x16, second x1
    std::size_t k = 0;
    for (; k + 32 <= pairs; k += 32) {
        const std::uint8_t* src = text + 2 * k;
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        __m256i v0, v1;
        const bool ok0 = DigitsAvx2(x0, &v0);
        const bool ok1 = DigitsAvx2(x1, &v1);
        if (ok0 && ok1) {
            const __m256i w0 = _mm256_maddubs_epi16(v0, weights);
            const __m256i w1 = _mm256_maddubs_epi16(v1, weights);
            // Packing takes quarters alternately from w0 and w1; 0xD8 puts them back in order 0,
            // 2, 1, 3. Each sum is at most 255, so the saturation never alters a value.
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(w0, w1), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
        } else {
            // The block is already loaded, so writing in place cannot clobber unread input.
            alignas(32) std::uint8_t block[64];
            _mm256_store_si256(reinterpret_cast<__m256i*>(block), x0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(block + 32), x1);
            PairsToBytesPortable(block, 32, out + k);
        }
    }
    return k;
}
#endif

}  // namespace

std::size_t BytesToHex(std::span<const std::uint8_t> in, std::uint8_t* out, Engine engine) {
    std::size_t done = 0;
#ifdef VEMLO_HEX_AVX2
    if (engine == Engine::kBest && Cpu().avx2) done = BytesToHexAvx2(in.data(), in.size(), out);
#else
    (void)engine;
#endif
    // Starts where the vector loop stopped, or at 0 if it did not run; each byte done accounts for
    // two characters of output.
    BytesToHexPortable(in.data() + done, in.size() - done, out + 2 * done);
    return 2 * in.size();
}

std::size_t HexPairsToBytes(std::span<const std::uint8_t> text, std::uint8_t* out, Engine engine) {
    // An odd last character is ignored: "ABC" gives the one byte 0xAB.
    const std::size_t pairs = text.size() / 2;
    std::size_t done = 0;
#ifdef VEMLO_HEX_AVX2
    if (engine == Engine::kBest && Cpu().avx2) done = PairsToBytesAvx2(text.data(), pairs, out);
#else
    (void)engine;
#endif
    PairsToBytesPortable(text.data() + 2 * done, pairs - done, out + done);
    return pairs;
}

SizeResult HexTextToBytes(std::span<std::uint8_t> text, Engine engine) {
    // Empty text and odd lengths are refused before anything is written, so the buffer is then
    // unchanged.
    if (text.size() < 2 || text.size() % 2 != 0)
        return SizeResult::Refused(kRefusalInvalidParameter);
    // Only the first half of the buffer receives bytes; the second half still holds the old text,
    // so the returned count tells how much is result.
    return SizeResult::Done(HexPairsToBytes(text, text.data(), engine));
}

}  // namespace vemlo
