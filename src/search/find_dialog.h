// The Find and Replace dialog: modeless, with Find what (and Replace with), Match whole word
// only, Match case, Find Next (Replace, Replace All) and Cancel. Each button press writes the
// one Find request and notifies its owner, which runs the search.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui.h"

class QDialog;

namespace vemlo {

// The flags of the Find request: one action per press, the two options, and the hidden
// direction buttons.
inline constexpr std::uint32_t kFrWholeWord = 0x2, kFrMatchCase = 0x4, kFrFindNext = 0x8,
                               kFrReplace = 0x10, kFrReplaceAll = 0x20, kFrDialogTerm = 0x40,
                               kFrHideUpDown = 0x4000;
// The Find text and the Replace text hold at most 79 bytes.
inline constexpr std::size_t kFindTextLimit = 79;

// The one Find request of the program: the last action and options, and the two texts.
// The Find text lives in the application state (Find Clipboard fills it too).
struct FindRequest {
    std::uint32_t flags = 0;
    std::string& findWhat;
    std::string replaceWith;
};

class FindDialog : public ModelessDialog {
  public:
    // Opens over the request's texts with both options cleared; `notify` runs after every
    // press, with the request updated.
    FindDialog(bool replace, FindRequest& request, std::function<void()> notify);
    ~FindDialog() override;

    std::string_view Kind() const override { return replace_ ? "Replace dialog" : "Find dialog"; }
    void Show(QWidget* owner) override;
    void Hide() override;

    bool replace() const { return replace_; }
    const std::string& findWhat() const { return findWhat_; }
    const std::string& replaceWith() const { return replaceWith_; }
    bool matchCase() const { return matchCase_; }
    bool wholeWord() const { return wholeWord_; }
    // The fields as typing or pasting changes them: cut at 79 bytes.
    void SetFindWhat(std::string_view bytes);
    void SetReplaceWith(std::string_view bytes);
    void SetMatchCase(bool on) { matchCase_ = on; }
    void SetWholeWord(bool on) { wholeWord_ = on; }

    // Find Next, Replace and Replace All work only with a Find what text.
    bool CanSearch() const { return !findWhat_.empty(); }
    void FindNext() { Press(kFrFindNext); }
    void Replace() { Press(kFrReplace); }
    void ReplaceAll() { Press(kFrReplaceAll); }
    // Cancel, Esc or the close button: the request says so and the owner closes the dialog.
    void Cancel();

  private:
    void Press(std::uint32_t action);

    bool replace_;
    FindRequest& request_;
    std::function<void()> notify_;
    std::string findWhat_, replaceWith_;
    bool matchCase_ = false, wholeWord_ = false;
    QPointer<QDialog> view_;
};

}  // namespace vemlo
