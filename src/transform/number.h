// The Hex/Dec number syntax of the prompts ("0xA/10") and fixed-base numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vemlo {

// Reads an unsigned number from the start of text, after spaces and tabs. Base 0 is the
// Hex/Dec syntax: "0x" (lower-case x) starts hexadecimal, a leading 0 octal, anything else
// decimal; bases 2-36 are fixed (base 16 also skips a leading "0x"). The value wraps modulo
// 2^32 and has no sign. end (if given) receives the offset just after the last digit, or 0
// when no digit was read. The end of the view ends the text like a zero byte does.
std::uint32_t ParseNumber(std::string_view text, std::size_t* end, unsigned base);
// The same syntax with a 64-bit value (wrapping modulo 2^64), for positions and sizes in the
// text: ParseNumber's value is its low 32 bits.
std::uint64_t ParseNumber64(std::string_view text, std::size_t* end, unsigned base);

}  // namespace vemlo
