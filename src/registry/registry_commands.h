// Options/Registry: Backup, Update and Clean.
#pragma once

#include <string>

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

// Backup, Update and Clean as commands.
void AddRegistryCommands(CommandTable& table, AppContext& context);

// Exports the program's key to <data home>/vemlo/vemlo.reg in the registry editor's format.
void RegistryBackup(AppContext& context);
// Registers the program as one that opens files: the two open-command values and a desktop
// entry offering Vemlo for text files.
void RegistryUpdate(AppContext& context);
// Deletes the program's key; this instance then stores nothing more.
void RegistryClean(AppContext& context);

// The open command, "\"<program>\" \"%1\"".
std::string OpenCommandFor(const std::string& programPath);
// The desktop entry's text for the program.
std::string DesktopEntryFor(const std::string& programPath);
std::string BackupFilePath();
std::string DesktopEntryPath();

}  // namespace vemlo
