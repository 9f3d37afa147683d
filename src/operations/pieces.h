// Running a Format operation over its input in pieces of any size, giving the same bytes as
// one run over the whole input: `vemlo-tool format` streams large input this way, and the
// Direct step runs Flip, Rc4 and Halvane over a mapped file with the same runners. The state
// that goes from piece to piece (a cipher's, the digest's, the mask's offset, the bytes of a
// group not yet whole) lives in the runner, and a cipher's is wiped when the runner goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vemlo::ops {

// One run in pieces. Each piece is changed where it is or converted into the Output buffer;
// a piece may end inside a group of bytes the operation reads together (a hexadecimal
// pair, a Base64 group): those bytes are held back for the next piece, or for Finish.
class PieceRunner {
  public:
    virtual ~PieceRunner() = default;
    // The Output buffer a piece of n bytes needs (Finish needs no more); 0: none.
    virtual std::size_t OutputSize(std::size_t n) const;
    // Runs over the next piece; the bytes to write now, a view into the piece or into out.
    virtual std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                              std::span<std::uint8_t> out) = 0;
    // After the last piece: the bytes still to write (into out), and the report's text
    // (Sha1: the digest text), empty when there is none.
    struct End {
        std::span<const std::uint8_t> bytes;
        std::string text;
    };
    virtual End Finish(std::span<std::uint8_t> out);
    // Whether Run writes into the pieces; one that does not can run over bytes that may not
    // be written (a read-only mapping of the input).
    virtual bool WritesPieces() const { return true; }
};

// What a run in pieces is given before its first piece.
struct PieceInput {
    bool ctrl = false;
    bool shift = false;
    std::string_view first;              // Fill, Xor: the answer
    std::span<std::uint8_t> passphrase;  // Rc4, Halvane (may be overwritten with zeros)
    std::span<const std::uint8_t> file;  // Mask: the second file's bytes
    std::optional<std::uint64_t> total;  // the whole input's length, when known
    // The pieces are not to be written: a conversion into the Output buffer is made there
    // even where it could be made in the piece.
    bool readOnly = false;
};

struct PieceStart {
    std::uint32_t refusal = 0;            // non-zero: refused before any piece (error code)
    std::unique_ptr<PieceRunner> runner;  // set when not refused
};

// A row's way of running in pieces.
struct Piecewise {
    // Whether a run with these modifiers can go in pieces: some need the whole length
    // beforehand (total), and some (Bin/Hex with Ctrl) refuse on it.
    bool (*applies)(bool ctrl, bool shift, std::optional<std::uint64_t> total);
    PieceStart (*start)(const PieceInput& input);
};

extern const Piecewise kFillPieces, kTabsPieces, kWipePieces, kShufflePieces, kRot13Pieces,
    kFlipPieces, kXorPieces, kMaskPieces, kRc4Pieces, kHalvanePieces, kHexPieces, kBase64Pieces,
    kSha1Pieces;

}  // namespace vemlo::ops
