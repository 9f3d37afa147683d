// Sort Lines: one index of the lines, a stable sort over an upper-case copy of the text, and
// one pass writing the lines back from a copy of the text.
#include "transform/sort_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vemlo {

namespace {

struct Line {
    std::uint64_t key;  // the first eight upper-case bytes, big-endian, zero-padded
    std::size_t offset;
    std::size_t length;
};

// Bytes that read below 0x20 as signed 8-bit values: controls and 0x80-0xFF.
inline bool Skipped(std::uint8_t b) {
    return b < 0x20 || b >= 0x80;
}

// Calls found(offset, length) for every line; returns their count.
template <typename Found>
std::size_t SplitLines(const std::uint8_t* p, std::size_t n, Found found) {
    std::size_t count = 0, i = 0;
    while (i < n && Skipped(p[i])) ++i;
    while (i < n) {
        const std::size_t start = i;
        std::size_t end = n;
        for (std::size_t s = i; s < n;) {
            const void* cr = std::memchr(p + s, 0x0D, n - s);
            if (!cr) break;
            const std::size_t c =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - p);
            if (c + 1 < n && p[c + 1] == 0x0A) {
                end = c;
                break;
            }
            s = c + 1;
        }
        found(start, end - start);
        ++count;
        if (end == n) break;
        i = end + 2;
        while (i < n && Skipped(p[i])) ++i;
    }
    return count;
}

}  // namespace

SizeResult SortLines(std::span<std::uint8_t> buffer, std::size_t length, bool descending,
                     CaseMode mode) {
    if (length < 6 || length > buffer.size()) return SizeResult::Refused(kRefusalInvalidParameter);
    std::uint8_t* text = buffer.data();

    std::size_t resultLength = 0;
    const std::size_t count =
        SplitLines(text, length, [&](std::size_t, std::size_t len) { resultLength += len + 2; });
    if (count < 2 || resultLength > buffer.size())
        return SizeResult::Refused(kRefusalInvalidParameter);

    std::unique_ptr<std::uint8_t[]> copies(new (std::nothrow) std::uint8_t[2 * length]);
    std::unique_ptr<Line[]> lines(new (std::nothrow) Line[count]);
    if (!copies || !lines) return SizeResult::Refused(kRefusalNotEnoughMemory);
    std::uint8_t* original = copies.get();
    std::uint8_t* folded = copies.get() + length;
    std::memcpy(original, text, length);
    std::memcpy(folded, text, length);
    FoldForOrdering({folded, length}, mode);

    std::size_t k = 0;
    SplitLines(text, length, [&](std::size_t offset, std::size_t len) {
        std::uint64_t key = 0;
        for (std::size_t b = 0; b < 8; ++b) key = key << 8 | (b < len ? folded[offset + b] : 0);
        lines[k++] = {key, offset, len};
    });

    const auto less = [folded](const Line& x, const Line& y) {
        if (x.key != y.key) return x.key < y.key;
        const int c =
            std::memcmp(folded + x.offset, folded + y.offset, std::min(x.length, y.length));
        return c != 0 ? c < 0 : x.length < y.length;
    };
    if (descending)
        std::stable_sort(lines.get(), lines.get() + count,
                         [&less](const Line& x, const Line& y) { return less(y, x); });
    else
        std::stable_sort(lines.get(), lines.get() + count, less);

    std::size_t w = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(text + w, original + lines[i].offset, lines[i].length);
        w += lines[i].length;
        text[w++] = 0x0D;
        text[w++] = 0x0A;
    }
    return SizeResult::Done(w);
}

}  // namespace vemlo
