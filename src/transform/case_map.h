// Case conversion of 8-bit text. The mapping follows how text is shown: single-byte Latin-1
// letters, or (in UTF-8 locales) UTF-8 letters whose other-case form has an encoding of the
// same length. Lengths never change; bytes that are not letters (or not valid UTF-8) stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vemlo {

enum class CaseMode { kLatin1, kUtf8 };

// Lower Case / Upper Case: converts up to the first zero byte; bytes after it stay.
void LowerCase(std::span<std::uint8_t> text, CaseMode mode);
void UpperCase(std::span<std::uint8_t> text, CaseMode mode);

// Upper Case with Shift: an ASCII 'a'-'z' at the start or after a space, LF or TAB becomes
// upper case; nothing else changes (the same in both modes).
void CapitaliseWords(std::span<std::uint8_t> text);

// The whole buffer (zero bytes included) in upper case, for case-insensitive ordering.
void FoldForOrdering(std::span<std::uint8_t> text, CaseMode mode);

// The length (2 to 4) of the valid UTF-8 sequence the bytes start with, the way the UTF-8
// mapping reads them; 0 when they start with an ASCII byte or with no valid sequence.
std::size_t Utf8SequenceLength(std::span<const std::uint8_t> bytes);

}  // namespace vemlo
