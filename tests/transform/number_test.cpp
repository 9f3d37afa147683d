// ParseNumber and ParseNumber64: the Hex/Dec syntax, fixed bases, end positions and wrap-around.
#include "transform/number.h"

#include <gtest/gtest.h>

namespace vemlo {
namespace {

struct NumberCase {
    const char* text;
    unsigned base;
    std::uint32_t value;
    std::size_t end;
};

TEST(ParseNumber, HexDecSyntaxAndFixedBases) {
    const NumberCase cases[] = {
        {"10", 0, 10, 2},
        {"0xA", 0, 10, 3},
        {"0xa", 0, 10, 3},
        {" 0x1F", 0, 31, 5},
        {"\t 7", 0, 7, 3},
        {"010", 0, 8, 3},  // leading 0: octal
        {"08", 0, 0, 1},   // the 0 counts as a digit, 8 is no octal digit
        {"0", 0, 0, 1},
        {"0X1A", 0, 0, 1},  // only a lower-case x marks hexadecimal
        {"0x", 0, 0, 0},    // no digit: end at the very start
        {"12abc", 0, 12, 2},
        {"-5", 0, 0, 0},  // no sign
        {"+5", 0, 0, 0},
        {"", 0, 0, 0},
        {"  ", 0, 0, 0},  // blanks skipped, still no digit: end at the start
        {"4294967295", 0, 4294967295u, 10},
        {"4294967296", 0, 0, 10},  // wraps modulo 2^32
        {"4294967306", 0, 10, 10},
        {"ff", 16, 255, 2},
        {"0xff", 16, 255, 4},
        {"FF", 16, 255, 2},
        {"fg", 16, 15, 1},
        {"0x", 16, 0, 0},
        {"0xx", 0, 0, 0},
        {"0x0x1F", 0, 0, 3},  // one prefix only
        {"777", 8, 511, 3},
        {"78", 8, 7, 1},
        {"101", 2, 5, 3},
        {"102", 2, 2, 2},
        {"zz", 36, 35 * 36 + 35, 2},
        {"Zz", 36, 35 * 36 + 35, 2},
        {"z{", 36, 35, 1},  // '{' is past 'z': no digit
        {"9:", 10, 9, 1},   // ':' lies between '9' and 'A': no digit
        {"12", 1, 0, 0},    // bases outside 2-36 read nothing
        {"12", 37, 0, 0},
    };
    for (const auto& c : cases) {
        std::size_t end = 99;
        EXPECT_EQ(ParseNumber(c.text, &end, c.base), c.value)
            << '"' << c.text << "\" base " << c.base;
        EXPECT_EQ(end, c.end) << '"' << c.text << "\" base " << c.base;
    }
}

TEST(ParseNumber, TheViewEndsTheTextAndAZeroByteEndsTheNumber) {
    std::size_t end = 0;
    EXPECT_EQ(ParseNumber(std::string_view("1234", 2), &end, 10), 12u);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(ParseNumber(std::string_view("12\0"
                                           "34",
                                           5),
                          &end, 10),
              12u);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(ParseNumber("0x10", nullptr, 0), 16u);  // end position not asked for
}

// Positions and sizes past 4 GiB: the 64-bit value, and ParseNumber keeps its low 32 bits.
TEST(ParseNumber64, ReadsValuesPast32BitsAndWrapsModulo2To64) {
    struct Case {
        const char* text;
        unsigned base;
        std::uint64_t value;
        std::size_t end;
    } cases[] = {
        {"4294967296", 0, 4294967296ull, 10},
        {"4294967306", 10, 4294967306ull, 10},
        {"0x100000001", 0, 0x100000001ull, 11},
        {"0x7fffffffffffffff", 0, 0x7FFFFFFFFFFFFFFFull, 18},
        {"0xffffffffffffffff", 0, 0xFFFFFFFFFFFFFFFFull, 18},
        {"18446744073709551616", 0, 0, 20},  // wraps modulo 2^64
        {"18446744073709551627", 0, 11, 20},
        {"040000000000", 0, 0x100000000ull, 12},  // octal
        {"12abc", 0, 12, 2},
        {"-5", 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::size_t end = 99;
        EXPECT_EQ(ParseNumber64(c.text, &end, c.base), c.value) << '"' << c.text << '"';
        EXPECT_EQ(end, c.end) << '"' << c.text << '"';
        EXPECT_EQ(ParseNumber(c.text, &end, c.base), static_cast<std::uint32_t>(c.value))
            << '"' << c.text << '"';
        EXPECT_EQ(end, c.end) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace vemlo
