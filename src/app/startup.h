// Start-up: the command line, the settings, the single-instance rule, the Main window and
// what it opens first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"

class QIcon;

namespace vemlo {

class MainWindow;

// The program's own icon, at every size it is drawn at; the windows and About use it.
QIcon ProgramIcon();

// The command line. Before "--", "--help" (or "-h") and "--version" ask for the text alone;
// every other argument is one name. The toolkit sees only the arguments before "--", so it
// takes its own options (-platform, -style, ...) out of those and nowhere else.
struct CommandLine {
    bool help = false;
    bool version = false;
    std::vector<char*> toolkitArgs;  // the program name and the arguments before "--"
    std::vector<std::string> after;  // the arguments after "--"
};
CommandLine ParseCommandLine(int argc, char** argv);
// The names: what the toolkit left of toolkitArgs (after the program name), then `after`.
std::vector<std::string> CommandLineNames(int toolkitArgc, char** toolkitArgv,
                                          const std::vector<std::string>& after);
// The texts of --help and --version.
std::string UsageText();
std::string VersionText();
// The names after the first as full paths (a quoted one loses its quotes), taken from the
// current folder now, before start-up makes the document's folder current.
std::vector<std::string> FurtherNames(const std::vector<std::string>& names);
// Opens each of these names in a window of its own: a new process of the program, as New
// Vemlo starts, given "--" and the name.
void OpenFurtherWindows(Services& services, const std::vector<std::string>& fullNames);
// The file argument of a tail: a leading double quote and the last character go.
std::string FileArgument(const std::string& tail);
// The built-in website address (kept complemented in the program, as stored).
std::string WebsiteAddress();

// Runs the start-up sequence up to the message loop. Returns the window, or none with the
// exit code set (1: the running instance refused to close).
std::unique_ptr<MainWindow> StartMainWindow(Services& services, const std::string& tail,
                                            int* exitCode);

// The whole program: start-up, then the event loop; returns the exit code.
int RunMain(int argc, char** argv);

}  // namespace vemlo
