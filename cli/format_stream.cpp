// Format operations in pieces, over standard input read or mapped: the pieces go through
// the operations table's runners.
#include "format_stream.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/errors.h"

namespace vemlo::tool {

namespace {

// The end of a piecewise run: the bytes the runner held back, then its report on a line of
// its own (a digest). The exit status.
int FinishPieces(ops::PieceRunner& runner, std::span<std::uint8_t> room, ErrorReporter& reporter) {
    // Finish may write its held-back bytes into room, so this must run after the last Run and
    // while the buffer behind room is still alive.
    const ops::PieceRunner::End end = runner.Finish(room);
    // Writing comes before the text so that bytes and report keep their order on standard output.
    // An empty part is skipped, not written as zero bytes.
    if (!end.bytes.empty() && !WriteOutput(end.bytes.data(), end.bytes.size(), reporter))
        return kExitFileError;
    if (!end.text.empty()) {
        // The runner's text has no line end of its own here; it is added so that the report ends
        // as a full line.
        const std::string line = end.text + "\n";
        if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
    }
    return kExitOk;
}

// The room each piece's result is written into; false (reported) when memory refuses it.
bool ReserveRoom(const ops::PieceRunner& runner, Buffer& out, std::span<std::uint8_t>* room,
                 ErrorReporter& reporter) {
    // The size is asked for a whole piece, the largest one that will be run, so the same room
    // serves each piece including a shorter last one. A size of 0 reserves nothing and leaves an
    // empty span.
    const std::size_t outSize = runner.OutputSize(kPieceSize);
    if (outSize && !out.Reserve(outSize)) {
        reporter.ShowLastErrorBox();
        return false;
    }
    *room = {out.data(), outSize};
    // The span points into out's memory, so out must outlive the run and must not be reserved
    // again while it is in use.
    return true;
}

// One piece through the runner, its result written out.
bool RunPiece(ops::PieceRunner& runner, std::span<std::uint8_t> piece, std::span<std::uint8_t> room,
              ErrorReporter& reporter) {
    // The returned span may be empty when a piece yields no output yet; that counts as success and
    // nothing is written.
    const std::span<const std::uint8_t> bytes = runner.Run(piece, room);
    return bytes.empty() || WriteOutput(bytes.data(), bytes.size(), reporter);
}

}  // namespace

// The caller must have checked the number of arguments, since args[0] is read for the kinds that
// need one. first and second are views into args, so args must outlive answers.
std::optional<int> TakeAnswers(const ops::Operation& op, const std::vector<std::string>& args,
                               const Modifiers& modifiers, std::uint64_t length, Answers& answers) {
    switch (op.argument) {
        case ops::Argument::kFill:
        case ops::Argument::kXor:
        case ops::Argument::kPatch:
            answers.first = args[0];
            // With one argument given, second stays an empty view and AnswersValid decides whether
            // that will do.
            if (args.size() > 1) answers.second = args[1];
            if (!ops::AnswersValid(op, answers.first, answers.second))
                return Refuse(kErrorInvalidParameter);
            break;
        case ops::Argument::kPassphrase:
            // kExitOk is 0, so only a failure enters the branch. GetPassphrase has printed its
            // report by then, and its status is passed on unchanged.
            if (const int status = GetPassphrase(modifiers.passphraseFd, answers.passphrase))
                return status;
            break;
        case ops::Argument::kFile: {
            StderrReporter reporter;
            std::uint64_t size = 0;
            if (!MapWholeFile(answers.file, args[0], &size, false, reporter)) return kExitFileError;
            // A zero code means the size is accepted; a nonzero one is printed by Refuse and
            // becomes the exit status.
            if (const auto code = ops::CheckFileSize(op, length, size)) return Refuse(code);
            break;
        }
        case ops::Argument::kNone:
        case ops::Argument::kFunctionCode:
            break;
    }
    return std::nullopt;
}

std::optional<int> StreamFormat(const ops::Operation& op, const std::vector<std::string>& args,
                                const Modifiers& modifiers, Buffer& first,
                                std::optional<std::uint64_t> total) {
    // Asked before the answers are taken, so that a caller told to take the whole input instead
    // has not had a passphrase asked for, and first still holds what was read.
    if (!ops::RunsInPieces(op, {modifiers.ctrl, modifiers.shift}, total)) return std::nullopt;
    StderrReporter reporter;
    ops::PieceInput in;
    in.ctrl = modifiers.ctrl;
    in.shift = modifiers.shift;
    in.total = total;
    Answers answers;
    if (const auto status = TakeAnswers(op, args, modifiers, total.value_or(0), answers))
        return status;
    // The input holds views of answers, not copies, which is why answers is declared at function
    // level and lives as long as the runner.
    in.first = answers.first;
    in.passphrase = {answers.passphrase.data(), answers.passphrase.size()};
    in.file = answers.file.bytes();
    const ops::PieceStart start = ops::StartPieces(op, in);
    // A refusal must be tested before the runner is dereferenced. It comes before the first write,
    // so a refused run puts nothing on standard output.
    if (start.refusal) return Refuse(start.refusal);
    ops::PieceRunner& runner = *start.runner;

    Buffer out;
    std::span<std::uint8_t> room;
    if (!ReserveRoom(runner, out, &room, reporter)) return kExitFileError;
    // The caller's buffer is refilled for each later piece, so the input never takes more than one
    // piece of memory.
    Buffer& piece = first;
    for (;;) {
        // The piece is run before the next read because the first one arrives already filled. An
        // error found in a later read therefore comes after earlier results have been written.
        if (!RunPiece(runner, {piece.data(), piece.size()}, room, reporter)) return kExitFileError;
        bool ended = false;
        if (!ReadUpTo(STDIN_FILENO, piece, kPieceSize, &ended)) {
            reporter.ShowLastErrorBoxWithName(kStandardInput);
            return kExitFileError;
        }
        // The empty read ends the loop, not ended, so a short last piece is still run. For
        // 2,000,000 bytes the pieces are 786,432, 786,432 and 427,136, then a read of 0 bytes.
        if (piece.size() == 0) break;
    }
    return FinishPieces(runner, room, reporter);
}

std::optional<int> MappedFormat(const ops::Operation& op, const Modifiers& modifiers) {
    // Operations that need an answer are left to the other path, so TakeAnswers is not needed
    // here.
    if (op.argument != ops::Argument::kNone) return std::nullopt;
    struct stat st;
    // The input starts at the descriptor's current offset, which a shell or an earlier reader may
    // have moved. A pipe cannot seek and gives -1, which is turned down below.
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || at < 0 || st.st_size <= at)
        return std::nullopt;
    const auto fileSize = static_cast<std::size_t>(st.st_size);
    // Only the bytes from the offset on count: a 1,000-byte file at offset 100 gives a length of
    // 900.
    const std::size_t length = fileSize - static_cast<std::size_t>(at);
    if (!ops::RunsInPieces(op, {modifiers.ctrl, modifiers.shift}, length)) return std::nullopt;
    ops::PieceInput in;
    in.ctrl = modifiers.ctrl;
    in.shift = modifiers.shift;
    in.total = length;
    in.readOnly = true;
    const ops::PieceStart start = ops::StartPieces(op, in);
    if (start.refusal) return Refuse(start.refusal);
    ops::PieceRunner& runner = *start.runner;
    // Only an operation that reads its input without changing it runs over the mapping.
    if (runner.WritesPieces()) return std::nullopt;

    // The mapping starts at 0 because mmap takes only page-aligned offsets; the bytes before at
    // are skipped when input is made. PROT_READ means a runner that wrote into its piece would
    // fault, hence the WritesPieces test above.
    void* view = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (view == MAP_FAILED) return std::nullopt;  // read it instead
    ::madvise(view, fileSize, MADV_SEQUENTIAL);
    const std::span<std::uint8_t> input(static_cast<std::uint8_t*>(view) + at, length);

    StderrReporter reporter;
    // The work sits in a lambda so that each of its returns still passes the munmap below.
    const auto status = [&]() {
        Buffer out;
        std::span<std::uint8_t> room;
        if (!ReserveRoom(runner, out, &room, reporter)) return kExitFileError;
        for (std::size_t i = 0; i < input.size(); i += kPieceSize) {
            // The last piece is cut to what is left, so no byte past the end of the input is
            // handed to the runner.
            const auto piece = input.subspan(i, std::min(kPieceSize, input.size() - i));
            if (!RunPiece(runner, piece, room, reporter)) return kExitFileError;
        }
        return FinishPieces(runner, room, reporter);
    }();
    ::munmap(view, fileSize);
    return status;
}

}  // namespace vemlo::tool
