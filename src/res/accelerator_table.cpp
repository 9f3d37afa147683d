// Accelerator resource ACCEL1.
#include "res/accelerator_table.h"

namespace vemlo {

// clang-format off
namespace {
using R = AcceleratorRow;
constexpr std::uint16_t F(int n) { return static_cast<std::uint16_t>(kVkF1 + n - 1); }
constexpr R V(std::uint16_t key, std::uint16_t id, bool shift = false, bool ctrl = false) {
    return {R::VirtKey, key, shift, ctrl, false, id};
}
constexpr R C(std::uint16_t ch, std::uint16_t id, bool alt = false) {
    return {R::Char, ch, false, false, alt, id};
}

constexpr R kAccel1[] = {
    V(kVkEscape, 10083, true),         // 1  Shift+Esc
    V(kVkDelete, 10060, true),         // 2  Shift+Del
    V(kVkEscape, 10006),               // 3  Esc
    V(F(3), 10014),                    // 4
    V(F(12), 10019),                   // 5
    V(F(12), 10044, true, true),       // 6  Shift+Ctrl+F12
    V(F(12), 10082, false, true),      // 7  Ctrl+F12
    V(F(9), 10062),                    // 8
    V(F(8), 10058),                    // 9
    V(F(4), 10065),                    // 10
    V(F(2), 10063),                    // 11
    V(F(2), 10063, false, true),       // 12 Ctrl+F2
    V(F(1), 10016),                    // 13
    V(F(5), 10024),                    // 14
    V(F(6), 10067),                    // 15
    V(F(7), 10095),                    // 16
    V(F(7), 10096, false, true),       // 17 Ctrl+F7
    V(F(7), 10101, true, true),        // 18 Shift+Ctrl+F7
    V(F(7), 10071, true),              // 19 Shift+F7
    C(0x06, 10013),                    // 20 Ctrl+F
    V('R', 10015, false, true),        // 21 Ctrl+R
    C(0x0E, 10001),                    // 22 Ctrl+N
    C(0x0F, 10002),                    // 23 Ctrl+O
    C(0x13, 10003),                    // 24 Ctrl+S
    V('S', 10004, true, true),         // 25 Shift+Ctrl+S
    V('O', 10054, true, true),         // 26 Shift+Ctrl+O
    V('R', 10100, true, true),         // 27 Shift+Ctrl+R
    C(0x10, 10005),                    // 28 Ctrl+P
    V('L', 10025, false, true),        // 29 Ctrl+L
    C(0x15, 10026),                    // 30 Ctrl+U
    C(0x05, 10035),                    // 31 Ctrl+E
    C(0x07, 10045),                    // 32 Ctrl+G
    C(0x14, 10053),                    // 33 Ctrl+T
    C(0x17, 10039),                    // 34 Ctrl+W
    C(0x04, 10038),                    // 35 Ctrl+D
    C(0x02, 10037),                    // 36 Ctrl+B
    C('1', 40001, true), C('2', 40002, true), C('3', 40003, true), C('4', 40004, true),
    C('5', 40005, true), C('6', 40006, true), C('7', 40007, true), C('8', 40008, true),
};
static_assert(sizeof(kAccel1) / sizeof(kAccel1[0]) == 44);
}  // namespace
// clang-format on

std::span<const AcceleratorRow> Accel1() {
    return kAccel1;
}

}  // namespace vemlo
