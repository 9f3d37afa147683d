// The CLIPS dialog: the Clipfile's clips one per line in file order; Enter or a double-click
// inserts the selected clip and closes, a right-click copies it and keeps the dialog open,
// Esc closes. With no line selected, Enter and a right-click do nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace vemlo {

class ClipsDialog : public Dialog {
  public:
    // How a right-click hands a clip over (to the clipboard).
    using CopyClip = std::function<void(std::string_view clip)>;

    // The longest beginning of a clip that its list line shows, in bytes.
    static constexpr std::size_t kListLineBytes = 256;

    // Opens over the clips with lastIndex preselected (no selection when the list has no
    // such line).
    ClipsDialog(std::vector<std::string> clips, int lastIndex, CopyClip copy);

    std::string_view Kind() const override { return "Clips"; }
    bool Exec(QWidget* owner) override;

    int count() const { return static_cast<int>(clips_.size()); }
    const std::string& clip(int index) const { return clips_[static_cast<std::size_t>(index)]; }
    // The text of a list line: the clip's beginning on one line (line breaks, tabs and other
    // control bytes shown as blanks).
    std::string ListLine(int index) const;

    // The selected line, or -1.
    int selected() const { return selected_; }
    // Selects a line as a click or the arrow keys do; a position outside the list selects
    // none.
    void Select(int index);
    // Enter or a double-click: true (the dialog closes and the clip goes in) when a line is
    // selected; it becomes the last index.
    bool Choose();
    // A right-click: copies the selected clip, which becomes the last index.
    void RightClick();

    // The position last inserted or copied (the one it opened with until then).
    int lastIndex() const { return lastIndex_; }
    // The clip to insert, after Choose returned true.
    const std::string& chosen() const { return clip(lastIndex_); }

  private:
    std::vector<std::string> clips_;
    int lastIndex_;
    int selected_ = -1;
    CopyClip copy_;
};

}  // namespace vemlo
