// File names and folders as the program uses them: bytes, absolute, with our own folders
// under the XDG base directories.
#pragma once

#include <string>

namespace vemlo {

std::string CurrentDirectory();
// Makes the folder current; false with the last error set when it cannot be.
[[nodiscard]] bool SetCurrentDirectory(const std::string& folder);
// The absolute form of a name, made against the current folder with "." and ".." and
// repeated slashes resolved by the text alone (links are not followed).
std::string FullPathName(const std::string& name);
bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);
// The folder part of a full name (without its last slash; "/" for the root) and the name.
std::string FolderOf(const std::string& path);
std::string NamePart(const std::string& path);

std::string HomeFolder();
// $XDG_CONFIG_HOME and $XDG_DATA_HOME with their defaults, and our folders in them.
std::string ConfigHome();
std::string DataHome();
std::string CacheHome();          // $XDG_CACHE_HOME, ~/.cache when unset
std::string ProgramDataFolder();  // <data home>/vemlo
std::string StateHome();          // $XDG_STATE_HOME, ~/.local/state when unset
// <state home>/vemlo: the private recovery folder (records of interrupted in-place writes and
// Direct runs, copies of unsaved documents). Made 0700 when missing; empty with the last error
// set when it cannot be made, or when it is a symbolic link or not ours.
std::string RecoveryFolder();
// Creates a folder and its missing parents with the given mode; true when it exists after.
bool MakeFolders(const std::string& path, unsigned mode);

}  // namespace vemlo
