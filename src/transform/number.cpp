// Number parsing for prompt answers.
#include "transform/number.h"

namespace vemlo {

namespace {

// Digit value of a character, 100 for a character that is no digit in any base.
unsigned DigitValue(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    // 100 is above the largest base, 36, so the d >= base test in ParseNumber64 also stops at such
    // characters.
    return 100;
}

}  // namespace

std::uint32_t ParseNumber(std::string_view text, std::size_t* end, unsigned base) {
    // Dropping the high half gives the same value as wrapping at 2^32 on every step, because 2^32
    // divides 2^64.
    return static_cast<std::uint32_t>(ParseNumber64(text, end, base));
}

std::uint64_t ParseNumber64(std::string_view text, std::size_t* end, unsigned base) {
    // Offsets past the end read as a zero byte, which is neither blank nor digit, so the loops
    // below stop without bounds checks of their own.
    const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    std::size_t p = 0;
    while (at(p) == ' ' || at(p) == '\t') ++p;

    bool anyDigit = false;
    if (base == 0) {
        if (at(p) == '0' && at(p + 1) == 'x') {
            p += 2;
            base = 16;
        } else if (at(p) == '0') {
            ++p;
            // The octal prefix is itself a digit: "0" and "08" both give 0 with end 1, while "010"
            // gives 8.
            anyDigit = true;
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && at(p) == '0' && at(p + 1) == 'x') {
        p += 2;
    }

    std::uint64_t value = 0;
    if (base >= 2 && base <= 36) {
        for (;;) {
            const unsigned d = DigitValue(at(p));
            if (d >= base) break;
            value = value * base + d;
            ++p;
            anyDigit = true;
        }
    }
    // A bare "0x" has moved p to 2 but read no digit, so end becomes 0 and the caller can tell it
    // from a real zero.
    if (end) *end = anyDigit ? p : 0;
    return value;
}

}  // namespace vemlo
