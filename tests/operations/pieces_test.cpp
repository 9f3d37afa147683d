// Every row of the operations table that runs in pieces gives, in pieces of 1, 3 and 4096
// bytes, the bytes (or the report) and the refusals of one run over the whole buffer, also
// when it is asked to leave the pieces unwritten.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "operations/operations.h"

namespace vemlo::ops {
namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// The argument each kind of row is given.
struct Arguments {
    std::string answer;
    std::vector<std::uint8_t> passphrase;
    std::vector<std::uint8_t> file;
};

Arguments ArgumentsFor(const Operation& op, std::size_t length) {
    Arguments a;
    if (op.argument == Argument::kFill) a.answer = "x";
    if (op.argument == Argument::kXor) a.answer = "e4";
    if (op.argument == Argument::kPassphrase) a.passphrase = {'S', 'e', 'c', 'r', 'e', 't'};
    if (op.argument == Argument::kFile) a.file = RandomBytes(length + 5, 7);
    return a;
}

struct Whole {
    std::uint32_t refusal = 0;
    std::vector<std::uint8_t> bytes;
    std::string text;
};

Whole RunWhole(const Operation& op, const std::vector<std::uint8_t>& data, Keys keys) {
    Whole w;
    const Plan plan = op.plan(data.size(), keys);
    if (plan.refusal) {
        w.refusal = plan.refusal;
        return w;
    }
    std::vector<std::uint8_t> working(data.size() + 3, 0), output(plan.output.value_or(0));
    std::memcpy(working.data(), data.data(), data.size());
    Arguments args = ArgumentsFor(op, data.size());
    Input in;
    in.working = working;
    in.length = data.size();
    in.keys = keys;
    in.first = args.answer;
    in.passphrase = args.passphrase;
    in.file = args.file;
    in.output = output;
    const Outcome o = op.run(in);
    w.refusal = o.refusal;
    w.bytes.assign(o.result.begin(), o.result.end());
    if (o.report != Report::kNone) {
        w.text = o.text;
        w.bytes.clear();  // a report is written instead of the bytes
    }
    return w;
}

// In pieces of `chunk` bytes; readOnly: the runner is asked not to write into the pieces,
// and one that says it does not must leave them as they were.
Whole RunInPieces(const Operation& op, const std::vector<std::uint8_t>& data, Keys keys,
                  std::size_t chunk, bool readOnly = false) {
    Whole w;
    Arguments args = ArgumentsFor(op, data.size());
    PieceInput in;
    in.ctrl = keys.ctrl;
    in.shift = keys.shift;
    in.first = args.answer;
    in.passphrase = args.passphrase;
    in.file = args.file;
    in.total = data.size();
    in.readOnly = readOnly;
    const PieceStart start = StartPieces(op, in);
    if (start.refusal) {
        w.refusal = start.refusal;
        return w;
    }
    // The Output buffer as the runner asks for it, with guard bytes after it.
    constexpr std::size_t kGuard = 16;
    const std::size_t room = start.runner->OutputSize(chunk);
    std::vector<std::uint8_t> out(room + kGuard, 0xA5);
    const std::span<std::uint8_t> outSpan(out.data(), room);
    std::vector<std::uint8_t> piece;
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        piece.assign(data.begin() + at, data.begin() + std::min(data.size(), at + chunk));
        const std::vector<std::uint8_t> before = piece;
        const auto bytes = start.runner->Run(piece, outSpan);
        w.bytes.insert(w.bytes.end(), bytes.begin(), bytes.end());
        if (!start.runner->WritesPieces()) {
            EXPECT_EQ(piece, before) << "a piece was written";
        }
    }
    const PieceRunner::End end = start.runner->Finish(outSpan);
    w.bytes.insert(w.bytes.end(), end.bytes.begin(), end.bytes.end());
    w.text = end.text;
    for (std::size_t i = room; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xA5) << "written past the Output buffer at " << i - room;
    return w;
}

TEST(OperationPieces, EveryRowInPiecesGivesTheWholeRunsBytes) {
    std::size_t rows = 0;
    for (const Operation& op : Operations()) {
        if (!op.pieces) continue;
        ++rows;
        for (const bool ctrl : {false, true}) {
            const Keys keys{ctrl, false};
            for (const std::size_t length : {1, 2, 3, 4, 5, 4097, 10001, 10002}) {
                if (!RunsInPieces(op, keys, length)) continue;
                const auto data = RandomBytes(length, static_cast<unsigned>(length));
                const Whole whole = RunWhole(op, data, keys);
                for (const std::size_t chunk : {1, 3, 4096}) {
                    SCOPED_TRACE(testing::Message() << op.name << (ctrl ? " ctrl" : "")
                                                    << " length " << length << " chunk " << chunk);
                    const Whole pieces = RunInPieces(op, data, keys, chunk);
                    EXPECT_EQ(pieces.refusal, whole.refusal);
                    if (whole.refusal) continue;
                    EXPECT_EQ(pieces.bytes, whole.bytes);
                    EXPECT_EQ(pieces.text, whole.text);
                    const Whole unwritten = RunInPieces(op, data, keys, chunk, true);
                    EXPECT_EQ(unwritten.bytes, whole.bytes);
                    EXPECT_EQ(unwritten.text, whole.text);
                }
            }
        }
    }
    EXPECT_EQ(rows, 13u) << "the rows the tool streams";
}

// What the runs in pieces need to know beforehand.
TEST(OperationPieces, RowsNeedingTheWholeLengthWaitForIt) {
    struct Case {
        cmd::Id id;
        bool ctrl;
        std::optional<std::uint64_t> total;
        bool inPieces;
    } cases[] = {
        {cmd::kBinHex, true, std::nullopt, false},  // an odd length is refused before any byte
        {cmd::kBinHex, true, 6, true},
        {cmd::kBinHex, false, std::nullopt, true},
        {cmd::kMask, false, std::nullopt, false},  // the file's size is checked first
        {cmd::kMask, false, 6, true},
        {cmd::kBase64, true, std::nullopt, true},
        {cmd::kReverse, false, 6, false},
        {cmd::kSortLines, false, 6, false},
        {cmd::kUpperCase, false, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " ctrl " << c.ctrl);
        EXPECT_EQ(RunsInPieces(*FindOperation(c.id), {c.ctrl, false}, c.total), c.inPieces);
    }
}

}  // namespace
}  // namespace vemlo::ops
