// Sort Lines: splitting, refusals, both orders, stability, and agreement with a plain
// reference on random text.
#include "transform/sort_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

// Sorts s; returns the text, or "refused <code>" (the buffer must then be unchanged).
std::string Sort(const std::string& s, bool descending, CaseMode mode = CaseMode::kLatin1) {
    Bytes buf = B(s);
    buf.resize(s.size() + 2, 0xEE);
    const Bytes before = buf;
    const auto r = SortLines(buf, s.size(), descending, mode);
    if (!r) {
        EXPECT_EQ(buf, before) << "a refusal changed the text";
        return "refused " + std::to_string(r.refusal);
    }
    return S(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.size)));
}

TEST(SortLines, WorkedCases) {
    const struct {
        std::string in;
        bool descending;
        std::string out;
    } cases[] = {
        {"b\r\na\r\n", false, "a\r\nb\r\n"},
        {"b\r\na\r\n", true, "b\r\na\r\n"},
        {"ab\r\ncd", false, "ab\r\ncd\r\n"},  // six bytes in, eight out
        {"cd\r\nab", false, "ab\r\ncd\r\n"},
        {"\tz\r\n\r\n\r\n\t\ty\r\n", false, "y\r\nz\r\n"},  // leading TABs and blank lines go
        {"\xE9x\r\n\x01w\r\n", false,
         "w\r\nx\r\n"},  // bytes 0x80-0xFF and controls at a line start go
        {"b a\r\n a b\r\n", false, " a b\r\nb a\r\n"},  // a leading space stays, and sorts first
        {"Banana\r\napple\r\nCherry\r\n", false, "apple\r\nBanana\r\nCherry\r\n"},
        {"x\ry\r\nx\r\n", false, "x\r\nx\ry\r\n"},  // a lone CR is inside its line
        {"abcde", false, "refused 87"},             // five bytes
        {"abcdefgh", false, "refused 87"},          // one line
        {"abc\r\n\r\n\r\n", false, "refused 87"},   // one line after blank lines go
        {"\r\n\r\n\r\n", false, "refused 87"},      // no line at all
    };
    for (const auto& c : cases) EXPECT_EQ(Sort(c.in, c.descending), c.out) << '"' << c.in << '"';
}

TEST(SortLines, EqualLinesKeepTheirOrderInBothDirections) {
    // Lines equal but for letter case compare equal; their order is kept.
    const std::string in = "b\r\nKEY\r\na\r\nkey\r\nKey\r\nc\r\n";
    EXPECT_EQ(Sort(in, false), "a\r\nb\r\nc\r\nKEY\r\nkey\r\nKey\r\n");
    EXPECT_EQ(Sort(in, true), "KEY\r\nkey\r\nKey\r\nc\r\nb\r\na\r\n");
}

TEST(SortLines, CaseFoldFollowsTheMode) {
    // Latin-1: E9 (e acute) folds to C9. UTF-8: C3 A9 folds to C3 89, which Latin-1 leaves.
    EXPECT_EQ(Sort("x\xC9z\r\nx\xE9"
                   "a\r\n",
                   false, CaseMode::kLatin1),
              "x\xE9"
              "a\r\nx\xC9z\r\n");
    const std::string utf8 =
        "x\xC3\x89z\r\nx\xC3\xA9"
        "a\r\n";
    EXPECT_EQ(Sort(utf8, false, CaseMode::kUtf8),
              "x\xC3\xA9"
              "a\r\nx\xC3\x89z\r\n");
    EXPECT_EQ(Sort(utf8, false, CaseMode::kLatin1), utf8);
}

// Splitting and ordering written plainly: vectors of strings and a stable sort.
std::string ReferenceSort(const std::string& s, bool descending) {
    const auto skipped = [](char c) { return static_cast<signed char>(c) < 0x20; };
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < s.size() && skipped(s[i])) ++i;
    while (i < s.size()) {
        const std::size_t crlf = s.find("\r\n", i);
        if (crlf == std::string::npos) {
            lines.push_back(s.substr(i));
            break;
        }
        lines.push_back(s.substr(i, crlf - i));
        i = crlf + 2;
        while (i < s.size() && skipped(s[i])) ++i;
    }
    if (s.size() < 6 || lines.size() < 2) return "refused 87";
    const auto fold = [](std::string t) {
        Bytes b = B(t);
        FoldForOrdering(b, CaseMode::kLatin1);
        return S(b);
    };
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& x, const std::string& y) {
        return descending ? fold(y) < fold(x) : fold(x) < fold(y);
    });
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

TEST(SortLines, RandomTextAgreesWithAPlainSort) {
    std::mt19937 rng(3);
    using namespace std::string_literals;
    const std::string alphabet = "aAbB \r\n\r\n\t\x80\xE9\xC9\0abcdefghABCDEFGH"s;
    for (int round = 0; round < 2000; ++round) {
        const std::string s = S(test::RandomFrom(alphabet, rng() % 120, rng));
        const bool descending = round % 2;
        ASSERT_EQ(Sort(s, descending), ReferenceSort(s, descending)) << round;
    }
}

TEST(SortLines, LongLinesSharingLongPrefixes) {
    std::string in;
    for (int i = 20; i-- > 0;) in += std::string(30, 'p') + std::to_string(i % 7) + "\r\n";
    ASSERT_EQ(Sort(in, false), ReferenceSort(in, false));
    ASSERT_EQ(Sort(in, true), ReferenceSort(in, true));
}

}  // namespace
}  // namespace vemlo
