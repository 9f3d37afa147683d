// Whole-file reading and mapping: contents and write-through, the reports of each failure,
// nothing left open or locked after a failure, unshared use, and files over 4 GiB.
#include "sys/file_mapping.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fault_fs.h"
#include "support/recording_reporter.h"
#include "support/temp_env.h"
#include "sys/errors.h"

namespace vemlo {
namespace {

int OpenDescriptorCount() {
    // The count includes ".", ".." and the descriptor opendir itself uses, so the number means
    // something only when compared with another count taken the same way.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Whether another open file description can take the exclusive lock right now.
bool LockIsFree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    // An flock lock belongs to the open file description, so this fresh open conflicts even with a
    // lock held by the same process. Closing the descriptor gives up the lock the probe took. A
    // file that cannot be opened counts as not free.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The expected report when a path is named: the error text, a newline, then the path. The tests
// compare it as a whole string.
std::string Text(std::uint32_t code, const std::string& path) {
    return SystemErrorText(code) + "\n" + path;
}

class FileMappingTest : public ::testing::Test {
  protected:
    test::TempEnv env;
    // Reports pile up in texts during a test, so the loops clear it before each case and can then
    // expect exactly one entry.
    test::RecordingReporter reporter;
};

TEST_F(FileMappingTest, MapsTheWholeFileAndWritableChangesReachTheFile) {
    // The explicit length of 7 keeps the zero byte and what follows it; built from the literal
    // alone, the string would stop after "abc".
    const std::string path = env.WriteFile("data.bin", std::string("abc\0def", 7));
    FileMapping m;
    std::uint64_t size = 0;
    std::uint8_t* view = MapWholeFile(m, path, &size, true, reporter);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(reporter.texts.empty());
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(m.size(), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(view), 7), std::string("abc\0def", 7));
    // Index 3 is the zero byte, so the file must end up as "abcXdef" with its length unchanged.
    view[3] = 'X';
    EXPECT_TRUE(FlushMapping(m));
    // The file is read back after the unmap, and the lock is probed last because it is held for as
    // long as the mapping lives.
    UnmapWholeFile(m);
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(test::TempEnv::ReadFile(path), "abcXdef");
    EXPECT_TRUE(LockIsFree(path));
}

TEST_F(FileMappingTest, ReadOnlyMappingAndReadWholeFile) {
    const std::string path = env.WriteFile("r.txt", "hello");
    {
        // The inner scope ends the mapping through the destructor, without UnmapWholeFile, so the
        // check after it shows that the destructor gives up the lock too.
        FileMapping m;
        std::uint64_t size = 0;
        ASSERT_NE(MapWholeFile(m, path, &size, false, reporter), nullptr);
        EXPECT_FALSE(m.writable());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.view()), size), "hello");
        EXPECT_FALSE(LockIsFree(path)) << "held unshared while mapped";
    }  // the destructor unmaps
    EXPECT_TRUE(LockIsFree(path));
    // Reading needs the same lock as mapping, so this has to come after the mapping above is gone.
    const FileBytes bytes = ReadWholeFile(path, reporter);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()), bytes.size()), "hello");
    EXPECT_TRUE(reporter.texts.empty());
}

TEST_F(FileMappingTest, FailureReports) {
    const std::string empty = env.WriteFile("empty", "");
    const std::string missing = env.work() + "/missing";
    const std::string folder = env.work();
    // An empty file is refused as invalid data in both modes, since a mapping of length zero is
    // not possible. The folder is tried read-only, where a plain open would succeed, and must
    // still be refused as access denied.
    const struct {
        std::string path;
        bool writable;
        std::string report;
    } cases[] = {
        {empty, false, Text(kErrorInvalidData, empty)},
        {empty, true, Text(kErrorInvalidData, empty)},
        {missing, false, Text(kErrorFileNotFound, missing)},
        {folder, false, Text(kErrorAccessDenied, folder)},
    };
    for (const auto& c : cases) {
        reporter.texts.clear();
        FileMapping m;
        std::uint64_t size = 12345;
        EXPECT_EQ(MapWholeFile(m, c.path, &size, c.writable, reporter), nullptr) << c.path;
        EXPECT_FALSE(m.IsOpen());
        // Comparing the whole vector proves that there was one report, not merely that the right
        // one is among them.
        EXPECT_EQ(reporter.texts, std::vector<std::string>{c.report}) << c.path;
    }
    // ReadWholeFile names the path only when the open fails.
    const struct {
        std::string path;
        std::string report;
    } reads[] = {
        {empty, SystemErrorText(kErrorInvalidData)},
        {missing, Text(kErrorFileNotFound, missing)},
    };
    // The empty file opens and fails afterwards, so its report is the bare text; the missing one
    // fails at the open and carries its path.
    for (const auto& r : reads) {
        reporter.texts.clear();
        EXPECT_FALSE(ReadWholeFile(r.path, reporter)) << r.path;
        EXPECT_EQ(reporter.texts, std::vector<std::string>{r.report}) << r.path;
    }
}

TEST_F(FileMappingTest, NothingStaysOpenOrLockedAfterAFailure) {
    const std::string empty = env.WriteFile("empty", "");
    // The baseline is taken once the file is written, so a difference at the end can only come
    // from the four failed calls in the loop.
    const int before = OpenDescriptorCount();
    for (bool writable : {false, true}) {
        FileMapping m;
        std::uint64_t size = 0;
        EXPECT_EQ(MapWholeFile(m, empty, &size, writable, reporter), nullptr);
        EXPECT_FALSE(ReadWholeFile(empty, reporter));
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_TRUE(LockIsFree(empty)) << "another program can open it at once";
}

TEST_F(FileMappingTest, ReadOnlyFileWithTheWritableFlagIsAccessDeniedWithThePath) {
    const std::string path = env.WriteFile("readonly.txt", "data");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // An ordinary user is stopped by mode 0444 directly, so the test can run in this process and
    // end here.
    if (::geteuid() != 0) {
        FileMapping m;
        std::uint64_t size = 0;
        EXPECT_EQ(MapWholeFile(m, path, &size, true, reporter), nullptr);
        EXPECT_EQ(reporter.texts, std::vector<std::string>{Text(kErrorAccessDenied, path)});
        return;
    }
    // Root may write any file: try it as an ordinary user in a child process.
    ::chmod(env.root().c_str(), 0755);
    ::chmod(env.work().c_str(), 0755);
    // The child has its own copy of the memory, so its reporter is invisible to the parent. The
    // report text comes back through this pipe and the verdict through the exit status.
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        // The group goes first, because once the user id has changed the process no longer has the
        // right to change its group. Exit 3 makes the parent skip rather than fail.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
        test::RecordingReporter r;
        FileMapping m;
        std::uint64_t size = 0;
        const bool mapped = MapWholeFile(m, path, &size, true, r) != nullptr;
        const std::string text = r.texts.empty() ? "" : r.texts[0];
        // An empty text writes zero bytes and is no error here; the parent's comparison then fails
        // on it. Exit 0 means the mapping was refused, 1 that it was made, and 4 that the pipe
        // failed.
        if (::write(pipeFd[1], text.data(), text.size()) < 0) _exit(4);
        _exit(mapped ? 1 : 0);
    }
    ::close(pipeFd[1]);
    std::string text;
    char buf[256];
    // The loop ends when read returns 0, which happens only when no write end is open any more.
    // That is why the parent closes its own before reading.
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the read-only file was mapped writable";
    EXPECT_EQ(text, Text(kErrorAccessDenied, path));
}

TEST_F(FileMappingTest, AFileLockedByAnotherProcessIsASharingViolationNamingThePath) {
    const std::string path = env.WriteFile("busy.txt", "in use");
    // Two pipes keep the processes in step: ready says that the lock is held, and release keeps
    // the child alive, and so the lock in place, until the parent has made its attempts.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        // The result is sent either way, so a child that could not take the lock answers 'n' and
        // the parent does not wait for nothing.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        if (::write(ready[1], &ok, 1) != 1) _exit(2);
        char c;
        if (::read(release[0], &c, 1) < 0) _exit(2);
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried for the lock; without this the mapping below could win the
    // race and succeed.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // Read-only use is refused as well: a reader does not share the file with a holder of the
    // exclusive lock.
    for (bool writable : {false, true}) {
        reporter.texts.clear();
        FileMapping m;
        std::uint64_t size = 0;
        EXPECT_EQ(MapWholeFile(m, path, &size, writable, reporter), nullptr);
        EXPECT_EQ(reporter.texts, std::vector<std::string>{Text(kErrorSharingViolation, path)});
    }
    reporter.texts.clear();
    EXPECT_FALSE(ReadWholeFile(path, reporter));
    EXPECT_EQ(reporter.texts, std::vector<std::string>{Text(kErrorSharingViolation, path)});
    // The byte lets the child exit, which closes its descriptor and drops the lock. Waiting for
    // that exit makes sure the lock is gone before the file is mapped again.
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    FileMapping m;
    std::uint64_t size = 0;
    EXPECT_NE(MapWholeFile(m, path, &size, true, reporter), nullptr) << "free again once released";
}

TEST_F(FileMappingTest, AMappedFileCannotBeMappedASecondTime) {
    const std::string path = env.WriteFile("once.txt", "x");
    // Both mappings are in one process, so the refusal comes from the two separate opens and not
    // from who owns them. The second asks only to read and is still turned away.
    FileMapping first, second;
    std::uint64_t size = 0;
    ASSERT_NE(MapWholeFile(first, path, &size, true, reporter), nullptr);
    EXPECT_EQ(MapWholeFile(second, path, &size, false, reporter), nullptr);
    EXPECT_EQ(reporter.texts, std::vector<std::string>{Text(kErrorSharingViolation, path)});
}

TEST_F(FileMappingTest, AFileOfMoreThanFourGibibytesMapsWhole) {
    const std::string path = env.work() + "/sparse.bin";
    // The size is 4294979601 bytes. Cut to 32 bits it would be 12305, so a truncated length shows
    // at once. The odd 17 bytes leave the last page partly filled.
    const std::uint64_t size = (std::uint64_t{1} << 32) + 3 * 4096 + 17;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the file system takes no file of this size";
    }
    struct stat st;
    ::fstat(fd, &st);
    // st_blocks counts units of 512 bytes. More than 1 MiB in use for a file that was only given a
    // length means that the holes take real space, and the test would then fill over 4 GiB.
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 > (1u << 20)) {
        ::close(fd);
        GTEST_SKIP() << "the file system has no sparse files";
    }
    // The offset is 4294967396, and its low 32 bits are 100. An offset cut short would land at
    // byte 100, in a hole that reads as zeros instead of "HIGH".
    const std::uint64_t high = (std::uint64_t{1} << 32) + 100;  // past the low 32 bits
    ASSERT_EQ(::pwrite(fd, "HIGH", 4, static_cast<off_t>(high)), 4);
    ::close(fd);

    FileMapping m;
    std::uint64_t mapped = 0;
    std::uint8_t* view = MapWholeFile(m, path, &mapped, true, reporter);
    ASSERT_NE(view, nullptr) << (reporter.texts.empty() ? "" : reporter.texts[0]);
    EXPECT_EQ(mapped, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(view + high), 4), "HIGH");
    // The very last byte of the file is written through the view, so a mapping that stops short of
    // the full size cannot pass.
    view[size - 1] = 'Z';
    EXPECT_TRUE(FlushMapping(m));
    UnmapWholeFile(m);
    // Reads through a new descriptor after the unmap, so the byte has to have reached the file and
    // not just the view.
    const int rfd = ::open(path.c_str(), O_RDONLY);
    char last = 0;
    ASSERT_EQ(::pread(rfd, &last, 1, static_cast<off_t>(size - 1)), 1);
    ::close(rfd);
    EXPECT_EQ(last, 'Z');
}

TEST_F(FileMappingTest, AFileCutShortWhileMappedReadsZerosAndIsReported) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Three pages, so that cutting the file to one leaves whole pages of the view with no file
    // behind them. With pages of 4096 bytes, the read at 2 * page + 7 is at 8199, well past the
    // new end at 4096.
    const std::string path = env.WriteFile("cut.bin", std::string(3 * page, 'x'));
    FileMapping m;
    std::uint64_t size = 0;
    std::uint8_t* view = MapWholeFile(m, path, &size, true, reporter);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(page)), 0);  // another program
    EXPECT_EQ(view[2 * page + 7], 0) << "past the new end: zeros, not SIGBUS";
    view[2 * page + 8] = 'y';  // goes nowhere
    view[1] = 'w';             // still the file's
    // The cut is noticed through the access above and remembered in the mapping. The flush must
    // then fail, though the write to byte 1 did reach the file.
    EXPECT_TRUE(MappingWasCut(m));
    EXPECT_FALSE(FlushMapping(m));
    EXPECT_EQ(SystemErrorText(GetLastError()),
              "The file was changed by another program during the operation.");
    UnmapWholeFile(m);
    // The file is still one page long and has the 'w' but not the 'y': a write past the cut does
    // not make it grow again.
    EXPECT_EQ(test::TempEnv::ReadFile(path), "xw" + std::string(page - 2, 'x'));

    // The next mapping starts clean.
    const std::string other = env.WriteFile("other.bin", "abc");
    // The same FileMapping is used again on purpose, so a mark left from the cut file would show
    // here.
    ASSERT_NE(MapWholeFile(m, other, &size, false, reporter), nullptr);
    EXPECT_FALSE(MappingWasCut(m));
    EXPECT_TRUE(FlushMapping(m));
    UnmapWholeFile(m);
}

TEST_F(FileMappingTest, APageTheDiskCannotGiveIsADiskFaultNotAnotherProgramsChange) {
    test::SmallFileSystem fs(env.work() + "/small", 256 * 1024, 64);
    if (!fs.mounted()) GTEST_SKIP() << "no private mount here";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string path = fs.folder() + "/sparse.bin";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // ftruncate succeeds because holes take no room; the shortage appears only when pages are
    // written.
    ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);  // four times the room there is, all holes
    ::close(fd);
    FileMapping m;
    std::uint64_t size = 0;
    std::uint8_t* view = MapWholeFile(m, path, &size, true, reporter);
    ASSERT_NE(view, nullptr);
    // One byte in each page is enough to make the file system find room for it. With 4096-byte
    // pages that is 256 pages where at most 64 fit, so a later store faults, and the loop must
    // still run to its end.
    for (std::size_t at = 0; at < size; at += page) view[at] = 'z';  // the room runs out
    EXPECT_FALSE(MappingWasCut(m)) << "the file is as long as it was";
    EXPECT_TRUE(MappingFaulted(m));
    EXPECT_FALSE(FlushMapping(m));
    // The length never changed, so the failure must be told as a full disk and not as another
    // program's change.
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    UnmapWholeFile(m);
}

TEST_F(FileMappingTest, AFaultOutsideOurMappingsStillEndsTheProcess) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string guarded = env.WriteFile("guarded.bin", std::string(page, 'g'));
    const std::string plain = env.WriteFile("plain.bin", std::string(2 * page, 'p'));
    // The expected outcome is death by a signal, so it has to happen in a child. The exit codes 2
    // to 5 tell the parent how far a surviving child got.
    const pid_t child = fork();
    if (child == 0) {
        FileMapping m;  // our handler is installed
        std::uint64_t size = 0;
        if (!MapWholeFile(m, guarded, &size, false, reporter)) _exit(2);
        const int fd = ::open(plain.c_str(), O_RDONLY);
        // This mapping is made with mmap directly, so FileMapping knows nothing of it. The
        // volatile type keeps the compiler from dropping or moving the read that has to fault.
        auto* other = static_cast<volatile std::uint8_t*>(
            ::mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, fd, 0));
        if (::ftruncate(::open(plain.c_str(), O_RDWR), 0) != 0) _exit(3);
        // The file is now empty, so touching its second page raises SIGBUS. Exit 4 would mean that
        // the handler supplied zeros for a mapping that is not its own.
        const std::uint8_t b = other[page];
        _exit(b == 0 ? 4 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
}

}  // namespace
}  // namespace vemlo
