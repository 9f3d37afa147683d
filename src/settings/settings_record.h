// The Settings record: 344 bytes of preferences and remembered state in a fixed layout, of
// which the first 216 are stored (complemented) as the binary registry value "VEMLO".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemlo {

class Registry;

#pragma pack(push, 1)
// The window's placement (the layout of WINDOWPLACEMENT).
struct WindowPlacement {
    std::uint32_t length;
    std::uint32_t flags;
    std::uint32_t showCommand;
    std::int32_t minPosition[2];
    std::int32_t maxPosition[2];
    std::int32_t normalRect[4];  // left, top, right, bottom
};

// A font description (the layout of CHARFORMATA).
struct CharFormat {
    std::uint32_t size;
    std::uint32_t mask;
    std::uint32_t effects;
    std::int32_t height;  // twips
    std::int32_t offset;
    std::uint32_t textColor;  // 0x00BBGGRR
    std::uint8_t charSet;
    std::uint8_t pitchAndFamily;
    char faceName[32];
    std::uint8_t padding[2];
};

struct SettingsRecord {
    std::uint32_t flags;
    WindowPlacement placement;
    CharFormat font1;
    std::uint32_t backgroundColor;
    std::uint32_t f4Command;
    std::int8_t recentNextSlot;
    std::int8_t recentCurrent;
    std::uint8_t openLastFile;
    std::uint8_t resetFileTime;
    std::uint8_t activeFont;
    std::uint8_t autoSave;
    std::uint8_t identicalWindows;
    std::uint8_t sticky;
    std::uint8_t wordWrapOff;
    std::uint8_t preselectPaste;
    std::uint8_t showLaunchPath;
    std::uint8_t singleInstance;
    std::int32_t pageMargins[4];  // left, top, right, bottom
    CharFormat font2;
    std::uint8_t hideCaption;
    std::uint8_t useModifiedTime;
    std::uint8_t secureDelete;
    std::uint8_t useLastDirectory;
    std::uint8_t openNextAfterDelete;
    std::uint8_t captureSpacing;
    std::uint8_t rejectLargeFiles;
    std::uint8_t rejectNonAscii;
    std::uint8_t suppressFileErrors;
    std::uint8_t diskUseFolderOnly;
    std::uint8_t txtDefaultExtension;
    std::uint8_t reserved215;
    std::uint8_t reserved[128];  // never stored
};
#pragma pack(pop)

inline constexpr std::size_t kSettingsSize = 344;
inline constexpr std::size_t kSettingsStoredSize = 216;
inline constexpr std::uint32_t kFlagLoaded = 1u << 0;
inline constexpr std::uint32_t kFlagCustomBackground = 1u << 2;

inline constexpr std::string_view kProgramKey = "Software\\Kestovan\\Vemlo";
inline constexpr std::string_view kMakerKey = "Software\\Kestovan";
inline constexpr std::string_view kSettingsValueName = "VEMLO";
inline constexpr std::string_view kLastDirectoryValueName = "10001";

// The record's schema: every field with its offset and size, checked against the struct.
struct SettingsField {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
};
extern const std::array<SettingsField, 39> kSettingsFields;

static_assert(sizeof(WindowPlacement) == 44);
static_assert(sizeof(CharFormat) == 60);
static_assert(offsetof(CharFormat, faceName) == 26);
static_assert(sizeof(SettingsRecord) == kSettingsSize);
static_assert(offsetof(SettingsRecord, flags) == 0);
static_assert(offsetof(SettingsRecord, placement) == 4);
static_assert(offsetof(SettingsRecord, font1) == 48);
static_assert(offsetof(SettingsRecord, backgroundColor) == 108);
static_assert(offsetof(SettingsRecord, f4Command) == 112);
static_assert(offsetof(SettingsRecord, recentNextSlot) == 116);
static_assert(offsetof(SettingsRecord, recentCurrent) == 117);
static_assert(offsetof(SettingsRecord, openLastFile) == 118);
static_assert(offsetof(SettingsRecord, resetFileTime) == 119);
static_assert(offsetof(SettingsRecord, activeFont) == 120);
static_assert(offsetof(SettingsRecord, autoSave) == 121);
static_assert(offsetof(SettingsRecord, identicalWindows) == 122);
static_assert(offsetof(SettingsRecord, sticky) == 123);
static_assert(offsetof(SettingsRecord, wordWrapOff) == 124);
static_assert(offsetof(SettingsRecord, preselectPaste) == 125);
static_assert(offsetof(SettingsRecord, showLaunchPath) == 126);
static_assert(offsetof(SettingsRecord, singleInstance) == 127);
static_assert(offsetof(SettingsRecord, pageMargins) == 128);
static_assert(offsetof(SettingsRecord, font2) == 144);
static_assert(offsetof(SettingsRecord, hideCaption) == 204);
static_assert(offsetof(SettingsRecord, useModifiedTime) == 205);
static_assert(offsetof(SettingsRecord, secureDelete) == 206);
static_assert(offsetof(SettingsRecord, useLastDirectory) == 207);
static_assert(offsetof(SettingsRecord, openNextAfterDelete) == 208);
static_assert(offsetof(SettingsRecord, captureSpacing) == 209);
static_assert(offsetof(SettingsRecord, rejectLargeFiles) == 210);
static_assert(offsetof(SettingsRecord, rejectNonAscii) == 211);
static_assert(offsetof(SettingsRecord, suppressFileErrors) == 212);
static_assert(offsetof(SettingsRecord, diskUseFolderOnly) == 213);
static_assert(offsetof(SettingsRecord, txtDefaultExtension) == 214);
static_assert(offsetof(SettingsRecord, reserved215) == 215);
static_assert(offsetof(SettingsRecord, reserved) == kSettingsStoredSize);

// The record as raw bytes.
std::uint8_t* SettingsBytes(SettingsRecord& record);

// Start-up load: fill with 0xFF, read up to 344 bytes, complement all, set `loaded`; with
// nothing readable (missing, unreadable, longer than 344) the record is all zero.
void LoadSettings(Registry& registry, SettingsRecord& record);
// The second read after another instance closed: read over the current contents and
// complement all 344 bytes; on failure the record keeps what it holds. True when read.
bool RereadSettings(Registry& registry, SettingsRecord& record);
// Exit: complement in place and store the first 216 bytes. Failures are silent.
void SaveSettings(Registry& registry, SettingsRecord& record);

// The report of a registry write that failed (the Settings record, the last folder, the
// lists): this text, a blank line, the reason and the database's path.
inline constexpr const char* kSettingsNotSavedText = "The settings could not be saved.";
std::string SettingsNotSavedReport(const std::string& databasePath);

}  // namespace vemlo
