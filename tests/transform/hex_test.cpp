// Bin/Hex both ways, on the vector path and the portable path.
#include "transform/hex.h"

#include <gtest/gtest.h>

#include <string>

#include "test_bytes.h"
#include "transform/number.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

// The parameter picks the engine, and each TEST_P below runs once for each value listed at
// BothPaths.
class HexEngines : public ::testing::TestWithParam<Engine> {};

TEST_P(HexEngines, BytesToHexWritesUpperCaseDigitsHighHalfFirst) {
    const struct {
        Bytes in;
        std::string hex;
    } cases[] = {
        {B("abc"), "616263"},
        {{0x00, 0xFF, 0x0F, 0xF0, 0x9A}, "00FF0FF09A"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // One byte more than the digits need, set to 0xEE, so that a write past the end shows.
        Bytes out(2 * c.in.size() + 1, 0xEE);
        EXPECT_EQ(BytesToHex(c.in, out.data(), GetParam()), c.hex.size());
        EXPECT_EQ(S(Bytes(out.begin(), out.begin() + c.hex.size())), c.hex);
        EXPECT_EQ(out.back(), 0xEE) << "wrote past 2 * L";
    }
}

TEST_P(HexEngines, EveryPairReadsAsParseNumberReadsIt) {
    // All 65536 pairs, laid out so that both the vector blocks and the tails see them.
    Bytes text;
    // The pair c0, c1 becomes output byte c0 * 256 + c1. '1' and 'G' are 49 and 71, so their
    // result, 0x01, stands at 12615.
    for (unsigned c0 = 0; c0 < 256; ++c0)
        for (unsigned c1 = 0; c1 < 256; ++c1) {
            text.push_back(static_cast<std::uint8_t>(c0));
            text.push_back(static_cast<std::uint8_t>(c1));
        }
    Bytes out(text.size() / 2);
    ASSERT_EQ(HexPairsToBytes(text, out.data(), GetParam()), out.size());
    for (unsigned c0 = 0; c0 < 256; ++c0)
        for (unsigned c1 = 0; c1 < 256; ++c1) {
            // The array has no closing zero, so its length of 2 is passed along with it.
            const char pair[2] = {static_cast<char>(c0), static_cast<char>(c1)};
            const auto expected = static_cast<std::uint8_t>(ParseNumber({pair, 2}, nullptr, 16));
            ASSERT_EQ(out[c0 * 256 + c1], expected) << "pair " << c0 << "," << c1;
        }
}

TEST_P(HexEngines, PairEdgeCases) {
    const struct {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"0D0A", {0x0D, 0x0A}}, {"0d0a", {0x0D, 0x0A}}, {"d0", {0xD0}}, {"1G", {0x01}},
        {"G1", {0x00}},         {" 7", {0x07}},         {"zz", {0x00}}, {"\r\n", {0x00}},
        {"E4", {0xE4}},         {"e4", {0xE4}},         {"0x", {0x00}},
    };
    for (const auto& c : cases) {
        Bytes out(c.bytes.size());
        HexPairsToBytes(B(c.text), out.data(), GetParam());
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST_P(HexEngines, RoundTripInPlaceForEveryLengthAndStrayCharacters) {
    for (std::size_t n = 0; n < 300; ++n) {
        const Bytes data = test::RandomBytes(n, static_cast<std::uint32_t>(n));
        Bytes buf(2 * n);
        BytesToHex(data, buf.data(), GetParam());
        // Empty text is refused rather than turned into zero bytes, so the way back has nothing to
        // check for n = 0.
        if (n == 0) continue;
        const auto r = HexTextToBytes(buf, GetParam());
        ASSERT_TRUE(r);
        ASSERT_EQ(r.size, n);
        // The bytes are written over the front half of the text they came from; only the first n
        // bytes are the result.
        ASSERT_EQ(Bytes(buf.begin(), buf.begin() + n), data) << n;
    }
    // One bad character inside a long text spoils only its own pair, in place.
    std::string text(200, 'A');
    // Pair 50 is then "Ax". Reading stops at the 'x' with the single digit A, which gives 0x0A,
    // not 0xA0.
    text[101] = 'x';  // second character of pair 50
    Bytes buf = B(text);
    ASSERT_TRUE(HexTextToBytes(buf, GetParam()));
    for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(buf[k], k == 50 ? 0x0A : 0xAA) << k;
}

// The empty text has an even length but is refused too: at least one pair is needed. A refusal
// must leave the buffer as it was.
TEST_P(HexEngines, HexToBytesRefusesOddAndShortText) {
    for (const char* t : {"", "A", "ABC", "0D0A0"}) {
        Bytes buf = B(t);
        const Bytes before = buf;
        const auto r = HexTextToBytes(buf, GetParam());
        EXPECT_FALSE(r) << t;
        EXPECT_EQ(r.refusal, kRefusalInvalidParameter);
        EXPECT_EQ(buf, before);
    }
    Bytes two = B("ff");
    const auto r = HexTextToBytes(two, GetParam());
    ASSERT_TRUE(r);
    EXPECT_EQ(r.size, 1u);
    EXPECT_EQ(two[0], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, HexEngines, ::testing::Values(Engine::kBest, Engine::kPortable),
                         [](const auto& info) {
                             // The name becomes the last part of the test's full name, so a
                             // failure shows which engine it belongs to.
                             return info.param == Engine::kBest ? "Best" : "Portable";
                         });

// HexPairsToBytes drops the fifth character and reports 2, where HexTextToBytes refuses an odd
// length. The third output byte must keep its 0xEE.
TEST(HexPairsToBytes, AnOddLastCharacterIsIgnored) {
    Bytes out(3, 0xEE);
    EXPECT_EQ(HexPairsToBytes(B("41424"), out.data()), 2u);
    EXPECT_EQ(out, (Bytes{0x41, 0x42, 0xEE}));
}

}  // namespace
}  // namespace vemlo
