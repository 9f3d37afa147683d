// The Disk Use scan: what it counts and skips, its file system only, and paths past the
// system's limit.
#include "sys/disk_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_env.h"
#include "support/test_files.h"

namespace vemlo::test {
namespace {

namespace fs = std::filesystem;

// Folder path (relative to the scanned root) -> units, for every folder the tree shows.
std::map<std::string, std::uint64_t> Shown(const DiskTree& tree) {
    std::map<std::string, std::uint64_t> shown;
    if (tree.folders.empty() || tree.folders[0].removed) return shown;
    std::vector<std::uint32_t> todo = {0};
    const std::string root(tree.Name(0));
    while (!todo.empty()) {
        const std::uint32_t f = todo.back();
        todo.pop_back();
        const std::string path = tree.Path(f);
        shown[path == root ? "." : path.substr(root.size() + 1)] = tree.folders[f].units;
        const DiskFolder& d = tree.folders[f];
        for (std::uint32_t c = d.firstChild; c < d.firstChild + d.childCount; ++c)
            if (!tree.folders[c].removed) todo.push_back(c);
    }
    return shown;
}

// Scans in a child process that first runs `prepare` (false: the child cannot, exit 2), and
// reads what it shows back through a pipe.
std::map<std::string, std::uint64_t> ScanInChild(const std::string& root,
                                                 const std::function<bool()>& prepare) {
    int pipes[2];
    EXPECT_EQ(pipe(pipes), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        if (!prepare()) _exit(2);
        std::string out;
        for (const auto& [path, units] : Shown(DiskScan::Run(root)))
            out += path + '\0' + std::to_string(units) + '\0';
        const bool ok = write(pipes[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        _exit(ok ? 0 : 3);
    }
    close(pipes[1]);
    std::string in;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipes[0], buffer, sizeof buffer)) > 0)
        in.append(buffer, static_cast<std::size_t>(n));
    close(pipes[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::map<std::string, std::uint64_t> shown;
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t a = in.find('\0', pos), b = in.find('\0', a + 1);
        shown[in.substr(pos, a - pos)] = std::stoull(in.substr(a + 1, b - a - 1));
        pos = b + 1;
    }
    return shown;
}

// Scans as a user without special rights: root reads every folder, whatever its mode, so
// under root the scan runs in a child that has become "nobody".
std::map<std::string, std::uint64_t> ScanWithoutPrivilege(const std::string& root) {
    if (geteuid() != 0) return Shown(DiskScan::Run(root));
    return ScanInChild(root, [] { return setgid(65534) == 0 && setuid(65534) == 0; });
}

class DiskScanTest : public ::testing::Test {
  protected:
    DiskScanTest() : root(MakeScanRoot(env.root())) {}  // see ScanWithoutPrivilege
    std::string Make(const std::string& folder) { return MakeScanFolder(root, folder); }
    TempEnv env;
    std::string root;
};

TEST_F(DiskScanTest, CountsAndSkipsAsTheRulesSay) {
    WriteSized(Make("bytes255") + "/f", 255);
    WriteSized(Make("bytes256") + "/f", 256);
    const std::string mb = Make("one_mb");
    for (int i = 0; i < 4096; ++i) WriteSized(mb + "/f" + std::to_string(i), 256);
    WriteSized(Make(".cache") + "/f", 1 << 20);
    WriteSized(Make("kept/.hidden_dir") + "/f", 1 << 20);
    WriteSized(root + "/kept/.dotfile", 512);  // a dotted file is counted
    WriteSized(Make("sparse") + "/big", std::uint64_t{4} << 30);
    // 32-bit sums of 256-byte units would wrap past 1 TiB.
    WriteSized(Make("huge") + "/a", std::uint64_t{600} << 30);
    WriteSized(root + "/huge/b", std::uint64_t{600} << 30);
    const std::string locked = Make("locked");
    WriteSized(locked + "/f", 1 << 20);
    chmod(locked.c_str(), 0);
    Make("loop");
    ASSERT_EQ(symlink("..", (root + "/loop/up").c_str()), 0);
    ASSERT_EQ(symlink("sparse/big", (root + "/link_to_big").c_str()), 0);
    const std::string bytes = "\xff\xfe name";  // not UTF-8: kept as it is
    WriteSized(Make(bytes) + "/f", 1024);

    const auto shown = ScanWithoutPrivilege(root);
    struct Case {
        std::string folder;
        bool listed;
        std::uint64_t units;
    } cases[] = {
        {"bytes255", true, 0},
        {"bytes256", true, 1},
        {"one_mb", true, 4096},
        {".cache", false, 0},
        {"kept", true, 2},
        {"kept/.hidden_dir", false, 0},
        {"sparse", true, std::uint64_t{1} << 24},
        {"huge", true, std::uint64_t{1200} << 22},
        {"locked", false, 0},
        {"loop", true, 0},
        {"loop/up", false, 0},
        {bytes, true, 4},
    };
    std::uint64_t sum = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto it = shown.find(c.folder);
        ASSERT_EQ(it != shown.end(), c.listed);
        if (c.listed) {
            EXPECT_EQ(it->second, c.units);
        }
        if (c.listed && c.folder.find('/') == std::string::npos) sum += c.units;
    }
    // The root adds up its folders; links and unlisted folders add nothing.
    EXPECT_EQ(shown.at("."), sum);
    EXPECT_EQ(shown.size(), 9u);
    // 4096 files of 256 bytes make one whole MiB.
    const DiskTree tree = DiskScan::Run(root);
    bool found = false;
    for (std::uint32_t f = 1; f < tree.folders.size(); ++f)
        if (tree.Name(f) == "one_mb") {
            EXPECT_EQ(tree.Caption(f), "0001MB - " + mb);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(DiskScanTest, TheScanStaysOnItsFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    WriteSized(Make("here") + "/f", 1u << 20);
    const std::string mounted = Make("mounted");
    const std::string file = mounted + "/f";
    // A file system of its own, in a mount namespace of the child's own.
    const auto shown = ScanInChild(root, [&] {
        if (unshare(CLONE_NEWNS) != 0) return false;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=4m") != 0) return false;
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
        return fd >= 0 && ftruncate(fd, 2u << 20) == 0 && close(fd) == 0;
    });
    EXPECT_EQ(shown, (std::map<std::string, std::uint64_t>{{".", 4096}, {"here", 4096}}));
}

TEST_F(DiskScanTest, PathsLongerThanTheSystemLimit) {
    // 30 levels of 200-byte names: about 6,000 bytes, past PATH_MAX. Made a level at a time.
    const std::string name(200, 'd');
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(file, 256 * 7), 0);
    close(file);
    close(fd);

    const DiskTree tree = DiskScan::Run(root);
    EXPECT_EQ(tree.folders[0].units, 7u);
    std::uint32_t deepest = 0;
    for (std::uint32_t f = 0; f < tree.folders.size(); ++f)
        if (!tree.folders[f].removed && tree.folders[f].childCount == 0) deepest = f;
    EXPECT_GT(tree.Path(deepest).size(), 4096u);
    EXPECT_EQ(tree.folders[deepest].units, 7u);
    fs::remove_all(root);  // the temporary folder's own removal stops at PATH_MAX
}

}  // namespace
}  // namespace vemlo::test
