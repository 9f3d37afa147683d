// `format OP`: standard input read whole, one Format operation run once over it, the result
// written to standard output (large input of the operations that allow it runs in pieces,
// format_stream.h). The operation's rules are the editor's own (operations/operations.h); the
// arguments come from the command line instead of the prompts. Refusals print the error's
// text and write nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "commands.h"
#include "format_stream.h"
#include "operations/operations.h"
#include "sys/errors.h"
#include "tool_io.h"

namespace vemlo::tool {

namespace {

// How many command-line arguments an operation takes in place of its prompt.
std::size_t ArgumentCount(ops::Argument argument) {
    switch (argument) {
        case ops::Argument::kFill:
        case ops::Argument::kXor:
        case ops::Argument::kFile:
            return 1;
        case ops::Argument::kPatch:
            return 2;
        case ops::Argument::kNone:
        case ops::Argument::kPassphrase:
        case ops::Argument::kFunctionCode:
            break;
    }
    return 0;
}

// Runs the operation once over the whole input (L bytes and the three spare ones).
int RunWhole(const ops::Operation& op, Buffer& input, const std::vector<std::string>& args,
             const Modifiers& modifiers) {
    StderrReporter reporter;
    ops::Input in;
    in.working = {input.data(), input.capacity()};
    in.length = input.size();
    in.keys = {modifiers.ctrl, modifiers.shift};
    in.caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;

    Answers answers;
    if (const auto status = TakeAnswers(op, args, modifiers, in.length, answers)) return *status;
    in.first = answers.first;
    in.second = answers.second;
    in.passphrase = {answers.passphrase.data(), answers.passphrase.size()};
    in.file = answers.file.bytes();

    const ops::Plan plan = op.plan(in.length, in.keys);
    if (plan.refusal) return Refuse(plan.refusal);
    Buffer out;
    if (plan.output) {
        if (!out.Reserve(*plan.output)) {
            reporter.ShowLastErrorBox();
            return kExitFileError;
        }
        in.output = {out.data(), *plan.output};
    }

    const ops::Outcome outcome = op.run(in);
    if (outcome.refusal) return Refuse(outcome.refusal);
    switch (outcome.report) {
        case ops::Report::kDigest:
        case ops::Report::kCompare: {
            const std::string line = outcome.text + "\n";
            return WriteOutput(line.data(), line.size(), reporter) ? kExitOk : kExitFileError;
        }
        case ops::Report::kPatched:
            reporter.ShowInformationBox(outcome.text);
            break;
        case ops::Report::kNone:
            break;
    }
    // The data goes out patched or not: a pipe gets its bytes either way.
    const auto& result = outcome.result;
    return WriteOutput(result.data(), result.size(), reporter) ? kExitOk : kExitFileError;
}

}  // namespace

int RunFormat(const std::string& name, const std::vector<std::string>& args,
              const Modifiers& modifiers) {
    const ops::Operation* op = ops::FindOperation(name);
    if (!op || ArgumentCount(op->argument) != args.size()) return -1;

    if (const auto status = MappedFormat(*op, modifiers)) return *status;
    Buffer input;
    StderrReporter reporter;
    bool ended = false;
    if (!ReadUpTo(STDIN_FILENO, input, kPieceSize, &ended)) {
        reporter.ShowLastErrorBoxWithName(kStandardInput);
        return kExitFileError;
    }
    if (!ended) {
        std::optional<std::uint64_t> total;
        struct stat st;
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size >= at)
            total = input.size() + static_cast<std::uint64_t>(st.st_size - at);
        if (const auto status = StreamFormat(*op, args, modifiers, input, total)) return *status;
        if (!ReadAll(STDIN_FILENO, input)) {
            reporter.ShowLastErrorBoxWithName(kStandardInput);
            return kExitFileError;
        }
    }
    return RunWhole(*op, input, args, modifiers);
}

}  // namespace vemlo::tool
