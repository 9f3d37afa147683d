// PBKDF2-HMAC-SHA-1. The inner and outer HMAC states are keyed once and copied for every
// round, so a round costs two SHA-1 blocks.
#include "transform/pbkdf2.h"

#include <algorithm>
#include <cstring>

#include "transform/wipe.h"

namespace vemlo {

namespace {

// SHA-1 works on 64-byte blocks, and HMAC brings its key to exactly this size.
constexpr std::size_t kBlock = 64;

// The two keyed SHA-1 states of one HMAC key.
struct HmacKey {
    Sha1Context inner;
    Sha1Context outer;

    explicit HmacKey(std::span<const std::uint8_t> key) {
        std::uint8_t block[kBlock] = {};
        // A key longer than a block is replaced by its 20-byte digest, and a shorter one is filled
        // up with zeros from the initialiser. A key of exactly 64 bytes is used as it is.
        if (key.size() > kBlock) {
            Sha1Digest hashed = Sha1Of(key);
            std::memcpy(block, hashed.data(), hashed.size());
            WipeBytes(hashed.data(), hashed.size());
        } else if (!key.empty()) {
            std::memcpy(block, key.data(), key.size());
        }
        std::uint8_t pad[kBlock];
        // Each pad fills one whole SHA-1 block, so the work on the key is finished here and Of
        // starts from the stored states.
        for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
        Sha1Init(inner);
        Sha1Update(inner, pad);
        for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
        Sha1Init(outer);
        Sha1Update(outer, pad);
        // Both buffers give away the key, since a pad is the key block XORed with a constant.
        WipeBytes(pad, sizeof pad);
        WipeBytes(block, sizeof block);
    }
    ~HmacKey() {
        WipeBytes(&inner, sizeof inner);
        WipeBytes(&outer, sizeof outer);
    }
    // A copy would be a second set of keyed states in memory, so each key has one owner, whose
    // destructor wipes it.
    HmacKey(const HmacKey&) = delete;
    HmacKey& operator=(const HmacKey&) = delete;

    // HMAC of the message given in two parts.
    Sha1Digest Of(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second = {}) {
        // Hashing goes on in a copy, which leaves inner ready for the next call. An empty second
        // part adds nothing to the message.
        Sha1Context context = inner;
        Sha1Update(context, first);
        Sha1Update(context, second);
        Sha1Digest digest;
        Sha1Final(digest, context);
        context = outer;
        // The inner digest is taken in before Sha1Final writes the outer one over it, so one
        // variable serves both.
        Sha1Update(context, digest);
        Sha1Final(digest, context);
        return digest;
    }
};

}  // namespace

Sha1Digest HmacSha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    HmacKey keyed(key);
    return keyed.Of(message);
}

void Pbkdf2HmacSha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                    std::uint32_t iterations, std::span<std::uint8_t> out) {
    HmacKey keyed(password);
    // Zero iterations count as one, matching the loop below, which computes the first round in any
    // case.
    iterations = std::max<std::uint32_t>(iterations, 1);
    // Each turn yields 20 bytes and block numbers start at 1, as PBKDF2 defines. For 32 bytes of
    // output, block 1 gives 20 and block 2 the first 12 of its 20.
    for (std::uint32_t blockIndex = 1, offset = 0; offset < out.size(); ++blockIndex) {
        // The block number follows the salt as four bytes, highest first, whatever the machine's
        // byte order.
        const std::uint8_t index[4] = {static_cast<std::uint8_t>(blockIndex >> 24),
                                       static_cast<std::uint8_t>(blockIndex >> 16),
                                       static_cast<std::uint8_t>(blockIndex >> 8),
                                       static_cast<std::uint8_t>(blockIndex)};
        Sha1Digest u = keyed.Of(salt, index);
        Sha1Digest t = u;
        // The round that made u above is the first, so this loop adds iterations - 1 more, each
        // hashing the previous u and XORing it into t.
        for (std::uint32_t round = 1; round < iterations; ++round) {
            u = keyed.Of(u);
            for (std::size_t i = 0; i < t.size(); ++i) t[i] ^= u[i];
        }
        const std::size_t n = std::min<std::size_t>(t.size(), out.size() - offset);
        std::memcpy(out.data() + offset, t.data(), n);
        offset += static_cast<std::uint32_t>(n);
        WipeBytes(u.data(), u.size());
        WipeBytes(t.data(), t.size());
    }
}

bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    std::uint8_t difference = 0;
    // Differing bits are gathered and no byte ends the loop early. 0x41 against 0x43 sets 0x02,
    // which later equal bytes cannot clear.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

}  // namespace vemlo
