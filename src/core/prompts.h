// The two small prompts every command with a short argument uses: the Argument box (two
// one-line fields and OK) and the Small box (one field, no button); both open with their
// top-left corner at the mouse pointer. The re-asking convention of their callers, and the
// questions and the box the Format and Direct menus share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui.h"

class QWidget;

namespace vemlo {

inline constexpr std::uint32_t kEsPassword = 0x20, kEsReadOnly = 0x800;
inline constexpr int kArgumentLimit = 32, kSmallBoxLimit = 10;

// What a caller hands to the Argument box. Texts: empty means none. The answers are written
// only when the user confirms (at most 32 characters each, zero-terminated).
struct PromptRecord {
    std::string caption;
    std::string firstText;
    std::string secondText;
    std::uint32_t firstStyle = 0;   // kEsPassword: the field shows asterisks
    std::uint32_t secondStyle = 0;  // kEsPassword as above; kEsReadOnly: cannot be edited
    char firstAnswer[kArgumentLimit + 1] = {};
    char secondAnswer[kArgumentLimit + 1] = {};

    std::string_view First() const { return firstAnswer; }
    std::string_view Second() const { return secondAnswer; }
    // Overwrites both answers (passphrases) with zero bytes.
    void WipeAnswers();
};

// The Argument box over a record: the two fields as the user edits them, and what Enter
// (Confirm) and Esc do. Each showing starts from the record's initial texts.
class ArgumentBox : public Dialog {
  public:
    explicit ArgumentBox(PromptRecord& record);
    ~ArgumentBox() override;

    std::string_view Kind() const override { return "Argument box"; }
    bool Exec(QWidget* owner) override;

    PromptRecord& record() { return record_; }
    const std::string& field(int index) const { return index == 0 ? first_ : second_; }
    bool masked(int index) const;
    bool readOnly(int index) const { return index == 1 && (record_.secondStyle & kEsReadOnly); }
    // Replaces a field's text as typing would: cut at 32 characters; a read-only field keeps
    // its text.
    void SetField(int index, std::string_view text);
    // Enter or OK: the fields become the answers.
    void Confirm();

  private:
    PromptRecord& record_;
    std::string first_, second_;
};

// What the Small box asks, for screen readers only (the box shows no text): what it is for
// ("Go To Line") and what to type ("Line number").
struct SmallBoxPrompt {
    std::string name;
    std::string description;
};

// The Small box: one field of at most 10 characters; the answer is written on Enter.
class SmallBox : public Dialog {
  public:
    explicit SmallBox(std::string& answer, SmallBoxPrompt prompt = {})
        : answer_(answer), prompt_(std::move(prompt)) {}
    std::string_view Kind() const override { return "Small box"; }
    bool Exec(QWidget* owner) override;

    const SmallBoxPrompt& prompt() const { return prompt_; }
    const std::string& field() const { return field_; }
    void SetField(std::string_view text);
    void Confirm() { answer_ = field_; }

  private:
    std::string& answer_;
    SmallBoxPrompt prompt_;
    std::string field_;
};

// Shows the box; true when the user confirmed.
bool ShowArgumentBox(Ui& ui, PromptRecord& record);
bool ShowSmallBox(Ui& ui, std::string& answer, const SmallBoxPrompt& prompt = {});

// Moves a dialog so that its top-left corner is at the mouse pointer (not kept on screen).
void PlaceAtCursor(QWidget* dialog);

// The re-asking convention: show the prompt; cancelled -> false; the answers valid -> true;
// otherwise report ERROR_INVALID_PARAMETER (87) and show the prompt again.
bool AskUntilValid(Ui& ui, const std::function<bool()>& show, const std::function<bool()>& valid);

// The passphrase of Rc4 and Halvane, entered twice in masked fields (caption "Enter
// passphrase twice [Esc,Tab,Ent]" unless the window caption is hidden); an empty or a
// differing pair is re-asked. True with the passphrase (1 to 32 bytes) in `record.First()`;
// the caller wipes the record (WipeAnswers) when it has keyed its cipher.
bool PassphrasePrompt(Ui& ui, bool hideCaption, PromptRecord& record);

// Patch's arguments: asks again until both answers are hexadecimal of the same even length
// (at least two characters); false when cancelled.
bool AskPatchArguments(Ui& ui, PromptRecord& record);

// "Copy to clipboard..." with the digest text as the box's caption; OK copies the text.
void ShowSha1Digest(Ui& ui, const std::string& digestText);

}  // namespace vemlo
