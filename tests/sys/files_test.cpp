// Writing a file over an old one and moving without replacing: what is left on every way out
// of a failure, and the identities that tell another program's changes.
#include "sys/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/fault_fs.h"
#include "support/temp_env.h"
#include "sys/errors.h"
#include "sys/paths.h"

namespace vemlo {
namespace {

// The names directly in a folder, dotted ones included, so that a temporary file left behind shows
// up as an extra entry. A set makes the comparison independent of the directory's order.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Writes `bytes`, or only their first half when `failHalfway` (then fails as a full disk).
ContentWriter Writer(const std::string& bytes, bool failHalfway) {
    // The string is captured by reference, so it must outlive the writer; the tests pass local
    // strings that do. Half of the 21-byte fresh text is 10 bytes.
    return [&bytes, failHalfway](int fd) {
        if (!failHalfway) return WriteFully(fd, bytes.data(), bytes.size());
        (void)WriteFully(fd, bytes.data(), bytes.size() / 2);
        // Set after the partial write, so that the code the caller finds is the disk-full one
        // whatever WriteFully left.
        SetLastError(kErrorDiskFull);
        return false;
    };
}

TEST(ReplaceFileContents, AWriteThatFailsHalfWayIsUndoneOrReportedAsDamage) {
    test::TempEnv env;
    const std::string old = "the old text";
    const std::string fresh = "a new and longer text";
    const struct {
        const char* what;
        // A second hard link selects the in-place path: renaming a new file over one name would
        // leave the other name with the old contents.
        bool hardLink;
        bool failHalfway;
        ReplaceResult result;
        bool holdsNew;
    } cases[] = {
        {"rename path, complete", false, false, ReplaceResult::kWritten, true},
        {"rename path, failed", false, true, ReplaceResult::kUnchanged, false},
        {"in place, complete", true, false, ReplaceResult::kWritten, true},
        // The new text is kept before the file is touched: a writer that fails leaves it.
        {"in place, failed", true, true, ReplaceResult::kUnchanged, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = env.WriteFile("doc.txt", old);
        std::set<std::string> expected{"doc.txt"};
        if (c.hardLink) {
            // Clears the second name first, because link fails when its target exists.
            unlink((env.work() + "/other.txt").c_str());
            ASSERT_EQ(link(path.c_str(), (env.work() + "/other.txt").c_str()), 0);
            expected.insert("other.txt");
        }
        // Taken before the call, for the hard-link cases to show that the file was rewritten and
        // not replaced.
        const ino_t inode = IdentityOf(path).inode;
        EXPECT_EQ(ReplaceFileContents(path, fresh.size(), Writer(fresh, c.failHalfway)), c.result);
        const std::string now = test::TempEnv::ReadFile(path);
        if (c.holdsNew) {
            EXPECT_EQ(now, fresh);
        }
        if (c.result == ReplaceResult::kUnchanged) {
            EXPECT_EQ(now, old);
        }
        if (c.result == ReplaceResult::kDamaged) {
            EXPECT_NE(now, old);
        }
        if (c.hardLink) {
            EXPECT_EQ(IdentityOf(path).inode, inode) << "the same file, rewritten";
        }
        // The folder must hold the same names as before on success and on failure alike, so no
        // temporary file may remain.
        EXPECT_EQ(Entries(env.work()), expected);
        // Removing the link gives doc.txt a single name again, so the next case starts from its
        // own setting.
        unlink((env.work() + "/other.txt").c_str());
    }
}

TEST(ReplaceFileContents, ANewFileGetsTheModeAndAnOldOneKeepsItsOwn) {
    test::TempEnv env;
    const std::string made = env.work() + "/made.reg";
    ReplaceOptions options;
    // The same options serve both calls below. The first creates the file with 0600; the second
    // finds it at 0640 and must leave that alone, although 0600 is still asked for.
    options.newFileMode = 0600;
    const std::string text = "text";
    ASSERT_EQ(ReplaceFileContents(made, text.size(), Writer(text, false), options),
              ReplaceResult::kWritten);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    chmod(made.c_str(), 0640);
    ASSERT_EQ(ReplaceFileContents(made, text.size(), Writer(text, false), options),
              ReplaceResult::kWritten);
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A folder is no file to write.
    EXPECT_EQ(ReplaceFileContents(env.work(), 1, Writer(text, false)), ReplaceResult::kUnchanged);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(MoveNoReplace, NeverReplacesAndNeverShowsAPartialCopy) {
    test::TempEnv env;
    const std::string a = env.WriteFile("a.txt", "A");
    const std::string b = env.WriteFile("b.txt", "B");
    EXPECT_FALSE(MoveNoReplace(a, b));
    EXPECT_EQ(GetLastError(), kErrorFileExists);
    EXPECT_EQ(test::TempEnv::ReadFile(b), "B");
    EXPECT_TRUE(MoveNoReplace(a, env.work() + "/c.txt"));
    // The refused move left a.txt usable, and the second one took it to c.txt with no extra entry.
    EXPECT_EQ(Entries(env.work()), (std::set<std::string>{"b.txt", "c.txt"}));

    // Onto another file system: a full one takes nothing, not even a partial copy.
    test::SmallFileSystem fs(env.root() + "/other", 256 << 10, 64);
    if (!fs.mounted()) GTEST_SKIP() << "needs a tmpfs of our own (root)";
    // 600 KiB cannot fit in a file system of 256 KiB. A rename cannot cross file systems, so the
    // move has to copy, and the copy must fail partway.
    const std::string big = env.WriteFile("big.bin", std::string(600 << 10, 'm'));
    EXPECT_FALSE(MoveNoReplace(big, fs.folder() + "/big.bin"));
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    // Neither the target name nor a temporary one may remain, and the source below must still have
    // its full length.
    EXPECT_EQ(Entries(fs.folder()), std::set<std::string>{".filler"});
    EXPECT_EQ(test::TempEnv::ReadFile(big).size(), 600u << 10);
    // With room, the move is complete and the old name goes; an existing name is refused.
    EXPECT_TRUE(MoveNoReplace(b, fs.folder() + "/b.txt"));
    EXPECT_EQ(test::TempEnv::ReadFile(fs.folder() + "/b.txt"), "B");
    EXPECT_FALSE(FileExists(b));
    const std::string c = env.work() + "/c.txt";
    { std::ofstream(fs.folder() + "/c.txt") << "there"; }
    // The refusal has to hold across file systems too, where the move is a copy: both files keep
    // their own contents.
    EXPECT_FALSE(MoveNoReplace(c, fs.folder() + "/c.txt"));
    EXPECT_EQ(test::TempEnv::ReadFile(fs.folder() + "/c.txt"), "there");
    EXPECT_EQ(test::TempEnv::ReadFile(c), "A");
}

TEST(FileIdentity, TellsARewriteAReplacementAndADeletion) {
    test::TempEnv env;
    const std::string path = env.WriteFile("f.txt", "one");
    const FileIdentity loaded = IdentityOf(path);
    ASSERT_TRUE(loaded.exists);
    EXPECT_EQ(IdentityOf(path), loaded);
    // Same size, a moment later: the nanoseconds tell.
    const timespec later[2] = {{0, UTIME_OMIT},
                               {loaded.modifiedSeconds, loaded.modifiedNanoseconds + 1}};
    // UTIME_OMIT leaves the access time as it is; the modification time moves by one nanosecond
    // while size and inode stay the same.
    const timespec now[2] = {{0, UTIME_OMIT}, later[1]};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), now, 0), 0);
    EXPECT_NE(IdentityOf(path), loaded);
    const std::string other = env.WriteFile("g.txt", "one");
    // The other file gets the same size and modification time as the loaded one, so after the
    // rename those two cannot tell them apart and something else, such as the inode, has to.
    const timespec same[2] = {{0, UTIME_OMIT},
                              {loaded.modifiedSeconds, loaded.modifiedNanoseconds}};
    utimensat(AT_FDCWD, other.c_str(), same, 0);
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    EXPECT_NE(IdentityOf(path), loaded) << "another file under the name";
    unlink(path.c_str());
    EXPECT_FALSE(IdentityOf(path).exists);
}

}  // namespace
}  // namespace vemlo
