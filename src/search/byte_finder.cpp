// The byte search: a scan for one rare byte of the needle (SSE2 when the machine has it),
// then a check of the whole needle at each place that byte is found.
#include "search/byte_finder.h"

#include <algorithm>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemlo {

namespace {

// How often a byte is expected in text (higher: more common), so that the scan looks for a
// needle byte that stops it rarely.
int Commonness(unsigned char c) {
    static constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkjxqz";
    if (c == ' ') return 100;
    if (c >= 'a' && c <= 'z') return 90 - static_cast<int>(kLetters.find(static_cast<char>(c)));
    if (c >= 'A' && c <= 'Z')
        return 40 - static_cast<int>(kLetters.find(static_cast<char>(c + 32)));
    if (c >= '0' && c <= '9') return 30;
    if (c == '\r' || c == '\n' || c == ',' || c == '.') return 50;
    return 5;
}

std::array<unsigned char, 256> FoldTable(CaseMode mode) {
    std::array<unsigned char, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint8_t byte = static_cast<std::uint8_t>(b);
        // In UTF-8 only the ASCII bytes are letters on their own.
        if (mode == CaseMode::kLatin1 || b < 0x80) FoldForOrdering({&byte, 1}, mode);
        table[b] = byte;
    }
    return table;
}

const auto& Latin1Fold() {
    static const auto table = FoldTable(CaseMode::kLatin1);
    return table;
}
const auto& AsciiFold() {
    static const auto table = FoldTable(CaseMode::kUtf8);
    return table;
}

// The first byte in [p, end) equal to a or b; with anyHigh, the first byte from 0x80.
const unsigned char* Scan(const unsigned char* p, const unsigned char* end, unsigned char a,
                          unsigned char b, bool anyHigh) {
    if (!anyHigh && a == b)
        return static_cast<const unsigned char*>(
            std::memchr(p, a, static_cast<std::size_t>(end - p)));
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            anyHigh ? _mm_movemask_epi8(x)
                    : _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (anyHigh ? *p >= 0x80 : (*p == a || *p == b)) return p;
    return nullptr;
}

}  // namespace

WordBytes DefaultWordBytes() {
    WordBytes words{};
    for (unsigned b = 0; b < 256; ++b)
        words[b] = b >= 0x80 || b == '_' || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                   (b >= 'A' && b <= 'Z');
    return words;
}

WordBytes WordBytesOf(std::string_view characters) {
    WordBytes words{};
    for (char c : characters) words[static_cast<unsigned char>(c)] = true;
    return words;
}

ByteFinder::ByteFinder(std::string_view needle, const FindOptions& options)
    : needle_(needle), options_(options) {
    if (needle_.empty()) return;
    const bool utf8 = options_.caseMode == CaseMode::kUtf8;
    if (!options_.matchCase) {
        folded_ = needle_;
        FoldForOrdering({reinterpret_cast<std::uint8_t*>(folded_.data()), folded_.size()},
                        options_.caseMode);
    }
    const std::string& pattern = options_.matchCase ? needle_ : folded_;
    // The haystack values that can stand at a needle position: the byte itself with case;
    // without it every byte of the same upper-case form. A UTF-8 letter's bytes can change
    // with case, so there any byte from 0x80 might match.
    auto candidates = [&](std::size_t i, unsigned char* a, unsigned char* b) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        *a = *b = c;
        if (options_.matchCase) return true;
        if (utf8 && c >= 0x80) return false;
        const auto& fold = utf8 ? AsciiFold() : Latin1Fold();
        int found = 0;
        for (unsigned v = 0; v < 256; ++v)
            if (fold[v] == c) (found++ == 0 ? *a : *b) = static_cast<unsigned char>(v);
        return true;
    };
    int best = -1;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        unsigned char a = 0, b = 0;
        if (!candidates(i, &a, &b)) continue;
        const int score = Commonness(a) + (a == b ? 0 : Commonness(b));
        if (best < 0 || score < best) {
            best = score;
            anchor_ = i;
            anchorA_ = a;
            anchorB_ = b;
        }
    }
    anyHigh_ = best < 0;  // no byte of the needle stands for itself alone
}

bool ByteFinder::MatchesAt(const unsigned char* at) const {
    const std::size_t m = needle_.size();
    if (options_.matchCase) return std::memcmp(at, needle_.data(), m) == 0;
    if (options_.caseMode == CaseMode::kLatin1) {
        const auto& fold = Latin1Fold();
        for (std::size_t i = 0; i < m; ++i)
            if (fold[at[i]] != static_cast<unsigned char>(folded_[i])) return false;
        return true;
    }
    // UTF-8: the window's own upper-case form (sequences cut by its ends stay as they are).
    std::uint8_t window[256];
    std::string buffer;
    std::uint8_t* w = window;
    if (m > sizeof window) {
        buffer.assign(reinterpret_cast<const char*>(at), m);
        w = reinterpret_cast<std::uint8_t*>(buffer.data());
    } else {
        std::memcpy(window, at, m);
    }
    FoldForOrdering({w, m}, CaseMode::kUtf8);
    return std::memcmp(w, folded_.data(), m) == 0;
}

bool ByteFinder::WholeWordAt(std::string_view text, std::size_t at, std::size_t from,
                             int before) const {
    const auto& words = options_.words;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t end = at + needle_.size();
    int previous = at > 0 ? t[at - 1] : kBeforeNothing;
    if (at == from && before != kBeforeFromText) previous = before;
    const bool startsWord =
        previous < 0 || !words[static_cast<unsigned char>(previous)] || !words[t[at]];
    const bool endsWord = end == text.size() || !words[t[end]] || !words[t[end - 1]];
    return startsWord && endsWord;
}

std::size_t ByteFinder::Find(std::string_view text, std::size_t from, int before) const {
    const std::size_t m = needle_.size();
    const std::size_t n = text.size();
    if (m == 0 || from > n || n - from < m) return kNone;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = t + from + anchor_;
    const unsigned char* last = t + (n - m) + anchor_ + 1;  // one past the last anchor place
    while (p < last) {
        const unsigned char* q = Scan(p, last, anchorA_, anchorB_, anyHigh_);
        if (!q) return kNone;
        const std::size_t at = static_cast<std::size_t>(q - t) - anchor_;
        if (MatchesAt(t + at) && (!options_.wholeWord || WholeWordAt(text, at, from, before)))
            return at;
        p = q + 1;
    }
    return kNone;
}

}  // namespace vemlo
