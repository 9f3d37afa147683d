// Base64 without padding: RFC 4648 test strings, decoding quirks, round trips on both paths.
#include "transform/base64.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

// Decoding as the algorithm states it, group by group, for comparison.
Bytes ReferenceDecode(const Bytes& text) {
    // Works one group of four characters at a time, with no fast path, to give the engines
    // something plain to be compared with. Digits missing from the last group stay 0, and `have`
    // decides how many bytes it yields: 2 characters give one, 3 give two, 4 give three.
    constexpr auto table = BuildBase64DecodeTable();
    Bytes out;
    for (std::size_t g = 0; g < text.size(); g += 4) {
        unsigned d[4] = {};
        const std::size_t have = std::min<std::size_t>(4, text.size() - g);
        for (std::size_t k = 0; k < have; ++k) d[k] = table[text[g + k]];
        // The cast drops the bits that belong to the byte before. "YWJj" has the digits 24, 22, 9,
        // 35: 24 * 4 + 1 = 97, 22 * 16 + 2 = 354, cut to 98, and 9 * 64 + 35 = 611, cut to 99,
        // which is "abc".
        if (have >= 2) out.push_back(static_cast<std::uint8_t>(d[0] * 4 + d[1] / 16));
        if (have >= 3) out.push_back(static_cast<std::uint8_t>(d[1] * 16 + d[2] / 4));
        if (have >= 4) out.push_back(static_cast<std::uint8_t>(d[2] * 64 + d[3]));
    }
    return out;
}

std::string Encode(const Bytes& in, Engine e) {
    // Room for the text, its zero byte and one guard byte. The zero byte isn't in the returned
    // length, so a caller must provide one byte more than Base64EncodedLength() says.
    Bytes out(Base64EncodedLength(in.size()) + 2, 0xEE);
    const std::size_t n = Base64Encode(in, out.data(), e);
    EXPECT_EQ(n, Base64EncodedLength(in.size()));
    EXPECT_EQ(out[n], 0) << "the text is followed by a zero byte";
    EXPECT_EQ(out[n + 1], 0xEE);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes Decode(const Bytes& text, Engine e) {
    // Decoding adds no zero byte, so the one spare byte is a guard that must keep its filling.
    Bytes out(Base64DecodedLength(text.size()) + 1, 0xEE);
    const std::size_t n = Base64Decode(text, out.data(), e);
    EXPECT_EQ(n, Base64DecodedLength(text.size()));
    EXPECT_EQ(out[n], 0xEE);
    out.resize(n);
    return out;
}

class Base64Engines : public ::testing::TestWithParam<Engine> {};

// RFC 4648, section 10, with the padding left off as this program writes Base64.
TEST_P(Base64Engines, Rfc4648TestStringsWithoutPadding) {
    const struct {
        const char* data;
        const char* text;
    } cases[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
        {"a", "YQ"},        {"ab", "YWI"},        {"abcd", "YWJjZA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(B(c.data), GetParam()), c.text) << c.data;
        EXPECT_EQ(S(Decode(B(c.text), GetParam())), c.data) << c.text;
    }
}

TEST_P(Base64Engines, DecodingQuirks) {
    // In the line-end case the groups are "YW\r\n" and "Jj". The first has the digits 24, 22, 0, 0
    // and gives 0x61, 0x60, 0x00; the second has 9 and 35 and gives 9 * 4 + 2 = 0x26. A stray
    // character is thus not skipped but shifts what follows.
    const struct {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"YQ==", {'a', 0, 0}},                   // padding reads as value 0
        {"YWJjZ", {'a', 'b', 'c'}},              // a lone last character gives nothing
        {"YW\r\nJj", {0x61, 0x60, 0x00, 0x26}},  // line ends count as characters of value 0
        {"////", {0xFF, 0xFF, 0xFF}},
        {"++++", {0xFB, 0xEF, 0xBE}},
        {"\xC3\xA9\xFF\x80", {0, 0, 0}},  // bytes 0x80-0xFF read as 0
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(B(c.text), GetParam()), c.bytes) << c.text;
}

TEST_P(Base64Engines, RoundTripsEveryLengthAndLargeBinary) {
    // Lengths from 0 to 399 cover each remainder modulo 3 many times, with short texts as well as
    // longer ones.
    for (std::size_t n = 0; n < 400; ++n) {
        const Bytes data = test::RandomBytes(n, static_cast<std::uint32_t>(n + 7));
        const std::string text = Encode(data, GetParam());
        ASSERT_EQ(Decode(B(text), GetParam()), data) << n;
    }
    // 1 << 20 leaves a remainder of 1 when divided by 3, so the large text also ends in a partial
    // group.
    const Bytes big = test::RandomBytes(1 << 20, 99);
    ASSERT_EQ(Decode(B(Encode(big, GetParam())), GetParam()), big);
}

TEST_P(Base64Engines, AnyTextDecodesLikeTheGroupRuleSaysAlsoInPlace) {
    // The fixed seed gives both engines the same texts and makes a failing round repeatable.
    std::mt19937 rng(5);
    // Mostly alphabet characters with some strays, so some vector blocks are clean and
    // some are handed to the portable code.
    using namespace std::string_literals;
    // The alphabet stands twice before eight strays, so 128 of the 136 characters are valid. The s
    // suffix keeps the zero byte, where a plain C string would end.
    const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n\x80\xFF\x00-_"s;
    for (int round = 0; round < 200; ++round) {
        Bytes text =
            test::RandomFrom(std::string_view(alphabet.data(), alphabet.size()), rng() % 700, rng);
        // Every third round draws from the first 64 characters only, so the whole text is free of
        // strays.
        if (round % 3 == 0)
            for (auto& b : text) b = static_cast<std::uint8_t>(alphabet[rng() % 64]);
        const Bytes expected = ReferenceDecode(text);
        ASSERT_EQ(Decode(text, GetParam()), expected) << round;
        // Input and output share one buffer here. This comes last because it overwrites the text
        // the other two decodings read.
        const std::size_t n = Base64Decode(text, text.data(), GetParam());
        text.resize(n);
        ASSERT_EQ(text, expected) << "in place, round " << round;
    }
}

TEST_P(Base64Engines, DecodeTextRefusesFewerThanTwoCharacters) {
    for (const char* t : {"", "Y"}) {
        Bytes out(4, 0xEE);
        const auto r = Base64DecodeText(B(t), out.data(), GetParam());
        EXPECT_FALSE(r);
        EXPECT_EQ(r.refusal, kRefusalInvalidParameter);
        // A refusal must leave the output untouched, not just report the error.
        EXPECT_EQ(out, Bytes(4, 0xEE));
    }
    // Two characters are the least that is accepted, and one byte of room is enough for them.
    Bytes out(1);
    const auto r = Base64DecodeText(B("YQ"), out.data(), GetParam());
    ASSERT_TRUE(r);
    EXPECT_EQ(r.size, 1u);
    EXPECT_EQ(out[0], 'a');
}

// Runs each TEST_P above once per engine; the names returned below end up in the test names.
INSTANTIATE_TEST_SUITE_P(BothPaths, Base64Engines,
                         ::testing::Values(Engine::kBest, Engine::kPortable), [](const auto& info) {
                             return info.param == Engine::kBest ? "Best" : "Portable";
                         });

TEST(Base64, DecodeTableHoldsTheAlphabetAndZeroElsewhere) {
    constexpr auto table = BuildBase64DecodeTable();
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned c = 0; c < 256; ++c) {
        const auto pos = alphabet.find(static_cast<char>(c));
        // 'A' has position 0, the same value strays get, so the table alone can't tell them apart.
        EXPECT_EQ(table[c], pos == std::string::npos ? 0 : pos) << c;
    }
}

TEST(Base64, LengthFormulas) {
    for (std::size_t n = 0; n < 50; ++n) {
        // The two formulas undo each other: 5 bytes make 22 / 3 = 7 characters, and 7 characters
        // make 21 / 4 = 5 bytes. A single character gives 3 / 4 = 0 bytes.
        EXPECT_EQ(Base64EncodedLength(n), (4 * n + 2) / 3) << n;  // ceil(4n / 3)
        EXPECT_EQ(Base64DecodedLength(n), 3 * n / 4) << n;        // floor(3n / 4)
    }
}

}  // namespace
}  // namespace vemlo
