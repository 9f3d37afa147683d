// Byte operations: Fill's and Xor's answers, the in-place byte maps, Mask, Flip.
#include "transform/byte_ops.h"

#include <gtest/gtest.h>

#include "test_bytes.h"
#include "transform/complement.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

// A single character stands for itself, so "7" gives 0x37. Longer answers are read as numbers with
// C prefixes, so "010" is octal and gives 8. Only the low eight bits stay: 256 is 0x100 and gives
// 0x00.
TEST(Fill, AnswerGivesTheFillByte) {
    const struct {
        const char* answer;
        // An int, so that -1 lies outside the byte values 0 to 255.
        int byte;  // -1: no fill
    } cases[] = {
        {"", -1},      {"7", '7'}, {"07", 0x07},  {"0x7", 0x07},   {"65", 'A'},  {"0x41", 'A'},
        {"x", 'x'},    {" ", ' '}, {"256", 0x00}, {"0x1FF", 0xFF}, {"ab", 0x00},  // not a number: 0
        {"010", 0x08},
    };
    for (const auto& c : cases) {
        const auto fill = FillByteFromAnswer(c.answer);
        if (c.byte < 0) {
            EXPECT_FALSE(fill) << c.answer;
        } else {
            // Tests that there is an answer, not that it is nonzero: "256" must give a fill byte
            // whose value is 0. It must come before the dereference below.
            ASSERT_TRUE(fill) << c.answer;
            EXPECT_EQ(*fill, c.byte) << c.answer;
        }
    }
    Bytes b = B("hello");
    FillBytes(b, 'z');
    EXPECT_EQ(S(b), "zzzzz");
}

// The length decides about refusal, not the digits. With two characters, reading stops at the
// first one that is no hexadecimal digit: "1G" gives 1 and "G1" gives 0.
TEST(Xor, AnswerIsExactlyTwoHexadecimalCharacters) {
    const struct {
        const char* answer;
        int key;  // -1: refused
    } cases[] = {
        {"E4", 0xE4}, {"e4", 0xE4}, {"00", 0x00}, {"1G", 0x01}, {"G1", 0x00},
        {"", -1},     {"E", -1},    {"E4E", -1},  {"0xE4", -1},
    };
    for (const auto& c : cases) {
        const auto key = XorKeyFromAnswer(c.answer);
        if (c.key < 0) {
            EXPECT_FALSE(key) << c.answer;
        } else {
            ASSERT_TRUE(key) << c.answer;
            EXPECT_EQ(*key, c.key) << c.answer;
        }
    }
}

TEST(Xor, TwiceRestoresAndZeroKeyKeepsTheData) {
    const Bytes data = test::RandomBytes(1001, 1);
    Bytes b = data;
    XorBytes(b, 0xE4);
    // Compares with the formula byte by byte, since a function that did nothing would also pass
    // the restoring check below.
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], data[i] ^ 0xE4) << i;
    XorBytes(b, 0xE4);
    EXPECT_EQ(b, data);
    XorBytes(b, 0x00);
    EXPECT_EQ(b, data);
}

TEST(Mask, XorsWithTheMaskAndIgnoresItsTail) {
    const Bytes data = test::RandomBytes(333, 2);
    const Bytes mask = test::RandomBytes(400, 3);
    Bytes b = data;
    XorWithMask(b, mask);
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], data[i] ^ mask[i]);
    // A mask of exactly 333 bytes undoes what the 400-byte mask did, so the 67 bytes past the data
    // had no part in it.
    XorWithMask(b, std::span(mask).first(data.size()));
    EXPECT_EQ(b, data);
}

TEST(ByteMaps, WorkedCases) {
    const auto run = [](void (*op)(std::span<std::uint8_t>), std::string s) {
        Bytes b = B(s);
        op(b);
        return S(b);
    };
    EXPECT_EQ(run(Rot13Bytes, "abc NOP 123 \xE1\xFF"), "nop ABC 123 \xE1\xFF");
    EXPECT_EQ(run(Rot13Bytes, "Why did the chicken cross the road?"),
              "Jul qvq gur puvpxra pebff gur ebnq?");
    EXPECT_EQ(run(TabsToSpaces, "a\tb\t\tc"), "a b  c");
    EXPECT_EQ(run(ReverseBytes, "ab\r\n"), "\n\rba");  // CR LF becomes LF CR
    EXPECT_EQ(run(ShuffleBytes, "abcde"), "badce");    // odd last byte stays
    // Eighteen bytes, to go past sixteen: the last pair XY must be swapped like the ones before
    // it.
    EXPECT_EQ(run(ShuffleBytes, "0123456789abcdefXY"), "1032547698badcfeYX");
    using namespace std::string_literals;
    EXPECT_EQ(run(WipeNonAscii, "a\t\r\n\x01\x7F\x80\xFF\0~ "s), "a\t\r\n     ~ ");
}

TEST(ByteMaps, WipeNonAsciiKeepsExactlyTabLfCrAndPrintableAscii) {
    Bytes all(256);
    // The counter is wider than a byte; a uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (unsigned c = 0; c < 256; ++c) all[c] = static_cast<std::uint8_t>(c);
    WipeNonAscii(all);
    for (unsigned c = 0; c < 256; ++c) {
        const bool keep = c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0x7E);
        EXPECT_EQ(all[c], keep ? c : 0x20) << c;
    }
}

TEST(ByteMaps, InvolutionsRestoreRandomBinaryOfEveryLength) {
    // Starts with the empty span and takes in odd lengths, where ShuffleBytes has a last byte
    // without a partner.
    for (std::size_t n = 0; n < 70; ++n) {
        const Bytes data = test::RandomBytes(n, static_cast<std::uint32_t>(n));
        for (auto op : {Rot13Bytes, ReverseBytes, ShuffleBytes, Complement}) {
            Bytes b = data;
            op(b);
            op(b);
            ASSERT_EQ(b, data) << n;
        }
    }
    // Applying an operation twice cannot tell it from one that does nothing, so Complement's
    // values are checked here: 0x5A becomes 0xA5.
    Bytes flip{0x00, 0xFF, 0x5A};
    Complement(flip);
    EXPECT_EQ(flip, (Bytes{0xFF, 0x00, 0xA5}));
}

}  // namespace
}  // namespace vemlo
