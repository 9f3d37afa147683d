// Case mapping in both modes: Latin-1 letters, UTF-8 letters that keep their length, bytes
// that are no letters or no UTF-8, the zero byte that ends the conversion; capitalising.
#include "transform/case_map.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

std::string Lower(std::string s, CaseMode m) {
    Bytes b = B(s);
    LowerCase(b, m);
    return S(b);
}
std::string Upper(std::string s, CaseMode m) {
    Bytes b = B(s);
    UpperCase(b, m);
    return S(b);
}

TEST(CaseMap, Latin1Letters) {
    const CaseMode m = CaseMode::kLatin1;
    EXPECT_EQ(Lower("ABC xyz \xC0\xC9\xDE \xD7", m), "abc xyz \xE0\xE9\xFE \xD7");  // x sign stays
    EXPECT_EQ(Upper("abc XYZ \xE0\xE9\xFE \xF7\xFF\xDF\xB5", m),
              "ABC XYZ \xC0\xC9\xDE \xF7\xFF\xDF\xB5");
    // Every byte: upper then lower gives back every lower-case letter, and nothing but
    // letters ever changes.
    for (unsigned c = 0; c < 256; ++c) {
        Bytes one{static_cast<std::uint8_t>(c)};
        UpperCase(one, m);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        EXPECT_EQ(one[0], letter ? c - 32 : c) << c;
    }
}

TEST(CaseMap, Utf8LettersThatKeepTheirLength) {
    const CaseMode m = CaseMode::kUtf8;
    const struct {
        const char* lower;
        const char* upper;
    } pairs[] = {
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},                // été / ÉTÉ
        {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"},  // Greek
        {"\xD0\xB6\xD1\x8F", "\xD0\x96\xD0\xAF"},                  // Cyrillic
        {"\xC4\x81\xC4\x83", "\xC4\x80\xC4\x82"},                  // Latin Extended-A pairs
        {"\xE1\xB8\x81", "\xE1\xB8\x80"},                          // 3-byte: U+1E01 / U+1E00
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                  // 4-byte: Deseret
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(Upper(p.lower, m), p.upper) << p.lower;
        EXPECT_EQ(Lower(p.upper, m), p.lower) << p.upper;
    }
    // Whose other case has another length: unchanged. U+0131 dotless i -> I (1 byte),
    // U+212A Kelvin sign -> k (1 byte), U+1E9E capital sharp s -> U+00DF (2 bytes).
    EXPECT_EQ(Upper("\xC4\xB1", m), "\xC4\xB1");
    EXPECT_EQ(Lower("\xE2\x84\xAA", m), "\xE2\x84\xAA");
    EXPECT_EQ(Lower("\xE1\xBA\x9E", m), "\xE1\xBA\x9E");
}

TEST(CaseMap, Utf8LeavesBytesThatAreNotUtf8) {
    const CaseMode m = CaseMode::kUtf8;
    EXPECT_EQ(Upper("\xE9t\xE9", m), "\xE9T\xE9");  // Latin-1 bytes in UTF-8 mode
    EXPECT_EQ(Upper("\xC3", m), "\xC3");            // cut-off sequence
    EXPECT_EQ(Upper("\xC3\xA9\xC3", m), "\xC3\x89\xC3");
    EXPECT_EQ(Upper("\xC1\xA1", m), "\xC1\xA1");                  // overlong 'a'
    EXPECT_EQ(Upper("\xED\xA0\x80z", m), "\xED\xA0\x80Z");        // a surrogate
    EXPECT_EQ(Upper("\xF4\x90\x80\x80", m), "\xF4\x90\x80\x80");  // past U+10FFFF
}

TEST(CaseMap, AZeroByteEndsLowerAndUpperCase) {
    for (CaseMode m : {CaseMode::kLatin1, CaseMode::kUtf8}) {
        using namespace std::string_literals;
        EXPECT_EQ(Lower("AB\0CD"s, m), "ab\0CD"s);
        EXPECT_EQ(Upper("ab\0cd"s, m), "AB\0cd"s);
        Bytes fold = B("ab\0cd"s);
        FoldForOrdering(fold, m);  // the ordering key goes on past zero bytes
        EXPECT_EQ(S(fold), "AB\0CD"s);
    }
}

TEST(CaseMap, LengthNeverChangesOnRandomBytes) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        Bytes b = test::RandomBytes(500, seed);
        const std::size_t n = b.size();
        UpperCase(b, CaseMode::kUtf8);
        LowerCase(b, CaseMode::kUtf8);
        EXPECT_EQ(b.size(), n);
    }
}

TEST(CapitaliseWords, OnlyAsciiLettersAfterSpaceLfOrTab) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"hello wORLD\ttab", "Hello WORLD\tTab"},
        {"a\r\nb", "A\r\nB"},
        {"x\ry", "X\ry"},  // after a lone CR: stays
        {"(word) -dash", "(word) -dash"},
        {" \xE9t\xE9 \xC3\xA9", " \xE9t\xE9 \xC3\xA9"},  // 0x80-0xFF untouched
    };
    for (const auto& c : cases) {
        Bytes b = B(c.in);
        CapitaliseWords(b);
        EXPECT_EQ(S(b), c.out) << c.in;
    }
}

TEST(Utf8SequenceLength, ValidSequencesOnly) {
    const struct {
        const char* bytes;
        std::size_t length;
    } cases[] = {
        {"A\xC3\xA9", 0},         // ASCII is no sequence
        {"\xC3\xA9x", 2},         // e-acute
        {"\xE2\x82\xAC", 3},      // euro sign
        {"\xF0\x9F\x98\x80", 4},  // a symbol past the 16-bit range
        {"\xC3", 0},              // cut short
        {"\xC0\x80", 0},          // overlong
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\x80\x80", 0},          // a continuation byte alone
        {"", 0},
    };
    for (const auto& c : cases) {
        const Bytes b = B(c.bytes);
        EXPECT_EQ(Utf8SequenceLength(b), c.length) << c.bytes;
    }
}

}  // namespace
}  // namespace vemlo
