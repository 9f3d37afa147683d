// The local date and time as the program inserts them: Edit/Date/Time and the stamp a ".LOG"
// file gets when it is loaded.
#pragma once

namespace vemlo {

class EditControl;

// The locale's short date and time, one blank between, at the caret as one undoable
// insertion.
void InsertDateTime(EditControl& edit);

}  // namespace vemlo
