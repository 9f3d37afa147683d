// Start-up: the command line, the settings, the single-instance rule, the Main window and
// what it opens first.
#pragma once

#include <memory>
#include <string>

#include "core/app_state.h"

namespace vemlo {

class MainWindow;

// The command-line tail: the arguments joined by single blanks, so an unquoted name with
// blanks still names one file.
std::string CommandLineTail(int argc, char** argv);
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
