// Options/Registry/Update and Clean on the desktop: the desktop entry, and the desktop's
// database of its folder refreshed after each change, so file managers list the program
// under "Open With" (and forget it after Clean).
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include "registry/registry_commands.h"
#include "support/app_fixture.h"
#include "sys/paths.h"

namespace vemlo::test {
namespace {

class DesktopRegistration : public AppTest {
  protected:
    ~DesktopRegistration() override { setenv("PATH", savedPath_.c_str(), 1); }

    // PATH holds only a folder of ours, with the refresh tool in it or not.
    std::string UsePath(bool withTool) {
        const std::string bin = env.root() + "/bin";
        mkdir(bin.c_str(), 0700);
        const std::string tool = bin + "/update-desktop-database";
        if (withTool) {
            FILE* f = fopen(tool.c_str(), "w");
            fputs("#!/bin/sh\nexit 0\n", f);
            fclose(f);
            chmod(tool.c_str(), 0755);
        }
        setenv("PATH", bin.c_str(), 1);
        return tool;
    }
    std::string Folder() const { return env.dataHome() + "/applications"; }
    std::string Entry() const { return Folder() + "/vemlo.desktop"; }

  private:
    const std::string savedPath_ = getenv("PATH") ? getenv("PATH") : "";
};

TEST_F(DesktopRegistration, UpdateAndCleanRefreshTheFoldersDatabase) {
    const std::string tool = UsePath(true);
    Start();
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryUpdate);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorSuccess));
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].program, tool);
    EXPECT_EQ(shell.calls[0].args, (std::vector<std::string>{"-q", Folder()}));
    EXPECT_TRUE(FileExists(Entry()));

    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryClean);
    EXPECT_FALSE(FileExists(Entry())) << "Clean removes the entry Update wrote";
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[1].program, tool);
    EXPECT_EQ(shell.calls[1].args, shell.calls[0].args);
}

TEST_F(DesktopRegistration, WithoutTheToolNothingIsStartedAndCleanStillRemovesTheEntry) {
    UsePath(false);
    Start();
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryUpdate);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorSuccess));
    EXPECT_TRUE(FileExists(Entry()));
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryClean);
    EXPECT_FALSE(FileExists(Entry()));
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(DesktopRegistration, CleanWithoutAnEntryRefreshesNothing) {
    UsePath(true);
    Start();
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryClean);
    EXPECT_TRUE(shell.calls.empty());
}

// The real tool, run with the arguments Update gives it, lists the program for plain text
// in the folder's MIME cache, which GIO and KDE read for "Open With".
TEST_F(DesktopRegistration, TheRealToolListsTheProgramForPlainText) {
    Start();
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kRegistryUpdate);
    ASSERT_EQ(shell.calls.size(), 1u) << "update-desktop-database is not installed";
    const auto& call = shell.calls[0];
    QStringList args;
    for (const std::string& a : call.args) args << QString::fromStdString(a);
    ASSERT_EQ(QProcess::execute(QString::fromStdString(call.program), args), 0);
    const std::string cache = TempEnv::ReadFile(Folder() + "/mimeinfo.cache");
    EXPECT_NE(cache.find("text/plain=vemlo.desktop;"), std::string::npos) << cache;
    // The desktop entry itself passes the desktop's own check.
    EXPECT_EQ(QProcess::execute("desktop-file-validate", {QString::fromStdString(Entry())}), 0);
}

}  // namespace
}  // namespace vemlo::test
