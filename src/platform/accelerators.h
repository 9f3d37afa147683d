// Accelerator keys in Qt's terms: a virtual-key row (Windows key codes, exact modifiers) or a
// typed-character row becomes the key sequences that produce it.
#pragma once

#include <QKeySequence>
#include <cstdint>
#include <vector>

namespace vemlo {

// A virtual-key accelerator (VK_ codes: Escape, Delete, F1-F12, 'A'-'Z', '0'-'9').
QKeySequence VirtualKeySequence(std::uint16_t virtualKey, bool shift, bool ctrl, bool alt);
// The keys that type a character code: a control character (0x01-0x1A) is typed with Ctrl
// and its letter, with or without Shift; with alt, the character is typed holding Alt.
std::vector<QKeySequence> CharacterSequences(std::uint16_t character, bool alt);

}  // namespace vemlo
