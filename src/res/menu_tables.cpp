// Menu resources MENU1 and MENU2.
#include "res/menu_tables.h"

#include "ids/commands.h"

namespace vemlo {

// clang-format off
namespace {
using E = MenuEntry;
// Opens a submenu: the entries after it belong to it until the matching End. A popup has id 0, so
// it cannot be told apart by command id; the role marks the ones that need telling apart, such as
// Recent or Launch. Only the pointer to the caption is kept, so the caption must be a string
// literal or something else that lives as long as the table.
constexpr E P(const char* caption, MenuRole role = MenuRole::None) {
    return {E::Popup, 0, caption, 0, role};
}
// An ampersand in a caption marks the letter that follows it as the menu's access key, and a tab
// separates the name from the shortcut text. That text is only a label: the Ctrl+N key itself
// comes from a row of kAccel1, so a changed shortcut has to be changed in both tables.
constexpr E I(std::uint16_t id, const char* caption, std::uint8_t flags = 0) {
    // The role is left out and takes its default, since the tables give roles to popups only.
    return {E::Item, id, caption, flags};
}
// One constant serves for every separator, as each use copies it into the array. Its caption is
// null, so code that walks a table must look at the type before it reads the caption.
constexpr E S{E::Separator, 0, nullptr, 0};
// Closes the innermost open popup and stands for no visible row. Like the separator it has id 0
// and a null caption, so only its type tells the two apart.
constexpr E End{E::End, 0, nullptr, 0};

// The menu tree laid out flat, parents before children; the indentation is for the reader only and
// the End entries alone carry the structure. For example, Print opens inside File, holds four
// items, and its End returns to File, so Recent is again a child of File. A forgotten End would
// pull the following menus into the open one. The top level has no End: it stops where the array
// does, after Up and Dn. The Recent, Bookmark and Launch rows count up from a first id, so each of
// those id ranges must stay consecutive. kInert is shared by many rows and cannot identify one.
constexpr E kMenu1[] = {
    P("&File"),
        I(cmd::kNew, "&New\tCtrl+N"), I(cmd::kOpen, "&Open\tCtrl+O"), I(cmd::kSave, "&Save\tCtrl+S"),
        I(cmd::kSaveAs, "Save &As\tSh+Ct+S"), I(cmd::kSaveSelection, "Save Se&lection"), S,
        I(cmd::kInsertFile, "&Insert\tSh+Ct+O"), I(cmd::kReload, "&Reload\tCtrl+D"), I(cmd::kProperties, "Prop&erties"),
        I(cmd::kDeleteFile, "&Delete\tShift+Del"), I(cmd::kRename, "Rena&me\tSh+Ct+R"), S,
        P("&Print"),
            I(cmd::kPrint, "&Print\tCtrl+P"), I(cmd::kSystemPrint, "S&ystem Print"), I(cmd::kPageSetup, "Pa&ge Setup"),
            I(cmd::kPrintView, "Print &View"),
        End,
        P("Re&cent", MenuRole::Recent),
            I(cmd::kRecentFirst, " "), I(cmd::kRecentFirst + 1, " "), I(cmd::kRecentFirst + 2, " "), I(cmd::kRecentFirst + 3, " "), I(cmd::kRecentFirst + 4, " "),
            I(cmd::kRecentFirst + 5, " "), I(cmd::kRecentFirst + 6, " "), I(cmd::kRecentLast, " "), S, I(cmd::kRecentDisable, "Disable"),
        End,
        P("&Bookmark", MenuRole::Bookmarks),
            I(cmd::kBookmarkFirst, " "), I(cmd::kBookmarkFirst + 1, " "), I(cmd::kBookmarkFirst + 2, " "), I(cmd::kBookmarkFirst + 3, " "), I(cmd::kBookmarkFirst + 4, " "),
            I(cmd::kBookmarkFirst + 5, " "), I(cmd::kBookmarkFirst + 6, " "), I(cmd::kBookmarkLast, " "),
        End,
        I(cmd::kExplore, "Explore"), I(cmd::kNewVemlo, "Ne&w Vemlo\tCtrl+E"), I(cmd::kExit, "E&xit\tEsc"),
    End,
    P("&Edit"),
        I(cmd::kUndo, "&Undo\tCtrl+Z"), I(cmd::kCut, "Cu&t\tCtrl+X"), I(cmd::kCopy, "&Copy\tCtrl+C"),
        I(cmd::kPaste, "&Paste\tCtrl+V"), I(cmd::kDelete, "De&lete\tDel"), I(cmd::kSwap, "&Swap\tCtrl+W"),
        I(cmd::kCrop, "Cr&op"), S,
        I(cmd::kSelectAll, "Select &All\tCtrl+A"), I(cmd::kSetSelection, "Set S&election"),
        I(cmd::kDateTime, "&Date/Time\tF5"), I(cmd::kInsertByte, "&Insert Byte"), S,
        I(cmd::kWordWrap, "&Word Wrap"), I(cmd::kReadOnly, "&Read-only"), S,
        I(cmd::kFileNameCapture, "File &Name Capture"), I(cmd::kClipboardCapture, "Clip&board Capture"),
    End,
    P("&Search"),
        I(cmd::kFind, "&Find\tCtrl+F"), I(cmd::kFindNext, "Find &Next\tF3"), I(cmd::kReplace, "&Replace\tCtrl+R"),
        I(cmd::kFindClipboard, "Find Clip&board\tCtrl+B"), I(cmd::kPatch, "&Patch"), S,
        I(cmd::kGoToLine, "Go To &Line\tCtrl+G"), I(cmd::kGoToOffset, "Go To &Offset\tCtrl+T"), S,
        I(cmd::kFileSurf, "File &Surf\tF9"), I(cmd::kFindFiles, "Find F&iles"),
    End,
    P("Fo&rmat", MenuRole::WritableSelection),
        I(cmd::kLowerCase, "&Lower Case\tCtrl+L"), I(cmd::kUpperCase, "&Upper Case\tCtrl+U,Shift"), I(cmd::kFill, "F&ill"),
        I(cmd::kTrimSpaces, "Trim S&paces\tCtrl,Shift"), I(cmd::kUnwrapLines, "U&nwrap Lines\tCtrl"),
        I(cmd::kTabsToSpaces, "&Tabs to Spaces"), I(cmd::kWipeNonAscii, "&Wipe Non-ASCII"),
        I(cmd::kLineEnds, "UNIX/MAC-D&OS\tCtrl,Shift"), I(cmd::kDeleteBlankLines, "&Delete Blank Lines"),
        I(cmd::kSortLines, "Sort Lin&es\tCtrl"), S,
        I(cmd::kReverse, "&Reverse"), I(cmd::kShuffle, "&Shuffle"), I(cmd::kRot13, "Rot1&3"), I(cmd::kFlip, "&Flip"),
        I(cmd::kXor, "&Xor"), I(cmd::kMask, "&Mask"), I(cmd::kRc4, "Rc&4"), I(cmd::kHalvane, "&Halvane"),
        I(cmd::kBinHex, "&Bin/Hex\tCtrl"), I(cmd::kBase64, "Base&64\tCtrl"), S,
        I(cmd::kSha1, "Sha&1"), I(cmd::kCompare, "&Compare"),
    End,
    P("&Direct"),
        I(cmd::kDirectSha1, "Sha&1"), I(cmd::kDirectPatch, "&Patch"), S,
        P("File &Time"),
            I(cmd::kTimeClone, "&Clone"), I(cmd::kTimeCurrent, "C&urrent"), I(cmd::kTimeReset, "&Reset"),
        End,
        P("File &Name"),
            I(cmd::kNameLower, "&Lower Case"), I(cmd::kNameUpper, "&Upper Case"), I(cmd::kNamePrefix, "&Prefix"),
            I(cmd::kNameCutPrefix, "&Cut Prefix"), I(cmd::kNameRot13, "Rot1&3"),
        End,
        S, I(cmd::kDirectFlip, "&Flip"), I(cmd::kDirectRc4, "Rc&4"), I(cmd::kDirectHalvane, "&Halvane"), S,
        P("&Clipfile"),
            I(cmd::kClipAdd, "&Add\tF7"), I(cmd::kClipOpen, "&Open\tCtrl+F7"), I(cmd::kClipInsert, "&Insert\tSh+Ct+F7"),
            I(cmd::kClipSelect, "&Select\tShift+F7"),
        End,
    End,
    P("&Options"),
        I(cmd::kFont1, "Font &1\tCtrl"), I(cmd::kFont2, "Font &2\tCtrl"), I(cmd::kBackground, "&Background"), S,
        I(cmd::kAssignF4, "Assign F4"),
        P("&Registry"),
            I(cmd::kRegistryBackup, "&Backup"), I(cmd::kRegistryUpdate, "&Update"), I(cmd::kRegistryClean, "&Clean"),
        End,
        P("&Window"),
            I(cmd::kTopmost, "&Topmost"), I(cmd::kSticky, "&Sticky"),
        End,
        S, I(cmd::kPreferences, "&Preferences"),
    End,
    P("&Help"),
        I(cmd::kWebsite, "&Website\tF12"), S, I(cmd::kHelpTopics, "&Help Topics\tF1"),
        P("&Function Keys"),
            S,
            I(cmd::kInert, "F1 \tHelp", kMenuGrayed), I(cmd::kInert, "F2 \tRepeat Command", kMenuGrayed),
            I(cmd::kInert, "F3 \tFind Next", kMenuGrayed), I(cmd::kInert, "F4 \tAssigned Command", kMenuGrayed),
            I(cmd::kInert, "F5 \tDate/Time", kMenuGrayed), I(cmd::kInert, "F6 \tSwitch Windows", kMenuGrayed),
            I(cmd::kInert, "F7 \tAdd to Clipfile", kMenuGrayed),
            I(cmd::kInert, "F8 \tToggle Fonts", kMenuGrayed), I(cmd::kInert, "F9 \tFile Surf", kMenuGrayed),
            I(cmd::kInert, "F12 \tWebsite", kMenuGrayed),
            S,
        End,
        I(cmd::kAbout, "&About"), S,
        I(cmd::kCalculator, "&Calculator"), I(cmd::kCharacterMap, "Character &Map"), I(cmd::kTasks, "&Tasks"),
        I(cmd::kDiskUse, "&Disk Use"),
    End,
    I(cmd::kInert, " ", kMenuRightJustify),
    I(cmd::kStatusItem, " "), I(cmd::kRecentPrevious, "&<"), I(cmd::kRecentNext, "&>"), I(cmd::kInsIndicator, "Ins"),
    P("&L", MenuRole::Launch),
        I(cmd::kDefaultLaunch, "&Default Launch"), S,
        I(cmd::kLaunchFirst, "&1"), I(cmd::kLaunchFirst + 1, "&2"), I(cmd::kLaunchFirst + 2, "&3"), I(cmd::kLaunchFirst + 3, "&4"), I(cmd::kLaunchFirst + 4, "&5"),
        I(cmd::kLaunchFirst + 5, "&6"), I(cmd::kLaunchFirst + 6, "&7"), I(cmd::kLaunchLast, "&8"), S,
        I(cmd::kShowPath, "&Show Path"),
    End,
    I(cmd::kUp, "Up"), I(cmd::kDn, "Dn"),
};

// The whole menu sits inside one popup, so its rows are one level down and the top level has a
// single entry. Apart from kClipPreview, which starts grey with a blank caption, the commands here
// also appear in kMenu1 under the same ids, except kOpenUrl. An id therefore does not say which
// menu it was picked from, and a caption or shortcut text changed in one table has to be changed
// in the other.
constexpr E kMenu2[] = {
    P("MouseMenu", MenuRole::RightClick),
        I(cmd::kOpenUrl, "Open URL\tCtrl+F12"), I(cmd::kClipSelect, "Select Clip\tShift+F7"), S,
        I(cmd::kUndo, "&Undo\tCtrl+Z"), I(cmd::kCut, "Cu&t\tCtrl+X"), I(cmd::kCopy, "&Copy\tCtrl+C"),
        I(cmd::kPaste, "&Paste\tCtrl+V"), I(cmd::kDelete, "De&lete\tDel"), I(cmd::kSwap, "&Swap\tCtrl+W"), S,
        I(cmd::kSelectAll, "Select &All\tCtrl+A"), I(cmd::kFind, "&Find\tCtrl+F"),
        I(cmd::kFindNext, "Find &Next\tF3"), I(cmd::kFindClipboard, "Find Clip&board\tCtrl+B"),
        I(cmd::kWordWrap, "&Word Wrap"), I(cmd::kReadOnly, "&Read-only"), S,
        I(cmd::kClipPreview, " ", kMenuGrayed),
    End,
};
}  // namespace
// clang-format on

std::span<const MenuEntry> Menu1() {
    // The span carries the array's length, so a reader needs no closing entry for the top level.
    return kMenu1;
}
// Returns the same kind of flat list as Menu1, so one walk over popups and End entries can read
// both.
std::span<const MenuEntry> Menu2() {
    // Refers to constant data that lasts for the whole run; nothing is copied, and the entries
    // cannot be changed through the span.
    return kMenu2;
}

}  // namespace vemlo
