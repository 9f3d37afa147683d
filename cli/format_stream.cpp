// Piecewise Format operations.
#include "format_stream.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "passphrase_input.h"
#include "sys/errors.h"
#include "sys/file_mapping.h"
#include "transform/base64.h"
#include "transform/byte_ops.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/rc4.h"
#include "transform/sha1.h"
#include "transform/wipe.h"

namespace vemlo::tool {

namespace {

// One operation in pieces: each piece is changed in place or into out, then written; at the
// end, finish may print a text result instead.
struct Pieces {
    // Returns the bytes to write for the piece (a view into the piece or into out).
    std::function<std::span<const std::uint8_t>(std::span<std::uint8_t> piece, Buffer& out)> run;
    std::function<int()> finish;
    std::size_t outSize = 0;  // the out buffer needed for a piece
};

std::span<const std::uint8_t> Same(std::span<std::uint8_t> piece) {
    return piece;
}

}  // namespace

std::optional<int> StreamFormat(const ops::Operation& op, const std::vector<std::string>& args,
                                const Modifiers& modifiers, Buffer& first,
                                std::optional<std::uint64_t> total) {
    StderrReporter reporter;
    Pieces p;
    // State that lives across the pieces; wiped at the end.
    Rc4State rc4;
    HalvaneState halvane;
    Sha1Context sha1;
    FileMapping mask;
    std::uint64_t offset = 0;
    bool secret = false;

    if (op.id == cmd::kFlip) {
        p.run = [](auto piece, Buffer&) {
            Complement(piece);
            return Same(piece);
        };
    } else if (op.id == cmd::kRot13) {
        p.run = [](auto piece, Buffer&) {
            Rot13Bytes(piece);
            return Same(piece);
        };
    } else if (op.id == cmd::kWipeNonAscii) {
        p.run = [](auto piece, Buffer&) {
            WipeNonAscii(piece);
            return Same(piece);
        };
    } else if (op.id == cmd::kTabsToSpaces) {
        p.run = [](auto piece, Buffer&) {
            TabsToSpaces(piece);
            return Same(piece);
        };
    } else if (op.id == cmd::kReverse || op.id == cmd::kShuffle) {
        if (op.id == cmd::kReverse) return std::nullopt;  // needs the whole input
        p.run = [](auto piece, Buffer&) {
            ShuffleBytes(piece);
            return Same(piece);
        };
    } else if (op.id == cmd::kXor) {
        if (!ops::AnswersValid(op, args[0])) return Refuse(kErrorInvalidParameter);
        const auto key = XorKeyFromAnswer(args[0]);
        p.run = [k = *key](auto piece, Buffer&) {
            XorBytes(piece, k);
            return Same(piece);
        };
    } else if (op.id == cmd::kFill) {
        if (!ops::AnswersValid(op, args[0])) return Refuse(kErrorInvalidParameter);
        const auto fill = FillByteFromAnswer(args[0]);
        p.run = [f = *fill](auto piece, Buffer&) {
            FillBytes(piece, f);
            return Same(piece);
        };
    } else if (op.id == cmd::kRc4 || op.id == cmd::kHalvane) {
        Passphrase passphrase;
        const int status = GetPassphrase(modifiers.passphraseFd, passphrase);
        if (status != kExitOk) return status;
        secret = true;
        if (op.id == cmd::kRc4) {
            Rc4Key(rc4, {passphrase.data(), passphrase.size()});
            p.run = [&rc4](auto piece, Buffer&) {
                Rc4Process(rc4, piece);
                return Same(piece);
            };
        } else {
            HalvaneKey(halvane, {passphrase.data(), passphrase.size()});
            p.run = [&halvane](auto piece, Buffer&) {
                HalvaneProcess(halvane, piece);
                return Same(piece);
            };
        }
    } else if (op.id == cmd::kBinHex && !modifiers.ctrl) {
        p.outSize = 2 * kPieceSize;
        p.run = [](auto piece, Buffer& out) {
            return std::span<const std::uint8_t>(out.data(), BytesToHex(piece, out.data()));
        };
    } else if (op.id == cmd::kBinHex) {
        // The refusal depends on the whole length: only when it is known beforehand.
        if (!total) return std::nullopt;
        if (*total % 2 != 0) return Refuse(kErrorInvalidParameter);
        p.run = [](auto piece, Buffer&) {
            return std::span<const std::uint8_t>(piece.data(),
                                                 HexPairsToBytes(piece, piece.data()));
        };
    } else if (op.id == cmd::kBase64 && !modifiers.ctrl) {
        p.outSize = Base64EncodedLength(kPieceSize) + 1;
        p.run = [](auto piece, Buffer& out) {
            return std::span<const std::uint8_t>(out.data(), Base64Encode(piece, out.data()));
        };
    } else if (op.id == cmd::kBase64) {  // more than one piece: never under the two-character limit
        p.run = [](auto piece, Buffer&) {
            return std::span<const std::uint8_t>(piece.data(), Base64Decode(piece, piece.data()));
        };
    } else if (op.id == cmd::kSha1) {
        Sha1Init(sha1);
        p.run = [&sha1](auto piece, Buffer&) {
            Sha1Update(sha1, piece);
            return std::span<const std::uint8_t>();
        };
        p.finish = [&sha1, &reporter] {
            Sha1Digest digest;
            Sha1Final(digest, sha1);
            const std::string line = Sha1DigestText(digest) + "\n";
            return WriteOutput(line.data(), line.size(), reporter) ? kExitOk : kExitFileError;
        };
    } else if (op.id == cmd::kMask) {
        if (!total) return std::nullopt;
        std::uint64_t size = 0;
        if (!MapWholeFile(mask, args[0], &size, false, reporter)) return kExitFileError;
        if (const auto code = ops::CheckFileSize(op, *total, size)) return Refuse(code);
        p.run = [&mask, &offset](auto piece, Buffer&) {
            XorWithMask(piece, mask.bytes().subspan(static_cast<std::size_t>(offset)));
            offset += piece.size();
            return Same(piece);
        };
    } else {
        return std::nullopt;
    }

    Buffer out;
    if (p.outSize && !out.Reserve(p.outSize)) {
        reporter.ShowLastErrorBox();
        return kExitFileError;
    }
    int status = kExitOk;
    Buffer& piece = first;
    for (;;) {
        const auto bytes = p.run({piece.data(), piece.size()}, out);
        if (!bytes.empty() && !WriteOutput(bytes.data(), bytes.size(), reporter)) {
            status = kExitFileError;
            break;
        }
        bool ended = false;
        if (!ReadUpTo(STDIN_FILENO, piece, kPieceSize, &ended)) {
            reporter.ShowLastErrorBoxWithName(kStandardInput);
            status = kExitFileError;
            break;
        }
        if (piece.size() == 0) break;
    }
    if (status == kExitOk && p.finish) status = p.finish();
    if (secret) {
        WipeBytes(&rc4, sizeof rc4);
        WipeBytes(&halvane, sizeof halvane);
    }
    return status;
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
