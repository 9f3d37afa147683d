// Windows key codes and typed characters to Qt key sequences.
#include "platform/accelerators.h"

namespace vemlo {

namespace {
// Gives 0 for a code outside these sets. Function keys are counted from F1: 0x74 is 4 past 0x70,
// which gives F5.
int QtKey(std::uint16_t vk) {
    if (vk == 0x1B) return Qt::Key_Escape;
    if (vk == 0x2E) return Qt::Key_Delete;
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    // Qt numbers letters and digits by their ASCII codes, as Windows does, so the code passes
    // through unchanged.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    return 0;
}

int Modifiers(bool shift, bool ctrl, bool alt) {
    int m = 0;
    if (shift) m |= Qt::SHIFT;
    if (ctrl) m |= Qt::CTRL;
    if (alt) m |= Qt::ALT;
    return m;
}
}  // namespace

QKeySequence VirtualKeySequence(std::uint16_t virtualKey, bool shift, bool ctrl, bool alt) {
    return QKeySequence(QtKey(virtualKey) | Modifiers(shift, ctrl, alt));
}

std::vector<QKeySequence> CharacterSequences(std::uint16_t character, bool alt) {
    if (character >= 0x01 && character <= 0x1A) {
        // Control codes count from '@' (0x40): 0x06 gives 0x46, 'F', hence Ctrl+F and
        // Ctrl+Shift+F.
        const int letter = '@' + character;
        return {QKeySequence(letter | Modifiers(false, true, alt)),
                QKeySequence(letter | Modifiers(true, true, alt))};
    }
    return {QKeySequence(character | Modifiers(false, false, alt))};
}

}  // namespace vemlo
