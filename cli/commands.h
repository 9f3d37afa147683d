// vemlo-tool's commands. Each returns the exit status (tool_io.h) after printing what the
// command prints.
#pragma once

#include <string>
#include <vector>

#include "operations/operations.h"

namespace vemlo::tool {

// The modifier keys the editor would read, and where the passphrase comes from.
struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    int passphraseFd = -1;  // -1: ask on the terminal
    // What to do about an interrupted earlier run on the file: --resume completes it,
    // --undo undoes the part done. Without either such a file is refused.
    enum class Interrupted { kRefuse, kResume, kUndo } interrupted = Interrupted::kRefuse;
};

// Direct operations on whole files through the mapping (direct_commands.cpp).
int RunSha1Files(const std::vector<std::string>& files);
int RunFlipFile(const std::string& file, const Modifiers& modifiers);
int RunRc4File(const std::string& file, const Modifiers& modifiers);
int RunHalvaneFile(const std::string& file, const Modifiers& modifiers);
int RunPatchFile(const std::string& find, const std::string& replace, const std::string& file,
                 const Modifiers& modifiers);

// One Format operation from standard input to standard output (format_command.cpp).
// Returns -1 when op is not a Format operation or takes other arguments (a usage error).
int RunFormat(const std::string& op, const std::vector<std::string>& args,
              const Modifiers& modifiers);

// Answers longer than a prompt field takes (32 characters) are refused like wrong ones.
inline constexpr std::size_t kAnswerLimit = ops::kAnswerLimit;

}  // namespace vemlo::tool
