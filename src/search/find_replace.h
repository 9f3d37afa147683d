// Find, Replace and Find Next: the one Find request, the modeless dialog, and the Search
// step that carries out each of the dialog's actions and F3.
#pragma once

#include <memory>
#include <string_view>

#include "core/app_state.h"
#include "core/command_table.h"
#include "search/find_dialog.h"

namespace vemlo {

class FindReplace {
  public:
    explicit FindReplace(AppContext& context);
    ~FindReplace();
    FindReplace(const FindReplace&) = delete;
    FindReplace& operator=(const FindReplace&) = delete;

    // Find (Ctrl+F), Replace (Ctrl+R) and Find Next (F3).
    void AddCommands(CommandTable& table);

    // Copies a selection of 1 to 79 bytes into the Find text, then opens the dialog (unless
    // one is open already).
    void FindCommand(bool replace);
    // F3: the last search again, or the Find dialog when there is nothing to repeat.
    void FindNextCommand();
    // Performs the request's action (Find Next, Replace or Replace All) on the Edit control.
    void SearchStep();

    const FindRequest& request() const { return request_; }

  private:
    void OpenDialog(bool replace);
    void OnNotification();
    // Replaces every match from `start` on as one undoable change, until a miss or Ctrl
    // held down; the number replaced.
    long ReplaceAllFrom(std::int64_t start);
    // Runs the window's pending events other than input, between slices of Replace All.
    void LetTheWindowPaint();

    AppContext& context_;
    FindRequest request_;
    std::unique_ptr<FindDialog> dialog_;
    std::unique_ptr<FindDialog> closed_;  // the dialog that just closed (it is still unwinding)
};

// Find Clipboard's road into Find: the text (cut to the Find text's 79 bytes) becomes the
// Find text, and Find is posted to the Main window.
void PostFind(AppContext& context, std::string_view text);

}  // namespace vemlo
