// The Settings record: its schema, and load and save against a real registry file.
#include "settings/settings_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/temp_env.h"
#include "sys/registry.h"

namespace vemlo {
namespace {

TEST(SettingsRecord, SchemaFieldsTileTheRecord) {
    // The top-level fields (the first 32 rows) cover all 344 bytes, in order, without gaps.
    std::size_t next = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        // The variable next holds the end of the previous row, so a gap or an overlap fails at the
        // first row that is out of place, and the message names that field.
        EXPECT_EQ(kSettingsFields[i].offset, next) << kSettingsFields[i].name;
        next = kSettingsFields[i].offset + kSettingsFields[i].size;
    }
    EXPECT_EQ(next, kSettingsSize);
}

// The member env is declared before registry, so it is constructed first and destroyed last.
class SettingsStore : public ::testing::Test {
  protected:
    std::string Stored() {
        // The buffer is larger than the 344-byte record, so a full-size value fits as well as a
        // 216-byte one. The variable size goes in as the capacity and comes back as the length
        // read.
        char buffer[400];
        std::uint32_t size = sizeof buffer;
        if (!registry.ReadValue(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName, buffer,
                                &size))
            return {};
        return std::string(buffer, size);
    }
    test::TempEnv env;
    Registry registry;
};

TEST_F(SettingsStore, NothingStoredGivesAnAllZeroRecord) {
    SettingsRecord r;
    // The non-zero fill proves that the zeros come from LoadSettings and not from memory that
    // happened to be clear.
    std::memset(&r, 0x5A, sizeof r);
    LoadSettings(registry, r);
    const std::uint8_t* bytes = SettingsBytes(r);
    for (std::size_t i = 0; i < kSettingsSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(SettingsStore, SaveStoresTheFirst216BytesComplemented) {
    SettingsRecord r{};
    r.wordWrapOff = 1;
    r.f4Command = 10062;
    r.reserved[5] = 7;
    SaveSettings(registry, r);
    const std::string stored = Stored();
    ASSERT_EQ(stored.size(), kSettingsStoredSize);
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0xFF);  // 0x00 is stored as 0xFF
    // Byte 124 holds wordWrapOff: its 1 is 0x01, and the complement of that is 0xFE.
    EXPECT_EQ(static_cast<unsigned char>(stored[124]), 0xFE);
    SettingsRecord back;
    LoadSettings(registry, back);
    // The record was saved with flags at zero, so kFlagLoaded here shows that the flag does not
    // come from the caller's value.
    EXPECT_EQ(back.flags, kFlagLoaded);
    EXPECT_EQ(back.wordWrapOff, 1);
    EXPECT_EQ(back.f4Command, 10062u);
    EXPECT_EQ(back.reserved[5], 0) << "the reserved area is never stored";
}

TEST_F(SettingsStore, A344ByteValueFillsTheReservedAreaAndIsNotStoredAgain) {
    // A stored 0xFF reads back as 0, so the whole record is zero except byte 300, where 0xF0
    // becomes 0x0F. The reserved area starts at byte 216, which makes that reserved[84].
    std::string value(kSettingsSize, static_cast<char>(0xFF));
    value[300] = static_cast<char>(0xF0);
    ASSERT_TRUE(registry.WriteBinary(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName,
                                     value.data(), static_cast<std::uint32_t>(value.size())));
    SettingsRecord r;
    LoadSettings(registry, r);
    EXPECT_EQ(r.reserved[300 - 216], 0x0F);
    SaveSettings(registry, r);
    EXPECT_EQ(Stored().size(), kSettingsStoredSize);
}

TEST_F(SettingsStore, RereadReplacesTheRecordOnlyWhenAValueIsThere) {
    SettingsRecord r{};
    r.sticky = 1;
    EXPECT_FALSE(RereadSettings(registry, r));
    EXPECT_EQ(r.sticky, 1);
    SettingsRecord other{};
    other.autoSave = 1;
    SaveSettings(registry, other);
    // The stored record replaces r as a whole and is not merged into it: sticky, set only in
    // memory, falls back to 0.
    EXPECT_TRUE(RereadSettings(registry, r));
    EXPECT_EQ(r.autoSave, 1);
    EXPECT_EQ(r.sticky, 0);
}

}  // namespace
}  // namespace vemlo
