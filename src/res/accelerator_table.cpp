// Accelerator resource ACCEL1.
#include "res/accelerator_table.h"

#include "ids/commands.h"

namespace vemlo {

// clang-format off
namespace {
using R = AcceleratorRow;
// Counts up from kVkF1 (0x70), so F(3) gives 0x72 and F(12) gives 0x7B. Numbering starts at 1 and
// n is not checked.
constexpr std::uint16_t F(int n) { return static_cast<std::uint16_t>(kVkF1 + n - 1); }
// Shift comes before ctrl, so a row with Ctrl alone has to pass false first, as Ctrl+F2 does.
// Letters are given as capitals, whose character code is also their virtual-key code.
constexpr R V(std::uint16_t key, int id, bool shift = false, bool ctrl = false) {
    // The values follow the member order of AcceleratorRow. Three neighbouring members are bool,
    // so a swapped pair would still compile.
    return {R::VirtKey, key, shift, ctrl, false, static_cast<std::uint16_t>(id)};
}
// Ctrl is not set as a modifier here because the typed code already contains it: Ctrl plus a
// letter types that letter's place in the alphabet, so Ctrl+F is 0x06 and Ctrl+S is 0x13 (19).
constexpr R C(std::uint16_t ch, int id, bool alt = false) {
    return {R::Char, ch, false, false, alt, static_cast<std::uint16_t>(id)};
}

// Modifiers must match exactly, which lets F7 carry four commands and makes F2 need a second row
// for Ctrl+F2. The bookmark rows add the digit less one to kBookmarkFirst, so those ids must stay
// consecutive.
constexpr R kAccel1[] = {
    V(kVkEscape, cmd::kMinimize, true),         // 1  Shift+Esc
    V(kVkDelete, cmd::kDeleteFile, true),         // 2  Shift+Del
    V(kVkEscape, cmd::kExit),               // 3  Esc
    V(F(3), cmd::kFindNext),                    // 4
    V(F(12), cmd::kWebsite),                   // 5
    V(F(12), cmd::kFunctionCode, true, true),       // 6  Shift+Ctrl+F12
    V(F(12), cmd::kOpenUrl, false, true),      // 7  Ctrl+F12
    V(F(9), cmd::kFileSurf),                    // 8
    V(F(8), cmd::kToggleFont),                    // 9
    V(F(4), cmd::kRunF4),                    // 10
    V(F(2), cmd::kRepeat),                    // 11
    V(F(2), cmd::kRepeat, false, true),       // 12 Ctrl+F2
    V(F(1), cmd::kHelpTopics),                    // 13
    V(F(5), cmd::kDateTime),                    // 14
    V(F(6), cmd::kSwitchWindows),                    // 15
    V(F(7), cmd::kClipAdd),                    // 16
    V(F(7), cmd::kClipOpen, false, true),       // 17 Ctrl+F7
    V(F(7), cmd::kClipInsert, true, true),        // 18 Shift+Ctrl+F7
    V(F(7), cmd::kClipSelect, true),              // 19 Shift+F7
    C(0x06, cmd::kFind),                    // 20 Ctrl+F
    V('R', cmd::kReplace, false, true),        // 21 Ctrl+R
    C(0x0E, cmd::kNew),                    // 22 Ctrl+N
    C(0x0F, cmd::kOpen),                    // 23 Ctrl+O
    C(0x13, cmd::kSave),                    // 24 Ctrl+S
    V('S', cmd::kSaveAs, true, true),         // 25 Shift+Ctrl+S
    V('O', cmd::kInsertFile, true, true),         // 26 Shift+Ctrl+O
    V('R', cmd::kRename, true, true),         // 27 Shift+Ctrl+R
    C(0x10, cmd::kPrint),                    // 28 Ctrl+P
    V('L', cmd::kLowerCase, false, true),        // 29 Ctrl+L
    C(0x15, cmd::kUpperCase),                    // 30 Ctrl+U
    C(0x05, cmd::kNewVemlo),                    // 31 Ctrl+E
    C(0x07, cmd::kGoToLine),                    // 32 Ctrl+G
    C(0x14, cmd::kGoToOffset),                    // 33 Ctrl+T
    C(0x17, cmd::kSwap),                    // 34 Ctrl+W
    C(0x04, cmd::kReload),                    // 35 Ctrl+D
    C(0x02, cmd::kFindClipboard),                    // 36 Ctrl+B
    C('1', cmd::kBookmarkFirst, true), C('2', cmd::kBookmarkFirst + 1, true), C('3', cmd::kBookmarkFirst + 2, true), C('4', cmd::kBookmarkFirst + 3, true),
    C('5', cmd::kBookmarkFirst + 4, true), C('6', cmd::kBookmarkFirst + 5, true), C('7', cmd::kBookmarkFirst + 6, true), C('8', cmd::kBookmarkLast, true),
};
// 36 numbered rows plus the eight Alt+digit rows; adding or removing a row means changing this
// count.
static_assert(sizeof(kAccel1) / sizeof(kAccel1[0]) == 44);
}  // namespace
// clang-format on

std::span<const AcceleratorRow> Accel1() {
    // The span points at the static array, so it stays valid for the whole run.
    return kAccel1;
}

}  // namespace vemlo
