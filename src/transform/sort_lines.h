// Sort Lines: splits DOS text into lines, orders them case-insensitively and writes each
// back followed by CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "transform/case_map.h"
#include "transform/refusal.h"

namespace vemlo {

// The text is buffer[0, length). Bytes 0x00-0x1F and 0x80-0xFF at the start of the text and
// after each CR LF are skipped, so blank lines and leading TABs go; a CR LF ends a line, and
// a last line without one runs to the end. Lines are ordered by their upper-case form (see
// CaseMode); equal lines keep their order, ascending or descending. The result can be two
// bytes longer than the text: buffer must hold length + 2 bytes. Refused (invalid parameter)
// below 6 bytes and when fewer than two lines result; not enough memory when the working
// copies cannot be had. A refusal leaves the buffer unchanged.
SizeResult SortLines(std::span<std::uint8_t> buffer, std::size_t length, bool descending,
                     CaseMode mode);

}  // namespace vemlo
