// The Clipfile: a plain text file of clips, each stored as its text followed by CR LF CR LF,
// appended with F7 and read back for the CLIPS dialog, opened or inserted as a document.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"

namespace vemlo {

// What follows every clip in the file.
inline constexpr std::string_view kClipSeparator = "\r\n\r\n";

// The clips of a Clipfile's bytes, in file order. A clip ends at the first CR LF CR; every CR
// and LF byte after that is skipped and the next clip starts at the first other byte. So a
// clip holding an empty line reads back as two, and text after the last separator is not a
// clip. Reads never pass the end of the bytes.
std::vector<std::string> SplitClips(std::span<const std::uint8_t> bytes);

// Appends the clip and its separator to the file at path (created 0600 in a 0700 folder when
// missing), holding the file unshared (flock) while it writes. On a failed write the file is
// cut back to its earlier size, so the clips before stay as they were. False with the last
// error set; *opened says whether the file could be opened (a failure before that is
// reported with the path).
bool AppendToClipfile(const std::string& path, std::string_view clip, bool* opened);

// F7: appends the selection to the Clipfile and hides the selection highlight; nothing
// without a selection. Failures are reported.
void AddToClipfile(AppContext& context);
class FileCommands;

// Ctrl+F7: the Clipfile becomes the document (FileCommands::OpenPath).
void OpenClipfile(AppContext& context, FileCommands& files);
// Shift+Ctrl+F7: the whole Clipfile replaces the selection.
void InsertClipfile(AppContext& context);
// Shift+F7: the CLIPS dialog over the Clipfile. Enter or a double-click inserts the chosen
// clip in place of the selection; a right-click copies it; lastClipIndex is the position
// last inserted or copied, preselected at the next opening.
void SelectClip(AppContext& context, int& lastClipIndex);

}  // namespace vemlo
