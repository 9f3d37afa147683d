// The prompting operations over a plain buffer, as the Direct menu hands them a mapped file:
// no window, no spare bytes after the data.
#include <gtest/gtest.h>

#include <vector>

#include "format/format_prompts.h"
#include "support/scripted_ui.h"
#include "transform/sha1.h"

namespace vemlo {
namespace {

// Checks the patch, cipher and digest operations on plain byte vectors, with a scripted UI in
// place of dialogs. Answers are queued before the operation that uses them and consumed in order,
// one per prompt, so a refused entry needs a second answer. This helper fills both fields of one
// argument box and confirms it. Results are read from the return value, the changed bytes and the
// logged message boxes.
void Answer(ScriptedUi& ui, std::string first, std::string second) {
    ui.AnswerDialog<ArgumentBox>([first, second](ArgumentBox& box) {
        box.SetField(0, first);
        box.SetField(1, second);
        box.Confirm();
        return true;
    });
}

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(BufferPrompts, PatchAsksPatchesReportsAndCountsZeroWhenCancelled) {
    ScriptedUi ui;
    auto data = Bytes("a\r\nb\r\n");
    // Two bytes cannot be replaced by one; an error box appears and the prompt returns.
    Answer(ui, "0D0A", "20");  // refused, asked again
    Answer(ui, "0D0A", "2020");
    EXPECT_EQ(PatchBytes(ui, data), 2u);
    // Each CR LF pair becomes two spaces, so the length stays at six bytes.
    EXPECT_EQ(data, Bytes("a  b  "));
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{SystemErrorText(kErrorInvalidParameter),
                                                       "Patched 2 occurrence(s)"}));
    ui.CancelDialog<ArgumentBox>();
    EXPECT_EQ(PatchBytes(ui, data), 0u);
    EXPECT_EQ(ui.BoxTexts().size(), 2u) << "nothing reported after a cancel";
    EXPECT_TRUE(ui.Idle());
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST(BufferPrompts, TheCiphersRestoreTheirDataWithTheSamePassphrase) {
    for (auto cipher : {Rc4WithPassphrase, HalvaneWithPassphrase}) {
        ScriptedUi ui;
        const auto plain = Bytes("Some data, binary \x01\x02 too");
        auto data = plain;
        Answer(ui, "Secret", "Secret");
        EXPECT_TRUE(cipher(ui, false, data));
        EXPECT_NE(data, plain);
        Answer(ui, "secret", "secret");  // case counts
        EXPECT_TRUE(cipher(ui, false, data));
        EXPECT_NE(data, plain);
        // The data now carries "Secret" and then "secret", so the layers are taken off in reverse
        // order by the same call that applied them.
        Answer(ui, "secret", "secret");
        Answer(ui, "Secret", "Secret");
        EXPECT_TRUE(cipher(ui, false, data));
        EXPECT_TRUE(cipher(ui, false, data));
        EXPECT_EQ(data, plain);
        ui.CancelDialog<ArgumentBox>();
        EXPECT_FALSE(cipher(ui, false, data));
        // A cancelled prompt returns false and leaves the bytes as they were.
        EXPECT_EQ(data, plain);
        EXPECT_TRUE(ui.Idle());
    }
}

TEST(BufferPrompts, TheDigestBoxOfABuffer) {
    ScriptedUi ui;
    const auto data = Bytes("abc");
    // Cancel declines the offer to copy; the digest itself is in the box's caption.
    ui.Answer(kIdCancel);
    ShowSha1Digest(ui, data);
    ASSERT_EQ(ui.log.size(), 1u);
    EXPECT_EQ(ui.log[0].caption, Sha1DigestText(Sha1Of(data)));
    EXPECT_EQ(ui.log[0].text, "Copy to clipboard...");
}

}  // namespace
}  // namespace vemlo
