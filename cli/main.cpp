// vemlo-tool: the editor's engines and Direct operations for scripts and pipes.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "operations/operations.h"
#include "sys/files.h"
#include "tool_io.h"

namespace {

using namespace vemlo::tool;

// The text is in two halves because UsageText puts the list of operations between them.
constexpr std::string_view kUsageHead =
    "usage: vemlo-tool sha1 FILE...\n"
    "       vemlo-tool flip FILE [--resume | --undo]\n"
    "       vemlo-tool rc4 FILE [--passphrase-fd N] [--resume | --undo]\n"
    "       vemlo-tool halvane FILE [--passphrase-fd N] [--resume | --undo]\n"
    "       vemlo-tool patch FIND REPLACE FILE [--resume | --undo]\n"
    "       vemlo-tool format OP [ARG...] [--ctrl] [--shift] [--passphrase-fd N]\n"
    "       vemlo-tool --help | --version\n";
constexpr std::string_view kUsageTail =
    "The rc4 and halvane passphrase is asked twice on the terminal, or read from the first\n"
    "line of descriptor N.\n"
    "flip, rc4, halvane and patch change FILE in place and keep a journal until they are done.\n"
    "After a run that was interrupted, the same command on that file is refused until it is\n"
    "given --resume (complete the earlier run; rc4 and halvane ask for its passphrase again)\n"
    "or --undo (undo the part done). Either one on a file with no interrupted run is refused.\n";

// The usage text: the Format operations are the table's names, in its order, in lines of at
// most kUsageWidth characters.
std::string UsageText() {
    // The width counts the characters of a line without its line end.
    constexpr std::size_t kUsageWidth = 87;
    std::string text(kUsageHead);
    std::string line = "OP:";
    for (const vemlo::ops::Operation& op : vemlo::ops::Operations()) {
        // A table entry without a name cannot be typed as an OP, so it is left out.
        if (op.name.empty()) continue;
        // The 1 is the space before the name. A line of 80 characters takes a name of 6 (87 in
        // all), while a name of 7 would make 88 and starts a new line.
        if (line.size() + 1 + op.name.size() > kUsageWidth) {
            text += line + "\n";
            // Three spaces match the width of "OP:", so the names of each line start in the same
            // column.
            line = "   ";
        }
        line += " ";
        line += op.name;
    }
    // The loop writes a line out only when the next name does not fit, so the last one is still
    // pending here.
    text += line + "\n";
    text += kUsageTail;
    return text;
}

// This list only decides whether a command is reported as unknown. A new command needs an entry
// here and its own branch in main; with the entry alone it ends in the usage text.
constexpr std::string_view kCommands[] = {"sha1", "flip", "rc4", "halvane", "patch", "format"};

// Returns the refusal status so that main can end with it directly; help that was asked for goes
// to standard output instead.
int Usage() {
    const std::string usage = UsageText();
    // Nothing more to say when standard error cannot be written.
    (void)vemlo::WriteFully(STDERR_FILENO, usage.data(), usage.size());
    return kExitRefused;
}

// Splits the arguments after the command into options and operands ("--" ends options).
bool ParseArguments(int argc, char** argv, Modifiers* mods, std::vector<std::string>* operands) {
    bool optionsDone = false;
    // Starts at 2, after the program name and the command.
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A single "-" or a word such as "-x" is an operand, not an option. An operand that begins
        // with "--", such as text to find, must come after a bare "--".
        if (optionsDone || a.size() < 2 || a.substr(0, 2) != "--") {
            operands->emplace_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--ctrl") {
            mods->ctrl = true;
        } else if (a == "--shift") {
            mods->shift = true;
        } else if (a == "--resume" || a == "--undo") {
            // Only one of the two may be given, and only once: a second --resume is refused as
            // well as --resume with --undo.
            if (mods->interrupted != Modifiers::Interrupted::kRefuse) return false;
            mods->interrupted =
                a == "--resume" ? Modifiers::Interrupted::kResume : Modifiers::Interrupted::kUndo;
        } else if (a == "--passphrase-fd" || a.starts_with("--passphrase-fd=")) {
            std::string value;
            if (a == "--passphrase-fd") {
                // The step forward takes the next argument as the value, so it is not looked at
                // again as an operand. Without a next argument the command line is refused.
                if (++i == argc) return false;
                value = argv[i];
            } else {
                // 16 is the length of "--passphrase-fd=", so the rest is the value.
                value = std::string(a.substr(16));
            }
            char* end = nullptr;
            const long fd = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a number: "7x" stops at x and is refused. The empty value
            // needs its own test because strtol then stops at the closing zero as well. The upper
            // bound, 1,048,576, makes the cast to int below lossless.
            if (value.empty() || *end != '\0' || fd < 0 || fd > 1 << 20) return false;
            mods->passphraseFd = static_cast<int>(fd);
        } else {
            // An unknown option is refused rather than taken for a file name.
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail with EFBIG, reported, instead of ending us.
    signal(SIGXFSZ, SIG_IGN);
    // Help and version are recognised only as the sole argument; after a command, --help is an
    // unknown option and ends in the refusal.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        const std::string usage = UsageText();
        return vemlo::WriteFully(STDOUT_FILENO, usage.data(), usage.size()) ? kExitOk
                                                                            : kExitFileError;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        const std::string version = std::string(kProgramName) + " " VEMLO_VERSION "\n";
        return vemlo::WriteFully(STDOUT_FILENO, version.data(), version.size()) ? kExitOk
                                                                                : kExitFileError;
    }
    if (argc < 2) return Usage();
    const std::string_view command = argv[1];
    bool known = false;
    // Checked before the options are parsed, so a mistyped command is named in the message
    // whatever follows it.
    for (std::string_view c : kCommands) known = known || c == command;
    if (!known) {
        const std::string message =
            std::string(kProgramName) + ": unknown command '" + std::string(command) + "'\n";
        (void)vemlo::WriteFully(STDERR_FILENO, message.data(), message.size());
        return Usage();
    }
    Modifiers mods;
    std::vector<std::string> operands;
    if (!ParseArguments(argc, argv, &mods, &operands)) return Usage();
    const std::size_t n = operands.size();

    // The commands that work on a file in place; only these have an interrupted run to complete or
    // undo.
    const bool changes =
        command == "flip" || command == "rc4" || command == "halvane" || command == "patch";
    if (mods.interrupted != Modifiers::Interrupted::kRefuse && !changes) return Usage();
    // Each branch also tests the number of operands, so a known command with the wrong number
    // falls through to the usage text at the end.
    if (command == "sha1" && n >= 1) return RunSha1Files(operands);
    if (command == "flip" && n == 1) return RunFlipFile(operands[0], mods);
    if (command == "rc4" && n == 1) return RunRc4File(operands[0], mods);
    if (command == "halvane" && n == 1) return RunHalvaneFile(operands[0], mods);
    if (command == "patch" && n == 3)
        return RunPatchFile(operands[0], operands[1], operands[2], mods);
    if (command == "format" && n >= 1) {
        if (mods.passphraseFd == STDIN_FILENO) return Usage();  // standard input is the data
        // The operation's name is operands[0]; what follows it is passed on as the operation's own
        // arguments.
        const std::vector<std::string> args(operands.begin() + 1, operands.end());
        const int status = RunFormat(operands[0], args, mods);
        // A negative status is RunFormat's way to ask for the usage text, so it never becomes an
        // exit status.
        return status < 0 ? Usage() : status;
    }
    return Usage();
}
