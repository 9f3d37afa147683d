// The registry store: values and keys as stored, file modes, sharing between instances,
// damaged and unusable databases, and the export text.
#include "sys/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_env.h"
#include "sys/errors.h"

namespace vemlo {
namespace {

constexpr auto kUser = RegistryRoot::CurrentUser;
constexpr std::string_view kKey = "Software\\Kestovan\\Vemlo";

// Takes ints so that values such as 0xFF can be written without a cast at each use.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Reads a whole value, or nullopt with the last error left.
std::optional<std::string> Value(Registry& reg, std::string_view name,
                                 std::uint32_t* type = nullptr, std::string_view key = kKey) {
    // Filled with a pattern so that bytes ReadValue reports but does not write would show up as
    // 0x55. A value longer than 4096 bytes comes back as nullopt, with kErrorMoreData as the last
    // error.
    std::string buffer(4096, '\x55');
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    if (!reg.ReadValue(kUser, key, name, buffer.data(), &size, type)) return std::nullopt;
    buffer.resize(size);
    return buffer;
}

// The rows of one SQL query against the database file, columns joined by '|'.
std::vector<std::string> Query(const std::string& path, const char* sql) {
    // Opens its own read-only connection, so a test sees what is committed in the file and not
    // what a Registry object might hold.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The check of s keeps a failed prepare, already reported above, from stepping a null
    // statement.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            if (i) row += '|';
            // SQLite gives a null pointer for an empty blob as well as for NULL, so both become an
            // empty column. Asking for the blob before its size matters, since the call may
            // convert the value: an INTEGER 1 is read as the text "1".
            const void* p = sqlite3_column_blob(s, i);
            row.append(p ? static_cast<const char*>(p) : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified. After sorting, "registry.db" comes before any longer name
    // that begins with it, which the damaged-database test relies on.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own env, and so its own database path. The member is built before the test
// body runs, so a Registry made there with the default path finds the environment already set.
class RegistryTest : public ::testing::Test {
  protected:
    std::string Folder() const { return env.configHome() + "/vemlo"; }
    std::string DbPath() const { return Folder() + "/registry.db"; }

    test::TempEnv env;
};

TEST_F(RegistryTest, DefaultPathFollowsTheEnvironment) {
    EXPECT_EQ(Registry().Path(), DbPath());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Registry::DefaultPath(), env.home() + "/.config/vemlo/registry.db");
}

TEST_F(RegistryTest, ValuesRoundTripByteForByte) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string data;
    };
    // Covers zero bytes inside data, a value of no length, bytes that are not valid UTF-8, and the
    // empty name. The string sizes count the final zero byte: 13 + 1 for the path and 8 for
    // "default".
    const Case cases[] = {
        {"VEMLO", kRegBinary, Bytes({0x00, 0xFF, 0x00, 0x7F, 0x80, 0xFE, 0x00})},
        {"empty", kRegBinary, ""},
        {"10001", kRegSz, std::string("/home/u/dir\xE9\xFF", 13) + '\0'},
        {"", kRegSz, std::string("default", 8)},
    };
    Registry reg;
    for (const auto& c : cases) {
        const bool written = c.type == kRegBinary
                                 ? reg.WriteBinary(kUser, kKey, c.name, c.data.data(),
                                                   static_cast<std::uint32_t>(c.data.size()))
                                 : reg.WriteString(kUser, kKey, c.name, c.data.data(),
                                                   static_cast<std::uint32_t>(c.data.size()));
        ASSERT_TRUE(written) << c.name;
    }
    // Reading starts only after all the writes, so a value that overwrote another would be
    // noticed.
    for (const auto& c : cases) {
        std::uint32_t type = 0;
        EXPECT_EQ(Value(reg, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // An update replaces the bytes and the type.
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "VEMLO", "now text"));
    std::uint32_t type = 0;
    // Nine bytes: the eight of the text and the zero byte that WriteText adds.
    EXPECT_EQ(Value(reg, "VEMLO", &type), std::string("now text", 9));
    EXPECT_EQ(type, kRegSz);
}

// Pins down the format on disk. A change to a table, a type number or a root's name fails here,
// where a round trip through Registry alone would still pass.
TEST_F(RegistryTest, StoresTheSchemaKeysTypesAndBytes) {
    Registry reg;
    const std::string record = Bytes({0xFF, 0x00, 0xFE});
    ASSERT_TRUE(reg.WriteBinary(kUser, kKey, "VEMLO", record.data(), 3));
    ASSERT_TRUE(reg.WriteString(kUser, kKey, "10001", "/tmp", 5));
    ASSERT_TRUE(reg.WriteText(RegistryRoot::ClassesRoot, "VEMLO\\shell\\open\\command", "",
                              "\"/usr/bin/vemlo\" \"%1\""));

    // The last column is the place in the primary key, 0 meaning none. notnull is quoted because
    // it is also an SQL keyword in SQLite.
    EXPECT_EQ(Query(DbPath(),
                    "SELECT name, type, \"notnull\", pk FROM "
                    "pragma_table_info('registry_keys')"),
              (std::vector<std::string>{"root|TEXT|1|1", "key|TEXT|1|2"}));
    EXPECT_EQ(Query(DbPath(),
                    "SELECT name, type, \"notnull\", pk FROM "
                    "pragma_table_info('registry_values')"),
              (std::vector<std::string>{"root|TEXT|1|1", "key|TEXT|1|2", "name|TEXT|1|3",
                                        "type|INTEGER|1|0", "data|BLOB|1|0"}));
    // Each parent has a row of its own: the one value written under "VEMLO\shell\open\command"
    // accounts for four key rows.
    EXPECT_EQ(
        Query(DbPath(), "SELECT root, key FROM registry_keys ORDER BY root, key"),
        (std::vector<std::string>{
            "HKEY_CLASSES_ROOT|VEMLO", "HKEY_CLASSES_ROOT|VEMLO\\shell",
            "HKEY_CLASSES_ROOT|VEMLO\\shell\\open", "HKEY_CLASSES_ROOT|VEMLO\\shell\\open\\command",
            "HKEY_CURRENT_USER|Software", "HKEY_CURRENT_USER|Software\\Kestovan",
            "HKEY_CURRENT_USER|Software\\Kestovan\\Vemlo"}));
    // typeof shows that strings are stored as blobs too, so length counts bytes: the command is 21
    // characters plus its zero byte, 22 in all.
    EXPECT_EQ(Query(DbPath(),
                    "SELECT root, key, name, type, typeof(data), length(data), "
                    "hex(data) FROM registry_values ORDER BY root, name"),
              (std::vector<std::string>{
                  "HKEY_CLASSES_ROOT|VEMLO\\shell\\open\\command||1|blob|22|"
                  "222F7573722F62696E2F76656D6C6F222022253122"
                  "00",
                  "HKEY_CURRENT_USER|Software\\Kestovan\\Vemlo|10001|1|blob|5|2F746D7000",
                  "HKEY_CURRENT_USER|Software\\Kestovan\\Vemlo|VEMLO|3|blob|3|FF00FE"}));
}

TEST_F(RegistryTest, StringsAlwaysEndWithTheirZeroByte) {
    Registry reg;
    ASSERT_TRUE(reg.WriteString(kUser, kKey, "a", "abc", 3));  // size without terminator
    ASSERT_TRUE(reg.WriteString(kUser, kKey, "b", nullptr, 0));
    EXPECT_EQ(Value(reg, "a"), std::string("abc", 4));
    EXPECT_EQ(Value(reg, "b"), std::string(1, '\0'));

    // Starts with other text, so a read that reported success without filling it in would be
    // caught.
    std::string text = "stale";
    ASSERT_TRUE(reg.ReadString(kUser, kKey, "a", text));
    EXPECT_EQ(text, "abc");
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "long", std::string(260, 'x')));
    EXPECT_FALSE(reg.ReadString(kUser, kKey, "long", text));  // 261 bytes > 260
    EXPECT_EQ(GetLastError(), kErrorMoreData);
    // A failed read leaves the caller's string as it was, here with the result of the earlier
    // read.
    EXPECT_EQ(text, "abc");
    ASSERT_TRUE(reg.ReadString(kUser, kKey, "long", text, 261));
    EXPECT_EQ(text, std::string(260, 'x'));
    EXPECT_FALSE(reg.ReadString(kUser, kKey, "missing", text));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(RegistryTest, BufferSizeInAndOut) {
    Registry reg;
    const std::string data(216, '\xAB');
    ASSERT_TRUE(reg.WriteBinary(kUser, kKey, "VEMLO", data.data(), 216));

    char buffer[344];
    // The pattern lets the check of buffer[216] below tell an untouched byte from one that was
    // overwritten.
    std::memset(buffer, 0x11, sizeof buffer);
    std::uint32_t size = 100;
    EXPECT_FALSE(reg.ReadValue(kUser, kKey, "VEMLO", buffer, &size));
    EXPECT_EQ(GetLastError(), kErrorMoreData);
    EXPECT_EQ(size, 216u);  // the size it needs

    size = 344;  // a larger buffer: only the stored bytes are written
    std::uint32_t type = 0;
    ASSERT_TRUE(reg.ReadValue(kUser, kKey, "VEMLO", buffer, &size, &type));
    EXPECT_EQ(size, 216u);
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(std::string(buffer, 216), data);
    EXPECT_EQ(buffer[216], '\x11');

    size = 0;  // no buffer: the size only
    ASSERT_TRUE(reg.ReadValue(kUser, kKey, "VEMLO", nullptr, &size));
    EXPECT_EQ(size, 216u);

    // size is both input and output, so it is set again before each call; the last one left 216 in
    // it.
    size = sizeof buffer;
    EXPECT_FALSE(reg.ReadValue(kUser, kKey, "nothing", buffer, &size));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(RegistryTest, KeysAreCreatedWithParentsAndDeletedWithValues) {
    Registry reg;
    EXPECT_FALSE(reg.OpenKey(kUser, kKey));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(reg.DeleteKey(kUser, kKey));  // nothing to delete: no database made
    EXPECT_FALSE(reg.DeleteValue(kUser, kKey, "VEMLO"));
    EXPECT_FALSE(std::filesystem::exists(DbPath()));

    ASSERT_TRUE(reg.CreateKey(kUser, kKey));
    for (const char* key : {"Software", "Software\\Kestovan", "Software\\Kestovan\\Vemlo"})
        EXPECT_TRUE(reg.OpenKey(kUser, key)) << key;
    EXPECT_FALSE(reg.OpenKey(RegistryRoot::ClassesRoot, kKey));  // roots are separate

    // Sets up what the delete must tell apart: the key's own value, a subkey, a sibling with a
    // longer name, and the parent.
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "10001", "/tmp"));
    ASSERT_TRUE(reg.WriteText(kUser, "Software\\Kestovan\\Vemlo\\Sub", "x", "1"));
    ASSERT_TRUE(reg.WriteText(kUser, "Software\\Kestovan\\Vemlo2", "keep", "1"));
    ASSERT_TRUE(reg.WriteText(kUser, "Software\\Kestovan", "keep", "1"));

    EXPECT_TRUE(reg.DeleteValue(kUser, kKey, "10001"));
    EXPECT_FALSE(Value(reg, "10001"));
    EXPECT_FALSE(reg.DeleteValue(kUser, kKey, "10001"));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);

    // The key needs a value again, since the only one it had was just deleted.
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "30001", "/a"));
    EXPECT_TRUE(reg.DeleteKey(kUser, kKey));
    EXPECT_FALSE(reg.OpenKey(kUser, kKey));
    // Deleting a key takes its subkeys and their values along.
    EXPECT_FALSE(reg.OpenKey(kUser, "Software\\Kestovan\\Vemlo\\Sub"));
    EXPECT_FALSE(Value(reg, "30001"));
    EXPECT_FALSE(Value(reg, "x", nullptr, "Software\\Kestovan\\Vemlo\\Sub"));
    // The parents and a sibling whose name merely starts the same stay.
    EXPECT_TRUE(reg.OpenKey(kUser, "Software\\Kestovan"));
    EXPECT_TRUE(Value(reg, "keep", nullptr, "Software\\Kestovan"));
    EXPECT_TRUE(Value(reg, "keep", nullptr, "Software\\Kestovan\\Vemlo2"));
    EXPECT_FALSE(reg.DeleteKey(kUser, kKey));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    // A value written after the delete brings the key back with that one value.
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "40001", "/b"));
    // Only the new name may be listed: had the delete left the row of "30001" behind, it would
    // reappear with the key.
    EXPECT_EQ(Query(DbPath(),
                    "SELECT name FROM registry_values WHERE key = "
                    "'Software\\Kestovan\\Vemlo'"),
              std::vector<std::string>{"40001"});
}

TEST_F(RegistryTest, MalformedKeyPathsAreRefused) {
    Registry reg;
    // A backslash at the start, at the end, or doubled each makes an empty part in the path. The
    // write must refuse it just as CreateKey does.
    for (const char* key : {"\\Software", "Software\\", "Software\\\\Kestovan"}) {
        EXPECT_FALSE(reg.CreateKey(kUser, key)) << key;
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
        EXPECT_FALSE(reg.WriteText(kUser, key, "a", "b")) << key;
    }
    EXPECT_TRUE(reg.OpenKey(kUser, ""));  // the root itself
}

TEST_F(RegistryTest, FolderAndFileAreCreatedPrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        // The folder has to go each time, or the later rounds would only see the modes set in the
        // first.
        std::filesystem::remove_all(Folder());
        const mode_t old = umask(mask);
        Registry reg;
        const bool ok = reg.WriteText(kUser, kKey, "a", "b");
        // The mask belongs to the whole process, so it is put back before the ASSERT, which could
        // leave the test early.
        umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(Mode(Folder()), 0700u) << "umask " << mask;
        EXPECT_EQ(Mode(DbPath()), 0600u) << "umask " << mask;
        // Checked while reg still exists: no journal or other side file may stay next to the
        // database.
        EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"registry.db"});
    }
}

TEST_F(RegistryTest, MissingConfigParentsAreCreatedToo) {
    // Neither "new" nor "config" exists yet, so the write has to make more than its own folder.
    setenv("XDG_CONFIG_HOME", (env.root() + "/new/config").c_str(), 1);
    Registry reg;
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "a", "b"));
    EXPECT_EQ(Mode(env.root() + "/new/config"), 0700u);
    EXPECT_EQ(Mode(env.root() + "/new/config/vemlo/registry.db"), 0600u);
}

TEST_F(RegistryTest, TwoObjectsOnOneFileSeeEachOtherAtOnce) {
    Registry first, second;
    ASSERT_TRUE(first.WriteText(kUser, kKey, "10001", "/one"));
    std::string text;
    ASSERT_TRUE(second.ReadString(kUser, kKey, "10001", text));
    EXPECT_EQ(text, "/one");
    ASSERT_TRUE(second.WriteText(kUser, kKey, "10001", "/two"));
    // first has already used this value, so returning "/one" from a copy kept in memory would fail
    // here.
    ASSERT_TRUE(first.ReadString(kUser, kKey, "10001", text));
    EXPECT_EQ(text, "/two");
    ASSERT_TRUE(second.DeleteKey(kUser, kKey));
    EXPECT_FALSE(first.ReadString(kUser, kKey, "10001", text));
}

// Each writer counts the calls that failed; none may fail, however the two interleave.
int WriteLoop(const std::string& path, const std::string& prefix, int count) {
    // Each writer makes its own Registry, after the fork in the child's case, because an SQLite
    // connection must not be carried across a fork.
    Registry reg(path);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        std::uint32_t value = static_cast<std::uint32_t>(i);
        if (!reg.WriteBinary(kUser, kKey, name, &value, sizeof value)) ++failures;
        // All writers update this one row to make them compete for it. Its final value depends on
        // timing, so it is not checked.
        if (!reg.WriteBinary(kUser, kKey, "shared", &value, sizeof value)) ++failures;
        std::uint32_t back = 0, size = sizeof back;
        if (!reg.ReadValue(kUser, kKey, name, &back, &size) || back != value) ++failures;
        // Deletes every tenth name, 0, 10 and so on up to 140 for a count of 150, so deletes are
        // mixed in with the writes.
        if (i % 10 == 0 && !reg.DeleteValue(kUser, kKey, name)) ++failures;
    }
    return failures;
}

TEST_F(RegistryTest, ConcurrentWritersNeverSeeALockedDatabase) {
    constexpr int kCount = 150;
    const std::string path = DbPath();
    // Another process and another thread at once against this one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // An exit status keeps only 8 bits. One loop can count up to 3 * 150 + 15 = 465 failures, and
    // without the cap 256 of them would look like 0.
    if (child == 0) _exit(std::min(WriteLoop(path, "p", kCount), 100));
    std::atomic<int> threadFailures = 0;
    // Started after the fork, since a child process gets only the thread that called fork, along
    // with any lock another thread held at that moment.
    std::thread thread([&] { threadFailures = WriteLoop(path, "t", kCount); });
    const int failures = WriteLoop(path, "m", kCount);
    thread.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(threadFailures, 0);
    EXPECT_EQ(failures, 0);

    Registry reg;
    for (const char* prefix : {"p", "t", "m"}) {
        EXPECT_FALSE(Value(reg, std::string(prefix) + "0"));  // deleted
        // The last number is 149, which is 0x95, stored as the four bytes of a little-endian
        // integer. It is not a multiple of ten, so it was never deleted.
        EXPECT_EQ(Value(reg, std::string(prefix) + std::to_string(kCount - 1)),
                  std::string("\x95\0\0\0", 4));
    }
    EXPECT_EQ(Query(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// A database that SQLite cannot use: reads find nothing and leave it alone; the next write
// moves it aside untouched and starts a fresh one.
class DamagedRegistryTest : public RegistryTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // A real database cut down to a few bytes, or cut in the middle of its pages.
    std::string Damaged(const std::string& kind) {
        if (kind == "garbage") return std::string(5000, '\x5A');
        if (kind == "text") return "not a database\n";
        Registry reg;
        // Large enough to spread over several database pages, so that cutting the file in half
        // loses part of the content.
        const std::string big(20000, '\x42');
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(reg.WriteBinary(kUser, kKey, "VEMLO", big.data(), 20000));
        EXPECT_TRUE(reg.WriteText(kUser, kKey, "10001", "/tmp"));
        std::string bytes = test::TempEnv::ReadFile(DbPath());
        std::filesystem::remove(DbPath());
        // Shorter than the 100-byte header with which an SQLite file begins.
        if (kind == "header") return bytes.substr(0, 60);
        return bytes.substr(0, bytes.size() / 2);  // "half"
    }
};

TEST_P(DamagedRegistryTest, ReadsFindNothingAndTheNextWriteStartsAfresh) {
    const std::string bytes = Damaged(GetParam());
    std::filesystem::create_directories(Folder());
    env.WriteFile(DbPath(), bytes);

    Registry reg;
    std::string text;
    EXPECT_FALSE(Value(reg, "VEMLO"));
    // To a reader, a damaged database looks the same as one without the value.
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(reg.ReadString(kUser, kKey, "10001", text));
    // Compared after the failed reads and before any write, since the next write is what moves the
    // file.
    EXPECT_EQ(test::TempEnv::ReadFile(DbPath()), bytes);  // reads change nothing

    ASSERT_TRUE(reg.WriteText(kUser, kKey, "30001", "/new"));
    ASSERT_TRUE(reg.ReadString(kUser, kKey, "30001", text));
    EXPECT_EQ(text, "/new");
    EXPECT_FALSE(Value(reg, "VEMLO"));
    EXPECT_EQ(Mode(DbPath()), 0600u);

    std::vector<std::string> names = FilesIn(Folder());
    // Exactly two files: the fresh database and the old one under its new name.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "registry.db");
    EXPECT_TRUE(names[1].starts_with("registry.db.corrupt-")) << names[1];
    // The old file keeps every byte, so whatever it still holds is not lost.
    EXPECT_EQ(test::TempEnv::ReadFile(Folder() + "/" + names[1]), bytes);

    // The fresh database is a good one: a second write does not move it aside again.
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "30002", "/again"));
    EXPECT_EQ(FilesIn(Folder()).size(), 2u);
}

// Each name selects a branch in Damaged; "half" is the one that falls through to the last return,
// as would any name not handled there.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedRegistryTest,
                         ::testing::Values("garbage", "text", "header", "half"));

TEST_F(RegistryTest, AConfigPathThatIsAFileFailsQuietly) {
    // Works as root too: no folder can be made below a regular file.
    const std::string file = env.WriteFile("plain", "x");
    // The path now runs through a regular file, so the folder for the database cannot be made.
    setenv("XDG_CONFIG_HOME", file.c_str(), 1);
    Registry reg;
    const std::string data = "abc";
    EXPECT_FALSE(reg.WriteBinary(kUser, kKey, "VEMLO", data.data(), 3));
    // Which error it is stays open here; it only must not be success.
    EXPECT_NE(GetLastError(), kErrorSuccess);
    EXPECT_FALSE(reg.CreateKey(kUser, kKey));
    EXPECT_FALSE(Value(reg, "VEMLO"));
    EXPECT_FALSE(reg.OpenKey(kUser, kKey));
    EXPECT_EQ(reg.ExportKey(kUser, kKey), "");
}

TEST_F(RegistryTest, AnUnwritableConfigFolderFailsQuietly) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    std::filesystem::create_directories(Folder());
    Registry reg;
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "kept", "1"));
    // With the file gone, the write has to create it again, and that needs write permission on the
    // folder. An object that went on using the removed file would not fail as expected.
    std::filesystem::remove(DbPath());
    chmod(Folder().c_str(), 0500);
    EXPECT_FALSE(reg.WriteText(kUser, kKey, "a", "b"));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_FALSE(Value(reg, "a"));
    // Restored so that the folder's contents can be removed again by a user who is not root.
    chmod(Folder().c_str(), 0700);
}

TEST_F(RegistryTest, ExportUsesTheRegistryEditorFormat) {
    Registry reg;
    std::string record;
    // Multiples of 9, cut to a byte: the last is 29 * 9 = 261, which is stored as 05.
    for (int i = 0; i < 30; ++i) record += static_cast<char>(i * 9);
    ASSERT_TRUE(reg.WriteBinary(kUser, kKey, "VEMLO", record.data(), 30));
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "10001", "C:\\My \"Files\""));
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "", "default"));
    ASSERT_TRUE(reg.WriteBinary(kUser, kKey, "empty", "", 0));
    // Four bytes: a, zero, b, zero. Quoted text cannot show the inner zero, so the export falls
    // back to hex(1).
    const std::string odd("a\0b", 4);  // a string holding a zero byte inside
    ASSERT_TRUE(reg.WriteString(kUser, kKey, "odd", odd.data(), 4));
    ASSERT_TRUE(reg.WriteText(kUser, "Software\\Kestovan\\Vemlo\\Sub", "x", "1"));
    // This key starts with the same text but is no subkey, so it must be missing from the export.
    // Only names that go on with a backslash belong to it.
    ASSERT_TRUE(reg.WriteText(kUser, "Software\\Kestovan\\Vemlo A", "y", "2"));
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "VEMLO2", "later"));
    // Values are listed in the order in which they were first written, so this update changes the
    // text but leaves "10001" in second place.
    ASSERT_TRUE(reg.WriteText(kUser, kKey, "10001", "C:\\"));  // keeps its place

    const std::string expected =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Kestovan\\Vemlo]\r\n"
        "\"VEMLO\"=hex:00,09,12,1b,24,2d,36,3f,48,51,5a,63,6c,75,7e,87,90,99,a2,ab,b4,bd,\\\r\n"
        "  c6,cf,d8,e1,ea,f3,fc,05\r\n"
        "\"10001\"=\"C:\\\\\"\r\n"
        "@=\"default\"\r\n"
        "\"empty\"=hex:\r\n"
        "\"odd\"=hex(1):61,00,62,00\r\n"
        "\"VEMLO2\"=\"later\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Kestovan\\Vemlo\\Sub]\r\n"
        "\"x\"=\"1\"\r\n"
        "\r\n";
    EXPECT_EQ(reg.ExportKey(kUser, kKey), expected);

    ASSERT_TRUE(reg.WriteText(kUser, kKey, "q", "say \"hi\"\\"));
    EXPECT_NE(reg.ExportKey(kUser, kKey).find("\"q\"=\"say \\\"hi\\\"\\\\\"\r\n"),
              std::string::npos);
    // A missing key gives empty text, and the last error tells why.
    EXPECT_EQ(reg.ExportKey(kUser, "Software\\Nobody"), "");
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

// Blank lines are kept as empty strings, which the wrapping test uses to find the end of a value.
// Text after the last CR LF is dropped.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string_view::npos) break;
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST_F(RegistryTest, ExportWrapsLongValuesWithinEightyColumns) {
    Registry reg;
    // Chosen around the line breaks: 22 bytes fill the first line and 23 start a second; 47 = 22 +
    // 25 fill two lines and 48 start a third.
    for (const std::uint32_t size : {1u, 21u, 22u, 23u, 47u, 48u, 216u}) {
        std::string data;
        for (std::uint32_t i = 0; i < size; ++i) data += static_cast<char>(i);
        ASSERT_TRUE(reg.WriteBinary(kUser, kKey, "VEMLO", data.data(), size));
        const std::vector<std::string> lines = Lines(reg.ExportKey(kUser, kKey));
        // The title, a blank line and the key's name come first, so the value begins at index 3.
        ASSERT_GE(lines.size(), 4u);
        ASSERT_TRUE(lines[3].starts_with("\"VEMLO\"=hex:")) << size;
        // Lines 3.. up to the blank line hold the value; joined, they give every byte.
        std::string joined;
        std::size_t count = 0;
        for (std::size_t i = 3; i < lines.size() && !lines[i].empty(); ++i, ++count) {
            const std::string& line = lines[i];
            EXPECT_LE(line.size(), 80u) << size;
            const bool last = i + 1 == lines.size() || lines[i + 1].empty();
            if (!last) {
                EXPECT_TRUE(line.ends_with(",\\")) << size << ": " << line;
            }
            if (i > 3) {
                EXPECT_TRUE(line.starts_with("  ")) << size;
            }
            // The first line loses the 12 characters of "VEMLO"=hex: with its quotes, the others
            // their two spaces.
            joined += i == 3 ? line.substr(12) : line.substr(2);
            // Removes only the backslash. The comma before it stays and separates this line's last
            // byte from the next line's first.
            if (!last) joined.pop_back();
        }
        std::string hex;
        for (std::uint32_t i = 0; i < size; ++i) {
            static const char kDigits[] = "0123456789abcdef";
            if (i) hex += ',';
            hex += kDigits[i >> 4 & 15];
            hex += kDigits[i & 15];
        }
        EXPECT_EQ(joined, hex) << size;
        // 22 bytes fit on the first line, 25 on each further one.
        EXPECT_EQ(count, size <= 22 ? 1u : 2 + (size - 23) / 25) << size;
    }
}

}  // namespace
}  // namespace vemlo
