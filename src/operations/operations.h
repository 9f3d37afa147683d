// The Format operations as one table, shared by the editor's Format menu and `vemlo-tool
// format`: each row names the command, the argument it needs, the checks made before it runs
// (lengths, answers, the second file's size), the Output buffer it needs, and the run over a
// working buffer that gives the result, a report, or a refusal. No Qt, no I/O: the callers
// ask for the arguments (prompts or the command line) and move the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ids/commands.h"
#include "operations/pieces.h"
#include "transform/case_map.h"

namespace vemlo::ops {

// The longest answer a prompt field takes; longer answers are refused like wrong ones.
inline constexpr std::size_t kAnswerLimit = 32;

// What an operation needs besides the bytes.
enum class Argument {
    kNone,
    kFill,          // one answer: a character or a Hex/Dec number; empty ends without change
    kXor,           // one answer: two hexadecimal characters; a wrong one is asked again
    kPassphrase,    // the passphrase (1 to 32 bytes), entered twice
    kFile,          // a second file: at least as long as the data (Mask) or exactly (Compare)
    kPatch,         // two answers of equal, even length (find and replace, hexadecimal)
    kFunctionCode,  // the function code, checked by the editor before the run
};

// How the result is shown besides (or instead of) being written back.
enum class Report {
    kNone,
    kDigest,   // text: the SHA-1 digest text; nothing is written back
    kCompare,  // text: where the data and the file first differ; nothing is written back
    kPatched,  // text: "Patched N occurrence(s)"; written back only when N > 0
};

// The modifier keys held when the command runs.
struct Keys {
    bool ctrl = false;
    bool shift = false;
};

// What to do before the run: refuse at once (an error code), or run, in the Working buffer
// alone or with an Output buffer of `output` bytes (zero bytes can be asked for: the caller's
// allocation refuses them).
struct Plan {
    std::uint32_t refusal = 0;
    std::optional<std::size_t> output;
};

// One run. `working` holds the data (length bytes) followed by at least three zero bytes;
// `output`, when the plan asked for one, is a zero-filled buffer of the planned size.
struct Input {
    std::span<std::uint8_t> working;
    std::size_t length = 0;
    Keys keys;
    CaseMode caseMode = CaseMode::kLatin1;
    std::string_view first;              // Fill, Xor: the answer; Patch: the bytes to find
    std::string_view second;             // Patch: the bytes to put in their place
    std::span<std::uint8_t> passphrase;  // Rc4, Halvane (may be overwritten with zeros)
    std::span<const std::uint8_t> file;  // Mask, Compare: the second file's bytes
    std::span<std::uint8_t> output;
};

struct Outcome {
    std::uint32_t refusal = 0;  // non-zero: refused (this error code); the data is unchanged
    bool writeBack = true;      // false: nothing goes back (a report only, nothing patched)
    std::span<const std::uint8_t> result;  // the new bytes: in the working or Output buffer
    Report report = Report::kNone;
    std::string text;         // the report's text
    std::uint64_t count = 0;  // Patch: the occurrences patched
};

struct Operation {
    cmd::Id id;
    std::string_view name;  // vemlo-tool's name; empty when the tool does not offer it
    Argument argument;
    Plan (*plan)(std::size_t length, Keys keys);
    Outcome (*run)(const Input& input);
    // How it runs in pieces giving the same bytes (pieces.h); null when it needs the whole
    // buffer at once.
    const Piecewise* pieces = nullptr;
};

// Every operation, in the Format menu's order, Patch (Search menu) and the function code
// last.
std::span<const Operation> Operations();
const Operation* FindOperation(cmd::Id id);
const Operation* FindOperation(std::string_view name);

// The answers' checks: false when an answer is longer than a field takes or is wrong for the
// operation (Fill: empty; Xor: not one hexadecimal pair; Patch: lengths; the passphrase:
// empty, or the two entries differ).
bool AnswersValid(const Operation& op, std::string_view first, std::string_view second = {});

// The second file's size rule: 0 when usable, else the error code (invalid data).
std::uint32_t CheckFileSize(const Operation& op, std::uint64_t length, std::uint64_t fileSize);

// Whether op runs in pieces with these modifiers; total is the whole input's length when
// known.
bool RunsInPieces(const Operation& op, Keys keys, std::optional<std::uint64_t> total);

// The row's run in pieces for its arguments (the modifiers and the whole length are the
// input's own): a refusal, or the runner. Only when RunsInPieces.
PieceStart StartPieces(const Operation& op, const PieceInput& input);

// The function code: the answer upper-cased and each byte complemented, compared as a
// zero-terminated text with the stored form (the complemented upper-case code, then a zero
// byte).
bool FunctionCodeMatches(std::string_view answer, std::span<const std::uint8_t> stored,
                         CaseMode mode);

}  // namespace vemlo::ops
