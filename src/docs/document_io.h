// Moving the document between files and the Edit control (loading with its filters and the
// ".LOG" stamp, saving without ever destroying the previous file).
#pragma once

#include <cstdint>
#include <string>

#include "core/app_state.h"

namespace vemlo {

class EditControl;

// Loads a file as the whole document (insert false) or over the selection (insert true).
// True when the whole file was read in. Reports its failures unless they are suppressed.
bool LoadDocument(AppContext& context, const std::string& path, bool insert);
// Writes the whole text or the selection to the file (see ReplaceFileContents: the old file
// stays whole until the new one is complete). True when everything was written; saving the
// document's own file remembers its new identity.
bool SaveDocument(AppContext& context, const std::string& path, bool selectionOnly);

// Added to the report of a save that failed while rewriting the file in place.
inline constexpr const char* kDamagedFileText =
    "The file on disk is damaged: it holds only part of the text. The whole text was kept: the "
    "next start offers to finish writing it.";

}  // namespace vemlo
