// Format operations in pieces, over standard input read or mapped: the pieces go through
// the operations table's runners.
#include "format_stream.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "passphrase_input.h"
#include "sys/errors.h"
#include "sys/file_mapping.h"

namespace vemlo::tool {

namespace {

// The end of a piecewise run: the bytes the runner held back, then its report on a line of
// its own (a digest). The exit status.
int FinishPieces(ops::PieceRunner& runner, std::span<std::uint8_t> room, ErrorReporter& reporter) {
    const ops::PieceRunner::End end = runner.Finish(room);
    if (!end.bytes.empty() && !WriteOutput(end.bytes.data(), end.bytes.size(), reporter))
        return kExitFileError;
    if (!end.text.empty()) {
        const std::string line = end.text + "\n";
        if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
    }
    return kExitOk;
}

}  // namespace

std::optional<int> StreamFormat(const ops::Operation& op, const std::vector<std::string>& args,
                                const Modifiers& modifiers, Buffer& first,
                                std::optional<std::uint64_t> total) {
    if (!ops::RunsInPieces(op, {modifiers.ctrl, modifiers.shift}, total)) return std::nullopt;
    StderrReporter reporter;
    ops::PieceInput in;
    in.ctrl = modifiers.ctrl;
    in.shift = modifiers.shift;
    in.total = total;
    Passphrase passphrase;
    FileMapping mask;
    switch (op.argument) {
        case ops::Argument::kFill:
        case ops::Argument::kXor:
            in.first = args[0];
            if (!ops::AnswersValid(op, in.first)) return Refuse(kErrorInvalidParameter);
            break;
        case ops::Argument::kPassphrase:
            if (const int status = GetPassphrase(modifiers.passphraseFd, passphrase)) return status;
            in.passphrase = {passphrase.data(), passphrase.size()};
            break;
        case ops::Argument::kFile: {
            std::uint64_t size = 0;
            if (!MapWholeFile(mask, args[0], &size, false, reporter)) return kExitFileError;
            if (const auto code = ops::CheckFileSize(op, *total, size)) return Refuse(code);
            in.file = mask.bytes();
            break;
        }
        case ops::Argument::kNone:
        case ops::Argument::kPatch:
        case ops::Argument::kFunctionCode:
            break;
    }
    const ops::PieceStart start = ops::StartPieces(op, in);
    if (start.refusal) return Refuse(start.refusal);
    ops::PieceRunner& runner = *start.runner;

    Buffer out;
    const std::size_t outSize = runner.OutputSize(kPieceSize);
    if (outSize && !out.Reserve(outSize)) {
        reporter.ShowLastErrorBox();
        return kExitFileError;
    }
    const std::span<std::uint8_t> room(out.data(), outSize);
    const auto write = [&](std::span<const std::uint8_t> bytes) {
        return bytes.empty() || WriteOutput(bytes.data(), bytes.size(), reporter);
    };
    Buffer& piece = first;
    for (;;) {
        if (!write(runner.Run({piece.data(), piece.size()}, room))) return kExitFileError;
        bool ended = false;
        if (!ReadUpTo(STDIN_FILENO, piece, kPieceSize, &ended)) {
            reporter.ShowLastErrorBoxWithName(kStandardInput);
            return kExitFileError;
        }
        if (piece.size() == 0) break;
    }
    return FinishPieces(runner, room, reporter);
}

std::optional<int> MappedFormat(const ops::Operation& op, const Modifiers& modifiers) {
    if (op.argument != ops::Argument::kNone) return std::nullopt;
    struct stat st;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || at < 0 || st.st_size <= at)
        return std::nullopt;
    const auto fileSize = static_cast<std::size_t>(st.st_size);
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

    void* view = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (view == MAP_FAILED) return std::nullopt;  // read it instead
    ::madvise(view, fileSize, MADV_SEQUENTIAL);
    const std::span<std::uint8_t> input(static_cast<std::uint8_t*>(view) + at, length);

    StderrReporter reporter;
    const auto status = [&]() {
        Buffer out;
        const std::size_t outSize = runner.OutputSize(kPieceSize);
        if (outSize && !out.Reserve(outSize)) {
            reporter.ShowLastErrorBox();
            return kExitFileError;
        }
        const std::span<std::uint8_t> room(out.data(), outSize);
        const auto write = [&](std::span<const std::uint8_t> bytes) {
            return bytes.empty() || WriteOutput(bytes.data(), bytes.size(), reporter);
        };
        for (std::size_t i = 0; i < input.size(); i += kPieceSize) {
            const auto piece = input.subspan(i, std::min(kPieceSize, input.size() - i));
            if (!write(runner.Run(piece, room))) return kExitFileError;
        }
        return FinishPieces(runner, room, reporter);
    }();
    ::munmap(view, fileSize);
    return status;
}

}  // namespace vemlo::tool
