// The line operations of the Format menu over DOS text (lines end with CR LF; only 0x20
// counts as a space). Each works in place and returns the new length; none reads or
// writes past the given buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vemlo {

// Trim Spaces: no key trailing spaces (before CR and at the end), Ctrl leading spaces (at
// the start and after LF, from the third byte on), Shift runs of spaces to one, Ctrl+Shift
// every space. Ctrl is tested before Shift.
enum class TrimMode { kTrailing, kLeading, kRuns, kAll };
constexpr TrimMode TrimModeFor(bool ctrl, bool shift) {
    return ctrl ? (shift ? TrimMode::kAll : TrimMode::kLeading)
                : (shift ? TrimMode::kRuns : TrimMode::kTrailing);
}
std::size_t TrimSpaces(std::span<std::uint8_t> text, TrimMode mode);

// Unwrap Lines: each CR LF becomes one space, except one in the last two bytes; with
// keepParagraphs (Ctrl) a run of two or more line breaks stays as it is.
std::size_t UnwrapLines(std::span<std::uint8_t> text, bool keepParagraphs);

// UNIX/MAC-DOS. To DOS: every CR or LF that is not part of a CR LF pair becomes CR LF,
// written to out (at least 2 * in.size() bytes). To UNIX: every CR goes. To MAC: every LF goes.
enum class LineEnds { kDos, kUnix, kMac };
constexpr LineEnds LineEndsFor(bool ctrl, bool shift) {
    return ctrl ? LineEnds::kUnix : (shift ? LineEnds::kMac : LineEnds::kDos);
}
std::size_t LineEndsToDos(std::span<const std::uint8_t> in, std::uint8_t* out);
std::size_t LineEndsToUnix(std::span<std::uint8_t> text);
std::size_t LineEndsToMac(std::span<std::uint8_t> text);

// Delete Blank Lines: every run of line breaks after a CR LF goes, then a CR LF at the very
// start and one at the very end, each only while more than two bytes remain.
std::size_t DeleteBlankLines(std::span<std::uint8_t> text);

// TABs become spaces, then on each line the first space after the first word becomes a TAB.
void TabAfterFirstWord(std::span<std::uint8_t> text);

}  // namespace vemlo
