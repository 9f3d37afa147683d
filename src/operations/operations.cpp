// The rows of the operations table: modifiers to modes, checks, Output buffer sizes and runs.
#include "operations/operations.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "transform/base64.h"
#include "transform/byte_ops.h"
#include "transform/compare.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/line_ops.h"
#include "transform/passphrase.h"
#include "transform/patch.h"
#include "transform/rc4.h"
#include "transform/refusal.h"
#include "transform/sha1.h"
#include "transform/sort_lines.h"

namespace vemlo::ops {

namespace {

// Leaves out the zero bytes that follow the data in the Working buffer, so an engine given this
// span sees only the length bytes that count.
std::span<std::uint8_t> Data(const Input& in) {
    return in.working.first(in.length);
}

// The working buffer's first n bytes are the result.
Outcome Bytes(const Input& in, std::size_t n) {
    // The result is a view into the caller's buffer, not a copy: the buffer must outlive the
    // Outcome. An engine that shortens the data passes its new length as n.
    Outcome o;
    o.result = in.working.first(n);
    return o;
}
Outcome Same(const Input& in) {
    return Bytes(in, in.length);
}
Outcome Output(const Input& in, std::size_t n) {
    Outcome o;
    o.result = in.output.first(n);
    return o;
}
// The result stays empty here, so writeBack is cleared as well: a caller that looked only at that
// flag would otherwise replace the data with nothing.
Outcome Refused(std::uint32_t code) {
    Outcome o;
    o.refusal = code;
    o.writeBack = false;
    return o;
}
Outcome Sized(const Input& in, SizeResult r) {
    return r ? Bytes(in, r.size) : Refused(r.refusal);
}
// A text shown instead of a write-back.
Outcome Shown(const Input& in, Report report, std::string text) {
    // The result still spans the unchanged data; writeBack alone tells the caller to leave the
    // source as it is.
    Outcome o = Same(in);
    o.writeBack = false;
    o.report = report;
    o.text = std::move(text);
    return o;
}

// The run works in the Working buffer alone.
Plan InPlace(std::size_t, Keys) {
    // An empty Plan means no refusal and no Output buffer. That differs from an output of 0, which
    // still asks the caller for an allocation.
    return {};
}

// Operations that change the bytes where they are and never their number.
template <void (*F)(std::span<std::uint8_t>)>
Outcome Each(const Input& in) {
    // F is a template argument, so each instantiation is an ordinary function whose address fits
    // the table's run pointer.
    F(Data(in));
    return Same(in);
}

Outcome LowerRun(const Input& in) {
    LowerCase(Data(in), in.caseMode);
    return Same(in);
}

Outcome UpperRun(const Input& in) {
    // Shift picks another engine, one that takes no case mode; Ctrl has no effect here.
    if (in.keys.shift)
        CapitaliseWords(Data(in));
    else
        UpperCase(Data(in), in.caseMode);
    return Same(in);
}

Outcome FillRun(const Input& in) {
    // The length is tested first, so the parser is not called with an answer over the limit. Both
    // failures end as an empty optional, refused before a byte changes.
    const auto fill = in.first.size() <= kAnswerLimit ? FillByteFromAnswer(in.first) : std::nullopt;
    if (!fill) return Refused(kRefusalInvalidParameter);
    FillBytes(Data(in), *fill);
    return Same(in);
}

Outcome TrimRun(const Input& in) {
    return Bytes(in, TrimSpaces(Data(in), TrimModeFor(in.keys.ctrl, in.keys.shift)));
}

Outcome UnwrapRun(const Input& in) {
    return Bytes(in, UnwrapLines(Data(in), in.keys.ctrl));
}

// To DOS every byte may become two: the Output buffer is sized for that.
Plan LineEndsPlan(std::size_t length, Keys keys) {
    // Must choose by the same LineEndsFor call as LineEndsRun, which writes to the Output buffer
    // in the DOS case only. For DOS, 10 bytes ask for 20.
    if (LineEndsFor(keys.ctrl, keys.shift) != LineEnds::kDos) return {};
    return {0, 2 * length};
}
Outcome LineEndsRun(const Input& in) {
    switch (LineEndsFor(in.keys.ctrl, in.keys.shift)) {
        case LineEnds::kUnix:
            return Bytes(in, LineEndsToUnix(Data(in)));
        case LineEnds::kMac:
            return Bytes(in, LineEndsToMac(Data(in)));
        case LineEnds::kDos:
            // Leaves the switch for the return below it, so every path ends in a return without a
            // default label.
            break;
    }
    return Output(in, LineEndsToDos(Data(in), in.output.data()));
}

Outcome BlankRun(const Input& in) {
    return Bytes(in, DeleteBlankLines(Data(in)));
}

// Sort Lines may write two bytes more than it read: the Working buffer's spare bytes.
Outcome SortRun(const Input& in) {
    // Takes the whole Working buffer and the length apart, not Data(in), because the result may
    // run past the length. The three spare bytes promised by Input cover the two it may need.
    return Sized(in, SortLines(in.working, in.length, in.keys.ctrl, in.caseMode));
}

Outcome XorRun(const Input& in) {
    const auto key = in.first.size() <= kAnswerLimit ? XorKeyFromAnswer(in.first) : std::nullopt;
    if (!key) return Refused(kRefusalInvalidParameter);
    XorBytes(Data(in), *key);
    return Same(in);
}

Outcome MaskRun(const Input& in) {
    // Tested before the first byte changes, so a short mask cannot leave the data partly masked.
    // For 100 bytes of data a file of 99 is refused, while 100 or 150 will do.
    if (in.file.size() < in.length) return Refused(kRefusalInvalidData);
    XorWithMask(Data(in), in.file);
    return Same(in);
}

Outcome Rc4Run(const Input& in) {
    if (in.passphrase.empty()) return Refused(kRefusalInvalidParameter);
    Rc4WithKey(Data(in), in.passphrase);
    return Same(in);
}

Outcome HalvaneRun(const Input& in) {
    if (in.passphrase.empty()) return Refused(kRefusalInvalidParameter);
    HalvaneWithKey(Data(in), in.passphrase);
    return Same(in);
}

Plan HexPlan(std::size_t length, Keys keys) {
    // Ctrl turns text back into bytes, which needs no second buffer as two characters make one
    // byte. The other way, 5 bytes need 10. HexRun has to test the same key, or it would write to
    // a buffer that was not planned.
    if (keys.ctrl) return {};
    return {0, 2 * length};
}
Outcome HexRun(const Input& in) {
    if (in.keys.ctrl) return Sized(in, HexTextToBytes(Data(in)));
    return Output(in, BytesToHex(Data(in), in.output.data()));
}

// Encoding: 2 x L bytes, never fewer than the text and its zero byte (nothing for nothing).
// Decoding: refused below two characters, else L bytes.
Plan Base64Plan(std::size_t length, Keys keys) {
    if (keys.ctrl) {
        if (length < 2) return {kRefusalInvalidParameter, std::nullopt};
        return {0, length};
    }
    // Without this case the line below would give 1 for an empty input, and the caller would
    // allocate a byte instead of refusing.
    if (length == 0) return {0, 0};
    // The second term matters for short inputs: 1 byte encodes to 4 characters and a zero byte, so
    // 5 is taken over 2. For 3 bytes, 2 x 3 = 6 already exceeds 5.
    return {0, std::max(2 * length, Base64EncodedLength(length) + 1)};
}
Outcome Base64Run(const Input& in) {
    if (in.keys.ctrl) {
        const SizeResult r = Base64DecodeText(Data(in), in.output.data());
        return r ? Output(in, r.size) : Refused(r.refusal);
    }
    return Output(in, Base64Encode(Data(in), in.output.data()));
}

Outcome Sha1Run(const Input& in) {
    return Shown(in, Report::kDigest, Sha1DigestText(Sha1Of(Data(in))));
}

Outcome CompareRun(const Input& in) {
    // Stricter than Mask: the sizes must be equal, so a file that only begins with the same bytes
    // is refused rather than compared.
    if (in.file.size() != in.length) return Refused(kRefusalInvalidData);
    return Shown(in, Report::kCompare, CompareMessage(Data(in), in.file));
}

Outcome PatchRun(const Input& in) {
    if (in.first.size() > kAnswerLimit || !PatchArgumentsValid(in.first, in.second))
        return Refused(kRefusalInvalidParameter);
    // Two hexadecimal characters make a byte, so the longest answer, 32 characters, fills these 16
    // bytes exactly. The limit check above is what keeps the conversions inside them.
    std::uint8_t find[kAnswerLimit / 2], replace[kAnswerLimit / 2];
    // One length serves both strings, since the check above accepts only answers of equal length.
    // The replacement therefore never moves the bytes after it.
    const std::size_t m = PatchArgumentToBytes(in.first, find);
    PatchArgumentToBytes(in.second, replace);
    const std::uint64_t count = PatchScan(Data(in), {find, m}, {replace, m});
    Outcome o = Same(in);
    // With no occurrence found nothing is written back, but the report is still set, so the user
    // is told of the zero.
    o.writeBack = count > 0;
    o.report = Report::kPatched;
    o.text = PatchMessage(count);
    o.count = count;
    return o;
}

// A row that stops after its run function has null pieces and needs the whole buffer at once. A
// row that names pieces must give the same bytes both ways, so a change to its run here has to be
// matched in its runner.
constexpr Operation kOperations[] = {
    {cmd::kLowerCase, "lower", Argument::kNone, InPlace, LowerRun},
    {cmd::kUpperCase, "upper", Argument::kNone, InPlace, UpperRun},
    {cmd::kFill, "fill", Argument::kFill, InPlace, FillRun, &kFillPieces},
    {cmd::kTrimSpaces, "trim", Argument::kNone, InPlace, TrimRun},
    {cmd::kUnwrapLines, "unwrap", Argument::kNone, InPlace, UnwrapRun},
    {cmd::kTabsToSpaces, "tabs", Argument::kNone, InPlace, Each<TabsToSpaces>, &kTabsPieces},
    {cmd::kWipeNonAscii, "wipe", Argument::kNone, InPlace, Each<WipeNonAscii>, &kWipePieces},
    {cmd::kLineEnds, "eol", Argument::kNone, LineEndsPlan, LineEndsRun},
    {cmd::kDeleteBlankLines, "blank", Argument::kNone, InPlace, BlankRun},
    {cmd::kSortLines, "sort", Argument::kNone, InPlace, SortRun},
    {cmd::kReverse, "reverse", Argument::kNone, InPlace, Each<ReverseBytes>},
    {cmd::kShuffle, "shuffle", Argument::kNone, InPlace, Each<ShuffleBytes>, &kShufflePieces},
    {cmd::kRot13, "rot13", Argument::kNone, InPlace, Each<Rot13Bytes>, &kRot13Pieces},
    {cmd::kFlip, "flip", Argument::kNone, InPlace, Each<Complement>, &kFlipPieces},
    {cmd::kXor, "xor", Argument::kXor, InPlace, XorRun, &kXorPieces},
    {cmd::kMask, "mask", Argument::kFile, InPlace, MaskRun, &kMaskPieces},
    {cmd::kRc4, "rc4", Argument::kPassphrase, InPlace, Rc4Run, &kRc4Pieces},
    {cmd::kHalvane, "halvane", Argument::kPassphrase, InPlace, HalvaneRun, &kHalvanePieces},
    {cmd::kBinHex, "hex", Argument::kNone, HexPlan, HexRun, &kHexPieces},
    {cmd::kBase64, "base64", Argument::kNone, Base64Plan, Base64Run, &kBase64Pieces},
    {cmd::kSha1, "sha1", Argument::kNone, InPlace, Sha1Run, &kSha1Pieces},
    {cmd::kCompare, "compare", Argument::kFile, InPlace, CompareRun},
    {cmd::kPatch, "patch", Argument::kPatch, InPlace, PatchRun},
    {cmd::kFunctionCode, "", Argument::kFunctionCode, InPlace, Each<TabAfterFirstWord>},
};

}  // namespace

std::span<const Operation> Operations() {
    return kOperations;
}

// The pointer is into the static table and stays valid for the whole program; null means no row
// has this id.
const Operation* FindOperation(cmd::Id id) {
    for (const Operation& op : kOperations)
        if (op.id == id) return &op;
    return nullptr;
}

const Operation* FindOperation(std::string_view name) {
    // The function code's row has an empty name, so without this test an empty name would find it.
    if (name.empty()) return nullptr;
    for (const Operation& op : kOperations)
        if (op.name == name) return &op;
    return nullptr;
}

bool RunsInPieces(const Operation& op, Keys keys, std::optional<std::uint64_t> total) {
    // The null test comes first, so rows without pieces answer false. The row may also decline:
    // Mask does when the total is not known.
    return op.pieces && op.pieces->applies(keys.ctrl, keys.shift, total);
}

PieceStart StartPieces(const Operation& op, const PieceInput& input) {
    // Uses pieces without a test, so RunsInPieces must have returned true for this row first.
    return op.pieces->start(input);
}

bool AnswersValid(const Operation& op, std::string_view first, std::string_view second) {
    // Both answers are held to the limit, even where the operation uses only the first. The cases
    // below call the same parsers as the runs, so an answer accepted here is not refused there for
    // its form.
    if (first.size() > kAnswerLimit || second.size() > kAnswerLimit) return false;
    switch (op.argument) {
        case Argument::kFill:
            return FillByteFromAnswer(first).has_value();
        case Argument::kXor:
            return XorKeyFromAnswer(first).has_value();
        case Argument::kPatch:
            return PatchArgumentsValid(first, second);
        case Argument::kPassphrase:
            return PassphraseAccepted(first, second);
        case Argument::kNone:
        case Argument::kFile:
        case Argument::kFunctionCode:
            return true;
    }
    return false;
}

std::uint32_t CheckFileSize(const Operation& op, std::uint64_t length, std::uint64_t fileSize) {
    // For 100 bytes of data, a file of 120 passes for Mask and fails for Compare.
    const bool fits = op.id == cmd::kCompare ? fileSize == length : fileSize >= length;
    return fits ? 0 : kRefusalInvalidData;
}

bool FunctionCodeMatches(std::string_view answer, std::span<const std::uint8_t> stored,
                         CaseMode mode) {
    // One byte longer than the longest answer and zero-filled, so a zero always follows the typed
    // text and the search for its end succeeds.
    std::array<std::uint8_t, kAnswerLimit + 1> typed{};
    // A longer answer is cut to the limit here, not refused.
    const std::size_t n = std::min(answer.size(), kAnswerLimit);
    std::memcpy(typed.data(), answer.data(), n);
    // The order matters: once complemented, a letter no longer has a letter's code and could not
    // be upper-cased. An 'a' (0x61) becomes 'A' (0x41), then 0xBE. Only the first n bytes are
    // changed, which keeps the terminating zero.
    UpperCase(std::span(typed).first(n), mode);
    Complement(std::span(typed).first(n));
    // Both compared as zero-terminated texts.
    const auto end = std::find(typed.begin(), typed.end(), std::uint8_t{0});
    // When the stored form holds no zero byte, this is its end, so the comparison stays inside the
    // span.
    const auto storedEnd = std::find(stored.begin(), stored.end(), std::uint8_t{0});
    // Given both ends, std::equal also requires equal lengths: the first three characters of a
    // four-character code do not match.
    return std::equal(typed.begin(), end, stored.begin(), storedEnd);
}

}  // namespace vemlo::ops
