// Case mapping over Latin-1 bytes or UTF-8 sequences.
#include "transform/case_map.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "transform/case_table.h"

namespace vemlo {

namespace {

// Changes the case of letters in place without changing the length of the text. Lower-casing,
// upper-casing and folding share one routine, which fixes where the text ends and then applies
// either a Latin-1 table or a walk over UTF-8. That walk maps single bytes by an ASCII table; it
// decodes longer sequences, looks the code point up in the case runs and encodes the result over
// the same bytes. Capitalising words is separate and changes ASCII letters only.
enum class Direction { kLower, kUpper };

constexpr std::array<std::uint8_t, 256> MakeLatin1(Direction d) {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c);
    for (unsigned c = 0; c < 256; ++c) {
        // 0xD7 and 0xF7 are the multiplication and division signs, which lie inside the letter
        // ranges. 0xDF and 0xFF fall outside both ranges and stay, as Latin-1 has no capital for
        // them 32 places lower. 0xE9 and 0xC9 map to each other.
        const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        const bool lower = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        if (d == Direction::kLower && upper) t[c] = static_cast<std::uint8_t>(c + 32);
        if (d == Direction::kUpper && lower) t[c] = static_cast<std::uint8_t>(c - 32);
    }
    return t;
}
constexpr auto kLatin1Lower = MakeLatin1(Direction::kLower);
constexpr auto kLatin1Upper = MakeLatin1(Direction::kUpper);

// ASCII only: the single bytes of UTF-8 text.
constexpr std::array<std::uint8_t, 256> MakeAscii(Direction d) {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        t[c] = static_cast<std::uint8_t>(c);
        if (d == Direction::kLower && c >= 'A' && c <= 'Z')
            t[c] = static_cast<std::uint8_t>(c + 32);
        if (d == Direction::kUpper && c >= 'a' && c <= 'z')
            t[c] = static_cast<std::uint8_t>(c - 32);
    }
    return t;
}
constexpr auto kAsciiLower = MakeAscii(Direction::kLower);
constexpr auto kAsciiUpper = MakeAscii(Direction::kUpper);

std::uint32_t MapCodePoint(std::uint32_t cp, Direction d) {
    const CaseRun* runs = d == Direction::kLower ? kToLowerRuns : kToUpperRuns;
    const std::size_t count = d == Direction::kLower ? kToLowerRunsCount : kToUpperRunsCount;
    const CaseRun* end = runs + count;
    // Finds the first run that starts after cp, so the run before it is the only one that can hold
    // cp. This needs the runs sorted by first and not overlapping.
    const CaseRun* r = std::upper_bound(
        runs, end, cp, [](std::uint32_t v, const CaseRun& run) { return v < run.first; });
    if (r == runs) return cp;
    --r;
    // A code point between two strides is not part of the run. With first 0x100, last 0x12E and
    // stride 2, 0x102 is mapped but 0x103 stays.
    if (cp > r->last || (cp - r->first) % r->stride != 0) return cp;
    // The sum is signed because delta is negative for mappings to a lower code point.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(cp) + r->delta);
}

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when it is not one.
std::size_t DecodeUtf8(const std::uint8_t* p, std::size_t n, std::uint32_t* cp) {
    const std::uint8_t b0 = p[0];
    // The bound is tested before the byte is read, so a sequence cut off by the end of the buffer
    // counts as invalid and nothing past n is touched.
    const auto cont = [&](std::size_t k) { return k < n && (p[k] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. C3 A9
    // gives 3 << 6 | 0x29, which is 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        *cp = (b0 & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const std::uint32_t v = (b0 & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        // Refuses overlong forms, such as E0 80 80 for zero, and the surrogate range, neither of
        // which is valid UTF-8.
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        *cp = v;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const std::uint32_t v =
            (b0 & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
        // Refuses overlong forms and values past the end of Unicode: F4 90 80 80 would be
        // 0x110000.
        if (v < 0x10000 || v > 0x10FFFF) return 0;
        *cp = v;
        return 4;
    }
    return 0;
}

// The length comes from the sequence being replaced, not from cp, so cp must be one that takes
// exactly len bytes; otherwise the output would be malformed. For 0xC9 and length 2 the bytes are
// C3 89.
void EncodeUtf8(std::uint32_t cp, std::size_t len, std::uint8_t* p) {
    switch (len) {
        case 2:
            p[0] = static_cast<std::uint8_t>(0xC0 | cp >> 6);
            p[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            break;
        case 3:
            p[0] = static_cast<std::uint8_t>(0xE0 | cp >> 12);
            p[1] = static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F));
            p[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            break;
        default:
            p[0] = static_cast<std::uint8_t>(0xF0 | cp >> 18);
            p[1] = static_cast<std::uint8_t>(0x80 | (cp >> 12 & 0x3F));
            p[2] = static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F));
            p[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            break;
    }
}

void MapUtf8(std::uint8_t* p, std::size_t n, Direction d) {
    const auto& ascii = d == Direction::kLower ? kAsciiLower : kAsciiUpper;
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            p[i] = ascii[p[i]];
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(p + i, n - i, &cp);
        if (len == 0) {  // not UTF-8: the byte stays as it is
            // Moving on by one byte only lets a valid sequence right after a stray byte be found:
            // in E2 C3 A9, E2 is skipped and C3 A9 is still mapped.
            ++i;
            continue;
        }
        const std::uint32_t to = MapCodePoint(cp, d);
        if (to != cp) EncodeUtf8(to, len, p + i);
        i += len;
    }
}

void Map(std::span<std::uint8_t> text, CaseMode mode, Direction d, bool stopAtZero) {
    std::size_t n = text.size();
    // Ordering passes false here, so that letters after a zero byte are folded as well.
    if (stopAtZero) {
        const void* zero = std::memchr(text.data(), 0, n);
        if (zero)
            n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - text.data());
    }
    if (mode == CaseMode::kUtf8) return MapUtf8(text.data(), n, d);
    const auto& table = d == Direction::kLower ? kLatin1Lower : kLatin1Upper;
    for (std::size_t i = 0; i < n; ++i) text[i] = table[text[i]];
}

}  // namespace

void LowerCase(std::span<std::uint8_t> text, CaseMode mode) {
    Map(text, mode, Direction::kLower, true);
}

void UpperCase(std::span<std::uint8_t> text, CaseMode mode) {
    Map(text, mode, Direction::kUpper, true);
}

void FoldForOrdering(std::span<std::uint8_t> text, CaseMode mode) {
    Map(text, mode, Direction::kUpper, false);
}

std::size_t Utf8SequenceLength(std::span<const std::uint8_t> bytes) {
    // The decoder reads its first byte without a check, so empty input has to be turned away
    // first.
    if (bytes.empty() || bytes[0] < 0x80) return 0;
    std::uint32_t cp = 0;
    return DecodeUtf8(bytes.data(), bytes.size(), &cp);
}

void CapitaliseWords(std::span<std::uint8_t> text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t c = text[i];
        if (c < 'a' || c > 'z') continue;
        // The start of the text counts as following a space. The byte before may already have been
        // capitalised, but that only turns a letter into a letter, so the test is unaffected. An
        // apostrophe does not start a word: "o'neil" becomes "O'neil".
        const std::uint8_t before = i ? text[i - 1] : ' ';
        if (before == ' ' || before == '\n' || before == '\t')
            text[i] = static_cast<std::uint8_t>(c - 32);
    }
}

}  // namespace vemlo
