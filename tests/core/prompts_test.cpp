// The prompts' models and the re-asking convention, without a display.
#include "core/prompts.h"

#include <gtest/gtest.h>

#include "support/scripted_ui.h"

namespace vemlo {
namespace {

TEST(ArgumentBoxModel, FieldsStartFromTheRecordAndKeepTheirLimits) {
    PromptRecord r;
    r.firstText = "Hex to find, eg. 0D0A";
    r.secondText = "hint";
    r.secondStyle = kEsReadOnly;
    ArgumentBox box(r);
    EXPECT_EQ(box.field(0), "Hex to find, eg. 0D0A");
    // SetField applies the same limit as typing in the view: 40 characters go in and 32 stay.
    box.SetField(0, std::string(40, 'x'));
    EXPECT_EQ(box.field(0).size(), 32u) << "a 33rd character cannot be typed";
    box.SetField(1, "typed");
    EXPECT_EQ(box.field(1), "hint") << "a read-only field keeps its text";
    // The hint in firstText and the answer from First() are separate. The answer stays empty until
    // Confirm copies the fields over.
    EXPECT_EQ(r.First(), "") << "nothing is answered before Enter";
    box.Confirm();
    EXPECT_EQ(r.First(), std::string(32, 'x'));
    EXPECT_EQ(r.Second(), "hint");
}

TEST(ArgumentBoxModel, ALongHintShowsWholeAndItsAnswerTakesTheFirst32Characters) {
    PromptRecord r;
    r.secondText = "One character or Hex/Dec (0xA/10)";  // 33 characters
    r.secondStyle = kEsReadOnly;
    ArgumentBox box(r);
    // The limit does not cut the starting text: all 33 characters show, and only Confirm shortens
    // the answer to 32.
    EXPECT_EQ(box.field(1), r.secondText);
    box.Confirm();
    EXPECT_EQ(r.Second(), r.secondText.substr(0, 32));
}

TEST(SmallBoxModel, TenCharactersAtMostAndTheAnswerOnlyOnEnter) {
    std::string answer = "before";
    SmallBox box(answer);
    box.SetField("0123456789AB");
    EXPECT_EQ(box.field(), "0123456789");
    // The box holds on to the caller's string but leaves it alone until Confirm.
    EXPECT_EQ(answer, "before");
    box.Confirm();
    EXPECT_EQ(answer, "0123456789");
}

TEST(PassphrasePromptTest, EmptyAndDifferingEntriesAreAskedAgainEachTimeFromEmptyFields) {
    ScriptedUi ui;
    std::vector<std::string> shownFirst;
    // Queues one reply for a later box. The two strings are copied into it because it runs only
    // when PassphrasePrompt opens that box, after this call has returned.
    auto answer = [&](std::string a, std::string b) {
        ui.AnswerDialog<ArgumentBox>([&, a, b](ArgumentBox& box) {
            shownFirst.push_back(box.field(0));
            EXPECT_TRUE(box.masked(0) && box.masked(1));
            EXPECT_EQ(box.record().caption, "Enter passphrase twice [Esc,Tab,Ent]");
            box.SetField(0, a);
            box.SetField(1, b);
            box.Confirm();
            return true;
        });
    };
    // Three rounds: an empty pair, a pair differing only in case, and a matching pair. The first
    // two each bring one message, and the third ends the prompt.
    answer("", "");
    answer("Secret", "secret");
    answer("Secret", "Secret");
    PromptRecord r;
    ASSERT_TRUE(PassphrasePrompt(ui, false, r));
    EXPECT_EQ(r.First(), "Secret");
    // The third entry matters most: "Secret" from the refused second round was not carried over.
    EXPECT_EQ(shownFirst, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"The value entered is not valid.",
                                                       "The value entered is not valid."}));
    EXPECT_TRUE(ui.Idle());
}

TEST(PassphrasePromptTest, EscCancelsAndAHiddenCaptionShowsNone) {
    ScriptedUi ui;
    ui.AnswerDialog<ArgumentBox>([](ArgumentBox& box) {
        EXPECT_EQ(box.record().caption, "");
        box.SetField(0, "typed");
        // Returning false without Confirm stands for Esc, so the typed text must not reach the
        // record.
        return false;
    });
    PromptRecord r;
    EXPECT_FALSE(PassphrasePrompt(ui, true, r));
    EXPECT_EQ(r.First(), "");
    EXPECT_TRUE(ui.BoxTexts().empty());
    EXPECT_TRUE(ui.unanswered.empty());
}

TEST(ScriptedDialogs, ADialogOfAnotherKindIsAFault) {
    ScriptedUi ui;
    // The reply is scripted for a Small box, but an Argument box opens. It is noted as unanswered,
    // and the caller sees a cancelled box.
    ui.CancelDialog<SmallBox>();
    PromptRecord r;
    EXPECT_FALSE(ShowArgumentBox(ui, r));
    EXPECT_EQ(ui.unanswered.size(), 1u);
}

}  // namespace
}  // namespace vemlo
