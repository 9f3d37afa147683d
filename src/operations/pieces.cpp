// The runners of the operations that can run in pieces.
#include "operations/pieces.h"

#include <algorithm>
#include <cstring>

#include "operations/operations.h"
#include "transform/base64.h"
#include "transform/byte_ops.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/rc4.h"
#include "transform/refusal.h"
#include "transform/sha1.h"
#include "transform/wipe.h"

namespace vemlo::ops {

std::size_t PieceRunner::OutputSize(std::size_t) const {
    return 0;
}

PieceRunner::End PieceRunner::Finish(std::span<std::uint8_t>) {
    return {};
}

namespace {

PieceStart Refused(std::uint32_t code) {
    PieceStart s;
    s.refusal = code;
    return s;
}

template <typename R, typename... A>
PieceStart Started(A&&... args) {
    PieceStart s;
    s.runner = std::make_unique<R>(std::forward<A>(args)...);
    return s;
}

bool Always(bool, bool, std::optional<std::uint64_t>) {
    return true;
}

// A change of each byte on its own, in place.
template <void (*F)(std::span<std::uint8_t>)>
class EachRunner final : public PieceRunner {
  public:
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t>) override {
        F(piece);
        return piece;
    }
};

template <void (*F)(std::span<std::uint8_t>)>
PieceStart StartEach(const PieceInput&) {
    return Started<EachRunner<F>>();
}

// Fill and Xor: one byte from the answer, the same for every piece.
template <void (*F)(std::span<std::uint8_t>, std::uint8_t)>
class ByteRunner final : public PieceRunner {
  public:
    explicit ByteRunner(std::uint8_t byte) : byte_(byte) {}
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t>) override {
        F(piece, byte_);
        return piece;
    }

  private:
    std::uint8_t byte_;
};

PieceStart StartFill(const PieceInput& in) {
    const auto fill = in.first.size() <= kAnswerLimit ? FillByteFromAnswer(in.first) : std::nullopt;
    if (!fill) return Refused(kRefusalInvalidParameter);
    return Started<ByteRunner<FillBytes>>(*fill);
}

PieceStart StartXor(const PieceInput& in) {
    const auto key = in.first.size() <= kAnswerLimit ? XorKeyFromAnswer(in.first) : std::nullopt;
    if (!key) return Refused(kRefusalInvalidParameter);
    return Started<ByteRunner<XorBytes>>(*key);
}

// Mask: the second file's bytes from where the last piece ended.
class MaskRunner final : public PieceRunner {
  public:
    explicit MaskRunner(std::span<const std::uint8_t> file) : file_(file) {}
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t>) override {
        // Input longer than it was said to be goes on unmasked past the file's end (the
        // engine masks only what the mask covers).
        const std::size_t at = std::min(offset_, file_.size());
        XorWithMask(piece, file_.subspan(at));
        offset_ += piece.size();
        return piece;
    }

  private:
    std::span<const std::uint8_t> file_;
    std::size_t offset_ = 0;
};

// The file's size is checked against the whole length before the first piece.
bool MaskApplies(bool, bool, std::optional<std::uint64_t> total) {
    return total.has_value();
}
PieceStart StartMask(const PieceInput& in) {
    if (!in.total || in.file.size() < *in.total) return Refused(kRefusalInvalidData);
    return Started<MaskRunner>(in.file);
}

// Rc4 and Halvane: the keyed state runs on from piece to piece and is wiped at the end.
class Rc4Runner final : public PieceRunner {
  public:
    explicit Rc4Runner(std::span<const std::uint8_t> key) { Rc4Key(state_, key); }
    ~Rc4Runner() override { WipeBytes(&state_, sizeof state_); }
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t>) override {
        Rc4Process(state_, piece);
        return piece;
    }

  private:
    Rc4State state_{};
};

class HalvaneRunner final : public PieceRunner {
  public:
    explicit HalvaneRunner(std::span<std::uint8_t> passphrase) { HalvaneKey(state_, passphrase); }
    ~HalvaneRunner() override { WipeBytes(&state_, sizeof state_); }
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t>) override {
        HalvaneProcess(state_, piece);
        return piece;
    }

  private:
    HalvaneState state_{};
};

PieceStart StartRc4(const PieceInput& in) {
    if (in.passphrase.empty()) return Refused(kRefusalInvalidParameter);
    return Started<Rc4Runner>(in.passphrase);
}
PieceStart StartHalvane(const PieceInput& in) {
    if (in.passphrase.empty()) return Refused(kRefusalInvalidParameter);
    return Started<HalvaneRunner>(in.passphrase);
}

// A conversion of whole groups of bytes (pairs, Base64's threes and fours), each group on its
// own: the bytes of a group a piece cuts off are held back until the next piece completes
// it, and the last ones are converted at the end as the whole run converts its tail.
struct Grouping {
    std::size_t group;
    // Converts in into out (which may be in.data() when inPlace); returns the bytes written.
    std::size_t (*convert)(std::span<const std::uint8_t> in, std::uint8_t* out);
    std::size_t (*outLength)(std::size_t n);  // the room convert needs for n bytes
    bool inPlace;
};

class GroupRunner final : public PieceRunner {
  public:
    GroupRunner(const Grouping& g, bool readOnly) : g_(g) { g_.inPlace = g.inPlace && !readOnly; }
    bool WritesPieces() const override { return g_.inPlace; }
    ~GroupRunner() override { WipeBytes(held_, sizeof held_); }
    std::size_t OutputSize(std::size_t n) const override { return g_.outLength(n + g_.group); }
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t> out) override {
        if (heldCount_ == 0) {
            const std::size_t whole = piece.size() / g_.group * g_.group;
            std::uint8_t* to = g_.inPlace ? piece.data() : out.data();
            const std::size_t n = g_.convert(piece.first(whole), to);
            Hold(piece.subspan(whole));
            return {to, n};
        }
        // Complete the group held back, then the piece's whole groups after it, into out.
        const std::size_t take = std::min(g_.group - heldCount_, piece.size());
        std::memcpy(held_ + heldCount_, piece.data(), take);
        heldCount_ += take;
        if (heldCount_ < g_.group) return {};
        std::size_t n = g_.convert({held_, g_.group}, out.data());
        heldCount_ = 0;
        const auto rest = piece.subspan(take);
        const std::size_t whole = rest.size() / g_.group * g_.group;
        n += g_.convert(rest.first(whole), out.data() + n);
        Hold(rest.subspan(whole));
        return out.first(n);
    }
    End Finish(std::span<std::uint8_t> out) override {
        End end;
        if (heldCount_ > 0) end.bytes = out.first(g_.convert({held_, heldCount_}, out.data()));
        heldCount_ = 0;
        return end;
    }

  private:
    void Hold(std::span<const std::uint8_t> tail) {
        std::memcpy(held_, tail.data(), tail.size());
        heldCount_ = tail.size();
    }

    Grouping g_;
    std::uint8_t held_[4] = {};
    std::size_t heldCount_ = 0;
};

std::size_t ShuffleConvert(std::span<const std::uint8_t> in, std::uint8_t* out) {
    if (!in.empty() && out != in.data()) std::memmove(out, in.data(), in.size());
    ShuffleBytes({out, in.size()});
    return in.size();
}
std::size_t SameLength(std::size_t n) {
    return n;
}
std::size_t HexConvert(std::span<const std::uint8_t> in, std::uint8_t* out) {
    return BytesToHex(in, out);
}
std::size_t HexLength(std::size_t n) {
    return 2 * n;
}
std::size_t PairsConvert(std::span<const std::uint8_t> in, std::uint8_t* out) {
    return HexPairsToBytes(in, out);
}
std::size_t EncodeConvert(std::span<const std::uint8_t> in, std::uint8_t* out) {
    return Base64Encode(in, out);
}
std::size_t EncodedLength(std::size_t n) {
    return Base64EncodedLength(n) + 1;  // and the zero byte after the text
}
std::size_t DecodeConvert(std::span<const std::uint8_t> in, std::uint8_t* out) {
    return Base64Decode(in, out);
}

constexpr Grouping kShuffleGroups{2, ShuffleConvert, SameLength, true};
constexpr Grouping kHexGroups{1, HexConvert, HexLength, false};
constexpr Grouping kPairGroups{2, PairsConvert, SameLength, true};
constexpr Grouping kEncodeGroups{3, EncodeConvert, EncodedLength, false};
constexpr Grouping kDecodeGroups{4, DecodeConvert, SameLength, true};

PieceStart StartShuffle(const PieceInput&) {
    return Started<GroupRunner>(kShuffleGroups, false);
}

// An empty input is refused by the whole run's allocation; with Ctrl the text's length must
// be known: an odd one is refused before any byte is written.
bool HexApplies(bool ctrl, bool, std::optional<std::uint64_t> total) {
    return ctrl ? total.has_value() : total != std::uint64_t{0};
}
PieceStart StartHex(const PieceInput& in) {
    if (!in.ctrl) return Started<GroupRunner>(kHexGroups, in.readOnly);
    if (!in.total || *in.total < 2 || *in.total % 2 != 0) return Refused(kRefusalInvalidParameter);
    return Started<GroupRunner>(kPairGroups, in.readOnly);
}

// Decoding is refused below two characters: when the length is not known the caller has
// seen more than that already.
bool Base64Applies(bool ctrl, bool, std::optional<std::uint64_t> total) {
    return ctrl || total != std::uint64_t{0};
}
PieceStart StartBase64(const PieceInput& in) {
    if (!in.ctrl) return Started<GroupRunner>(kEncodeGroups, in.readOnly);
    if (in.total && *in.total < 2) return Refused(kRefusalInvalidParameter);
    return Started<GroupRunner>(kDecodeGroups, in.readOnly);
}

// Sha1: the digest of every piece; its text at the end, nothing written meanwhile.
class Sha1Runner final : public PieceRunner {
  public:
    Sha1Runner() { Sha1Init(context_); }
    ~Sha1Runner() override { WipeBytes(&context_, sizeof context_); }
    bool WritesPieces() const override { return false; }
    std::span<const std::uint8_t> Run(std::span<std::uint8_t> piece,
                                      std::span<std::uint8_t>) override {
        Sha1Update(context_, piece);
        return {};
    }
    End Finish(std::span<std::uint8_t>) override {
        Sha1Digest digest;
        Sha1Final(digest, context_);
        End end;
        end.text = Sha1DigestText(digest);
        return end;
    }

  private:
    Sha1Context context_{};
};

PieceStart StartSha1(const PieceInput&) {
    return Started<Sha1Runner>();
}

}  // namespace

const Piecewise kFillPieces{Always, StartFill};
const Piecewise kTabsPieces{Always, StartEach<TabsToSpaces>};
const Piecewise kWipePieces{Always, StartEach<WipeNonAscii>};
const Piecewise kShufflePieces{Always, StartShuffle};
const Piecewise kRot13Pieces{Always, StartEach<Rot13Bytes>};
const Piecewise kFlipPieces{Always, StartEach<Complement>};
const Piecewise kXorPieces{Always, StartXor};
const Piecewise kMaskPieces{MaskApplies, StartMask};
const Piecewise kRc4Pieces{Always, StartRc4};
const Piecewise kHalvanePieces{Always, StartHalvane};
const Piecewise kHexPieces{HexApplies, StartHex};
const Piecewise kBase64Pieces{Base64Applies, StartBase64};
const Piecewise kSha1Pieces{Always, StartSha1};

}  // namespace vemlo::ops
