// Options/Registry through the real Main window: Clean, Update and Backup.
#include "registry/registry_commands.h"

#include "app/menus.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

using RegistryCommandsTest = AppTest;

// After Clean the running program counts as a secondary instance. The checks then show what goes
// with that: the Clean item is grayed, leaving the program writes no settings back, and the next
// start finds none to load.
TEST_F(RegistryCommandsTest, CleanDeletesTheKeyAndStoresNothingMore) {
    Start();
    StoreString("40001", "/tmp/x");
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryClean);
    EXPECT_TRUE(state().secondaryInstance);
    EXPECT_FALSE(registry->OpenKey(RegistryRoot::CurrentUser, "Software\\Kestovan\\Vemlo"));
    // Clean takes only the last key of the path. Its parent must still open.
    EXPECT_TRUE(registry->OpenKey(RegistryRoot::CurrentUser, "Software\\Kestovan"));
    // The items' enabled states are set when their popup is about to open, so this call has to
    // come before isEnabled is read.
    w().InitMenuPopup(w().menus().barMenu(5));
    EXPECT_FALSE(MenuSet::Find(w().menus().barMenu(5), cmd::kRegistryClean)->isEnabled());
    ASSERT_TRUE(Exit());
    EXPECT_TRUE(StoredSettings().empty());
    Start();
    EXPECT_FALSE(state().settings.flags & kFlagLoaded);
}

TEST_F(RegistryCommandsTest, UpdateRegistersTheOpenCommandAndADesktopEntry) {
    Start();
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryUpdate);
    std::string value;
    ASSERT_TRUE(
        registry->ReadString(RegistryRoot::ClassesRoot, "VEMLO\\shell\\open\\command", "", value));
    // The quotes keep a path with spaces in one argument; %1 stands for the file being opened.
    EXPECT_EQ(value, "\"/opt/vemlo/bin/vemlo\" \"%1\"");
    ASSERT_TRUE(registry->ReadString(RegistryRoot::ClassesRoot,
                                     "Applications\\vemlo.exe\\shell\\open\\command", "", value));
    EXPECT_EQ(value, "\"/opt/vemlo/bin/vemlo\" \"%1\"");
    const std::string entry = TempEnv::ReadFile(env.dataHome() + "/applications/vemlo.desktop");
    // %f, the field code for one file, stays outside the quotes, since the desktop entry format
    // does not allow field codes inside a quoted argument.
    EXPECT_NE(entry.find("Exec=\"/opt/vemlo/bin/vemlo\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=text/plain;"), std::string::npos);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorSuccess));
}

TEST_F(RegistryCommandsTest, DesktopEntryQuotesReservedCharacters) {
    EXPECT_NE(DesktopEntryFor("/a b/$x\"y\\z%").find("Exec=\"/a b/\\\\$x\\\\\"y\\\\\\\\z%%\" %f"),
              std::string::npos);
}

TEST_F(RegistryCommandsTest, BackupExportsTheKey) {
    Start();
    StoreString("30001", "/home/u/a.txt");
    w().Dispatch(cmd::kRegistryBackup);
    const std::string exported = TempEnv::ReadFile(env.dataHome() + "/vemlo/vemlo.reg");
    EXPECT_NE(exported.find("[HKEY_CURRENT_USER\\Software\\Kestovan\\Vemlo]"), std::string::npos);
    EXPECT_NE(exported.find("\"30001\"=\"/home/u/a.txt\""), std::string::npos);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorSuccess));
}

}  // namespace
}  // namespace vemlo::test
