// The byte search: cases by hand, and every mode against a plain position-by-position
// search over random bytes.
#include "transform/byte_finder.h"

#include <gtest/gtest.h>

#include <random>

namespace vemlo {
namespace {

using namespace std::string_literals;
constexpr std::size_t kNone = ByteFinder::kNone;

// Leaves every other option at its FindOptions default, the word bytes among them; a test that
// needs other word bytes sets `words` on the result before building its finder.
FindOptions Options(bool matchCase, bool wholeWord, CaseMode mode = CaseMode::kLatin1) {
    FindOptions o;
    o.matchCase = matchCase;
    o.wholeWord = wholeWord;
    o.caseMode = mode;
    return o;
}

TEST(ByteFinderTest, CasesByHand) {
    struct Case {
        const char* what;
        // Text and needle are std::string, not char pointers, because some rows hold zero bytes.
        // Their `s` suffix keeps the full length: "a\0\xFF\0\xFF"s is five bytes, where a plain
        // literal would end after the 'a'.
        std::string text;
        std::string needle;
        FindOptions options;
        // A match may start at `from` itself, and the expected result counts from the start of the
        // text, not from `from`: "bc" in "abcabc" from 2 is found at 4, not at 2.
        std::size_t from;
        std::size_t expected;
    } cases[] = {
        {"plain", "abcabc", "bc", Options(true, false), 0, 1},
        {"at from itself", "abcabc", "bc", Options(true, false), 1, 1},
        {"past the first", "abcabc", "bc", Options(true, false), 2, 4},
        {"ends at the text's end", "abcabc", "abc", Options(true, false), 1, 3},
        {"longer than what is left", "abcab", "abc", Options(true, false), 1, kNone},
        {"from past the end", "abc", "c", Options(true, false), 4, kNone},
        {"empty needle finds nothing", "abc", "", Options(false, false), 0, kNone},
        {"NUL and 0xFF", "a\0\xFF\0\xFF"s, "\0\xFF"s, Options(true, false), 2, 3},
        {"NUL and 0xFF without case", "A\xFF\0b\xFF\0B"s, "\xFF\0b"s, Options(false, false), 2, 4},
        {"case differs", "xABCx", "abc", Options(true, false), 0, kNone},
        {"case folded", "xABCx", "abc", Options(false, false), 0, 1},
        {"Latin-1 letters fold", "x\xC4\xD6x", "\xE4\xF6", Options(false, false), 0, 1},
        {"Latin-1 y-diaeresis has no upper case", "\xDF\xFF", "\xFF", Options(false, false), 0, 1},
        {"multiply sign is no letter", "\xD7\xF7", "\xF7", Options(false, false), 0, 1},
        {"UTF-8 e-acute folds", "x\xC3\x89x", "\xC3\xA9", Options(false, false, CaseMode::kUtf8), 0,
         1},
        {"Latin-1 mode folds byte by byte", "\xC3\xA9", "\xE3\xA9",
         Options(false, false, CaseMode::kLatin1), 0, 0},
        {"UTF-8 mode reads those bytes as one letter", "\xC3\xA9", "\xE3\xA9",
         Options(false, false, CaseMode::kUtf8), 0, kNone},
        {"UTF-8 needle without ASCII", "xx \xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8",
         Options(false, false, CaseMode::kUtf8), 0, 3},
        {"UTF-8 mode keeps invalid bytes", "a\xFF\xFE", "\xFF\xFE",
         Options(false, false, CaseMode::kUtf8), 0, 1},
        {"whole word skips inside words", "concat cat_ cats cat.", "cat", Options(false, true), 0,
         17},
        {"whole word at both text ends", "cat", "cat", Options(false, true), 0, 0},
        {"whole word: a needle ending in a blank", "xcat cat x", "cat ", Options(false, true), 0,
         5},
        {"whole word: punctuation needs no boundary", "a..b", "..", Options(false, true), 0, 1},
        {"whole word: high bytes are word bytes", "\xE9t\xE9 t\xE9", "t\xE9", Options(true, true),
         0, 4},
    };
    for (const Case& c : cases) {
        // All rows share one pair of lines below, so without this trace a failure would not say
        // which row it came from.
        SCOPED_TRACE(c.what);
        const ByteFinder finder(c.needle, c.options);
        EXPECT_EQ(finder.Find(c.text, c.from), c.expected);
    }
}

TEST(ByteFinderTest, TheByteBeforeFromCanBeGiven) {
    // After a replacement the text before `from` is the inserted text, not the buffer's.
    const ByteFinder finder("cat", Options(false, true));
    // "cat" stands at 1 to 3, so with `from` at 1 the deciding byte, at 0, lies outside the
    // searched range. With two arguments Find still reads it from the text; the third argument
    // takes its place.
    const std::string text = "xcat";
    EXPECT_EQ(finder.Find(text, 1), kNone) << "'x' joins the word";
    EXPECT_EQ(finder.Find(text, 1, ' '), 1u) << "a blank stands there now";
    EXPECT_EQ(finder.Find(text, 1, ByteFinder::kBeforeNothing), 1u) << "the text's start";
    // The given byte also counts at offset 0, where the text itself has nothing in front: 'y'
    // joins "cat", so the whole-word search fails.
    EXPECT_EQ(finder.Find("cat", 0, 'y'), kNone);
}

TEST(ByteFinderTest, TheWordBytesAreTheGivenOnes) {
    FindOptions o = Options(true, true);
    // With both 'a' and 'b' as word bytes, the 'a' at 1 in "ba-a" touches the 'b' before it and is
    // refused. The 'a' at 3 has '-' before it and the text's end after it, which gives 3.
    o.words = WordBytesOf("ab");
    const ByteFinder finder("a", o);
    EXPECT_EQ(finder.Find("ba-a", 0), 3u);
    o.words = WordBytesOf("b");
    // A boundary is missing only when the bytes on both sides of an edge are word bytes. 'a' no
    // longer is one, so the 'b' before offset 1 does not matter.
    EXPECT_EQ(ByteFinder("a", o).Find("ba-a", 0), 1u) << "'a' is no word byte now";
}

// The rule, position by position, for comparison.
std::size_t PlainFind(const std::string& text, std::size_t from, const std::string& needle,
                      const FindOptions& o) {
    const std::size_t m = needle.size();
    // Without this line the loop would compare two empty strings, call them equal and report
    // `from` as a match.
    if (m == 0) return kNone;
    // Takes its string by value because the folding works in place; text and needle stay as they
    // were for the next position and for the word check.
    auto fold = [&](std::string s) {
        if (!o.matchCase)
            FoldForOrdering({reinterpret_cast<std::uint8_t*>(s.data()), s.size()}, o.caseMode);
        return s;
    };
    const std::string want = fold(needle);
    // The cast keeps high bytes from becoming negative indexes where char is signed: 0xE9 must
    // select entry 233, not -23.
    auto word = [&](char c) { return o.words[static_cast<unsigned char>(c)]; };
    // Written as a sum because text.size() - m would wrap around to a huge number for a needle
    // longer than the text. A `from` past the end fails the test at once and gives kNone.
    for (std::size_t p = from; p + m <= text.size(); ++p) {
        // Each window is folded by itself, not cut from a folded text, and in UTF-8 mode that
        // matters. C3 A9 folds to C3 89, so a needle of the single byte 89 would match inside a
        // folded text; the window A9 alone is no sequence, stays A9 and does not match.
        if (fold(text.substr(p, m)) != want) continue;
        if (o.wholeWord) {
            // Looks at the byte before p even when p equals `from`, as Find does when no byte is
            // given.
            if (p > 0 && word(text[p - 1]) && word(text[p])) continue;
            // The same rule at the end of the match. For "cat " in "xcat cat x" the match at 5
            // ends in a blank, so the 'x' after it is allowed; the one at 1 has already failed
            // above, between 'x' and 'c'.
            if (p + m < text.size() && word(text[p + m]) && word(text[p + m - 1])) continue;
        }
        return p;
    }
    return kNone;
}

TEST(ByteFinderTest, AgreesWithThePlainSearchInEveryMode) {
    // The fixed seed gives the same random numbers on each run, so a failure comes back when the
    // test is run again.
    std::mt19937 random(7);
    // Few distinct bytes, so that matches and near-matches are common; UTF-8 letters of
    // both cases among them: three of one upper case (DZ with caron), full-width A, a 4-byte
    // pair, and a lone lead byte.
    const std::vector<std::string> pieces = {"a",
                                             "A",
                                             "b",
                                             " ",
                                             "_",
                                             "\0"s,
                                             "\xFF",
                                             "\xE4",
                                             "\xC4",
                                             "\xC3\xA9",
                                             "\xC3\x89",
                                             "\xD0\x9F",
                                             "\xD0\xBF",
                                             "\x80",
                                             "\xC3",
                                             "\xC7\x84",
                                             "\xC7\x85",
                                             "\xC7\x86",
                                             "\xEF\xBC\xA1",
                                             "\xEF\xBD\x81",
                                             "\xF0\x90\x90\x80",
                                             "\xF0\x90\x90\xA8"};
    // `count` is a number of pieces, not of bytes; a piece has one to four bytes, so three pieces
    // can make a needle of up to twelve.
    auto some = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += pieces[random() % pieces.size()];
        return s;
    };
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = some(static_cast<int>(random() % 60));
        std::string needle = some(1 + static_cast<int>(random() % 3));
        if (random() % 2 && text.size() > 4) {  // often a piece of the text itself
            // The size check keeps the divisor positive, and the cut stays inside the text. With 5
            // bytes `at` is 0 or 1, and up to 3 bytes from there end at offset 4 at the latest.
            // The cut goes by bytes, so it can split a UTF-8 sequence.
            const std::size_t at = random() % (text.size() - 3);
            needle = text.substr(at, 1 + random() % 3);
        }
        const FindOptions o =
            Options(random() % 2, random() % 2, random() % 2 ? CaseMode::kUtf8 : CaseMode::kLatin1);
        // Reaches text.size() itself, where nothing is left to search and both sides must say
        // kNone.
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        const std::size_t expected = PlainFind(text, from, needle, o);
        matches += expected != kNone;
        ASSERT_EQ(ByteFinder(needle, o).Find(text, from), expected)
            << "round " << round << " matchCase " << o.matchCase << " wholeWord " << o.wholeWord
            << " utf8 " << (o.caseMode == CaseMode::kUtf8);
    }
    // If nearly all rounds ended in kNone, the two searches would agree without proving much; this
    // keeps the pieces and lengths above useful when they are changed.
    EXPECT_GT(matches, 2000) << "the random cases should find something often";
}

TEST(ByteFinderTest, LongNeedlesAndLongTexts) {
    // Past the 16-byte steps of the scan, and a needle longer than the check's own buffer.
    std::string text(100000, 'q');
    const std::string needle = std::string(300, 'Z') + "\xC3\x89";
    // Replaces 302 bytes by 302 bytes, so the text stays 100000 long, with 'q' on both sides of
    // the needle.
    text.replace(99000, needle.size(), needle);
    std::string lower = std::string(300, 'z') + "\xC3\xA9";
    EXPECT_EQ(ByteFinder(lower, Options(false, false, CaseMode::kUtf8)).Find(text, 0), 99000u);
    // The text holds only the upper-case form, so the same needle must fail once case counts.
    EXPECT_EQ(ByteFinder(lower, Options(true, false, CaseMode::kUtf8)).Find(text, 0), kNone);
    EXPECT_EQ(ByteFinder("q", Options(true, false)).Find(text, 98999), 98999u);
    // The match lies across the edge: the last 'q' at 98999 and the first 'Z' at 99000. Each
    // earlier 'q' fits the needle's first byte and fails on the second.
    EXPECT_EQ(ByteFinder("qZ", Options(true, false)).Find(text, 0), 98999u);
}

}  // namespace
}  // namespace vemlo
