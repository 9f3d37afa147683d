// Settings record schema, load and save.
#include "settings/settings_record.h"

#include <cstring>
#include <string>

#include "sys/errors.h"
#include "sys/registry.h"
#include "transform/complement.h"

namespace vemlo {

// Moves the settings record between memory, where its fields hold plain values, and the registry,
// where its bytes are complemented. Loading and rereading complement after the read, and saving
// complements just before the write, all through one raw byte view of the packed struct. The field
// table describes the same layout by name, offset and size.
#define VEMLO_FIELD(f)                                             \
    SettingsField {                                                \
#f, offsetof(SettingsRecord, f), sizeof(SettingsRecord::f) \
    }
// 32 whole fields, then 7 parts that overlap them, so the sizes add up to more than the record.
// The parts' offsets are literals to keep in step with the struct: font2 at 144 plus faceName at
// 26 gives 170.
const std::array<SettingsField, 39> kSettingsFields = {
    VEMLO_FIELD(flags),
    VEMLO_FIELD(placement),
    VEMLO_FIELD(font1),
    VEMLO_FIELD(backgroundColor),
    VEMLO_FIELD(f4Command),
    VEMLO_FIELD(recentNextSlot),
    VEMLO_FIELD(recentCurrent),
    VEMLO_FIELD(openLastFile),
    VEMLO_FIELD(resetFileTime),
    VEMLO_FIELD(activeFont),
    VEMLO_FIELD(autoSave),
    VEMLO_FIELD(identicalWindows),
    VEMLO_FIELD(sticky),
    VEMLO_FIELD(wordWrapOff),
    VEMLO_FIELD(preselectPaste),
    VEMLO_FIELD(showLaunchPath),
    VEMLO_FIELD(singleInstance),
    VEMLO_FIELD(pageMargins),
    VEMLO_FIELD(font2),
    VEMLO_FIELD(hideCaption),
    VEMLO_FIELD(useModifiedTime),
    VEMLO_FIELD(secureDelete),
    VEMLO_FIELD(useLastDirectory),
    VEMLO_FIELD(openNextAfterDelete),
    VEMLO_FIELD(captureSpacing),
    VEMLO_FIELD(rejectLargeFiles),
    VEMLO_FIELD(rejectNonAscii),
    VEMLO_FIELD(suppressFileErrors),
    VEMLO_FIELD(diskUseFolderOnly),
    VEMLO_FIELD(txtDefaultExtension),
    VEMLO_FIELD(reserved215),
    VEMLO_FIELD(reserved),
    // The parts of the two structures, for the schema's readers.
    SettingsField{"placement.length", 4, 4},
    SettingsField{"font1.size", 48, 4},
    SettingsField{"font1.effects", 56, 4},
    SettingsField{"font1.faceName", 74, 32},
    SettingsField{"font2.size", 144, 4},
    SettingsField{"font2.effects", 152, 4},
    SettingsField{"font2.faceName", 170, 32},
};
#undef VEMLO_FIELD

std::uint8_t* SettingsBytes(SettingsRecord& record) {
    return reinterpret_cast<std::uint8_t*>(&record);
}

void LoadSettings(Registry& registry, SettingsRecord& record) {
    std::uint8_t* bytes = SettingsBytes(record);
    // Bytes that a shorter value leaves unread stay 0xFF and complement to 0: after a 216-byte
    // value, the reserved tail is zero.
    std::memset(bytes, 0xFF, kSettingsSize);
    std::uint32_t size = kSettingsSize;
    if (registry.ReadValue(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName, bytes,
                           &size)) {
        Complement({bytes, kSettingsSize});
        // Set after the complement, which would otherwise flip it.
        record.flags |= kFlagLoaded;
    } else {
        std::memset(bytes, 0, kSettingsSize);
    }
}

bool RereadSettings(Registry& registry, SettingsRecord& record) {
    std::uint8_t buffer[kSettingsSize];
    // Works on a copy, so a failed read cannot disturb the live record.
    std::memcpy(buffer, SettingsBytes(record), kSettingsSize);
    std::uint32_t size = kSettingsSize;
    if (!registry.ReadValue(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName, buffer,
                            &size))
        return false;
    Complement({buffer, kSettingsSize});
    std::memcpy(SettingsBytes(record), buffer, kSettingsSize);
    return true;
}

// Leaves the record complemented in memory, so its fields must not be used as plain values
// afterwards, and a second call would store them uncomplemented.
void SaveSettings(Registry& registry, SettingsRecord& record) {
    std::uint8_t* bytes = SettingsBytes(record);
    Complement({bytes, kSettingsSize});
    (void)registry.WriteBinary(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName, bytes,
                               kSettingsStoredSize);
}

// Takes the error code current at the call, so call it before anything else can replace that code.
std::string SettingsNotSavedReport(const std::string& databasePath) {
    return std::string(kSettingsNotSavedText) + "\n\n" + SystemErrorText(GetLastError()) + "\n" +
           databasePath;
}

}  // namespace vemlo
