// Menu resources MENU1 and MENU2.
#include "res/menu_tables.h"

namespace vemlo {

// clang-format off
namespace {
using E = MenuEntry;
constexpr E P(const char* caption) { return {E::Popup, 0, caption, 0}; }
constexpr E I(std::uint16_t id, const char* caption, std::uint8_t flags = 0) {
    return {E::Item, id, caption, flags};
}
constexpr E S{E::Separator, 0, nullptr, 0};
constexpr E End{E::End, 0, nullptr, 0};

constexpr E kMenu1[] = {
    P("&File"),
        I(10001, "&New\tCtrl+N"), I(10002, "&Open\tCtrl+O"), I(10003, "&Save\tCtrl+S"),
        I(10004, "Save &As\tSh+Ct+S"), I(10055, "Save Se&lection"), S,
        I(10054, "&Insert\tSh+Ct+O"), I(10038, "&Reload\tCtrl+D"), I(10051, "Prop&erties"),
        I(10060, "&Delete\tShift+Del"), I(10100, "Rena&me\tSh+Ct+R"), S,
        P("&Print"),
            I(10005, "&Print\tCtrl+P"), I(10047, "S&ystem Print"), I(10043, "Pa&ge Setup"),
            I(10080, "Print &View"),
        End,
        P("Re&cent"),
            I(30001, " "), I(30002, " "), I(30003, " "), I(30004, " "), I(30005, " "),
            I(30006, " "), I(30007, " "), I(30008, " "), S, I(30090, "Disable"),
        End,
        P("&Bookmark"),
            I(40001, " "), I(40002, " "), I(40003, " "), I(40004, " "), I(40005, " "),
            I(40006, " "), I(40007, " "), I(40008, " "),
        End,
        I(10050, "Explore"), I(10035, "Ne&w Vemlo\tCtrl+E"), I(10006, "E&xit\tEsc"),
    End,
    P("&Edit"),
        I(10007, "&Undo\tCtrl+Z"), I(10008, "Cu&t\tCtrl+X"), I(10009, "&Copy\tCtrl+C"),
        I(10010, "&Paste\tCtrl+V"), I(10011, "De&lete\tDel"), I(10039, "&Swap\tCtrl+W"),
        I(10106, "Cr&op"), S,
        I(10012, "Select &All\tCtrl+A"), I(10056, "Set S&election"),
        I(10024, "&Date/Time\tF5"), I(10057, "&Insert Byte"), S,
        I(10031, "&Word Wrap"), I(10061, "&Read-only"), S,
        I(10084, "File &Name Capture"), I(10085, "Clip&board Capture"),
    End,
    P("&Search"),
        I(10013, "&Find\tCtrl+F"), I(10014, "Find &Next\tF3"), I(10015, "&Replace\tCtrl+R"),
        I(10037, "Find Clip&board\tCtrl+B"), I(10046, "&Patch"), S,
        I(10045, "Go To &Line\tCtrl+G"), I(10053, "Go To &Offset\tCtrl+T"), S,
        I(10062, "File &Surf\tF9"), I(10049, "Find F&iles"),
    End,
    P("Fo&rmat"),
        I(10025, "&Lower Case\tCtrl+L"), I(10026, "&Upper Case\tCtrl+U,Shift"), I(10028, "F&ill"),
        I(10107, "Trim S&paces\tCtrl,Shift"), I(10103, "U&nwrap Lines\tCtrl"),
        I(10105, "&Tabs to Spaces"), I(10094, "&Wipe Non-ASCII"),
        I(10104, "UNIX/MAC-D&OS\tCtrl,Shift"), I(10072, "&Delete Blank Lines"),
        I(10109, "Sort Lin&es\tCtrl"), S,
        I(10033, "&Reverse"), I(10034, "&Shuffle"), I(10073, "Rot1&3"), I(10029, "&Flip"),
        I(10030, "&Xor"), I(10032, "&Mask"), I(10036, "Rc&4"), I(10098, "&Halvane"),
        I(10042, "&Bin/Hex\tCtrl"), I(10099, "Base&64\tCtrl"), S,
        I(10040, "Sha&1"), I(10041, "&Compare"),
    End,
    P("&Direct"),
        I(10074, "Sha&1"), I(10077, "&Patch"), S,
        P("File &Time"),
            I(10088, "&Clone"), I(10086, "C&urrent"), I(10087, "&Reset"),
        End,
        P("File &Name"),
            I(10089, "&Lower Case"), I(10090, "&Upper Case"), I(10091, "&Prefix"),
            I(10092, "&Cut Prefix"), I(10110, "Rot1&3"),
        End,
        S, I(10076, "&Flip"), I(10075, "Rc&4"), I(10102, "&Halvane"), S,
        P("&Clipfile"),
            I(10095, "&Add\tF7"), I(10096, "&Open\tCtrl+F7"), I(10101, "&Insert\tSh+Ct+F7"),
            I(10071, "&Select\tShift+F7"),
        End,
    End,
    P("&Options"),
        I(10017, "Font &1\tCtrl"), I(10018, "Font &2\tCtrl"), I(10059, "&Background"), S,
        I(10064, "Assign F4"),
        P("&Registry"),
            I(10066, "&Backup"), I(10068, "&Update"), I(10022, "&Clean"),
        End,
        P("&Window"),
            I(10070, "&Topmost"), I(10052, "&Sticky"),
        End,
        S, I(10108, "&Preferences"),
    End,
    P("&Help"),
        I(10019, "&Website\tF12"), S, I(10016, "&Help Topics\tF1"),
        P("&Function Keys"),
            S,
            I(65535, "F1 \tHelp", kMenuGrayed), I(65535, "F2 \tRepeat Command", kMenuGrayed),
            I(65535, "F3 \tFind Next", kMenuGrayed), I(65535, "F4 \tAssigned Command", kMenuGrayed),
            I(65535, "F5 \tDate/Time", kMenuGrayed), I(65535, "F6 \tSwitch Windows", kMenuGrayed),
            I(65535, "F7 \tAdd to Clipfile", kMenuGrayed),
            I(65535, "F8 \tToggle Fonts", kMenuGrayed), I(65535, "F9 \tFile Surf", kMenuGrayed),
            I(65535, "F12 \tWebsite", kMenuGrayed),
            S,
        End,
        I(10069, "&About"), S,
        I(10078, "&Calculator"), I(10079, "Character &Map"), I(10093, "&Tasks"),
        I(10097, "&Disk Use"),
    End,
    I(65535, " ", kMenuRightJustify),
    I(10027, " "), I(30092, "&<"), I(30091, "&>"), I(10023, "Ins"),
    P("&L"),
        I(10048, "&Default Launch"), S,
        I(20001, "&1"), I(20002, "&2"), I(20003, "&3"), I(20004, "&4"), I(20005, "&5"),
        I(20006, "&6"), I(20007, "&7"), I(20008, "&8"), S,
        I(20099, "&Show Path"),
    End,
    I(10021, "Up"), I(10020, "Dn"),
};

constexpr E kMenu2[] = {
    P("MouseMenu"),
        I(10082, "Open URL\tCtrl+F12"), I(10071, "Select Clip\tShift+F7"), S,
        I(10007, "&Undo\tCtrl+Z"), I(10008, "Cu&t\tCtrl+X"), I(10009, "&Copy\tCtrl+C"),
        I(10010, "&Paste\tCtrl+V"), I(10011, "De&lete\tDel"), I(10039, "&Swap\tCtrl+W"), S,
        I(10012, "Select &All\tCtrl+A"), I(10013, "&Find\tCtrl+F"),
        I(10014, "Find &Next\tF3"), I(10037, "Find Clip&board\tCtrl+B"),
        I(10031, "&Word Wrap"), I(10061, "&Read-only"), S,
        I(10081, " ", kMenuGrayed),
    End,
};
}  // namespace
// clang-format on

std::span<const MenuEntry> Menu1() {
    return kMenu1;
}
std::span<const MenuEntry> Menu2() {
    return kMenu2;
}

}  // namespace vemlo
