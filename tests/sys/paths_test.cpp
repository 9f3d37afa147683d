// Path helpers: full names made from the text alone, folder and name parts, our folders.
#include "sys/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/temp_env.h"
#include "sys/errors.h"

namespace vemlo {
namespace {

// No name in the table is created on disk, so each result has to come from the text alone: empty
// and "." parts drop out, and ".." takes away the part before it.
TEST(Paths, FullPathNameResolvesDotsAndSlashesByText) {
    test::TempEnv env;  // the current folder is env.work()
    const std::string cwd = env.work();
    // In "/x//y///z" the empty parts go, which leaves "/x/y/z", while "/.." stays at "/" because
    // the root has no parent to step up to.
    const struct {
        const char* name;
        std::string full;
    } cases[] = {
        {"a.txt", cwd + "/a.txt"},
        {"./a.txt", cwd + "/a.txt"},
        {"sub/../a.txt", cwd + "/a.txt"},
        {"/x//y///z", "/x/y/z"},
        {"/x/./y/", "/x/y"},
        {"/..", "/"},
        {"/", "/"},
        {"my file.txt", cwd + "/my file.txt"},
        {"../up.txt", env.root() + "/up.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPathName(c.name), c.full) << c.name;
    // An empty name stays empty and does not turn into the current folder.
    EXPECT_EQ(FullPathName(""), "");
}

TEST(Paths, FolderAndNameParts) {
    EXPECT_EQ(FolderOf("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(FolderOf("/c.txt"), "/");
    EXPECT_EQ(FolderOf("c.txt"), ".");
    EXPECT_EQ(NamePart("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(NamePart("c.txt"), "c.txt");
}

TEST(Paths, XdgFoldersFallBackToTheHomeFolder) {
    test::TempEnv env;
    EXPECT_EQ(ConfigHome(), env.configHome());
    // A relative path in an XDG variable counts as unset, so DataHome gives the folder under home.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DataHome(), env.home() + "/.local/share");
    EXPECT_EQ(ProgramDataFolder(), env.home() + "/.local/share/vemlo");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ConfigHome(), env.home() + "/.config");
}

TEST(Paths, MakeFoldersCreatesParentsAndReportsFailure) {
    test::TempEnv env;
    const std::string deep = env.work() + "/a/b/c";
    ASSERT_TRUE(MakeFolders(deep, 0700));
    EXPECT_TRUE(IsDirectory(deep));
    const std::string file = env.WriteFile("plain", "x");
    EXPECT_FALSE(MakeFolders(file + "/below", 0700));
    // Cleared first, so the code read below must come from the MakeFolders call on a plain file.
    SetLastError(kErrorSuccess);
    EXPECT_FALSE(MakeFolders(file, 0700)) << "a file of that name";
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(SetCurrentDirectory(env.work() + "/missing"));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace vemlo
