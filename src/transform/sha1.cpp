// SHA-1: a portable block function and one on the x86 SHA instructions, chosen per context.
#include "transform/sha1.h"

#include <cstring>
#include <utility>

#include "transform/wipe.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VEMLO_SHA1_SHANI 1
#endif

namespace vemlo {

namespace {

inline std::uint32_t Rol(std::uint32_t x, int n) {
    return x << n | x >> (32 - n);
}

inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void BlocksPortable(std::uint32_t h[5], const std::uint8_t* data, std::size_t blocks) {
    for (; blocks; --blocks, data += 64) {
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(data + 4 * t);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                w[t & 15] =
                    Rol(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            }
            std::uint32_t f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t temp = Rol(a, 5) + f + e + w[t & 15] + k;
            e = d;
            d = c;
            c = Rol(b, 30);
            b = a;
            a = temp;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        WipeBytes(w, sizeof w);
    }
}

#ifdef VEMLO_SHA1_SHANI
#define VEMLO_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds (group g of 20) and the message schedule steps that group can take: word
// group j >= 4 is msg1(W[j-4], W[j-3]) at group j-3, then ^ W[j-2], then msg2 with W[j-1].
template <int g>
VEMLO_SHA_TARGET inline void Group(__m128i& abcd, __m128i& e0, __m128i& e1, __m128i (&m)[4]) {
    __m128i& e = g % 2 == 0 ? e0 : e1;
    __m128i& saved = g % 2 == 0 ? e1 : e0;
    if constexpr (g == 0)
        e = _mm_add_epi32(e, m[0]);
    else
        e = _mm_sha1nexte_epu32(e, m[g % 4]);
    saved = abcd;
    if constexpr (g >= 3 && g <= 18) m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
    abcd = _mm_sha1rnds4_epu32(abcd, e, g / 5);
    if constexpr (g >= 2 && g <= 17) m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[g % 4]);
    if constexpr (g >= 1 && g <= 16) m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[g % 4]);
}

template <int... g>
VEMLO_SHA_TARGET inline void AllGroups(std::integer_sequence<int, g...>, __m128i& abcd, __m128i& e0,
                                       __m128i& e1, __m128i (&m)[4]) {
    (Group<g>(abcd, e0, e1, m), ...);
}

VEMLO_SHA_TARGET void BlocksShaNi(std::uint32_t h[5], const std::uint8_t* data,
                                  std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
    for (; blocks; --blocks, data += 64) {
        const __m128i abcdSave = abcd, e0Save = e0;
        __m128i e1;
        __m128i m[4];
        for (int q = 0; q < 4; ++q)
            m[q] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * q)), byteSwap);
        AllGroups(std::make_integer_sequence<int, 20>{}, abcd, e0, e1, m);
        e0 = _mm_sha1nexte_epu32(e0, e0Save);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}
#endif

void Blocks(Sha1Context& c, const std::uint8_t* data, std::size_t blocks) {
#ifdef VEMLO_SHA1_SHANI
    if (c.vector) return BlocksShaNi(c.h, data, blocks);
#endif
    BlocksPortable(c.h, data, blocks);
}

}  // namespace

void Sha1Init(Sha1Context& context, Engine engine) {
    static constexpr std::uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                  0xC3D2E1F0};
    std::memcpy(context.h, kInitial, sizeof kInitial);
    context.byteCount = 0;
    std::memset(context.block, 0, sizeof context.block);
#ifdef VEMLO_SHA1_SHANI
    context.vector = engine == Engine::kBest && Cpu().sha;
#else
    (void)engine;
    context.vector = false;
#endif
}

void Sha1Update(Sha1Context& context, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty span may carry no address at all
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::size_t used = context.byteCount % 64;
    context.byteCount += n;
    if (used) {
        const std::size_t take = std::min(n, 64 - used);
        std::memcpy(context.block + used, p, take);
        p += take;
        n -= take;
        used += take;
        if (used < 64) return;
        Blocks(context, context.block, 1);
    }
    Blocks(context, p, n / 64);
    p += n / 64 * 64;
    n %= 64;
    if (n) std::memcpy(context.block, p, n);
}

void Sha1Final(Sha1Digest& digest, Sha1Context& context) {
    const std::uint64_t bits = context.byteCount * 8;
    std::size_t used = context.byteCount % 64;
    context.block[used++] = 0x80;
    if (used > 56) {
        std::memset(context.block + used, 0, 64 - used);
        Blocks(context, context.block, 1);
        used = 0;
    }
    std::memset(context.block + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i)
        context.block[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Blocks(context, context.block, 1);
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<std::uint8_t>(context.h[i] >> (24 - 8 * k));
    WipeBytes(&context, sizeof context);
}

Sha1Digest Sha1Of(std::span<const std::uint8_t> bytes, Engine engine) {
    Sha1Context context;
    Sha1Init(context, engine);
    Sha1Update(context, bytes);
    Sha1Digest digest;
    Sha1Final(digest, context);
    return digest;
}

std::string Sha1DigestText(const Sha1Digest& digest) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(44);
    for (int i = 0; i < 20; ++i) {
        if (i && i % 4 == 0) text += ' ';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

}  // namespace vemlo
