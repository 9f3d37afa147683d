// Command identifiers: every menu item, accelerator and posted command carries one. The
// numbers are stored (f4Command, registry value names), so they never change.
#pragma once

#include <cstdint>

namespace vemlo::cmd {

using Id = std::uint16_t;

// File
inline constexpr Id kNew = 10001, kOpen = 10002, kSave = 10003, kSaveAs = 10004, kPrint = 10005,
                    kExit = 10006, kSaveSelection = 10055, kInsertFile = 10054, kReload = 10038,
                    kProperties = 10051, kDeleteFile = 10060, kRename = 10100, kExplore = 10050,
                    kNewVemlo = 10035, kSystemPrint = 10047, kPageSetup = 10043, kPrintView = 10080;
// Edit
inline constexpr Id kUndo = 10007, kCut = 10008, kCopy = 10009, kPaste = 10010, kDelete = 10011,
                    kSwap = 10039, kCrop = 10106, kSelectAll = 10012, kSetSelection = 10056,
                    kDateTime = 10024, kInsertByte = 10057, kWordWrap = 10031, kReadOnly = 10061,
                    kFileNameCapture = 10084, kClipboardCapture = 10085;
// Search
inline constexpr Id kFind = 10013, kFindNext = 10014, kReplace = 10015, kFindClipboard = 10037,
                    kPatch = 10046, kGoToLine = 10045, kGoToOffset = 10053, kFileSurf = 10062,
                    kFindFiles = 10049;
// Format
inline constexpr Id kLowerCase = 10025, kUpperCase = 10026, kFill = 10028, kTrimSpaces = 10107,
                    kUnwrapLines = 10103, kTabsToSpaces = 10105, kWipeNonAscii = 10094,
                    kLineEnds = 10104, kDeleteBlankLines = 10072, kSortLines = 10109,
                    kReverse = 10033, kShuffle = 10034, kRot13 = 10073, kFlip = 10029, kXor = 10030,
                    kMask = 10032, kRc4 = 10036, kHalvane = 10098, kBinHex = 10042, kBase64 = 10099,
                    kSha1 = 10040, kCompare = 10041, kFunctionCode = 10044;
// Direct
inline constexpr Id kDirectSha1 = 10074, kDirectPatch = 10077, kTimeClone = 10088,
                    kTimeCurrent = 10086, kTimeReset = 10087, kNameLower = 10089,
                    kNameUpper = 10090, kNamePrefix = 10091, kNameCutPrefix = 10092,
                    kNameRot13 = 10110, kDirectFlip = 10076, kDirectRc4 = 10075,
                    kDirectHalvane = 10102, kClipAdd = 10095, kClipOpen = 10096,
                    kClipInsert = 10101, kClipSelect = 10071;
// Options
inline constexpr Id kFont1 = 10017, kFont2 = 10018, kBackground = 10059, kAssignF4 = 10064,
                    kRegistryBackup = 10066, kRegistryUpdate = 10068, kRegistryClean = 10022,
                    kTopmost = 10070, kSticky = 10052, kPreferences = 10108;
// Help
inline constexpr Id kWebsite = 10019, kHelpTopics = 10016, kAbout = 10069, kCalculator = 10078,
                    kCharacterMap = 10079, kTasks = 10093, kDiskUse = 10097;
// Menu-bar items right of the menus
inline constexpr Id kStatusItem = 10027, kInsIndicator = 10023, kUp = 10021, kDn = 10020,
                    kDefaultLaunch = 10048;
// Right-click menu
inline constexpr Id kOpenUrl = 10082, kClipPreview = 10081;
// Accelerator-only commands
inline constexpr Id kMinimize = 10083, kToggleFont = 10058, kRepeat = 10063, kRunF4 = 10065,
                    kSwitchWindows = 10067;
// Ranges
inline constexpr Id kLaunchFirst = 20001, kLaunchLast = 20008, kShowPath = 20099;
// Eight consecutive ids with both ends included, so an id less kRecentFirst gives a slot from 0 to
// 7: 30004 is slot 3. The three commands from 30090 lie outside that range, and a range test must
// stop at kRecentLast or it would take them for slots. Growing the list past 30089 would collide
// with them.
inline constexpr Id kRecentFirst = 30001, kRecentLast = 30008, kRecentDisable = 30090,
                    kRecentNext = 30091, kRecentPrevious = 30092;
// Again eight ids, slots 0 to 7, so 40008 - 40001 = 7 is the last. These numbers are above 32767
// and need the unsigned Id: held in a signed 16-bit variable, 40001 would turn into -25535 and
// fail every comparison with the range.
inline constexpr Id kBookmarkFirst = 40001, kBookmarkLast = 40008;
// The largest value an Id can hold, clear of every range above. Nothing can be numbered after it,
// since 65536 converted to an Id wraps round to 0. Like the bookmarks it must stay unsigned: as a
// signed 16-bit number it would read as -1 and no longer compare equal to this constant.
inline constexpr Id kInert = 65535;

}  // namespace vemlo::cmd
