// Transformations of selections larger than the piece the framework converts at a time, some
// converted piece by piece where they lie and some from a copy: the result is the engine's
// whole run, byte for byte, and Undo and Redo (several of them, in turn, with typing after)
// give back exactly the bytes before and after, with the selection and caret they leave.
#include <QTest>
#include <vector>

#include "format_fixture.h"
#include "operations/operations.h"
#include "platform/text.h"

namespace vemlo::test {
namespace {

// Text, line ends, NULs and bytes above 127, from a fixed generator; even in length.
std::string Mixed(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 2024;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = (x >> 16) & 0xFF;
        c = static_cast<char>(r < 8     ? '\r'
                              : r < 16  ? '\n'
                              : r < 18  ? '\0'
                              : r < 160 ? 'a' + r % 26
                                        : r);
    }
    return s;
}

// Hexadecimal and Base64 text for the Ctrl variants.
std::string HexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The row's whole run over the bytes, as the table defines it (the working buffer with its
// three spare zero bytes, and the Output buffer of the plan).
std::string WholeRun(cmd::Id id, const std::string& bytes, bool ctrl, std::string answer) {
    const ops::Operation& op = *ops::FindOperation(id);
    std::vector<std::uint8_t> working(bytes.begin(), bytes.end());
    working.resize(bytes.size() + 3);
    ops::Input in;
    in.working = working;
    in.length = bytes.size();
    in.keys = {ctrl, false};
    in.caseMode = LocaleIsUtf8() ? CaseMode::kUtf8 : CaseMode::kLatin1;
    in.first = answer;
    in.passphrase = {reinterpret_cast<std::uint8_t*>(answer.data()), answer.size()};
    const ops::Plan plan = op.plan(bytes.size(), in.keys);
    std::vector<std::uint8_t> output(plan.output.value_or(0));
    in.output = output;
    const ops::Outcome o = op.run(in);
    EXPECT_EQ(o.refusal, 0u);
    return std::string(o.result.begin(), o.result.end());
}

using Range = std::pair<std::int64_t, std::int64_t>;

TEST_F(FormatTest, LargeSelectionsGiveTheWholeRunsBytesAndUndoAndRedoThemExactly) {
    const std::string bytes = Mixed((5u << 20) / 2 + 6);  // two and a half pieces, and more
    const std::string before = "head\r\n", after = "\r\ntail";
    struct Case {
        const char* what;
        cmd::Id id;
        bool ctrl;
        std::string selected;
        const char* answer;  // the Argument box's, or "" when none is asked
        bool passphrase;
    } cases[] = {
        {"Bin/Hex, twice as long", cmd::kBinHex, false, bytes, "", false},
        {"Hex/Bin, half as long", cmd::kBinHex, true, HexOf(bytes), "", false},
        {"Base64, a third longer", cmd::kBase64, false, bytes, "", false},
        {"Base64 decoding, shorter", cmd::kBase64, true, WholeRun(cmd::kBase64, bytes, false, ""),
         "", false},
        {"Rot13, the same length", cmd::kRot13, false, bytes, "", false},
        {"Xor, the same length", cmd::kXor, false, bytes, "E4", false},
        {"Rc4, the same length", cmd::kRc4, false, bytes, "a passphrase", true},
        {"Upper Case, from a copy", cmd::kUpperCase, false, bytes, "", false},
        {"UNIX/MAC to DOS, longer, from a copy", cmd::kLineEnds, false, bytes, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string result = WholeRun(c.id, c.selected, c.ctrl, c.answer);
        const std::string old = before + c.selected + after;
        const std::string changed = before + result + after;
        const auto start = static_cast<std::int64_t>(before.size());
        const Range oldSelection{start, start + static_cast<std::int64_t>(c.selected.size())};
        const Range resultSelection{start, start + static_cast<std::int64_t>(result.size())};
        SetText(old);
        Select(oldSelection.first, oldSelection.second);
        if (c.passphrase)
            AnswerPassphrase(c.answer);
        else if (*c.answer)
            AnswerBox(c.answer);
        Run(c.id, c.ctrl);
        ASSERT_EQ(Text() == changed, true) << "the whole run's bytes";
        EXPECT_EQ(Selection(), resultSelection);
        // Undo, redo, undo, redo: each gives back exactly the bytes, and one step does it.
        for (int round = 0; round < 2; ++round) {
            edit().Undo();
            EXPECT_EQ(Text() == old, true) << "undo " << round;
            EXPECT_EQ(Selection(), (Range{oldSelection.second, oldSelection.second}))
                << "the caret after the bytes it put back";
            EXPECT_FALSE(edit().CanUndo()) << "one step";
            QTest::keyClick(edit().Widget(), Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(Text() == changed, true) << "redo " << round;
            EXPECT_EQ(Selection(), resultSelection);
        }
        // Typing after it is a step of its own; undoing both gives the old bytes back, and
        // redoing both the typed text again.
        Select(resultSelection.second, resultSelection.second);
        QTest::keyClicks(edit().Widget(), "xy");
        const std::string typed = before + result + "xy" + after;
        EXPECT_EQ(Text() == typed, true);
        edit().Undo();
        EXPECT_EQ(Text() == changed, true);
        edit().Undo();
        EXPECT_EQ(Text() == old, true);
        QTest::keyClick(edit().Widget(), Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(edit().Widget(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Text() == typed, true);
        edit().Undo();
        edit().Undo();
        EXPECT_EQ(Text() == old, true);
        EXPECT_TRUE(ui.BoxTexts().empty());
    }
}

// A result in pieces that would not fit under the text limit is refused before any change,
// as a whole one is, and a refused run leaves the step before it to redo.
TEST_F(FormatTest, ALargeResultInPiecesPastTheTextLimitChangesNothing) {
    const std::string bytes = Mixed(3u << 20);
    SetText(bytes);
    edit().SetTextLimit(static_cast<std::int64_t>(2 * bytes.size()) - 1);
    Select(0, 4);
    Run(cmd::kRot13);
    edit().Undo();
    Select(0, -1);
    Run(cmd::kBinHex);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"Exceeded edit space"});
    EXPECT_EQ(Text() == bytes, true);
    EXPECT_EQ(Selection(), (Range{0, static_cast<std::int64_t>(bytes.size())}));
    QTest::keyClick(edit().Widget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text().substr(0, 8),
              WholeRun(cmd::kRot13, bytes.substr(0, 4), false, "") + bytes.substr(4, 4));
}

}  // namespace
}  // namespace vemlo::test
