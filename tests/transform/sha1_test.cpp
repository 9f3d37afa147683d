// SHA-1 known answers (FIPS 180-1 appendices A-C, RFC 3174 test 4), streaming with several
// chunk sizes, on the SHA-instruction path and the portable path; the digest text.
#include "transform/sha1.h"

#include <gtest/gtest.h>

#include <string>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;

// digestText has the form that Sha1DigestText returns, so a result can be compared as it stands.
// One side of that comparison is a std::string, so EXPECT_EQ looks at the characters and not at
// the pointers.
struct KnownAnswer {
    std::string message;
    const char* digestText;
};

std::vector<KnownAnswer> KnownAnswers() {
    std::string rfc3174Test4;
    for (int i = 0; i < 80; ++i) rfc3174Test4 += "01234567";
    // The 56-byte message just misses fitting one 64-byte block: 56 + 1 padding byte + 8 length
    // bytes = 65, so a second is needed. The last message is 80 * 8 = 640 bytes, ten full blocks,
    // so its padding takes an eleventh.
    return {
        {"abc", "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D"},      // FIPS 180-1 A
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // FIPS 180-1 B
         "84983E44 1C3BD26E BAAE4AA1 F95129E5 E54670F1"},
        {std::string(1000000, 'a'), "34AA973C D4C4DAA4 F61EEB2B DBAD2731 6534016F"},  // C
        {"", "DA39A3EE 5E6B4B0D 3255BFEF 95601890 AFD80709"},
        {rfc3174Test4, "DEA356A2 CDDD90C7 A7ECEDC5 EBB56393 4F460452"},
    };
}

class Sha1Engines : public ::testing::TestWithParam<Engine> {};

TEST_P(Sha1Engines, KnownAnswersInOneCall) {
    for (const auto& k : KnownAnswers())
        EXPECT_EQ(Sha1DigestText(Sha1Of(B(k.message), GetParam())), k.digestText)
            << k.message.size() << " bytes";
}

TEST_P(Sha1Engines, KnownAnswersStreamedInChunksOfEverySize) {
    for (const auto& k : KnownAnswers()) {
        const Bytes m = B(k.message);
        // 55 and 56 lie on either side of the padding limit, 63 to 65 around a block edge. The
        // empty message never enters the inner loop, so its digest comes from the init, the empty
        // update and the final alone.
        for (std::size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 1000u, 4096u}) {
            Sha1Context c;
            Sha1Init(c, GetParam());
            for (std::size_t i = 0; i < m.size(); i += chunk)
                Sha1Update(c, std::span(m).subspan(i, std::min(chunk, m.size() - i)));
            Sha1Update(c, {});  // a count of 0 changes nothing
            Sha1Digest d;
            Sha1Final(d, c);
            EXPECT_EQ(Sha1DigestText(d), k.digestText) << m.size() << " bytes, chunk " << chunk;
        }
    }
}

TEST_P(Sha1Engines, PaddingBoundariesAgreeWithThePortablePath) {
    // Lengths around the 56-byte padding limit and block edges, against the portable code.
    for (std::size_t n = 0; n < 300; ++n) {
        // The length is also the seed, so the number printed on a failure is enough to rebuild the
        // message.
        const Bytes m = test::RandomBytes(n, static_cast<std::uint32_t>(n));
        EXPECT_EQ(Sha1Of(m, GetParam()), Sha1Of(m, Engine::kPortable)) << n;
    }
}

TEST_P(Sha1Engines, FinalWipesTheContext) {
    Sha1Context c;
    Sha1Init(c, GetParam());
    // These 40 bytes are less than one 64-byte block, so they have to wait in the context until
    // Sha1Final pads them.
    Sha1Update(c, B("secret text that must not stay in memory"));
    Sha1Digest d;
    Sha1Final(d, c);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&c);
    // The count runs over the whole object, so a single nonzero byte in any field fails the test.
    EXPECT_EQ(std::count(raw, raw + sizeof c, 0), static_cast<std::ptrdiff_t>(sizeof c));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Sha1Engines,
                         ::testing::Values(Engine::kBest, Engine::kPortable), [](const auto& info) {
                             return info.param == Engine::kBest ? "Best" : "Portable";
                         });

TEST(Sha1, TheBestPathUsesTheShaInstructionsWhereTheProcessorHasThem) {
    Sha1Context c;
    Sha1Init(c);
    EXPECT_EQ(c.vector, Cpu().sha);
    // The same context is set up again, so the flag left by the first call must be overwritten.
    Sha1Init(c, Engine::kPortable);
    EXPECT_FALSE(c.vector);
}

TEST(Sha1, DigestTextIsFiveGroupsOfEightUpperCaseDigits) {
    Sha1Digest d;
    for (int i = 0; i < 20; ++i) d[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::string text = Sha1DigestText(d);
    EXPECT_EQ(text, "A0A1A2A3 A4A5A6A7 A8A9AAAB ACADAEAF B0B1B2B3");
    // 5 * 8 digits + 4 spaces = 44, so no space trails.
    EXPECT_EQ(text.size(), 44u);
}

}  // namespace
}  // namespace vemlo
