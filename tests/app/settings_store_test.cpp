// Settings that cannot be kept are reported once, with the reason, when the writing fails.
#include <sqlite3.h>
#include <sys/stat.h>

#include "settings/settings_record.h"
#include "support/app_fixture.h"
#include "support/fault_fs.h"
#include "sys/paths.h"
#include "sys/registry.h"

namespace vemlo::test {
namespace {

class SettingsStoreTest : public AppTest {
  protected:
    std::vector<std::string> Reports() const {
        std::vector<std::string> found;
        for (const auto& text : ui.BoxTexts())
            if (text.starts_with(kSettingsNotSavedText)) found.push_back(text);
        return found;
    }
    std::string Report(std::uint32_t reason) const {
        return std::string(kSettingsNotSavedText) + "\n\n" + SystemErrorText(reason) + "\n" +
               registry->Path();
    }
};

TEST_F(SettingsStoreTest, ADatabaseThatIsAFolderIsReportedOnce) {
    ASSERT_TRUE(MakeFolders(registry->Path(), 0700));
    Start();
    state().settings.wordWrapOff = 1;
    ASSERT_TRUE(Exit());
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(kErrorAccessDenied)})
        << "the Settings record and the last folder fail alike: one report";
}

TEST_F(SettingsStoreTest, AnUnwritableFolderIsReported) {
    const std::string folder = FolderOf(registry->Path());
    ASSERT_TRUE(MakeFolders(folder, 0500));
    chmod(folder.c_str(), 0500);
    Start();
    {
        NoPermissionOverride asUser;
        ASSERT_TRUE(Exit());
    }
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(kErrorAccessDenied)});
}

// Another program holds the write lock through the exit: the exit's writes wait once, at
// most kExitWritesWaitMs in all, the report comes once, after the last of them, and what was
// not stored is kept, so that the next write that works stores it too.
TEST_F(SettingsStoreTest, ADatabaseLockedByAnotherProgramIsReportedAfterAShortWait) {
    Start();
    SaveSettings(*registry, state().settings);  // the database exists
    ASSERT_TRUE(Reports().empty());
    const std::string stored = StoredSettings();
    state().settings.useLastDirectory = 1;  // two values at exit: the folder and the record
    state().settings.wordWrapOff = 1;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(registry->Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const int waitedBefore = registry->WaitedMs();
    std::size_t keptAtReport = 0;
    // Both values were tried before the report comes.
    ui.onShow = [&](const ScriptedUi::Shown&) { keptAtReport = registry->KeptValues(); };
    ASSERT_TRUE(Exit());
    ui.onShow = nullptr;
    const int waited = registry->WaitedMs() - waitedBefore;
    EXPECT_GT(waited, 0);
    EXPECT_LE(waited, kExitWritesWaitMs) << "one wait for the whole exit";
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(kErrorSharingViolation)});
    EXPECT_GE(keptAtReport, 2u);
    EXPECT_EQ(StoredSettings(), stored) << "nothing reached the database";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The next write that works stores what was kept.
    ASSERT_TRUE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "1"));
    EXPECT_EQ(registry->KeptValues(), 0u);
    ASSERT_EQ(StoredSettings().size(), kSettingsStoredSize);
    EXPECT_EQ(static_cast<std::uint8_t>(StoredSettings()[124]), 0xFE) << "word wrap off, kept";
    EXPECT_EQ(StoredString(std::string(kLastDirectoryValueName)), CurrentDirectory());
    ui.log.clear();

    // Once writes work again, a new failure is a new report.
    Start();
    EXPECT_TRUE(edit().WordWrap() == false) << "the kept record was read back";
    ASSERT_TRUE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "1"));
    ASSERT_EQ(sqlite3_open(registry->Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "2"));
    EXPECT_FALSE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "3"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Reports().size(), 1u);
    ASSERT_TRUE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "y", "1"));
    EXPECT_EQ(StoredString("x"), "3") << "the newest of the values kept";
}

}  // namespace
}  // namespace vemlo::test
