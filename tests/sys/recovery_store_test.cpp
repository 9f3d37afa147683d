// The recovery store's format: a copy read back byte for byte, and what a store cut short,
// damaged, made by a newer version, reached through a link or owned by another user gives.
#include "sys/recovery_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "support/temp_env.h"
#include "sys/paths.h"

namespace vemlo {
namespace {

using test::TempEnv;

// Every byte value, CR LF and NUL among them, over more than two blocks.
std::string Sample(std::size_t size) {
    std::string s(size, '\0');
    // The i / 7 term shifts the pattern every seven bytes, so misplaced data shows up: i = 1 gives
    // 131, i = 2 gives 262 & 0xFF = 6, and i = 7 gives 918 & 0xFF = 150.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    // The explicit count of 4 is needed, as the literal would otherwise end at its NUL. Bytes 10
    // to 13 are replaced, hence the minimum size of 14.
    if (size >= 14) s.replace(10, 4, "\r\n\0\xFF", 4);
    return s;
}

// textLength is left alone here; the round-trip test expects it to come back as the number of
// bytes appended.
RecoveryHeader Header(const std::string& name) {
    RecoveryHeader h;
    h.pid = 4242;
    h.processStart = 777;
    h.savedAt = 1766620800;
    h.fileName = name;
    // Five different numbers, so two fields swapped in writing or reading would fail the
    // comparison.
    h.identity = {true, 11, 22, 33, 44, 55};
    return h;
}

// A failed ASSERT leaves only this helper, and the calling test goes on. With an empty text the
// loop never runs, and Commit directly follows Begin.
void WriteStore(const std::string& path, const RecoveryHeader& header, const std::string& text) {
    RecoveryWriter w;
    ASSERT_TRUE(w.Begin(path, header));
    // In uneven pieces, as the slices of a copy give them.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = std::min<std::size_t>(text.size() - at, 300001);
        ASSERT_TRUE(w.Append(text.data() + at, n));
        at += n;
    }
    ASSERT_TRUE(w.Commit());
}

std::string Bytes(const std::string& path) {
    return TempEnv::ReadFile(path);
}
void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 112 bytes in all. The damage cases below count their offsets from this, so giving them a name of
// another length would make them hit the wrong bytes.
constexpr std::size_t kHeaderSize = 96 + 8 + 8;  // with a name of 8 bytes ("/w/a.txt")

TEST(RecoveryStore, ReadsBackTheHeaderAndEveryByte) {
    TempEnv env;
    const std::string path = env.work() + "/unsaved-1-1.vrs";
    // The sizes cover no block at all, a partial one, exactly one full block, and two full blocks
    // with a partial third.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{5}, kRecoveryBlock, 2 * kRecoveryBlock + 12345}) {
        const std::string text = Sample(size);
        // From the second round on, Commit has to replace the store that the round before left at
        // the same path.
        WriteStore(path, Header("/w/a.txt"), text);
        RecoveryHeader h;
        std::string back;
        bool whole = false;
        ASSERT_EQ(ReadRecoveryStore(path, &h, &back, &whole), RecoveryOpen::kOk) << size;
        EXPECT_TRUE(whole);
        EXPECT_EQ(back, text) << size;
        EXPECT_EQ(h.textLength, size);
        EXPECT_EQ(h.fileName, "/w/a.txt");
        EXPECT_EQ(h.pid, 4242);
        EXPECT_EQ(h.processStart, 777u);
        EXPECT_EQ(h.savedAt, 1766620800);
        EXPECT_EQ(h.identity, (FileIdentity{true, 11, 22, 33, 44, 55}));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(FileExists(path + ".tmp"));
    }
}

// A new copy replaces the old one only whole: until Commit the old store is what is read,
// and an abandoned copy leaves it alone.
TEST(RecoveryStore, TheOldCopyStaysUntilTheNewOneIsCommitted) {
    TempEnv env;
    const std::string path = env.work() + "/unsaved-1-1.vrs";
    WriteStore(path, Header("/w/a.txt"), "old text");
    {
        // The inner scope matters: w is destroyed at its end without a Commit, which is what
        // abandons the copy.
        RecoveryWriter w;
        ASSERT_TRUE(w.Begin(path, Header("/w/a.txt")));
        ASSERT_TRUE(w.Append("new", 3));
        std::string back;
        ASSERT_EQ(ReadRecoveryStore(path, nullptr, &back, nullptr), RecoveryOpen::kOk);
        EXPECT_EQ(back, "old text");
    }  // abandoned
    std::string back;
    ASSERT_EQ(ReadRecoveryStore(path, nullptr, &back, nullptr), RecoveryOpen::kOk);
    EXPECT_EQ(back, "old text");
    EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST(RecoveryStore, BadInputIsReadAsFarAsItIsWholeOrRefused) {
    const std::string text = Sample(2 * kRecoveryBlock + 1000);
    // Header, first block and its 8-byte checksum come before it, so block 2 starts at
    // kRecoveryBlock + 120.
    const std::size_t block2 = kHeaderSize + kRecoveryBlock + 8;  // where block 2 starts
    // One way to spoil a good store. spoil runs on the finished file, and whole and bytes are
    // compared only when result is kOk.
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
        RecoveryOpen result;
        std::size_t bytes;  // bytes read back (kOk only)
        bool whole;
    };
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, RecoveryOpen::kOk, text.size(), true},
        {"cut inside the second block",
         [&](const std::string& p) { truncate(p.c_str(), static_cast<off_t>(block2 + 5000)); },
         RecoveryOpen::kOk, kRecoveryBlock, false},
        {"cut after the first block's checksum",
         [&](const std::string& p) { truncate(p.c_str(), static_cast<off_t>(block2)); },
         RecoveryOpen::kOk, kRecoveryBlock, false},
        {"cut before the last checksum ends",
         [&](const std::string& p) {
             // One byte short is enough to lose the last block: its 1000 bytes are all there, but
             // without a full checksum only the two blocks before it are given back.
             truncate(p.c_str(), static_cast<off_t>(Bytes(p).size() - 1));
         },
         RecoveryOpen::kOk, 2 * kRecoveryBlock, false},
        {"a byte of the second block changed",
         [&](const std::string& p) {
             std::string b = Bytes(p);
             // Reading stops at the first block that fails its check, so the first block survives
             // and the third is not returned either.
             b[block2 + 100] ^= 0x01;
             Put(p, b);
         },
         RecoveryOpen::kOk, kRecoveryBlock, false},
        {"the first block damaged",
         [&](const std::string& p) {
             std::string b = Bytes(p);
             // The header is still good, so the result is kOk with no text. The sound blocks after
             // the damaged one are not given back, as they would not be the start of the text.
             b[kHeaderSize + 3] ^= 0x40;
             Put(p, b);
         },
         RecoveryOpen::kOk, 0, false},
        {"two blocks swapped",
         [&](const std::string& p) {
             std::string b = Bytes(p);
             // Each block moves together with its 8 checksum bytes, so a checksum over the block's
             // data alone would still match. Getting nothing back shows that a block's place
             // counts too.
             const std::size_t n = kRecoveryBlock + 8;
             const std::string first = b.substr(kHeaderSize, n);
             b.replace(kHeaderSize, n, b.substr(kHeaderSize + n, n));
             b.replace(kHeaderSize + n, n, first);
             Put(p, b);
         },
         RecoveryOpen::kOk, 0, false},
        {"cut inside the header", [](const std::string& p) { truncate(p.c_str(), 50); },
         RecoveryOpen::kDamaged, 0, false},
        {"empty", [](const std::string& p) { truncate(p.c_str(), 0); }, RecoveryOpen::kDamaged, 0,
         false},
        {"a byte of the file name changed",
         [](const std::string& p) {
             std::string b = Bytes(p);
             // The name starts at byte 96, so this is its second character: "/w/a.txt" becomes
             // "/W/a.txt". A damaged header refuses the whole store, unlike a damaged block.
             b[97] ^= 0x20;
             Put(p, b);
         },
         RecoveryOpen::kDamaged, 0, false},
        {"not a store", [](const std::string& p) { Put(p, std::string(4096, 'x')); },
         RecoveryOpen::kDamaged, 0, false},
        {"made by a newer version",
         [](const std::string& p) {
             std::string b = Bytes(p);
             // Nothing else in the header is adjusted to the new version byte, and still the
             // answer must be kNewerVersion and not kDamaged.
             b[8] = static_cast<char>(kRecoveryVersion + 1);
             Put(p, b);
         },
         RecoveryOpen::kNewerVersion, 0, false},
        {"a symbolic link to a good store",
         [](const std::string& p) {
             // The link leads to an intact store, so the refusal can only be due to the link
             // itself.
             rename(p.c_str(), (p + ".real").c_str());
             symlink((p + ".real").c_str(), p.c_str());
         },
         RecoveryOpen::kNotOurs, 0, false},
        {"a folder",
         [](const std::string& p) {
             unlink(p.c_str());
             mkdir(p.c_str(), 0700);
         },
         RecoveryOpen::kNotOurs, 0, false},
        {"missing", [](const std::string& p) { unlink(p.c_str()); }, RecoveryOpen::kMissing, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new environment for each case, so that a link, folder or missing file from one does
        // not reach the next.
        TempEnv env;
        const std::string path = env.work() + "/unsaved-1-1.vrs";
        WriteStore(path, Header("/w/a.txt"), text);
        c.spoil(path);
        std::string back;
        bool whole = false;
        ASSERT_EQ(ReadRecoveryStore(path, nullptr, &back, &whole), c.result);
        if (c.result != RecoveryOpen::kOk) continue;
        EXPECT_EQ(whole, c.whole);
        ASSERT_EQ(back.size(), c.bytes);
        EXPECT_EQ(back, text.substr(0, c.bytes));
    }
}

// Another user's file is never read, even a good store (needs root to make one).
TEST(RecoveryStore, AnotherUsersStoreIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    TempEnv env;
    const std::string path = env.work() + "/unsaved-1-1.vrs";
    WriteStore(path, Header(""), "secret");
    // The test runs as root, which could read the file whatever its mode, so the refusal has to
    // come from its owner.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    std::string back;
    EXPECT_EQ(ReadRecoveryStore(path, nullptr, &back, nullptr), RecoveryOpen::kNotOurs);
    EXPECT_TRUE(back.empty());
}

// A store's writer runs only while its process id and start time both match.
TEST(RecoveryStore, TheWriterIsKnownByItsIdAndStartTime) {
    RecoveryHeader h;
    h.pid = getpid();
    h.processStart = ProcessStartTime(h.pid);
    // A start time of 0 would mean that this process was not found, and the checks below would
    // prove nothing.
    ASSERT_NE(h.processStart, 0u);
    EXPECT_TRUE(StoreWriterRunning(h));
    h.processStart += 1;  // the same id, reused by another process
    EXPECT_FALSE(StoreWriterRunning(h));
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // The child has to be reaped: until then it remains as a zombie and its id is still taken.
    waitpid(child, nullptr, 0);
    h.pid = child;
    EXPECT_FALSE(StoreWriterRunning(h));
}

TEST(RecoveryStore, StoresAreFoundByName) {
    TempEnv env;
    const std::string folder = env.work();
    // The names carry 1 while the header's pid is 4242, and both stores are still expected in the
    // list.
    WriteStore(folder + "/unsaved-1-1.vrs", Header(""), "a");
    WriteStore(folder + "/unsaved-1-2.vrs", Header(""), "b");
    std::ofstream(folder + "/direct-1.rec") << "another record";
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    // Two unfinished copies that differ in the process id in their names: one process is gone, the
    // other is this test. Only the first counts as abandoned, since the other could still be in
    // the making.
    const std::string dead = folder + "/unsaved-" + std::to_string(child) + "-1.vrs.tmp";
    const std::string live = folder + "/unsaved-" + std::to_string(getpid()) + "-9.vrs.tmp";
    std::ofstream(dead) << "half";
    std::ofstream(live) << "half";
    EXPECT_EQ(FindRecoveryStores(folder),
              (std::vector<std::string>{folder + "/unsaved-1-1.vrs", folder + "/unsaved-1-2.vrs"}));
    EXPECT_EQ(FindAbandonedRecoveryCopies(folder), std::vector<std::string>{dead});
}

}  // namespace
}  // namespace vemlo
