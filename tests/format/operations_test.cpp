// Every Format operation over a selection of all 256 byte values with CR, LF, CR LF and NUL:
// the window's result is the engine's own result on those bytes, and vemlo-tool, which runs
// the same operations table, gives the same bytes.
#include "operations/operations.h"

#include <unistd.h>

#include <QProcess>
#include <functional>
#include <vector>

#include "format/function_code.h"
#include "format_fixture.h"
#include "platform/text.h"
#include "transform/base64.h"
#include "transform/byte_ops.h"
#include "transform/case_map.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/line_ops.h"
#include "transform/patch.h"
#include "transform/rc4.h"
#include "transform/sort_lines.h"

namespace vemlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pieces add up to 59 bytes of text, 256 byte values and 14 closing bytes, 329 in all. That is
// odd, so a "z" is added and the sample is 330 bytes long. A change to the text must keep
// something for each operation to act on, since the test refuses a row whose result equals the
// sample.
std::string Sample() {
    // Letters outside ASCII too, before the NUL that ends the case conversions: UTF-8 and
    // Latin-1 ones (which of them are letters depends on the locale).
    std::string s =
        "Hello wORLD\ttab  x  \r\n  b line\r\n\r\na\r\nkey value\r\nCaf\xC3\xA9 \xE9t\xE9\r\n";
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    // The length is passed because the literal has a NUL in the middle; without it the string
    // would stop there and lose the tail.
    s += std::string("\r\n\n\r\r\n\0tail  \r\n", 14);
    if (s.size() % 2) s += 'z';  // Ctrl+Bin/Hex takes pairs
    return s;
}

// The engine is called with the same kind of locale the window runs under. With a fixed mode the
// expected bytes for the accented letters would be wrong in one of the two locales.
CaseMode Mode() {
    return LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;
}

// The engine over a copy of the bytes with the three spare zero bytes; f returns the new length.
std::string InPlace(const std::string& in, const std::function<std::size_t(Bytes&)>& f) {
    // The callback gets the whole buffer, spare bytes included, so an operation that must see only
    // the text has to cut the span to in.size() itself. The length it returns may exceed the input
    // by at most three, because the result is copied out of this buffer.
    Bytes b(in.begin(), in.end());
    b.resize(in.size() + 3);
    const std::size_t n = f(b);
    return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}
// For operations that keep the length: the callback sees just the input bytes, without the spare
// ones, and anything it returns is ignored in favour of the input's size.
template <class F>
std::string Same(const std::string& in, F f) {
    return InPlace(in, [&](Bytes& b) {
        f(std::span(b).first(in.size()));
        return in.size();
    });
}
// The engine writing into a separate buffer of `room` bytes.
std::string Into(
    const std::string& in, std::size_t room,
    const std::function<std::size_t(std::span<const std::uint8_t>, std::uint8_t*)>& f) {
    // The engine gets a bare pointer and can't know how much room there is, so the caller must ask
    // for enough. The call is an argument of the string's constructor, so it has finished writing
    // before the bytes are copied.
    const Bytes b(in.begin(), in.end());
    Bytes out(room);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(f(b, out.data())));
}

// The default code is stored with its bits inverted, and zero bytes are skipped. A stored BE, for
// example, becomes 41, the letter A, and is then lowered to "a". Answering in lower case shows
// that the prompt ignores case.
std::string FunctionCodeInLowerCase() {
    std::string code;
    for (std::uint8_t b : kDefaultFunctionCode)
        if (b) code += static_cast<char>(std::tolower(static_cast<std::uint8_t>(~b)));
    return code;
}

// Runs vemlo-tool with the input on standard input and the passphrase, if any, on
// descriptor 3; returns standard output (empty when it failed).
std::string RunTool(const std::vector<std::string>& args, const std::string& input,
                    const std::string& passphrase) {
    QProcess tool;
    // The value -1 marks a pipe that was never opened, so the close after the run is skipped when
    // there is no passphrase.
    int fds[2] = {-1, -1};
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    if (!passphrase.empty()) {
        if (::pipe(fds) != 0) return {};
        const std::string line = passphrase + "\n";
        // The line is written before the tool starts. That works without a reader because a short
        // passphrase fits in the pipe's buffer, and closing the write end afterwards lets the tool
        // see the end of the data.
        if (::write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        ::close(fds[1]);
        // This runs in the child between fork and exec, so it must stay limited to calls such as
        // dup2 that are allowed there. If the read end already has number 3, dup2 changes nothing
        // and the descriptor is inherited all the same, since pipe sets no close-on-exec flag.
        tool.setChildProcessModifier([fd = fds[0]] { ::dup2(fd, 3); });
        list << "--passphrase-fd"
             << "3";
    }
    tool.start(VEMLO_TOOL, list);
    tool.waitForStarted();
    tool.write(input.data(), static_cast<qint64>(input.size()));
    // Closing the channel gives the tool the end of its input once the pending bytes are written.
    // Without it a tool that reads to the end would wait until the timeout.
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    if (fds[0] >= 0) ::close(fds[0]);
    // A crash, a non-zero exit code and a failed start are reported here with the tool's error
    // output, so the empty string returned is not the only clue to what went wrong.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        ADD_FAILURE() << "vemlo-tool " << list.join(' ').toStdString() << ": "
                      << tool.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray out = tool.readAllStandardOutput();
    // Built with its size because the output holds NUL bytes.
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class OperationsTest : public FormatTest {};

// Each row takes one expected result straight from the engine, then demands the same bytes from
// the window and from vemlo-tool. The final loop goes the other way and looks in the rows for each
// entry of the operations table, so a new operation without a row fails the test.
TEST_F(OperationsTest, EveryOperationInTheWindowGivesTheEnginesResultAndVemloToolTheSame) {
    const std::string sample = Sample();
    const std::size_t L = sample.size();
    const CaseMode mode = Mode();
    // The mask is five bytes longer than the sample, so the rule that a longer file is accepted is
    // covered too. The pattern wraps at 256: index 0 gives 3, index 1 gives 10, and index 37 gives
    // 262, stored as 6.
    Bytes maskBytes(L + 5);
    for (std::size_t i = 0; i < maskBytes.size(); ++i)
        maskBytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::string mask =
        env.WriteFile("mask.bin", std::string(maskBytes.begin(), maskBytes.end()));
    const std::string key = "Secret pass";

    struct Case {
        const char* what;
        cmd::Id id;
        bool ctrl = false, shift = false;
        std::vector<std::string> answers = {};  // Argument box answers; the tool's arguments
        std::string passphrase = {};
        bool maskFile = false;
        // Computes the expected result from the sample without going through the window or the
        // tool.
        std::function<std::string(const std::string&)> engine = {};
    };
    // The mode is captured by value because the returned function is called long after trim has
    // returned. The 3 taken off is the spare room InPlace adds.
    const auto trim = [&](TrimMode m) {
        return [m](const std::string& in) {
            return InPlace(
                in, [m](Bytes& b) { return TrimSpaces(std::span(b).first(b.size() - 3), m); });
        };
    };
    const auto sort = [&](bool descending) {
        return [=](const std::string& in) {
            return InPlace(in, [&](Bytes& b) {
                // Sorting gets the full buffer and the text length separately, because it may add
                // a line end after the last line and needs the spare bytes for that.
                const SizeResult r = SortLines(b, in.size(), descending, mode);
                EXPECT_TRUE(r);
                return r.size;
            });
        };
    };
    const auto lines = [](std::size_t (*f)(std::span<std::uint8_t>)) {
        return [f](const std::string& in) {
            return InPlace(in, [&](Bytes& b) { return f(std::span(b).first(in.size())); });
        };
    };
    // The columns are the label, command, Ctrl, Shift, answers, passphrase, mask file and engine
    // call. The fill row builds its result by hand, as 0x41 is "A". The shuffle row works only
    // because ShuffleBytes gives the same order each time it gets the same input.
    const std::vector<Case> cases = {
        {"lower",
         cmd::kLowerCase,
         false,
         false,
         {},
         {},
         false,
         [&](auto& in) { return Same(in, [&](auto d) { LowerCase(d, mode); }); }},
        {"upper",
         cmd::kUpperCase,
         false,
         false,
         {},
         {},
         false,
         [&](auto& in) { return Same(in, [&](auto d) { UpperCase(d, mode); }); }},
        {"capitalise",
         cmd::kUpperCase,
         false,
         true,
         {},
         {},
         false,
         [](auto& in) { return Same(in, CapitaliseWords); }},
        {"fill",
         cmd::kFill,
         false,
         false,
         {"0x41"},
         {},
         false,
         [](auto& in) { return std::string(in.size(), 'A'); }},
        {"trim trailing", cmd::kTrimSpaces, false, false, {}, {}, false, trim(TrimMode::kTrailing)},
        {"trim leading", cmd::kTrimSpaces, true, false, {}, {}, false, trim(TrimMode::kLeading)},
        {"trim runs", cmd::kTrimSpaces, false, true, {}, {}, false, trim(TrimMode::kRuns)},
        {"trim all", cmd::kTrimSpaces, true, true, {}, {}, false, trim(TrimMode::kAll)},
        {"unwrap",
         cmd::kUnwrapLines,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) {
             return InPlace(
                 in, [&](Bytes& b) { return UnwrapLines(std::span(b).first(in.size()), false); });
         }},
        {"unwrap paragraphs",
         cmd::kUnwrapLines,
         true,
         false,
         {},
         {},
         false,
         [](auto& in) {
             return InPlace(
                 in, [&](Bytes& b) { return UnwrapLines(std::span(b).first(in.size()), true); });
         }},
        {"tabs",
         cmd::kTabsToSpaces,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Same(in, TabsToSpaces); }},
        {"wipe",
         cmd::kWipeNonAscii,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Same(in, WipeNonAscii); }},
        {"to DOS",
         cmd::kLineEnds,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Into(in, 2 * in.size(), LineEndsToDos); }},
        {"to UNIX", cmd::kLineEnds, true, false, {}, {}, false, lines(LineEndsToUnix)},
        {"to MAC", cmd::kLineEnds, false, true, {}, {}, false, lines(LineEndsToMac)},
        {"Ctrl wins over Shift", cmd::kLineEnds, true, true, {}, {}, false, lines(LineEndsToUnix)},
        {"blank lines",
         cmd::kDeleteBlankLines,
         false,
         false,
         {},
         {},
         false,
         lines(DeleteBlankLines)},
        {"sort", cmd::kSortLines, false, false, {}, {}, false, sort(false)},
        {"sort descending", cmd::kSortLines, true, false, {}, {}, false, sort(true)},
        {"reverse",
         cmd::kReverse,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Same(in, ReverseBytes); }},
        {"shuffle",
         cmd::kShuffle,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Same(in, ShuffleBytes); }},
        {"rot13",
         cmd::kRot13,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Same(in, Rot13Bytes); }},
        {"flip",
         cmd::kFlip,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) { return Same(in, Complement); }},
        {"xor",
         cmd::kXor,
         false,
         false,
         {"e4"},
         {},
         false,
         [](auto& in) { return Same(in, [](auto d) { XorBytes(d, 0xE4); }); }},
        {"mask",
         cmd::kMask,
         false,
         false,
         {},
         {},
         true,
         [&](auto& in) { return Same(in, [&](auto d) { XorWithMask(d, maskBytes); }); }},
        {"rc4",
         cmd::kRc4,
         false,
         false,
         {},
         key,
         false,
         [&](auto& in) {
             return Same(in, [&](auto d) {
                 // The key is passed as its 11 bytes, without the terminating NUL, which would
                 // otherwise become part of the key and change the output.
                 Rc4WithKey(d, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
             });
         }},
        {"halvane",
         cmd::kHalvane,
         false,
         false,
         {},
         key,
         false,
         [&](auto& in) {
             return Same(in, [&](auto d) {
                 // A fresh copy is made for each call, so the shared key string stays as it is for
                 // the prompt answers and the tool.
                 Bytes k(key.begin(), key.end());
                 HalvaneWithKey(d, k);
             });
         }},
        {"to hexadecimal",
         cmd::kBinHex,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) {
             // Two digits per byte turn 330 bytes into 660, which fills the room exactly.
             return Into(in, 2 * in.size(), [](auto b, auto* o) { return BytesToHex(b, o); });
         }},
        {"from hexadecimal",
         cmd::kBinHex,
         true,
         false,
         {},
         {},
         false,
         [](auto& in) {
             return InPlace(
                 in, [&](Bytes& b) { return HexTextToBytes(std::span(b).first(in.size())).size; });
         }},
        {"Base64",
         cmd::kBase64,
         false,
         false,
         {},
         {},
         false,
         [](auto& in) {
             return Into(in, 2 * in.size(), [](auto b, auto* o) { return Base64Encode(b, o); });
         }},
        {"from Base64",
         cmd::kBase64,
         true,
         false,
         {},
         {},
         false,
         [](auto& in) {
             // Four Base64 characters hold at most three bytes, so the input's size is always
             // enough room.
             return Into(in, in.size(), [](auto b, auto* o) { return Base64Decode(b, o); });
         }},
        {"patch",
         cmd::kPatch,
         false,
         false,
         {"0D0A", "2020"},
         {},
         false,
         [](auto& in) {
             return Same(in, [](auto d) {
                 const std::uint8_t f[] = {0x0D, 0x0A}, r[] = {0x20, 0x20};
                 // Checks that the pair was found at all, so the row can't pass on a scan that
                 // replaced nothing.
                 EXPECT_GT(PatchScan(d, f, r), 0u);
             });
         }},
        {"function code",
         cmd::kFunctionCode,
         false,
         false,
         {FunctionCodeInLowerCase()},
         {},
         false,
         [](auto& in) { return Same(in, TabAfterFirstWord); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = c.engine(sample);
        // An operation that left the sample alone would match even if the window had done nothing,
        // so such a row stops the test.
        ASSERT_NE(expected, sample) << "the sample shows what the operation does";

        ui.log.clear();
        SetText(sample);
        Select(0, -1);
        // Answers are queued before the run because the boxes open while the command is running. A
        // passphrase is given to both fields, as the box asks for it twice.
        if (c.answers.size() == 1) AnswerBox(c.answers[0]);
        if (c.answers.size() == 2) AnswerBox(c.answers[0], c.answers[1]);
        if (!c.passphrase.empty()) AnswerPassphrase(c.passphrase);
        if (c.maskFile) ui.AnswerFile(mask);
        Run(c.id, c.ctrl, c.shift);
        EXPECT_EQ(Text(), expected);
        EXPECT_EQ(Selected(), expected);
        EXPECT_TRUE(ui.Idle());
        // Patch shows its count of replacements; the other operations finish without a message.
        EXPECT_EQ(ui.BoxTexts().size(), c.id == cmd::kPatch ? 1u : 0u);

        const ops::Operation* op = ops::FindOperation(c.id);
        ASSERT_NE(op, nullptr);
        if (op->name.empty()) continue;  // not offered by vemlo-tool
        // The tool takes the same answers as the window, in the order operation, arguments, mask
        // path and switches. The passphrase is left out of the list because RunTool passes it on a
        // descriptor.
        std::vector<std::string> args = {"format", std::string(op->name)};
        for (const std::string& a : c.answers) args.push_back(a);
        if (c.maskFile) args.push_back(mask);
        if (c.ctrl) args.push_back("--ctrl");
        if (c.shift) args.push_back("--shift");
        EXPECT_EQ(RunTool(args, sample, c.passphrase), expected) << "vemlo-tool " << op->name;
    }

    // Every operation of the table was run above.
    for (const ops::Operation& op : ops::Operations()) {
        bool covered = false;
        for (const Case& c : cases) covered = covered || c.id == op.id;
        // These two only report on the selection and leave the text alone, so they have no result
        // to compare here; the prompt tests run them.
        if (op.id != cmd::kSha1 && op.id != cmd::kCompare) {
            EXPECT_TRUE(covered) << op.id;
        }
    }
}

}  // namespace
}  // namespace vemlo::test
