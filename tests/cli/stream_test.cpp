// Large standard input runs some operations piece by piece: the output must be the same
// bytes as the engine gives over the whole input, from a pipe and from a file, and the
// refusals that depend on the whole length must still write nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "run_tool.h"
#include "transform/base64.h"
#include "transform/byte_ops.h"
#include "transform/complement.h"
#include "transform/halvane.h"
#include "transform/hex.h"
#include "transform/rc4.h"
#include "transform/sha1.h"

namespace vemlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The cast keeps
// the low 8 bits of each number.
Bytes Random(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = static_cast<std::uint8_t>(rng());
    return b;
}
std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Two and a half pieces and some odd bytes: whole pieces, a short last one, boundaries.
constexpr std::size_t kLarge = (std::size_t{3} << 18) * 5 / 2 + 7;

// The expected results are computed in this process by the transform functions over the whole
// input, then compared with what the tool writes for the same bytes.
TEST(VemloToolPieces, LargeInputGivesTheWholeInputResult) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const Bytes data = Random(kLarge, 1);
    // kLarge is 1966087, an odd number, so one byte is dropped to leave 983043 whole pairs.
    const Bytes even(data.begin(), data.end() - 1);  // for the hexadecimal text
    // The mask is 100 bytes longer than the data: a longer mask is accepted, and its surplus must
    // not change the output.
    const Bytes maskBytes = Random(kLarge + 100, 2);
    const std::string maskFile = dir.WriteFile("mask", Str(maskBytes));

    // Works on a copy, since the operations change their bytes in place and data is shared by the
    // cases.
    const auto engine = [&](auto op, const Bytes& in) {
        Bytes b = in;
        op(b);
        return Str(b);
    };
    Bytes hexText(2 * data.size());
    BytesToHex(data, hexText.data());
    // The buffer starts one byte larger than the computed length and is then cut to the count that
    // Base64Encode returns.
    Bytes b64Text(Base64EncodedLength(data.size()) + 1);
    b64Text.resize(Base64Encode(data, b64Text.data()));
    // The decoders get random bytes, not well-formed text, so the tool must also agree with them
    // on characters outside the alphabet.
    Bytes fromB64(Base64DecodedLength(data.size()));
    Base64Decode(data, fromB64.data());
    Bytes fromHex(even.size() / 2);
    HexPairsToBytes(even, fromHex.data());
    // The key has no line end although descriptor 3 carries "pw\n": the tool has to drop the
    // newline for the results to match.
    const Bytes key = {'p', 'w'};

    const struct {
        std::vector<std::string> args;
        Bytes input;
        std::string expected;
    } cases[] = {
        {{"flip"}, data, engine([](auto& b) { Complement(b); }, data)},
        {{"rot13"}, data, engine([](auto& b) { Rot13Bytes(b); }, data)},
        {{"wipe"}, data, engine([](auto& b) { WipeNonAscii(b); }, data)},
        {{"tabs"}, data, engine([](auto& b) { TabsToSpaces(b); }, data)},
        {{"shuffle"}, data, engine([](auto& b) { ShuffleBytes(b); }, data)},
        {{"reverse"}, data, engine([](auto& b) { ReverseBytes(b); }, data)},
        {{"xor", "5a"}, data, engine([](auto& b) { XorBytes(b, 0x5A); }, data)},
        {{"fill", "0x41"}, data, std::string(data.size(), 'A')},
        {{"mask", maskFile}, data, engine([&](auto& b) { XorWithMask(b, maskBytes); }, data)},
        {{"rc4", "--passphrase-fd", "3"}, data, engine([&](auto& b) { Rc4WithKey(b, key); }, data)},
        {{"halvane", "--passphrase-fd", "3"},
         data,
         engine(
             [&](auto& b) {
                 // A fresh copy, so that whatever HalvaneWithKey does to its key argument cannot
                 // reach the shared one.
                 Bytes k = key;
                 HalvaneWithKey(b, k);
             },
             data)},
        {{"hex"}, data, Str(hexText)},
        {{"hex", "--ctrl"}, even, Str(fromHex)},
        {{"base64"}, data, Str(b64Text)},
        {{"base64", "--ctrl"}, data, Str(fromB64)},
        {{"sha1"}, data, Sha1DigestText(Sha1Of(data)) + "\n"},
    };
    for (const auto& c : cases) {
        const std::string input = Str(c.input);
        const std::string file = dir.WriteFile("input", input);
        std::vector<std::string> args = {"format"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (bool fromFile : {false, true}) {
            // Descriptor 3 is supplied in every case, though only rc4 and halvane are told to read
            // it. For the file run the input stays empty and stdinPath is set.
            ToolRun run{args, fromFile ? "" : input, true, "pw\n", {}, fromFile ? file : ""};
            const ToolResult r = RunTool(run);
            ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
            // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes instead of
            // megabytes of binary text.
            EXPECT_TRUE(r.out == c.expected)
                << c.args[0] << (fromFile ? " from a file" : " from a pipe") << ": " << r.out.size()
                << " bytes, " << c.expected.size() << " expected";
        }
    }
}

// On a pipe the tool cannot know the total length until the end, so output sent piece by piece
// before that would show up in r.out here.
TEST(VemloToolPieces, WholeLengthRefusalsWriteNothing) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string odd = Str(Random(kLarge, 3));  // odd length: no hexadecimal text
    const std::string file = dir.WriteFile("odd", odd);
    // One byte shorter than the input, 1966086 against 1966087, so the mask runs out only at the
    // very last byte.
    const std::string small = dir.WriteFile("small", std::string(kLarge - 1, 'm'));
    for (bool fromFile : {false, true}) {
        for (const auto& args : {std::vector<std::string>{"format", "hex", "--ctrl"},
                                 std::vector<std::string>{"format", "mask", small}}) {
            ToolRun run{args, fromFile ? "" : odd, false, {}, {}, fromFile ? file : ""};
            const ToolResult r = RunTool(run);
            EXPECT_EQ(r.status, 2) << args[1];
            EXPECT_EQ(r.out, "") << args[1] << (fromFile ? " from a file" : " from a pipe");
        }
    }
}

// The expected values are written out here, not taken from the transform functions. Five
// hexadecimal digits leave one without a partner, and a single Base64 character holds 6 bits, too
// few for a byte; both are refused with status 2. Empty input succeeds, with no text from hex but
// still a digest from sha1.
TEST(VemloToolPieces, SmallFilesAsStandardInput) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
    } cases[] = {
        {{"format", "hex"}, "abc", 0, "616263"},
        {{"format", "hex", "--ctrl"}, "616263", 0, "abc"},
        {{"format", "hex", "--ctrl"}, "61626", 2, ""},
        {{"format", "hex", "--ctrl"}, "6", 2, ""},
        {{"format", "base64"}, "ab", 0, "YWI"},
        {{"format", "base64", "--ctrl"}, "YWI", 0, "ab"},
        {{"format", "base64", "--ctrl"}, "Y", 2, ""},
        {{"format", "sha1"}, "abc", 0, "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D\n"},
        {{"format", "sha1"}, "", 0, "DA39A3EE 5E6B4B0D 3255BFEF 95601890 AFD80709\n"},
        {{"format", "hex"}, "", 0, ""},
    };
    for (const auto& c : cases) {
        const std::string file = dir.WriteFile("in", c.input);
        // The path goes in as stdinPath, so even the empty inputs reach the tool as a real file of
        // length 0, not as a closed pipe.
        const ToolResult r = RunTool(ToolRun{c.args, "", false, {}, {}, file});
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.input;
        EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.input;
    }
}

}  // namespace
}  // namespace vemlo::test
