// Line operations. Deleting bytes is done by one compacting pass (a read and a write
// position), which gives the same result as moving the tail down for every deletion.
#include "transform/line_ops.h"

#include <algorithm>
#include <cstring>

namespace vemlo {

namespace {

constexpr std::uint8_t kCr = 0x0D, kLf = 0x0A, kSpace = 0x20, kTab = 0x09;

// Finds each occurrence of gone with memchr and moves the stretches between them down to w, so
// bytes that stay are copied in blocks. Bytes beyond the returned length keep old contents.
std::size_t RemoveByte(std::span<std::uint8_t> text, std::uint8_t gone) {
    if (text.empty()) return 0;
    std::uint8_t* p = text.data();
    std::uint8_t* const end = p + text.size();
    std::uint8_t* first = static_cast<std::uint8_t*>(std::memchr(p, gone, text.size()));
    if (!first) return text.size();
    std::uint8_t* w = first;
    // With "aXbXXc" and gone 'X', w starts at 1 and r at 2. "b" moves to 1, the empty stretch
    // between the two X moves nothing, "c" moves to 2, and the result is 3.
    for (std::uint8_t* r = first + 1; r < end;) {
        std::uint8_t* next =
            static_cast<std::uint8_t*>(std::memchr(r, gone, static_cast<std::size_t>(end - r)));
        if (!next) next = end;
        // A stretch longer than the gap it moves across overlaps its own destination, so this has
        // to be memmove and not memcpy.
        std::memmove(w, r, static_cast<std::size_t>(next - r));
        w += next - r;
        r = next + 1;
    }
    return static_cast<std::size_t>(w - p);
}

}  // namespace

std::size_t TrimSpaces(std::span<std::uint8_t> text, TrimMode mode) {
    std::uint8_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t w = 0, r = 0;
    switch (mode) {
        case TrimMode::kTrailing:
            // Spaces are copied first and taken back when a CR arrives, so no look-ahead is
            // needed. Spaces before an LF that has no CR in front of it stay.
            for (; r < n; ++r) {
                if (p[r] == kCr)
                    while (w > 0 && p[w - 1] == kSpace) --w;
                p[w++] = p[r];
            }
            while (w > 0 && p[w - 1] == kSpace) --w;
            break;
        case TrimMode::kLeading:
            while (r < n && p[r] == kSpace) ++r;
            // Spaces are dropped only where the byte before is an LF at position 1 or later
            // of the trimmed text, so the spaces after a first-byte LF stay.
            for (; r < n; ++r) {
                if (p[r] == kSpace && w >= 2 && p[w - 1] == kLf) {
                    while (r + 1 < n && p[r + 1] == kSpace) ++r;
                    // r now stands on the last space of the run, and the loop's own ++r steps past
                    // it.
                    continue;
                }
                p[w++] = p[r];
            }
            break;
        case TrimMode::kRuns:
            for (; r < n; ++r) {
                // The test looks at the last byte written, not the last one read, so "a   b" keeps
                // its first space and drops the other two. A run at the very start also shrinks to
                // one space.
                if (p[r] == kSpace && w > 0 && p[w - 1] == kSpace) continue;
                p[w++] = p[r];
            }
            break;
        case TrimMode::kAll:
            return RemoveByte(text, kSpace);
    }
    return w;
}

std::size_t UnwrapLines(std::span<std::uint8_t> text, bool keepParagraphs) {
    std::uint8_t* p = text.data();
    const std::size_t n = text.size();
    // The text is p[0..w) followed by p[r..n); the scan position is w.
    std::size_t w = 0, r = 0;
    // The condition keeps p[r + 2] readable and leaves a CR LF in the last two bytes to the
    // copying loop below. Written as r + 2 < n, it also holds for texts shorter than two bytes,
    // where n - 2 would wrap.
    while (r + 2 < n) {
        if (p[r] != kCr || p[r + 1] != kLf) {
            p[w++] = p[r++];
            continue;
        }
        // A CR right after a CR LF marks a paragraph break, and the whole run of CR and LF bytes
        // is copied through. "a\r\n\r\nb" therefore stays as it is.
        if (keepParagraphs && p[r + 2] == kCr) {
            while (r < n && (p[r] == kCr || p[r] == kLf)) p[w++] = p[r++];
            // The byte that ended the run is neither CR nor LF, so it can be copied without going
            // through the tests again.
            if (r < n) p[w++] = p[r++];
            continue;
        }
        // Two bytes become one, so w falls one further behind r with each joined line and never
        // overtakes unread text. "a\r\nb" becomes "a b", length 3.
        p[w++] = kSpace;
        r += 2;
    }
    while (r < n) p[w++] = p[r++];
    return w;
}

// The output can outgrow the input, so out must not overlap in: a write would destroy bytes not
// read yet.
std::size_t LineEndsToDos(std::span<const std::uint8_t> in, std::uint8_t* out) {
    const std::uint8_t* p = in.data();
    const std::size_t n = in.size();
    std::size_t w = 0;
    for (std::size_t r = 0; r < n;) {
        const std::uint8_t c = p[r];
        if (c != kCr && c != kLf) {
            out[w++] = c;
            ++r;
            continue;
        }
        out[w++] = kCr;
        out[w++] = kLf;
        // Only a CR directly followed by LF uses up two bytes. In "\r\r\n" the first CR counts
        // alone and the rest as a pair, giving "\r\n\r\n". The bound on r + 1 covers a CR as the
        // last byte.
        r += (c == kCr && r + 1 < n && p[r + 1] == kLf) ? 2 : 1;
    }
    return w;
}

std::size_t LineEndsToUnix(std::span<std::uint8_t> text) {
    return RemoveByte(text, kCr);
}

std::size_t LineEndsToMac(std::span<std::uint8_t> text) {
    return RemoveByte(text, kLf);
}

std::size_t DeleteBlankLines(std::span<std::uint8_t> text) {
    std::uint8_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t w = 0, r = 0;
    while (r + 1 < n) {
        // One CR LF is kept and every CR or LF byte behind it is skipped, so "a\r\n\r\n\r\nb"
        // becomes "a\r\nb". A line holding only spaces is not blank here, since a space ends the
        // skipping.
        if (p[r] == kCr && p[r + 1] == kLf) {
            p[w++] = kCr;
            p[w++] = kLf;
            r += 2;
            while (r < n && (p[r] == kCr || p[r] == kLf)) ++r;
        } else {
            p[w++] = p[r++];
        }
    }
    while (r < n) p[w++] = p[r++];
    std::size_t len = w;
    // A text made only of line breaks has shrunk to a single CR LF by now, and len > 2 keeps that
    // one.
    if (len > 2 && p[0] == kCr && p[1] == kLf) {
        std::memmove(p, p + 2, len - 2);
        len -= 2;
    }
    // This test uses the length left by the step before: "\r\na\r\n" goes from 5 to 3 and then to
    // 1.
    if (len > 2 && p[len - 2] == kCr && p[len - 1] == kLf) len -= 2;
    return len;
}

void TabAfterFirstWord(std::span<std::uint8_t> text) {
    std::uint8_t* p = text.data();
    const std::size_t n = text.size();
    // This has to come first: the word search below stops only at a space, and afterwards the only
    // TABs in the text are those placed by the loop.
    std::replace(p, p + n, kTab, kSpace);
    std::size_t i = 0;
    for (;;) {
        while (i < n && (p[i] == kSpace || p[i] == kCr || p[i] == kLf)) ++i;
        if (i == n) return;
        while (i < n && p[i] != kSpace) ++i;
        if (i == n) return;
        // The gap keeps its width, as only its first space changes: "  ab  cd ef" becomes "  ab",
        // a TAB, then " cd ef". Skipping on to the LF leaves the later spaces alone.
        p[i] = kTab;
        while (i < n && p[i] != kLf) ++i;
        if (i == n) return;
    }
}

}  // namespace vemlo
