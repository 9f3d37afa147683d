// Go To Line, Go To Offset, Set Selection and Insert Byte: the caret placed, the selection
// set or a run of equal bytes inserted, from numbers typed in a prompt. Positions are byte
// offsets, as the status item shows them.
#pragma once

#include <cstdint>

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

class EditControl;

void AddGoToCommands(CommandTable& table, AppContext& context);

// The Small box, a line number counted from 1 (base 10): the caret to that line's start.
// 0 means the caret's own line; a line past the last leaves the caret where it is.
void GoToLine(AppContext& context);
// The Small box, a position in the Hex/Dec syntax: the caret there (at most the end).
void GoToOffset(AppContext& context);
// The Argument box: start and end, or "=" and a size from the caret; refused and asked
// again until the range lies in the text.
void SetSelectionByNumbers(AppContext& context);
// The Argument box: a byte value (0-255) and a count (1 or more); the selection is
// replaced by that many of that byte, one undoable step.
void InsertByte(AppContext& context);

// Where line `line` begins (lines as shown: display lines while words wrap, counted from
// 0); a negative line means the caret's; -1 when the line is past the last.
std::int64_t LineStart(const EditControl& edit, std::int64_t line);

}  // namespace vemlo
