// The clipboard commands of the Edit menu.
#pragma once

#include "app/app_state.h"

namespace vemlo {

// Pastes the clipboard's bytes over the selection (one undoable step); with
// `preselectPaste` the pasted text is left selected.
void Paste(AppContext& context);

}  // namespace vemlo
