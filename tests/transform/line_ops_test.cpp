// Line operations: the worked cases, and random DOS-ish text against literal transcriptions
// of each algorithm (deleting by moving the tail down, as the algorithms are written).
#include "transform/line_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "test_bytes.h"

namespace vemlo {
namespace {

using test::B;
using test::Bytes;
using test::S;

// --- literal transcriptions over std::string (erase = move the tail down) ---

std::string RefTrim(std::string t, TrimMode mode) {
    // Deletes the spaces from i up to the next other byte. The text gets shorter, so the loops
    // that call this read t.size() anew in each round.
    const auto eraseRun = [&](std::size_t i) {
        std::size_t e = i;
        while (e < t.size() && t[e] == ' ') ++e;
        t.erase(i, e - i);
    };
    switch (mode) {
        case TrimMode::kTrailing:
            for (std::size_t i = 1; i < t.size(); ++i) {
                if (t[i] == '\r' && t[i - 1] == ' ') {
                    std::size_t s = i;
                    while (s > 0 && t[s - 1] == ' ') --s;
                    // For "a  \r" with i = 3, s goes back to 1 and two bytes go. The CR now stands
                    // at 1; leaving i at 3 would skip the bytes that moved down.
                    t.erase(s, i - s);
                    i = s;  // the CR now stands here; go on after it
                }
            }
            while (!t.empty() && t.back() == ' ') t.pop_back();
            break;
        case TrimMode::kLeading:
            while (!t.empty() && t[0] == ' ') t.erase(0, 1);
            // Starts at 2, so spaces after an LF that is the very first byte stay: "\n  x" is kept
            // whole, while "a\n  x" loses both.
            for (std::size_t i = 2; i < t.size(); ++i)
                if (t[i] == ' ' && t[i - 1] == '\n') eraseRun(i);
            break;
        case TrimMode::kRuns:
            // The space at i - 1 is the one that is kept; the run is deleted from i on, so "a   b"
            // becomes "a b".
            for (std::size_t i = 1; i < t.size(); ++i)
                if (t[i - 1] == ' ' && t[i] == ' ') eraseRun(i);
            break;
        case TrimMode::kAll:
            for (std::size_t i = 0; i < t.size(); ++i)
                if (t[i] == ' ') eraseRun(i);
            break;
    }
    return t;
}

std::string RefUnwrap(std::string t, bool keep) {
    std::size_t i = 0;
    // Stops two bytes before the end, because t[i + 2] is read below; this is also why a final CR
    // LF stays. The size check comes first because size() - 2 would wrap around for shorter text.
    while (t.size() >= 2 && i < t.size() - 2) {
        if (!(t[i] == '\r' && t[i + 1] == '\n')) {
            ++i;
        } else if (keep && t[i + 2] == '\r') {
            while (i < t.size() && (t[i] == '\r' || t[i] == '\n')) ++i;
            // The run of CR and LF has been passed unchanged; this also steps over the byte after
            // it, which is neither and needs no change. If the run reached the end, i goes past it
            // and the loop stops.
            ++i;
        } else {
            // Two bytes become one: the CR turns into the space and the LF is deleted.
            // "a\r\n\r\nb" becomes "a \r\nb" and then "a  b", one space for each break.
            t[i] = ' ';
            t.erase(i + 1, 1);
            ++i;
        }
    }
    return t;
}

std::string RefDos(const std::string& in) {
    std::string t = in;
    for (std::size_t i = 0; i < t.size();) {
        // The pair has to be tested before the single bytes, or its CR would count as a lone one
        // and get a second LF.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            i += 2;
        } else if (t[i] == '\r' || t[i] == '\n') {
            t.replace(i, 1, "\r\n");
            // Steps over both bytes just written; going on by one would find the new LF and expand
            // it again without end.
            i += 2;
        } else {
            ++i;
        }
    }
    return t;
}

std::string RefDeleteBlank(std::string t) {
    // With no bytes, size() - 1 would wrap around, so the emptiness check comes first.
    for (std::size_t i = 0; t.size() >= 1 && i < t.size() - 1;) {
        if (t[i] == '\r' && t[i + 1] == '\n') {
            std::size_t e = i + 2;
            while (e < t.size() && (t[e] == '\r' || t[e] == '\n')) ++e;
            // Keeps the first CR LF and deletes the CR and LF bytes after it in whatever order
            // they stand: "a\r\n\n\rb" becomes "a\r\nb".
            t.erase(i + 2, e - (i + 2));
            i += 2;
        } else {
            ++i;
        }
    }
    // Runs after the loop, when at most one CR LF is left at the start. More than two bytes are
    // needed, so "\r\n\r\n", already cut to "\r\n", is not emptied.
    if (t.size() > 2 && t.compare(0, 2, "\r\n") == 0) t.erase(0, 2);
    // Measures the text again after the line above: "\r\nx\r\n" is first "x\r\n", still three
    // bytes, and then "x".
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
    return t;
}

// --- helpers running the engines on a string ---

std::string Trim(const std::string& s, TrimMode m) {
    Bytes b = B(s);
    // TrimSpaces works in place and returns the new length; the resize cuts off what is left
    // behind it. The other shortening helpers do the same.
    b.resize(TrimSpaces(b, m));
    return S(b);
}
std::string Unwrap(const std::string& s, bool keep) {
    Bytes b = B(s);
    b.resize(UnwrapLines(b, keep));
    return S(b);
}
std::string Dos(const std::string& s) {
    // This operation can grow the text, so it writes to a buffer of its own. Twice the size is the
    // worst case, when each byte is a lone CR or LF.
    Bytes out(2 * s.size());
    out.resize(LineEndsToDos(B(s), out.data()));
    return S(out);
}
std::string Unix(const std::string& s) {
    Bytes b = B(s);
    b.resize(LineEndsToUnix(b));
    return S(b);
}
std::string Mac(const std::string& s) {
    Bytes b = B(s);
    b.resize(LineEndsToMac(b));
    return S(b);
}
std::string DeleteBlank(const std::string& s) {
    Bytes b = B(s);
    b.resize(DeleteBlankLines(b));
    return S(b);
}
std::string TabAfter(const std::string& s) {
    Bytes b = B(s);
    // Returns no length to apply: the text keeps its size, as a single byte takes the place of
    // another.
    TabAfterFirstWord(b);
    return S(b);
}

// Strings rather than char pointers, so that input and output go straight into the helpers and
// comparisons.
struct Case {
    std::string in, out;
};

TEST(TrimSpaces, WorkedCases) {
    const struct {
        TrimMode mode;
        Case c;
    } cases[] = {
        {TrimMode::kTrailing, {"line  \r\nnext", "line\r\nnext"}},
        {TrimMode::kTrailing, {"a \nb", "a \nb"}},  // before a lone LF: kept
        {TrimMode::kTrailing, {"a \tb \t", "a \tb \t"}},
        {TrimMode::kTrailing, {"end   ", "end"}},
        {TrimMode::kTrailing, {"   ", ""}},
        {TrimMode::kTrailing, {" \r \r", "\r\r"}},
        {TrimMode::kLeading, {"  a\r\n  b\r\n c", "a\r\nb\r\nc"}},
        {TrimMode::kLeading, {"\n  x", "\n  x"}},  // spaces after a first-byte LF stay
        {TrimMode::kLeading, {"  \n  x", "\n  x"}},
        {TrimMode::kLeading, {"ab\n   ", "ab\n"}},
        {TrimMode::kRuns, {"one   two  three", "one two three"}},
        {TrimMode::kRuns, {"   x   ", " x "}},
        {TrimMode::kAll, {"     ", ""}},
        {TrimMode::kAll, {" a b  c ", "abc"}},
    };
    for (const auto& [mode, c] : cases) EXPECT_EQ(Trim(c.in, mode), c.out) << '"' << c.in << '"';
}

TEST(TrimSpaces, ModifierChoice) {
    EXPECT_EQ(TrimModeFor(false, false), TrimMode::kTrailing);
    EXPECT_EQ(TrimModeFor(true, false), TrimMode::kLeading);
    EXPECT_EQ(TrimModeFor(false, true), TrimMode::kRuns);
    EXPECT_EQ(TrimModeFor(true, true), TrimMode::kAll);
}

TEST(UnwrapLines, WorkedCases) {
    const struct {
        bool keep;
        Case c;
    } cases[] = {
        {false, {"one\r\ntwo\r\n", "one two\r\n"}},  // the final break stays
        {false, {"a\r\n\r\nb", "a  b"}},             // a blank line becomes two spaces
        {false, {"a \r\nb", "a  b"}},
        {false, {"\r\n", "\r\n"}},
        {false, {"x", "x"}},
        {true, {"p1 l1\r\np1 l2\r\n\r\np2 l1\r\np2 l2", "p1 l1 p1 l2\r\n\r\np2 l1 p2 l2"}},
        {true, {"a\r\n\r\n\r\nb\r\nc", "a\r\n\r\n\r\nb c"}},
    };
    for (const auto& [keep, c] : cases) EXPECT_EQ(Unwrap(c.in, keep), c.out) << '"' << c.in << '"';
}

TEST(LineEnds, WorkedCases) {
    EXPECT_EQ(Dos("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(Dos("\n\r"), "\r\n\r\n");  // LF CR becomes CR LF CR LF
    EXPECT_EQ(Dos("x\n\n"), "x\r\n\r\n");
    EXPECT_EQ(Dos(""), "");
    EXPECT_EQ(Unix("a\r\nb\r\r\n"), "a\nb\n");  // two adjacent CRs both go
    // The LF bytes are dropped, not translated: CR LF leaves its CR, but the two lone LFs at the
    // end leave nothing.
    EXPECT_EQ(Mac("a\r\nb\n\n"), "a\rb");
    const std::string unixText = "l1\nl2\nl3\n";
    // One CR is added for each of the three line ends.
    EXPECT_EQ(Dos(unixText).size(), unixText.size() + 3);
    EXPECT_EQ(Dos(Unix("a\r\nb\r\n")), "a\r\nb\r\n");
    EXPECT_EQ(LineEndsFor(true, true), LineEnds::kUnix);  // Ctrl wins over Shift
    EXPECT_EQ(LineEndsFor(false, true), LineEnds::kMac);
    EXPECT_EQ(LineEndsFor(false, false), LineEnds::kDos);
}

TEST(DeleteBlankLines, WorkedCases) {
    const Case cases[] = {
        {"one\r\n\r\n\r\ntwo", "one\r\ntwo"},
        {"\r\none\r\ntwo\r\n", "one\r\ntwo"},
        {"\r\n\r\n", "\r\n"},  // only two bytes left: nothing more goes
        {"\r\nx", "x"},
        {"a\n\nb\r\r", "a\n\nb\r\r"},  // lone LF and CR are not touched
        {"a\r\n\n\rb", "a\r\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(DeleteBlank(c.in), c.out) << '"' << c.in << '"';
}

TEST(TabAfterFirstWord, WorkedCases) {
    const Case cases[] = {
        {"key value\r\nname first last", "key\tvalue\r\nname\tfirst last"},
        {"a\tb c", "a\tb c"},  // the TAB becomes a space first, which then gets the tab
        {"single\r\n next word", "single\r\n\tnext word"},
        {"  \r\n", "  \r\n"},
        {"word", "word"},
    };
    for (const auto& c : cases) EXPECT_EQ(TabAfter(c.in), c.out) << '"' << c.in << '"';
}

TEST(LineOps, RandomTextAgreesWithTheAlgorithmsAsWritten) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        // Up to 39 bytes drawn from only five, four of them blanks or line-end bytes, so runs,
        // lone CRs and LFs, and breaks at either end of the text come up often. Length 0 is among
        // them.
        const std::string s = S(test::RandomFrom(" \r\n\ta", rng() % 40, rng));
        for (TrimMode m :
             {TrimMode::kTrailing, TrimMode::kLeading, TrimMode::kRuns, TrimMode::kAll})
            ASSERT_EQ(Trim(s, m), RefTrim(s, m)) << '"' << s << "\" mode " << static_cast<int>(m);
        ASSERT_EQ(Unwrap(s, false), RefUnwrap(s, false)) << '"' << s << '"';
        ASSERT_EQ(Unwrap(s, true), RefUnwrap(s, true)) << '"' << s << '"';
        ASSERT_EQ(Dos(s), RefDos(s)) << '"' << s << '"';
        ASSERT_EQ(DeleteBlank(s), RefDeleteBlank(s)) << '"' << s << '"';
    }
}

}  // namespace
}  // namespace vemlo
