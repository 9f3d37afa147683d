// Piecewise Format operations.
#include "format_stream.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "passphrase_input.h"
#include "sys/errors.h"
#include "sys/file_mapping.h"
#include "transform/base64.h"
#include "transform/hex.h"
#include "transform/sha1.h"

namespace vemlo::tool {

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
    const ops::PieceRunner::End end = runner.Finish(room);
    if (!write(end.bytes)) return kExitFileError;
    if (!end.text.empty()) {
        const std::string line = end.text + "\n";
        if (!WriteOutput(line.data(), line.size(), reporter)) return kExitFileError;
    }
    return kExitOk;
}

std::optional<int> MappedFormat(const ops::Operation& op, const Modifiers& modifiers) {
    if (op.id != cmd::kBinHex && op.id != cmd::kBase64 && op.id != cmd::kSha1) return std::nullopt;
    struct stat st;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode) || at < 0 || st.st_size <= at)
        return std::nullopt;
    const auto fileSize = static_cast<std::size_t>(st.st_size);
    void* view = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (view == MAP_FAILED) return std::nullopt;  // read it instead
    ::madvise(view, fileSize, MADV_SEQUENTIAL);
    const std::span<const std::uint8_t> in(static_cast<const std::uint8_t*>(view) + at,
                                           fileSize - static_cast<std::size_t>(at));

    StderrReporter reporter;
    int status = kExitOk;
    // Each piece of the input becomes one piece of output.
    const auto pieces = [&](std::size_t outSize, auto convert) {
        Buffer out;
        if (!out.Reserve(outSize)) {
            reporter.ShowLastErrorBox();
            return kExitFileError;
        }
        for (std::size_t i = 0; i < in.size(); i += kPieceSize) {
            const std::size_t n =
                convert(in.subspan(i, std::min(kPieceSize, in.size() - i)), out.data());
            if (!WriteOutput(out.data(), n, reporter)) return kExitFileError;
        }
        return kExitOk;
    };
    if (op.id == cmd::kSha1) {
        const std::string line = Sha1DigestText(Sha1Of(in)) + "\n";
        status = WriteOutput(line.data(), line.size(), reporter) ? kExitOk : kExitFileError;
    } else if (op.id == cmd::kBinHex && !modifiers.ctrl) {
        status = pieces(2 * kPieceSize,
                        [](auto piece, std::uint8_t* out) { return BytesToHex(piece, out); });
    } else if (op.id == cmd::kBinHex) {
        if (in.size() < 2 || in.size() % 2 != 0)
            status = Refuse(kErrorInvalidParameter);
        else
            status = pieces(kPieceSize / 2, [](auto piece, std::uint8_t* out) {
                return HexPairsToBytes(piece, out);
            });
    } else if (!modifiers.ctrl) {
        status = pieces(Base64EncodedLength(kPieceSize) + 1,
                        [](auto piece, std::uint8_t* out) { return Base64Encode(piece, out); });
    } else {
        if (in.size() < 2)
            status = Refuse(kErrorInvalidParameter);
        else
            status = pieces(Base64DecodedLength(kPieceSize),
                            [](auto piece, std::uint8_t* out) { return Base64Decode(piece, out); });
    }
    ::munmap(view, fileSize);
    return status;
}

}  // namespace vemlo::tool
