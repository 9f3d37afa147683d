// The Format prompts and reports through the window: texts byte for byte, wrong answers asked
// again from the initial texts, Esc changing nothing, the digest box and the clipboard,
// Compare's and Mask's second file, Patch's write-back, and the function-code setting.
#include "format/format_prompts.h"
#include "format/function_code.h"
#include "format_fixture.h"
#include "platform/clipboard.h"
#include "settings/settings_record.h"
#include "sys/registry.h"
#include "transform/complement.h"
#include "transform/sha1.h"

namespace vemlo::test {
namespace {

const std::string kInvalidParameter = SystemErrorText(kErrorInvalidParameter);
const std::string kInvalidData = SystemErrorText(kErrorInvalidData);

// What an Argument box showed when it opened.
struct Opened {
    // Keeps the state of both fields as well as their texts, so a prompt that opens with the right
    // words but an unmasked passphrase or an editable hint still differs.
    std::string caption, first, second;
    bool firstMasked, secondMasked, secondReadOnly;
    // Comparing all members lets a test check a whole list of openings with one EXPECT_EQ, and
    // PrintTo makes a mismatch readable in the output.
    bool operator==(const Opened&) const = default;
    friend void PrintTo(const Opened& o, std::ostream* os) {
        *os << "{\"" << o.caption << "\", \"" << o.first << "\", \"" << o.second << "\", "
            << o.firstMasked << o.secondMasked << o.secondReadOnly << "}";
    }
};

class PromptsTest : public FormatTest {
  protected:
    // Queues answers for successive showings of the box, recording how each one opened.
    void Answers(const std::vector<std::pair<std::string, std::string>>& answers) {
        // The texts are captured by value because the answer runs later, inside the command, when
        // the list passed to Answers is already gone.
        for (const auto& [first, second] : answers)
            ui.AnswerDialog<ArgumentBox>([this, first, second](ArgumentBox& box) {
                // Recorded before the fields are set; afterwards the record would hold the answer
                // instead of the initial texts.
                Record(box);
                box.SetField(0, first);
                box.SetField(1, second);
                box.Confirm();
                return true;
            });
    }
    // Types into the first field and then leaves without confirming, so a command that used the
    // text despite Esc would show up as a changed document.
    void Escape() {
        ui.AnswerDialog<ArgumentBox>([this](ArgumentBox& box) {
            Record(box);
            box.SetField(0, "typed");
            return false;
        });
    }
    void Record(ArgumentBox& box) {
        opened.push_back({box.record().caption, box.field(0), box.field(1), box.masked(0),
                          box.masked(1), box.readOnly(1)});
    }
    // Grows with each showing of a box. A test that loops over rows clears it before each run.
    std::vector<Opened> opened;
};

// With n wrong answers queued and Esc after them, the box must open n + 1 times, each time looking
// the same, and show n messages. Patch has four wrong answers, so it gives four messages and five
// openings.
TEST_F(PromptsTest, WrongAnswersAreAskedAgainFromTheInitialTextsAndEscChangesNothing) {
    const Opened fill{"", "", "One character or Hex/Dec (0xA/10)", false, false, true};
    const Opened xorBox{
        "XOR [Esc,Tab,Ent]", "", "Enter Hex code above, eg. E4", false, false, true};
    const Opened pass{"Enter passphrase twice [Esc,Tab,Ent]", "", "", true, true, false};
    const Opened patch{"Arguments must be equal in length [Esc,Tab,Ent]",
                       "Hex to find, eg. 0D0A",
                       "Hex to replace with, eg. 2020",
                       false,
                       false,
                       false};
    // The wrong answers mark the limits of each prompt. XOR takes exactly two digits and no 0x
    // prefix, the two passphrases must be equal including case and not empty, and Patch refuses
    // unequal lengths, odd numbers of digits and empty fields.
    struct Case {
        cmd::Id id;
        std::vector<std::pair<std::string, std::string>> wrong;
        Opened box;
    } cases[] = {
        {cmd::kFill, {}, fill},
        {cmd::kXor, {{"E", ""}, {"0xE4", ""}, {"E4E", ""}}, xorBox},
        {cmd::kRc4, {{"", ""}, {"Secret", "secret"}}, pass},
        {cmd::kHalvane, {{"a", ""}}, pass},
        {cmd::kPatch, {{"0D0A", "20"}, {"0D0", "202"}, {"0", "2"}, {"", ""}}, patch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ui.log.clear();
        opened.clear();
        SetText("Some text\r\n");
        Select(0, -1);
        Answers(c.wrong);
        Escape();
        Run(c.id);
        EXPECT_EQ(Text(), "Some text\r\n");
        EXPECT_FALSE(state().modified);
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>(c.wrong.size(), kInvalidParameter));
        EXPECT_EQ(opened, std::vector<Opened>(c.wrong.size() + 1, c.box));
        EXPECT_EQ(ui.waitDepth, 0);
    }
}

// A single character stands for itself, so "7" fills with the digit 7, while two or more are read
// as a number: "07" and "0x7" give the byte 7 and "65" gives "A".
TEST_F(PromptsTest, FillEndsWithoutAChangeOnAnEmptyAnswerAndReadsCharactersAndNumbers) {
    struct Case {
        std::string answer;
        std::string after;
    } cases[] = {
        {"", "abc"}, {"7", "777"}, {"07", "\x07\x07\x07"}, {"0x7", "\x07\x07\x07"}, {"65", "AAA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SetText("abc");
        Select(0, -1);
        Answers({{c.answer, ""}});
        Run(cmd::kFill);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(state().modified, c.answer != "");
    }
    // The log is not cleared between the rows, so this one check covers them all, the empty answer
    // included: it ends the command without a message.
    EXPECT_TRUE(ui.BoxTexts().empty());
}

// 61 XOR E4 is 85 and 62 XOR E4 is 86, and the same key brings the letters back. With 00 the bytes
// stay the same, yet the document is marked as modified.
TEST_F(PromptsTest, XorTakesEitherCaseAndZeroStillCountsAsAChange) {
    SetText("ab");
    Select(0, -1);
    Answers({{"e4", ""}});
    Run(cmd::kXor);
    EXPECT_EQ(Text(), "\x85\x86");
    Select(0, -1);
    Answers({{"E4", ""}});
    Run(cmd::kXor);
    EXPECT_EQ(Text(), "ab");
    // The two runs before have set the flag, so it is cleared to show that the run with zero sets
    // it by itself.
    state().modified = false;
    Select(0, -1);
    Answers({{"00", ""}});
    Run(cmd::kXor);
    EXPECT_EQ(Text(), "ab");
    EXPECT_TRUE(state().modified) << "written back";
}

TEST_F(PromptsTest, TheHiddenCaptionOptionTakesThePassphraseBoxsCaption) {
    state().settings.hideCaption = 1;
    SetText("data");
    Select(0, -1);
    Answers({{"k", "k"}});
    Run(cmd::kRc4);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].caption, "");
    // Makes sure the first run really changed the text; otherwise the restored text below would
    // prove nothing.
    EXPECT_NE(Text(), "data");
    // The same passphrase again restores the data.
    Select(0, -1);
    Answers({{"k", "k"}});
    Run(cmd::kRc4);
    EXPECT_EQ(Text(), "data");
}

TEST_F(PromptsTest, Sha1ShowsTheDigestAsCaptionCopiesItOnOkAndNeverChangesTheText) {
    SetText("xabcx");
    Select(1, 4);
    // A known text is put on the clipboard first, so that Cancel can be seen to leave it alone.
    SetClipboardBytes("before");
    ui.Answer(kIdCancel);
    Run(cmd::kSha1);
    // Computed over the three selected bytes only, so a digest that took in the "x" on either side
    // would not match.
    const std::string digest =
        Sha1DigestText(Sha1Of({reinterpret_cast<const std::uint8_t*>("abc"), 3}));
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0].text, "Copy to clipboard...");
    EXPECT_EQ(ui.log[0].caption, digest);
    EXPECT_EQ(ui.log[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(ui.log[0].icon, Icon::Question);
    EXPECT_EQ(ClipboardBytes(), "before");

    ui.Answer(kIdOk);
    Run(cmd::kSha1);
    EXPECT_EQ(ClipboardBytes(), digest);
    // The expected digest comes from the program's own functions, so a fixed length guards against
    // a text that is empty or cut short on both sides.
    EXPECT_EQ(digest.size(), 44u);
    EXPECT_EQ(Text(), "xabcx");
    EXPECT_EQ(Selection(), (std::pair<std::int64_t, std::int64_t>{1, 4}));
    EXPECT_FALSE(state().modified);

    // An empty selection (through F2) shows the digest of the empty message.
    Select(2, 2);
    ui.Answer(kIdCancel);
    w().Dispatch(cmd::kRepeat, true);
    Pump();
    EXPECT_EQ(ui.log.back().caption, Sha1DigestText(Sha1Of({})));
}

TEST_F(PromptsTest, CompareReportsTheFirstDifferenceAndRefusesOtherSizesWithoutChangingText) {
    const std::string data = "0123456789";
    const std::string empty = env.WriteFile("empty", "");
    const std::string missing = env.work() + "/missing";
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: the Open dialog is cancelled
        std::string box;
        // Most rows leave out the caption and icon and get these defaults, which are the ones for
        // a comparison that was carried out; the refused files name the information icon instead.
        std::string caption = "VEMLO";
        Icon icon = Icon::None;
    } cases[] = {
        {"identical", env.WriteFile("same", data), "Identical data (10 bytes compared)"},
        {"last byte differs", env.WriteFile("last", "012345678X"),
         "Different data (file offset 0x9)"},
        {"first byte differs", env.WriteFile("first", "X123456789"),
         "Different data (file offset 0x0)"},
        {"one byte longer", env.WriteFile("longer", data + "X"), kInvalidData, "VEMLO",
         Icon::Information},
        {"one byte shorter", env.WriteFile("shorter", "012345678"), kInvalidData, "VEMLO",
         Icon::Information},
        {"empty", empty, kInvalidData + "\n" + empty, "VEMLO", Icon::Information},
        {"missing", missing, SystemErrorText(kErrorFileNotFound) + "\n" + missing, "VEMLO",
         Icon::Information},
        {"cancelled", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.log.clear();
        SetText("[" + data + "]");
        // Selects the ten digits between the brackets. The reported offset counts from the start
        // of the file, so a difference in the last byte is 0x9 although that byte is at position
        // 10 in the document.
        Select(1, 11);
        ui.AnswerFile(c.file);
        Run(cmd::kCompare);
        EXPECT_EQ(Text(), "[" + data + "]");
        EXPECT_FALSE(state().modified);
        const auto boxes = ui.BoxTexts();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
            // A cancelled dialog shows nothing, so there is no last box whose caption and icon
            // could be checked.
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(ui.log.back().caption, c.caption);
        EXPECT_EQ(ui.log.back().icon, c.icon);
    }
}

// The key bytes 01 to 04 turn 61 to 64 into 60 four times. The second file starts with the same
// four bytes and has two more that are not used, so it restores the text just as the first would.
TEST_F(PromptsTest, MaskTakesAFileAtLeastAsLongAndTwiceRestoresTheSelection) {
    const std::string exact = env.WriteFile("exact", std::string("\x01\x02\x03\x04", 4));
    const std::string key = env.WriteFile("key", std::string("\x01\x02\x03\x04\x05\x06", 6));
    const std::string shortKey = env.WriteFile("short", "\x01\x02");
    SetText("abcd");
    Select(0, -1);
    ui.AnswerFile(exact);
    Run(cmd::kMask);
    EXPECT_EQ(Text(), "\x60\x60\x60\x60");
    EXPECT_EQ(Selected(), "\x60\x60\x60\x60");

    Select(0, -1);
    ui.AnswerFile(shortKey);
    Run(cmd::kMask);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{kInvalidData});
    EXPECT_EQ(Text(), "\x60\x60\x60\x60");

    // Nothing is selected again here: the refused file left the selection in place, and this run
    // works on it.
    ui.AnswerFile(key);
    Run(cmd::kMask);
    EXPECT_EQ(Text(), "abcd");
}

// Matches do not overlap: in three NUL bytes the pair 0000 is found once, at the start, and the
// third byte stays. With no match the report still appears, but the document is not marked as
// modified.
TEST_F(PromptsTest, PatchWritesBackOnlyWhenItPatchedAndAlwaysReports) {
    struct Case {
        std::string text, find, replace, after, report;
        bool modified;
    } cases[] = {
        {"a\r\nb\r\n", "0D0A", "2020", "a  b  ", "Patched 2 occurrence(s)", true},
        {std::string(3, '\0'), "0000", "4142", std::string("AB\0", 3), "Patched 1 occurrence(s)",
         true},
        {"abc", "0d0a", "2020", "abc", "Patched 0 occurrence(s)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        ui.log.clear();
        SetText(c.text);
        Select(0, -1);
        Answers({{c.find, c.replace}});
        Run(cmd::kPatch);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Selected(), c.after);
        EXPECT_EQ(state().modified, c.modified);
        ASSERT_EQ(ui.log.size(), 2u);  // the box, then the report
        EXPECT_EQ(ui.log[1].text, c.report);
        EXPECT_EQ(ui.log[1].caption, "VEMLO");
        EXPECT_EQ(ui.log[1].icon, Icon::Information);
    }
    // An empty selection, through F2: nothing to find.
    ui.log.clear();
    // Works on the "abc" left by the last row. The repeated command asks for its arguments again,
    // so a new answer is queued.
    Select(1, 1);
    Answers({{"0D0A", "2020"}});
    w().Dispatch(cmd::kRepeat, true);
    Pump();
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Patched 0 occurrence(s)"});
    EXPECT_EQ(Text(), "abc");
}

// Unlike the other prompts, a wrong code is not asked for again: one message is shown and the
// command ends, which is why exactly one opening is expected for every row. Where the code is
// right, only the first space of each line becomes a tab, so "name first last" keeps its second
// space.
TEST_F(PromptsTest, TheFunctionCodeIsASettingTypedInAnyCaseAndAWrongOneIsRefused) {
    std::string defaultCode;
    for (std::uint8_t b : kDefaultFunctionCode)
        if (b) defaultCode += static_cast<char>(~b);
    const Opened box{"", "", "Enter your function code above", false, false, true};
    const std::string before = "key value\r\nname first last";
    const std::string converted = "key\tvalue\r\nname\tfirst last";
    // Lowers every other character, beginning with the first, so "ABCD" becomes "aBcD".
    auto mixed = [](std::string s) {
        for (std::size_t i = 0; i < s.size(); i += 2) s[i] = static_cast<char>(std::tolower(s[i]));
        return s;
    };
    // Writes the setting in its stored form: the bits of each character are inverted, and a plain
    // zero byte is added after that. Adding the zero first would turn it into FF.
    auto store = [&](const std::string& code) {
        std::string stored = code;
        Complement({reinterpret_cast<std::uint8_t*>(stored.data()), stored.size()});
        stored += '\0';
        ASSERT_TRUE(registry->WriteBinary(RegistryRoot::CurrentUser, kProgramKey,
                                          kFunctionCodeValueName, stored.data(),
                                          static_cast<std::uint32_t>(stored.size())));
    };
    // The order of the rows matters. A stored setting is not removed between rows, so those that
    // need the default code must come before the first one that stores "ABCD".
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // the setting; none: missing
        std::optional<std::string> answer;  // none: Esc
        std::string after;
        std::vector<std::string> boxes;
        bool modified;
    } cases[] = {
        {"the default", std::nullopt, mixed(defaultCode), converted, {}, true},
        {"wrong", std::nullopt, "ABCE", before, {kInvalidParameter}, false},
        {"the setting", "ABCD", "aBcD", converted, {}, true},
        {"the default once the setting is there",
         "ABCD",
         defaultCode,
         before,
         {kInvalidParameter},
         false},
        // Cancelled or empty: the selection goes back as it was.
        {"cancelled", std::nullopt, std::nullopt, before, {}, true},
        {"empty", std::nullopt, "", before, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.log.clear();
        opened.clear();
        if (c.stored) store(*c.stored);
        SetText(before);
        Select(0, -1);
        if (c.answer)
            Answers({{*c.answer, "ignored"}});
        else
            Escape();
        w().Dispatch(cmd::kFunctionCode, true);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Selected(), c.after);
        EXPECT_EQ(ui.BoxTexts(), c.boxes);
        // Cancelled and empty answers give the same text but a modified document, because the
        // selection is written back; a wrong code leaves the flag clear.
        EXPECT_EQ(state().modified, c.modified);
        EXPECT_EQ(opened, std::vector<Opened>{box});
    }
}

}  // namespace
}  // namespace vemlo::test
