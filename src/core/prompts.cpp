// The prompts' rules (no display needed) and the re-asking convention.
#include "core/prompts.h"

#include "platform/clipboard.h"
#include "transform/patch.h"
#include "transform/wipe.h"

namespace vemlo {

// Clears the whole arrays, not just up to the terminator, so the tail of a longer earlier answer
// goes too. The caption and initial texts stay.
void PromptRecord::WipeAnswers() {
    WipeBytes(firstAnswer, sizeof firstAnswer);
    WipeBytes(secondAnswer, sizeof secondAnswer);
}

namespace {
std::string Limited(std::string_view text, int limit) {
    return std::string(text.substr(0, static_cast<std::size_t>(limit)));
}

// At most 32 bytes are copied, so the terminator lands at to[32] at the latest, the array's last
// element. A 40-byte hint confirmed unedited gives its first 32 bytes.
void CopyAnswer(char (&to)[kArgumentLimit + 1], const std::string& from) {
    const std::size_t n = std::min<std::size_t>(from.size(), kArgumentLimit);
    from.copy(to, n);
    to[n] = 0;
}
}  // namespace

ArgumentBox::ArgumentBox(PromptRecord& record)
    : record_(record),
      // The limit is on typing: an initial text (a hint) shows whole, and the answer takes
      // its first 32 characters.
      first_(record.firstText),
      second_(record.secondText) {}

ArgumentBox::~ArgumentBox() {
    // The fields may have held a passphrase.
    WipeBytes(first_.data(), first_.size());
    WipeBytes(second_.data(), second_.size());
}

bool ArgumentBox::masked(int index) const {
    return ((index == 0 ? record_.firstStyle : record_.secondStyle) & kEsPassword) != 0;
}

void ArgumentBox::SetField(int index, std::string_view text) {
    if (readOnly(index)) return;
    std::string& field = index == 0 ? first_ : second_;
    // Wiped before the assignment, which may shorten or free the old buffer without clearing it.
    // For that reason text must not point into this same field.
    WipeBytes(field.data(), field.size());
    field = Limited(text, kArgumentLimit);
}

void ArgumentBox::Confirm() {
    CopyAnswer(record_.firstAnswer, first_);
    CopyAnswer(record_.secondAnswer, second_);
}

void SmallBox::SetField(std::string_view text) {
    field_ = Limited(text, kSmallBoxLimit);
}

// Each call builds a new box from the record, so a re-asked prompt opens with the initial texts
// again, not with what was typed last.
bool ShowArgumentBox(Ui& ui, PromptRecord& record) {
    ArgumentBox box(record);
    return ui.Run(box);
}

bool ShowSmallBox(Ui& ui, std::string& answer, const SmallBoxPrompt& prompt) {
    SmallBox box(answer, prompt);
    return ui.Run(box);
}

// valid judges what show has just stored. There is no limit on the rounds: only a cancelled prompt
// or a valid answer ends them.
bool AskUntilValid(Ui& ui, const std::function<bool()>& show, const std::function<bool()>& valid) {
    for (;;) {
        if (!show()) return false;
        if (valid()) return true;
        // Set right before the box, which reports the last error.
        SetLastError(kErrorInvalidParameter);
        ui.ShowLastErrorBox();
    }
}

bool PassphrasePrompt(Ui& ui, bool hideCaption, PromptRecord& record) {
    record = PromptRecord{};
    if (!hideCaption) record.caption = "Enter passphrase twice [Esc,Tab,Ent]";
    record.firstStyle = record.secondStyle = kEsPassword;
    const bool ok = AskUntilValid(
        ui, [&] { return ShowArgumentBox(ui, record); },
        [&] { return !record.First().empty() && record.First() == record.Second(); });
    // Esc can follow a confirmed pair that was rejected, for instance two that differ, and those
    // answers would still be in the record.
    if (!ok) record.WipeAnswers();
    return ok;
}

bool AskPatchArguments(Ui& ui, PromptRecord& record) {
    record = PromptRecord{};
    record.caption = "Arguments must be equal in length [Esc,Tab,Ent]";
    record.firstText = "Hex to find, eg. 0D0A";
    record.secondText = "Hex to replace with, eg. 2020";
    // The hints are not hexadecimal themselves, so confirming them unchanged asks again.
    return AskUntilValid(
        ui, [&] { return ShowArgumentBox(ui, record); },
        [&] { return PatchArgumentsValid(record.First(), record.Second()); });
}

void ShowSha1Digest(Ui& ui, const std::string& digestText) {
    if (ui.MessageBox("Copy to clipboard...", digestText, Buttons::OkCancel, Icon::Question) ==
        kIdOk)
        SetClipboardBytes(digestText);
}

}  // namespace vemlo
