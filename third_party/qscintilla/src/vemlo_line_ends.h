// Finding line ends in inserted and deleted text (CellBuffer::BasicInsertString and
// BasicDeleteChars), and the line index's room asked for ahead of a load. With only CR and LF
// ending lines, the bytes between two line ends were looked at one by one, three compares
// each: loading 100 MB of text spent a tenth of its time there, and a Replace All with word
// wrap on a fifth of its time in the deletions.
#pragma once

#include <cstdint>
#include <cstring>

namespace vemlo::qsci {

// A message: room in the line index for wParam lines in all, ahead of a load in pieces.
inline constexpr unsigned int kAllocateLines = 0x7F01;

// The index of the first CR or LF in s[from, end), or end when there is none.
inline long NextCrOrLf(const char* s, long from, long end) {
    long i = from;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes a step: a byte equal to 0x0A or 0x0D sets the high bit of its lane (lanes
    // above the first such byte may be set wrongly by the borrow, lanes below never are).
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (; i + 8 <= end; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, s + i, 8);
        const std::uint64_t lf = x ^ (0x0A * kOnes), cr = x ^ (0x0D * kOnes);
        const std::uint64_t found = ((lf - kOnes) & ~lf & kHigh) | ((cr - kOnes) & ~cr & kHigh);
        if (found) return i + (__builtin_ctzll(found) >> 3);
    }
#endif
    for (; i < end; ++i)
        if (s[i] == '\n' || s[i] == '\r') return i;
    return end;
}

// The same in a text kept in two pieces with a gap between (the buffer's text when a range
// is deleted): [0, gap) at before and [gap, ...) at after, positions counted in the text.
inline long NextCrOrLfAround(const char* before, long gap, const char* after, long from, long end) {
    if (from < gap) {
        const long found = NextCrOrLf(before, from, end < gap ? end : gap);
        if (found < gap || end <= gap) return found;
        from = gap;
    }
    return gap + NextCrOrLf(after, from - gap, end - gap);
}

}  // namespace vemlo::qsci
