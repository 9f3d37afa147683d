// Settings that cannot be kept are reported once, with the reason, when the writing fails.
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/settings_record.h"
#include "support/app_fixture.h"
#include "support/fault_fs.h"

namespace vemlo::test {
namespace {

// Each test makes the database unwritable, triggers writes, mostly through Exit, and looks at the
// message boxes shown. Reports picks out the boxes that start with the not-saved text, and Report
// builds the full text expected for one error code, so a comparison checks the reason and path as
// well as the count.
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
    // A folder takes the database's own path before the program starts, so no database file can be
    // opened or created there.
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
    // Mode 0500 allows listing and entering the folder but not creating files in it.
    chmod(folder.c_str(), 0500);
    Start();
    {
        // Root is not bound by mode bits, so the override has to be off while Exit writes. The
        // inner scope limits this to that one call.
        NoPermissionOverride asUser;
        ASSERT_TRUE(Exit());
    }
    // Write permission comes back before the check, so the folder's contents can be removed again
    // even if the check fails.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(kErrorAccessDenied)});
}

TEST_F(SettingsStoreTest, ADatabaseLockedByAnotherProgramIsReportedAfterAShortWait) {
    Start();
    SaveSettings(*registry, state().settings);  // the database exists
    ASSERT_TRUE(Reports().empty());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(registry->Path().c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the registry's writes out until the
    // ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(Exit());
    EXPECT_EQ(Reports(), std::vector<std::string>{Report(kErrorSharingViolation)});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Once writes work again, a new failure is a new report.
    Start();
    // This write has to succeed, because it ends the first run of failures.
    ASSERT_TRUE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "1"));
    ASSERT_EQ(sqlite3_open(registry->Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "2"));
    EXPECT_FALSE(registry->WriteText(RegistryRoot::CurrentUser, kProgramKey, "x", "3"));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // One report comes from the locked Exit and one from the two failed writes together, since the
    // second of them follows a failure already reported.
    EXPECT_EQ(Reports().size(), 2u);
}

}  // namespace
}  // namespace vemlo::test
