// vemlo-tool as scripts use it: round trips restore binary data byte for byte, every
// refusal exits 2 with nothing on standard output, file errors exit 1 naming the file, and
// the in-place commands change the file through its mapping.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "run_tool.h"

namespace vemlo::test {
namespace {

// Runs the command-line tool and compares its exit status, standard output, standard error and the
// files it touches with exact expectations. Piped operations go through Format, which builds a
// "format" command line and offers a passphrase on descriptor 3; in-place commands call RunTool
// directly with file names. The two paths meet where a file changed in place must equal what
// Format returns for the same bytes. Binary supplies repeatable input, and a TempEnv holds the
// files a test works on. The two message constants are compared whole, so a change of the tool's
// wording has to be made here too.
const std::string kInvalidParameter = "vemlo-tool: The value entered is not valid.\n";
const std::string kInvalidData = "vemlo-tool: The data is not valid for this operation.\n";

// The same n and seed give the same bytes on every run, because the standard fixes the mt19937
// sequence; Sha1OfFiles relies on this when it asks for its data twice. The first 256 bytes are
// then overwritten with 0, 1, 2 and so on, so data of 256 bytes or more contains NUL, CR, LF and
// 0xFF whatever the seed.
std::string Binary(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    for (std::size_t i = 0; i < 256 && i < n; ++i) s[i] = static_cast<char>(i);  // every value
    return s;
}

// Callers pass the operation first, without "format". An empty passphrase means that no descriptor
// is offered at all, so a test that wants the tool to read an empty passphrase must pass "\n"
// instead.
ToolResult Format(std::vector<std::string> args, const std::string& input,
                  const std::string& passphrase = "") {
    args.insert(args.begin(), "format");
    ToolRun run{args, input, !passphrase.empty(), passphrase, {}, {}};
    // The option is added to run.args because run already holds its own copy of args; a change to
    // args at this point would not reach the tool.
    if (run.giveFd3) run.args.insert(run.args.end(), {"--passphrase-fd", "3"});
    return RunTool(run);
}

TEST(VemloTool, RoundTripsRestoreBinaryData) {
    TempEnv dir(TempEnv::Kind::kFolder);
    // 300000 is a multiple of three, so base64 turns it into whole groups of four characters and
    // the way back has no incomplete group to deal with.
    const std::string data = Binary(300000, 1);
    // The mask is longer than the data on purpose: an operation with a mask shorter than its input
    // is refused, as the refusal cases show.
    const std::string mask = dir.WriteFile("mask", Binary(400000, 2));
    // Only hex and base64 need --ctrl for the way back; the other operations undo themselves when
    // run again. With xor E4, for example, 0x41 becomes 0xA5 and then 0x41 again. Giving the
    // second value as "e4" also checks that the case of hex digits does not matter.
    const struct {
        std::vector<std::string> there, back;
        std::string passphrase;
    } trips[] = {
        {{"hex"}, {"hex", "--ctrl"}, ""},
        {{"base64"}, {"base64", "--ctrl"}, ""},
        {{"rc4"}, {"rc4"}, "pass phrase\n"},
        {{"halvane"}, {"halvane"}, "Halvane key\n"},
        {{"flip"}, {"flip"}, ""},
        {{"rot13"}, {"rot13"}, ""},
        {{"reverse"}, {"reverse"}, ""},
        {{"shuffle"}, {"shuffle"}, ""},
        {{"xor", "E4"}, {"xor", "e4"}, ""},
        {{"mask", mask}, {"mask", mask}, ""},
    };
    for (const auto& t : trips) {
        const ToolResult a = Format(t.there, data, t.passphrase);
        ASSERT_EQ(a.status, 0) << t.there[0] << ": " << a.err;
        // Without this check an operation that passed its input through unchanged would count as a
        // successful round trip.
        EXPECT_NE(a.out, data) << t.there[0];
        const ToolResult b = Format(t.back, a.out, t.passphrase);
        ASSERT_EQ(b.status, 0) << t.back[0] << ": " << b.err;
        // The comparison is made inside EXPECT_TRUE so that a failure does not print 300000 binary
        // bytes.
        EXPECT_TRUE(b.out == data) << t.there[0] << " did not restore the data";
        EXPECT_EQ(a.err + b.err, "");
    }
}

// Plain eol writes CR LF, --ctrl writes LF and --shift writes CR. The sample has an empty line and
// no final line break, so neither may be lost or added on the way.
TEST(VemloTool, TextRoundTripsAndEncodings) {
    const std::string dos = "one\r\ntwo\r\n\r\nthree";
    const ToolResult unix = Format({"eol", "--ctrl"}, dos);
    EXPECT_EQ(unix.out, "one\ntwo\n\nthree");
    EXPECT_EQ(Format({"eol"}, unix.out).out, dos);
    EXPECT_EQ(Format({"eol", "--shift"}, dos).out, "one\rtwo\r\rthree");
    EXPECT_EQ(Format({"eol", "--ctrl", "--shift"}, dos).out, unix.out);  // Ctrl wins
    EXPECT_EQ(Format({"hex"}, "abc").out, "616263");
    EXPECT_EQ(Format({"base64"}, "abcd").out, "YWJjZA");
    // Padding does not shorten the decoded result: four characters give three bytes, here "a" and
    // two zero bytes. The expected string needs its explicit length, or it would end at the first
    // NUL.
    EXPECT_EQ(Format({"base64", "--ctrl"}, "YQ==").out, std::string("a\0\0", 3));
    // A digest is five groups of eight hex digits with single spaces between them, 5 * 8 + 4 = 44
    // characters before the line feed. The file tests cut at 44 for this reason.
    EXPECT_EQ(Format({"sha1"}, "abc").out, "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D\n");
    EXPECT_EQ(Format({"sha1"}, "").out, "DA39A3EE 5E6B4B0D 3255BFEF 95601890 AFD80709\n");
    EXPECT_EQ(Format({"sort"}, "b\r\na\r\n").out, "a\r\nb\r\n");
    EXPECT_EQ(Format({"sort", "--ctrl"}, "a\r\nb\r\n").out, "b\r\na\r\n");
    EXPECT_EQ(Format({"trim", "--ctrl", "--shift"}, " a b ").out, "ab");
    EXPECT_EQ(Format({"unwrap"}, "a\r\nb\r\n").out, "a b\r\n");
    EXPECT_EQ(Format({"blank"}, "a\r\n\r\n\r\nb").out, "a\r\nb");
    // With --shift only the first letter of a word is raised and the rest is kept as typed:
    // "wORLD" becomes "WORLD", while "ello" stays lower case.
    EXPECT_EQ(Format({"upper", "--shift"}, "hello wORLD").out, "Hello WORLD");
    // Two digits are read as a decimal character code, so 65 fills with "A". A single character
    // stands for itself, so 7 fills with the digit "7" and not with byte 7.
    EXPECT_EQ(Format({"fill", "65"}, "xyz").out, "AAA");
    EXPECT_EQ(Format({"fill", "7"}, "xyz").out, "777");
    EXPECT_EQ(Format({"tabs"}, "a\tb").out, "a b");
    EXPECT_EQ(Format({"wipe"}, "a\x01\xFF").out, "a  ");
    // Case mapping stops at the first NUL, so CD keeps its capitals, yet all five bytes are still
    // written out.
    EXPECT_EQ(Format({"lower"}, std::string("AB\0CD", 5)).out, std::string("ab\0CD", 5));
}

TEST(VemloTool, CaseMappingFollowsTheLocale) {
    // Calls RunTool directly because Format has no way to pass environment settings. LC_ALL is
    // used since it overrides the other locale variables the test run may have inherited.
    const auto lower = [](const char* locale, const std::string& in) {
        return RunTool(
                   ToolRun{
                       {"format", "lower"}, in, false, {}, {std::string("LC_ALL=") + locale}, {}})
            .out;
    };
    EXPECT_EQ(lower("C", "\xC9T\xC9"), "\xE9t\xE9");                        // one byte per letter
    EXPECT_EQ(lower("C.UTF-8", "\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // UTF-8 letters
    // 0xC9 opens a two-byte UTF-8 sequence, but "T" is not a continuation byte. The stray byte is
    // passed through and the "T" after it is still lowered.
    EXPECT_EQ(lower("C.UTF-8", "\xC9T"), "\xC9t");                          // not UTF-8: kept
}

TEST(VemloTool, ComparePatchAndMaskMessages) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string ten = dir.WriteFile("ten", "0123456789");
    EXPECT_EQ(Format({"compare", ten}, "0123456789").out, "Identical data (10 bytes compared)\n");
    // The reported offset counts from zero and is in hex: the tenth byte is the one that differs,
    // hence 0x9.
    EXPECT_EQ(Format({"compare", ten}, "012345678x").out, "Different data (file offset 0x9)\n");
    const ToolResult p = Format({"patch", "0D0A", "2020"}, "a\r\nb\r\n");
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, "a  b  ");
    // In the piped form the count goes to standard error, because standard output carries the
    // patched data. The in-place form prints it on standard output instead.
    EXPECT_EQ(p.err, "vemlo-tool: Patched 2 occurrence(s)\n");
    // Finding no match is not a refusal: the input comes out unchanged and the count is 0.
    const ToolResult none = Format({"patch", "0000", "FFFF"}, "abc");
    EXPECT_EQ(none.out, "abc");
    EXPECT_EQ(none.err, "vemlo-tool: Patched 0 occurrence(s)\n");
}

TEST(VemloTool, RefusalsExitTwoWithNothingOnStandardOutput) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string small = dir.WriteFile("small", "12");
    const std::string ten = dir.WriteFile("ten", "0123456789");
    const std::string longAnswer(33, '1');
    // An empty err selects the usage check, so a case here cannot state that standard error should
    // be empty. Wrong values for a known operation expect one of the two fixed messages, while
    // unknown names, missing or extra arguments and unusable descriptor numbers expect the usage
    // text.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string passphrase;  // given on descriptor 3 when not empty
        std::string err;         // empty: the usage text
    } cases[] = {
        {{"hex", "--ctrl"}, "ABC", "", kInvalidParameter},
        {{"hex", "--ctrl"}, "A", "", kInvalidParameter},
        {{"hex", "--ctrl"}, "", "", kInvalidParameter},
        {{"base64", "--ctrl"}, "Y", "", kInvalidParameter},
        {{"sort"}, "b\r\na", "", kInvalidParameter},    // five bytes
        {{"sort"}, "abcdefgh", "", kInvalidParameter},  // one line
        {{"xor", "E"}, "data", "", kInvalidParameter},
        {{"xor", "0xE4"}, "data", "", kInvalidParameter},
        {{"fill", ""}, "data", "", kInvalidParameter},
        {{"fill", longAnswer}, "data", "", kInvalidParameter},
        {{"patch", "0D0A", "20"}, "data", "", kInvalidParameter},
        {{"patch", "0D0", "202"}, "data", "", kInvalidParameter},
        {{"patch", "", ""}, "data", "", kInvalidParameter},
        {{"rc4"}, "data", "\n", kInvalidParameter},  // empty passphrase
        {{"halvane"}, "data", std::string(33, 'k') + "\n", kInvalidParameter},
        {{"mask", small}, "longer than two", "", kInvalidData},
        {{"compare", ten}, "012345678", "", kInvalidData},
        {{"compare", ten}, "0123456789A", "", kInvalidData},
        {{"nosuchop"}, "data", "", ""},
        {{"xor"}, "data", "", ""},
        {{"hex", "extra"}, "data", "", ""},
        {{"hex", "--nosuchoption"}, "data", "", ""},
        {{"rc4", "--passphrase-fd", "0"}, "data", "", ""},
        {{"rc4", "--passphrase-fd", "x"}, "data", "", ""},
    };
    for (const auto& c : cases) {
        const ToolResult r = Format(c.args, c.input, c.passphrase);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        // rfind with position 0 can match only at the very start, so a result of 0 means the text
        // begins with the usage line. What follows that line is left open.
        if (c.err.empty())
            EXPECT_EQ(r.err.rfind("usage: vemlo-tool", 0), 0u) << c.args[0] << ": " << r.err;
        else
            EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // The same rule for commands that take file names: no command at all, sha1 or flip without a
    // file, flip with two, patch with both byte strings but no file, and an unknown name.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"sha1"},
                                                 {"flip"},
                                                 {"flip", "a", "b"},
                                                 {"patch", "41", "42"},
                                                 {"bogus"}}) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
    }
}

TEST(VemloTool, PassphraseIsTheFirstLineOfTheDescriptor) {
    const std::string data = "some data to encrypt";
    // This result is the reference for the calls below. Equal output means the tool arrived at the
    // same passphrase, so the passphrase itself need not be visible.
    const std::string a = Format({"rc4"}, data, "key\n").out;
    // Both CR and LF are taken off the end of the line; a CR left in the key would change the
    // output.
    EXPECT_EQ(Format({"rc4"}, data, "key\r\nignored second line\n").out, a);
    EXPECT_EQ(Format({"rc4"}, data, "key").out, a);  // no line end at all
    EXPECT_NE(Format({"rc4"}, data, "Key\n").out, a);
    EXPECT_NE(Format({"halvane"}, a, "KEY\n").out, data);
}

TEST(VemloTool, WithoutATerminalOrDescriptorThePassphraseIsRefused) {
    // The child has no controlling terminal only when run without one (as under ctest in
    // CI); with a terminal it would wait for typing, so this is checked only then.
    if (::isatty(0) || ::access("/dev/tty", R_OK | W_OK) == 0) {
        // Permission on the device node does not prove there is a terminal: opening /dev/tty fails
        // when the process has no controlling terminal, so the open decides. O_NOCTTY keeps the
        // open from acquiring one.
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            ::close(fd);
            GTEST_SKIP() << "a terminal is present";
        }
    }
    // No passphrase is passed, so Format adds neither the descriptor nor the option. The tool must
    // then refuse rather than take "data" from standard input as the passphrase.
    const ToolResult r = Format({"rc4"}, "data");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

TEST(VemloTool, LargeInputThroughPipes) {
    // 24 MiB in and 48 MiB out are far more than a pipe holds, so the run can finish only if both
    // pipes are kept moving.
    const std::string data = Binary(24 << 20, 5);
    const ToolResult hex = Format({"hex"}, data);
    ASSERT_EQ(hex.status, 0);
    ASSERT_EQ(hex.out.size(), 2 * data.size());
    const ToolResult back = Format({"hex", "--ctrl"}, hex.out);
    ASSERT_EQ(back.status, 0);
    EXPECT_TRUE(back.out == data);
}

TEST(VemloTool, DirectCommandsWorkInPlace) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string original = Binary(100000, 7);
    const std::string file = dir.WriteFile("data.bin", original);

    ToolResult r = RunTool({"flip", file});
    EXPECT_EQ(r.status, 0) << r.err;
    // Success is silent; joining the two streams checks both at once.
    EXPECT_EQ(r.out + r.err, "");
    // The expected bytes are worked out here rather than by a piped flip, so the command is
    // checked against the complement itself: 0x00 must become 0xFF.
    std::string flipped = original;
    for (auto& c : flipped) c = static_cast<char>(~c);
    EXPECT_TRUE(TempEnv::ReadFile(file) == flipped);
    EXPECT_EQ(RunTool({"flip", file}).status, 0);
    EXPECT_TRUE(TempEnv::ReadFile(file) == original);

    // In place and through the pipe the engines agree.
    r = RunTool(ToolRun{{"rc4", file, "--passphrase-fd", "3"}, "", true, "pw\n", {}, {}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(TempEnv::ReadFile(file) == Format({"rc4"}, original, "pw\n").out);
    // The second run with the same key decrypts. The file has to be back at its original bytes
    // before halvane runs, since the later comparisons start from the original.
    RunTool(ToolRun{{"rc4", file, "--passphrase-fd", "3"}, "", true, "pw\n", {}, {}});
    EXPECT_TRUE(TempEnv::ReadFile(file) == original);
    // Here the option stands before the file name and is joined by "="; the other runs put it
    // after the name as two arguments. Both forms must be understood.
    r = RunTool(ToolRun{{"halvane", "--passphrase-fd=3", file}, "", true, "pw\n", {}, {}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(TempEnv::ReadFile(file) == Format({"halvane"}, original, "pw\n").out);
    RunTool(ToolRun{{"halvane", file, "--passphrase-fd", "3"}, "", true, "pw\n", {}, {}});
    EXPECT_TRUE(TempEnv::ReadFile(file) == original);

    // A refused passphrase leaves the file as it was.
    r = RunTool(ToolRun{{"halvane", file, "--passphrase-fd", "3"}, "", true, "\n", {}, {}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kInvalidParameter);
    EXPECT_TRUE(TempEnv::ReadFile(file) == original);

    // The replacement has as many bytes as the pattern, so the file keeps its length of eight
    // bytes and can be changed inside its mapping.
    const std::string text = dir.WriteFile("text.txt", "a\r\nb\r\nc");
    r = RunTool({"patch", "0D0A", "2020", text});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Patched 2 occurrence(s)\n");
    EXPECT_EQ(TempEnv::ReadFile(text), "a  b  c");
    // One byte in place of two is refused as in the piped form, with no count printed and the file
    // left alone.
    r = RunTool({"patch", "0D0A", "20", text});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(TempEnv::ReadFile(text), "a  b  c");
}

TEST(VemloTool, Sha1OfFiles) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string abc = dir.WriteFile("abc", "abc");
    const std::string bin = dir.WriteFile("bin", Binary(5000, 3));
    const ToolResult r = RunTool({"sha1", abc, bin});
    EXPECT_EQ(r.status, 0);
    // A line is the 44 characters of the digest, two spaces and the name as it was given, in the
    // order of the arguments. Format's own result ends in a line feed instead of a name, so that
    // part is cut off.
    EXPECT_EQ(r.out, "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D  " + abc + "\n" +
                         Format({"sha1"}, Binary(5000, 3)).out.substr(0, 44) + "  " + bin + "\n");
    // sha1 needs no write access: a read-only file is fine.
    ::chmod(abc.c_str(), 0444);
    EXPECT_EQ(RunTool({"sha1", abc}).status, 0);
}

// /proc, /sys and some FUSE files report a size of 0 and give their bytes when read: the
// digest is of those bytes. The changing commands leave such a file alone as before.
TEST(VemloTool, Sha1OfAFileThatReportsNoSizeIsOfWhatItGives) {
    struct stat st {};
    ASSERT_EQ(::stat("/proc/self/comm", &st), 0);
    ASSERT_EQ(st.st_size, 0) << "the fixture is a file that reports no size";
    // /proc/self stands for whichever process opens it, so the tool reads its own name here and
    // not the test's. The kernel keeps at most 15 characters of it, and these ten fit.
    const std::string comm = "vemlo-tool\n";  // what the tool's own /proc/self/comm gives
    ToolResult r = RunTool({"sha1", "/proc/self/comm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Format({"sha1"}, comm).out.substr(0, 44) + "  /proc/self/comm\n");
    r = RunTool({"flip", "/proc/self/comm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(VemloTool, FileErrorsExitOneWithTheTextAndTheName) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string missing = dir.work() + "/missing";
    const std::string abc = dir.WriteFile("abc", "abc");
    // The missing file comes first, so the digest of the second shows that the run went on. The
    // exit status stays 1 although the last file succeeded.
    ToolResult r = RunTool({"sha1", missing, abc});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vemlo-tool: " + missing + ": The file does not exist.\n");
    EXPECT_EQ(r.out, "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D  " + abc + "\n")
        << "goes on with the others";
    r = RunTool({"flip", dir.work()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vemlo-tool: " + dir.work() + ": Access is denied.\n");
    // A mask file that cannot be opened is a file error, so the status is 1 and not the 2 of a
    // refused value.
    r = Format({"mask", missing}, "data");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vemlo-tool: " + missing + ": The file does not exist.\n");
}

TEST(VemloTool, AFileInUseIsNotChanged) {
    TempEnv dir(TempEnv::Kind::kFolder);
    const std::string file = dir.WriteFile("busy", "contents");
    // A flock lock belongs to this open of the file, so the tool's own open of the same file
    // conflicts with it. An exclusive lock may be taken on a read-only descriptor.
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // held like another program's unshared open
    // sha1 is in the list because a command that only reads is turned away as well. The patch
    // would find something to change, as 63 is the "c" of "contents", so an ignored lock would
    // show up in the final comparison.
    for (const auto& args :
         {std::vector<std::string>{"flip", file}, {"sha1", file}, {"patch", "63", "43", file}}) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "vemlo-tool: " + file + ": The file is in use by another program.\n")
            << args[0];
    }
    ::close(fd);
    EXPECT_EQ(TempEnv::ReadFile(file), "contents");
}

}  // namespace
}  // namespace vemlo::test
