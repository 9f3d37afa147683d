// Registry backup, shell registration and cleaning.
#include "registry/registry_commands.h"

#include <unistd.h>

#include "platform/shell.h"
#include "platform/ui.h"
#include "settings/settings_record.h"
#include "sys/files.h"
#include "sys/paths.h"
#include "sys/registry.h"

namespace vemlo {

namespace {
constexpr const char* kApplicationsCommandKey = "Applications\\vemlo.exe\\shell\\open\\command";
constexpr const char* kClassCommandKey = "VEMLO\\shell\\open\\command";

// Writes the whole text as the file's content (replacing an old one whole); false with the
// last error.
bool WriteTextFile(const std::string& path, const std::string& text, mode_t mode) {
    if (!MakeFolders(FolderOf(path), 0700)) return false;
    ReplaceOptions options;
    options.newFileMode = mode;
    return ReplaceFileContents(
               path, text.size(),
               [&text](int fd) { return WriteFully(fd, text.data(), text.size()); },
               options) == ReplaceResult::kWritten;
}

// A desktop-entry Exec argument: quoted, with the characters the format reserves escaped
// (and the backslashes of the string value doubled once more).
std::string ExecQuoted(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// Has the desktop's database of the folder read again, when the tool for it is installed,
// so that file managers list the program under "Open With" at once.
void RefreshDesktopDatabase(Shell& shell, const std::string& folder) {
    const std::string tool = FindProgramOnPath({"update-desktop-database"});
    if (!tool.empty()) (void)shell.Run(tool, {"-q", folder});
}
}  // namespace

std::string BackupFilePath() {
    return ProgramDataFolder() + "/vemlo.reg";
}
std::string DesktopEntryPath() {
    return DataHome() + "/applications/vemlo.desktop";
}

std::string OpenCommandFor(const std::string& programPath) {
    return "\"" + programPath + "\" \"%1\"";
}

std::string DesktopEntryFor(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vemlo\n"
           "Comment=Text editor and file processor\n"
           "Exec=" +
           ExecQuoted(programPath) +
           " %f\n"
           "Icon=vemlo\n"
           "Terminal=false\n"
           "MimeType=text/plain;\n"
           "Categories=Utility;TextEditor;\n";
}

void RegistryBackup(AppContext& context) {
    const std::string text =
        context.services.registry.ExportKey(RegistryRoot::CurrentUser, kProgramKey);
    if (!WriteTextFile(BackupFilePath(), text, 0600)) {
        context.services.ui.ShowLastErrorBoxWithName(BackupFilePath());
        return;
    }
    SetLastError(kErrorSuccess);
    context.services.ui.ShowLastErrorBox();
}

void RegistryUpdate(AppContext& context) {
    Ui& ui = context.services.ui;
    if (!ui.ConfirmAreYouSure()) return;
    Registry& registry = context.services.registry;
    const std::string command = OpenCommandFor(context.services.programPath);
    const auto size = static_cast<std::uint32_t>(command.size() + 1);
    (void)registry.WriteString(RegistryRoot::ClassesRoot, kApplicationsCommandKey, "",
                               command.c_str(), size);
    if (!registry.WriteString(RegistryRoot::ClassesRoot, kClassCommandKey, "", command.c_str(),
                              size))
        return;
    if (!WriteTextFile(DesktopEntryPath(), DesktopEntryFor(context.services.programPath), 0644)) {
        ui.ShowLastErrorBoxWithName(DesktopEntryPath());
        return;
    }
    RefreshDesktopDatabase(context.services.shell, FolderOf(DesktopEntryPath()));
    SetLastError(kErrorSuccess);
    ui.ShowLastErrorBox();
}

void RegistryClean(AppContext& context) {
    if (!context.services.ui.ConfirmAreYouSure()) return;
    (void)context.services.registry.DeleteKey(RegistryRoot::CurrentUser, kProgramKey);
    // The desktop entry Update wrote goes too, and the desktop forgets it.
    if (unlink(DesktopEntryPath().c_str()) == 0)
        RefreshDesktopDatabase(context.services.shell, FolderOf(DesktopEntryPath()));
    context.state.secondaryInstance = true;
}

void AddRegistryCommands(CommandTable& table, AppContext& context) {
    constexpr std::string_view kOwner = "registry";
    table.Add(kOwner, cmd::kRegistryBackup, NoResult([&context] { RegistryBackup(context); }));
    table.Add(kOwner, cmd::kRegistryUpdate, NoResult([&context] { RegistryUpdate(context); }));
    const AppState& s = context.state;
    table.Add(kOwner, cmd::kRegistryClean, NoResult([&context] { RegistryClean(context); }),
              EnabledWhen([&s] { return !s.secondaryInstance; }));
}

}  // namespace vemlo
