// The byte search: a scan for one rare byte of the needle (SSE2 when the machine has it),
// then a check of the whole needle at each place that byte is found.
#include "transform/byte_finder.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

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
    if (c >= 0xC0) return 40;  // starts every letter of a UTF-8 script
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

// A UTF-8 sequence of 2 or 3 bytes as one number.
std::uint32_t Packed(const unsigned char* p, std::size_t length) {
    std::uint32_t v = 0;
    for (std::size_t j = 0; j < length; ++j) v = v << 8 | p[j];
    return v;
}
unsigned char ByteOf(std::uint32_t packed, std::size_t length, std::size_t j) {
    return static_cast<unsigned char>(packed >> (8 * (length - 1 - j)));
}

// Every 2- and 3-byte UTF-8 letter that upper case changes, under its upper-case form.
struct CaseForm {
    std::uint32_t upper;
    std::uint32_t form;
    bool operator<(const CaseForm& o) const { return upper < o.upper; }
};
const std::vector<CaseForm>& CaseForms() {
    static const std::vector<CaseForm> forms = [] {
        std::vector<CaseForm> v;
        auto add = [&](std::initializer_list<unsigned> bytes) {
            unsigned char s[3], up[3];
            std::size_t n = 0;
            for (unsigned b : bytes) s[n++] = static_cast<unsigned char>(b);
            std::memcpy(up, s, n);
            FoldForOrdering({up, n}, CaseMode::kUtf8);
            if (std::memcmp(up, s, n) != 0) v.push_back({Packed(up, n), Packed(s, n)});
        };
        for (unsigned b0 = 0xC2; b0 <= 0xDF; ++b0)
            for (unsigned b1 = 0x80; b1 <= 0xBF; ++b1) add({b0, b1});
        for (unsigned b0 = 0xE0; b0 <= 0xEF; ++b0)
            for (unsigned b1 = 0x80; b1 <= 0xBF; ++b1)
                for (unsigned b2 = 0x80; b2 <= 0xBF; ++b2) add({b0, b1, b2});
        std::stable_sort(v.begin(), v.end());
        return v;
    }();
    return forms;
}

// The UTF-8 letter (already in upper case) and every other letter of that upper case; none
// for 4-byte letters, which the scan does not look for.
std::vector<std::uint32_t> SameUpperCase(const unsigned char* p, std::size_t length) {
    if (length > 3) return {};
    const std::uint32_t upper = Packed(p, length);
    std::vector<std::uint32_t> forms{upper};
    const auto& all = CaseForms();
    const auto range = std::equal_range(all.begin(), all.end(), CaseForm{upper, 0});
    for (auto it = range.first; it != range.second; ++it) forms.push_back(it->form);
    return forms;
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
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    // The two needle places of rarest values: the scan looks for the first, and the second
    // is checked before the whole needle.
    int best = -1, second = -1;
    auto consider = [&](std::size_t at, unsigned char a, unsigned char b) {
        const int score = Commonness(a) + (a == b ? 0 : Commonness(b));
        if (best < 0 || score < best) {
            if (best >= 0) {
                second = best;
                check_ = anchor_;
                checkA_ = anchorA_;
                checkB_ = anchorB_;
            }
            best = score;
            anchor_ = at;
            anchorA_ = a;
            anchorB_ = b;
        } else if (second < 0 || score < second) {
            second = score;
            check_ = at;
            checkA_ = a;
            checkB_ = b;
        }
    };
    // The values a haystack byte can have where the needle has each of its bytes: the byte
    // itself with case; without it, every byte of the same upper-case form. In UTF-8 a match
    // holds its letters where the needle holds them, each in a form of the same upper case.
    std::size_t i = 0;
    while (i < pattern.size()) {
        std::size_t length = 1;
        if (!options_.matchCase && utf8)
            length = std::max<std::size_t>(1, Utf8SequenceLength({p + i, pattern.size() - i}));
        if (length > 1) {
            const std::vector<std::uint32_t> forms = SameUpperCase(p + i, length);
            for (std::size_t j = 0; j < length && !forms.empty(); ++j) {
                unsigned char a = ByteOf(forms[0], length, j), b = a;
                bool two = true;
                for (std::uint32_t form : forms) {
                    const unsigned char v = ByteOf(form, length, j);
                    if (v == a || v == b) continue;
                    if (a != b) two = false;
                    b = v;
                }
                if (two) consider(i + j, a, b);
            }
        } else if (options_.matchCase || (utf8 && p[i] >= 0x80)) {
            consider(i, p[i], p[i]);  // itself, or a byte that is no UTF-8 letter
        } else {
            const auto& fold = utf8 ? AsciiFold() : Latin1Fold();
            unsigned char a = p[i], b = p[i];
            int found = 0;
            for (unsigned v = 0; v < 256; ++v)
                if (fold[v] == p[i]) (found++ == 0 ? a : b) = static_cast<unsigned char>(v);
            consider(i, a, b);
        }
        i += length;
    }
    anyHigh_ = best < 0;  // no needle byte has two values or fewer: any byte from 0x80 may do
    if (second < 0) {     // no second place: the anchor checks itself
        check_ = anchor_;
        checkA_ = anchorA_;
        checkB_ = anchorB_;
    }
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
        const unsigned char c = t[at + check_];
        if (!anyHigh_ && c != checkA_ && c != checkB_) {
            p = q + 1;
            continue;
        }
        if (MatchesAt(t + at) && (!options_.wholeWord || WholeWordAt(text, at, from, before)))
            return at;
        p = q + 1;
    }
    return kNone;
}

}  // namespace vemlo
