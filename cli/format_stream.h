// The Format operations that the operations table can run in pieces (operations/pieces.h),
// run over a large standard input piece by piece: memory stays small and the output flows at
// once. The result is the same bytes as running the operation once over the whole input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "operations/operations.h"
#include "passphrase_input.h"
#include "sys/file_mapping.h"
#include "tool_io.h"

namespace vemlo::tool {

// What an operation's prompt would have asked, taken from the command line: the answers, the
// passphrase (from the passphrase descriptor or the terminal) and the second file, mapped.
struct Answers {
    std::string_view first;
    std::string_view second;
    Passphrase passphrase;
    FileMapping file;
};

// Fills answers for op from args; length is the input's size, which the second file's size is
// checked against. Returns the exit status of a refusal, or nothing when every answer is there.
std::optional<int> TakeAnswers(const ops::Operation& op, const std::vector<std::string>& args,
                               const Modifiers& modifiers, std::uint64_t length, Answers& answers);

// Pieces are read whole, a multiple of 2, 3 and 4 bytes (hexadecimal pairs, Base64 groups),
// so that the runners never hold bytes back between them.
inline constexpr std::size_t kPieceSize = std::size_t{3} << 18;

// Runs op over first (a whole piece already read, with more input to come) and the rest of
// standard input when op can be run in pieces; total is the whole input's size when known
// (standard input is a regular file). Returns the exit status, or nothing when op must see
// the whole input at once (nothing has been written then).
std::optional<int> StreamFormat(const ops::Operation& op, const std::vector<std::string>& args,
                                const Modifiers& modifiers, Buffer& first,
                                std::optional<std::uint64_t> total);

// When standard input is a non-empty regular file and op's runner only reads its input
// (hexadecimal and Base64 both ways, SHA-1), maps it instead of reading it, so that no copy
// of it is made.
// Returns the exit status, or nothing when this does not apply (nothing has been read).
std::optional<int> MappedFormat(const ops::Operation& op, const Modifiers& modifiers);

}  // namespace vemlo::tool
