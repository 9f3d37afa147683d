// The CLIPS dialog's model: the list, its selection and what Enter and a right-click do.
#include "clip/clips_dialog.h"

#include <algorithm>
#include <utility>

namespace vemlo {

ClipsDialog::ClipsDialog(std::vector<std::string> clips, int lastIndex, CopyClip copy)
    : clips_(std::move(clips)), lastIndex_(lastIndex), copy_(std::move(copy)) {
    // With 3 clips and lastIndex 5, selected_ becomes -1 but lastIndex_ stays 5 until a clip is
    // chosen or copied.
    Select(lastIndex);
}

std::string ClipsDialog::ListLine(int index) const {
    const std::string& text = clip(index);
    std::string line = text.substr(0, std::min(text.size(), kListLineBytes));
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
    // blanked too.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return line;
}

void ClipsDialog::Select(int index) {
    selected_ = index >= 0 && index < count() ? index : -1;
}

bool ClipsDialog::Choose() {
    if (selected_ < 0) return false;
    // chosen() reads through lastIndex_, so it must be set before returning true.
    lastIndex_ = selected_;
    return true;
}

void ClipsDialog::RightClick() {
    if (selected_ < 0) return;
    lastIndex_ = selected_;
    // Calling an empty std::function would throw.
    if (copy_) copy_(clip(selected_));
}

}  // namespace vemlo
