// Patch (answer rule, scan, count message) and Compare's message.
#include <gtest/gtest.h>

#include "test_bytes.h"
#include "transform/compare.h"
#include "transform/patch.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

// The cases pin three conditions together: both strings have the same length, that length is even,
// and it is not zero. "0D0A" with "20" fails on length; "0D0" with "202" agrees in length, but
// three digits do not split into pairs.
TEST(Patch, AnswerRule) {
    const struct {
        const char* find;
        const char* replace;
        bool valid;
    } cases[] = {
        {"0D0A", "2020", true}, {"41", "42", true},    {"0D0A", "20", false},  {"", "", false},
        {"0", "0", false},      {"0D0", "202", false}, {"0d0a", "ZZZZ", true},  // characters
                                                                                // unchecked
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatchArgumentsValid(c.find, c.replace), c.valid) << c.find << " / " << c.replace;
}

std::pair<std::string, std::uint64_t> Patch(std::string data, const char* find,
                                            const char* replace) {
    // Sixteen bytes hold an argument of up to 32 digits. The returned length cuts the buffer to
    // the bytes in use, so "0D0A" leaves two; otherwise the filler would be part of the pattern.
    Bytes f(16), r(16);
    f.resize(PatchArgumentToBytes(find, f.data()));
    r.resize(PatchArgumentToBytes(replace, r.data()));
    Bytes b = B(data);
    const std::uint64_t n = PatchScan(b, f, r);
    return {S(b), n};
}

TEST(Patch, ScanCases) {
    using namespace std::string_literals;
    // The s suffix keeps zero bytes in data and out: from a plain literal, "\0\0\0" would end at
    // its first zero and come out empty. The count is of matches, not of changed bytes, so "aaaa"
    // patched with its own bytes still gives 2.
    const struct {
        std::string data;
        const char* find;
        const char* replace;
        std::string out;
        std::uint64_t count;
    } cases[] = {
        {"a\r\nb\r\nc", "0D0A", "2020", "a  b  c", 2},
        {"\0\0\0"s, "0000", "FFFF", "\xFF\xFF\0"s, 1},  // matches never overlap
        {"aaaa", "6161", "6161", "aaaa", 2},
        {"abab", "6162", "6261", "baba", 2},  // replaced bytes are not searched again
        {"aab", "6162", "6161", "aaa", 1},
        {"", "4142", "4344", "", 0},
        {"A", "4142", "4344", "A", 0},
        {"xAB", "4142", "4344", "xCD", 1},  // a match at the very end
        {"AAA", "41", "42", "BBB", 3},
    };
    for (const auto& c : cases) {
        const auto [out, count] = Patch(c.data, c.find, c.replace);
        EXPECT_EQ(out, c.out) << c.find;
        EXPECT_EQ(count, c.count) << c.find;
    }
}

TEST(Patch, RandomDataAgreesWithAByteByByteScan) {
    std::mt19937 rng(9);
    for (int round = 0; round < 500; ++round) {
        // Two letters and patterns of one to four bytes make matches and overlaps frequent. The
        // length, 0 to 199, may also be shorter than the pattern.
        Bytes data = test::RandomFrom("ab", rng() % 200, rng);
        const Bytes find = test::RandomFrom("ab", 1 + rng() % 4, rng);
        const Bytes repl = test::RandomFrom("ab", find.size(), rng);
        Bytes expected = data;
        std::uint64_t n = 0;
        // The bound adds to p instead of subtracting from the size: with 2 bytes of data and a
        // pattern of 4, the unsigned 2 - 4 would wrap to a huge number.
        for (std::size_t p = 0; p + find.size() <= expected.size();) {
            if (std::equal(find.begin(), find.end(), expected.begin() + p)) {
                std::copy(repl.begin(), repl.end(), expected.begin() + p);
                ++n;
                // Stepping over the bytes just written keeps matches from overlapping and
                // replacements from being searched again.
                p += find.size();
            } else {
                ++p;
            }
        }
        ASSERT_EQ(PatchScan(data, find, repl), n);
        ASSERT_EQ(data, expected);
    }
}

TEST(Patch, InPiecesGivesTheSameResultAsOnePass) {
    // Matches straddle the piece ends at every piece size (1 included) and run past them.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const Bytes data = test::RandomFrom("ab", rng() % 120, rng);
        const Bytes find = test::RandomFrom("ab", 1 + rng() % 4, rng);
        const Bytes repl = test::RandomFrom("ab", find.size(), rng);
        Bytes whole = data;
        const std::uint64_t expected = PatchScan(whole, find, repl);
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
            Bytes parts = data;
            std::uint64_t count = 0;
            std::size_t position = 0;
            for (std::size_t limit = 0; limit < parts.size();) {
                limit = std::min(parts.size(), limit + piece);
                // limit bounds where a match may start, not where it ends. With piece 1 and a
                // four-byte match at 0, the first call leaves position at 4, past its limit of 1,
                // and the calls with limits 2 to 4 must leave the replaced bytes alone. Hence
                // position is checked as at least limit, not equal to it.
                count += PatchScanPiece(parts, find, repl, &position, limit);
                ASSERT_GE(position, limit);
            }
            ASSERT_EQ(count, expected) << piece;
            ASSERT_EQ(parts, whole) << piece;
        }
    }
}

TEST(Patch, Message) {
    EXPECT_EQ(PatchMessage(0), "Patched 0 occurrence(s)");
    // This count needs more than 32 bits; cut to that width it would print as 705032704.
    EXPECT_EQ(PatchMessage(5000000000ull), "Patched 5000000000 occurrence(s)");
}

TEST(Compare, Messages) {
    const Bytes ten = B("0123456789");
    Bytes lastDiffers = ten;
    lastDiffers[9] = 'x';
    Bytes firstDiffers = ten;
    firstDiffers[0] = 'x';
    EXPECT_EQ(CompareMessage(ten, ten), "Identical data (10 bytes compared)");
    EXPECT_EQ(CompareMessage(ten, lastDiffers), "Different data (file offset 0x9)");
    EXPECT_EQ(CompareMessage(ten, firstDiffers), "Different data (file offset 0x0)");
    Bytes big(70000, 7), big2 = big;
    big2[0xFA3C] = 8;  // past the first blocks; upper-case hexadecimal
    EXPECT_EQ(CompareMessage(big, big2), "Different data (file offset 0xFA3C)");
    EXPECT_EQ(CompareMessage({}, {}), "Identical data (0 bytes compared)");
}

}  // namespace
}  // namespace vemlo
