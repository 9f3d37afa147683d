// The registry store on SQLite: one connection and one transaction per call.
#include "sys/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "sys/errors.h"
#include "sys/paths.h"

namespace vemlo {

namespace {

// Another instance may hold the write lock for a moment (its own write, or a reader that
// is between steps): wait for it instead of failing.
// Long enough for another instance's write to end, short enough that a database held by
// some other program does not freeze the window (at exit, say) before we report it.
constexpr int kBusyTimeoutMs = 3000;

// Once a write has failed and was reported, the next ones of that episode wait only this
// long: a database held elsewhere costs the exit one wait, not one for each value.
constexpr int kWaitWhileFailingMs = 200;

// How long a connection may wait for a lock, and where the time it waited is counted.
struct LockWait {
    int limitMs = kBusyTimeoutMs;
    int* waitedMs = nullptr;
};

// Waits for a lock in short, even steps (SQLite's own handler backs off to 100 ms sleeps,
// which lets busy writers starve a waiting one); gives up after limitMs.
int WaitForLock(void* wait, int attempt) {
    constexpr int kStepMs = 2;
    const LockWait& w = *static_cast<const LockWait*>(wait);
    if (attempt * kStepMs >= w.limitMs) return 0;
    usleep(kStepMs * 1000);
    if (w.waitedMs) *w.waitedMs += kStepMs;
    return 1;
}

// Result of a body that found nothing to act on (a missing key or value).
constexpr int kNotFound = -1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys (root TEXT NOT NULL, key TEXT NOT NULL, "
    "PRIMARY KEY (root, key));"
    "CREATE TABLE IF NOT EXISTS registry_values (root TEXT NOT NULL, key TEXT NOT NULL, "
    "name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, "
    "PRIMARY KEY (root, key, name));";

bool IsDamaged(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The last error for a failed SQLite call.
void SetLastErrorFromSqlite(sqlite3* db, int rc) {
    if (rc == kNotFound) return SetLastError(kErrorFileNotFound);
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return SetLastError(kErrorSharingViolation);
        case SQLITE_FULL:
            return SetLastError(kErrorDiskFull);
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return SetLastError(kErrorAccessDenied);
        case SQLITE_NOMEM:
            return SetLastError(kErrorNotEnoughMemory);
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR: {
            const int err = db ? sqlite3_system_errno(db) : 0;
            if (err != 0) return SetLastErrorFromErrno(err);
            return SetLastError((rc & 0xff) == SQLITE_CANTOPEN ? kErrorFileNotFound
                                                               : kErrnoFlag | EIO);
        }
        default:
            return SetLastError(kErrorInvalidData);
    }
}

// A read that found no usable database or table is the same as a missing value.
void SetLastErrorFromRead(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    if (rc == kNotFound || IsDamaged(rc) || primary == SQLITE_ERROR || primary == SQLITE_CANTOPEN ||
        primary == SQLITE_EMPTY)
        return SetLastError(kErrorFileNotFound);
    SetLastErrorFromSqlite(db, rc);
}

class Connection {
  public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }

    // Never creates the file: a missing one is SQLITE_CANTOPEN.
    int Open(const std::string& path, int waitMs = kBusyTimeoutMs, int* waitedMs = nullptr) {
        wait_ = {waitMs, waitedMs};
        Close();
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_handler(db_, WaitForLock, &wait_);
            sqlite3_extended_result_codes(db_, 1);
        }
        return rc;
    }
    void Close() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    sqlite3* get() const { return db_; }
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_ = nullptr;
    LockWait wait_;
};

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s_); }

    int rc() const { return rc_; }
    Statement& Text(int i, std::string_view text) {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text(s_, i, text.empty() ? "" : text.data(),
                                    static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Blob(int i, const void* data, std::uint32_t size) {
        // A null pointer would bind NULL; an empty value is an empty blob.
        static const char kEmpty = 0;
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_blob64(s_, i, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Int(int i, std::int64_t value) {
        if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(s_, i, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return rc_ == SQLITE_OK ? sqlite3_step(s_) : rc_; }
    // Steps a statement that returns no rows.
    int Run() {
        const int rc = Step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    std::string ColumnBytes(int i) const {
        const void* p = sqlite3_column_blob(s_, i);
        const int n = sqlite3_column_bytes(s_, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }
    std::int64_t ColumnInt(int i) const { return sqlite3_column_int64(s_, i); }

  private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Key paths have no empty parts ("a\\b" and a leading or trailing backslash are not keys);
// the empty path is the root itself.
bool ValidSubkey(std::string_view subkey) {
    if (subkey.empty()) return true;
    if (subkey.front() == '\\' || subkey.back() == '\\') return false;
    return subkey.find("\\\\") == std::string_view::npos;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and any missing parents, each 0700.
bool EnsureFolder(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        SetLastErrorFromErrno(ENOTDIR);
        return false;
    }
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastErrorFromErrno(errno ? errno : ENOTDIR);
        return false;
    }
    return true;
}

// Creates an empty database file with mode 0600 unless one exists. The file is made under a
// temporary name and linked into place, so no descriptor of ours is ever open on the live
// file: closing one would drop the POSIX locks another connection of this process holds.
bool EnsureFile(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::string temp = path + ".new-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600 whatever the umask
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    close(fd);
    const bool linked = link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    const int err = errno;
    unlink(temp.c_str());
    if (!linked) SetLastErrorFromErrno(err);
    return linked;
}

// registry.db.corrupt-20260102-150405, with -2, -3, ... when that name is taken.
bool MoveAside(const std::string& from, const std::string& base) {
    for (int n = 1; n < 100; ++n) {
        std::string to = base;
        if (n > 1) to.append(1, '-').append(std::to_string(n));
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// True when SQLite itself reports the file as damaged.
bool StillDamaged(const std::string& path) {
    Connection c;
    int rc = c.Open(path);
    if (rc != SQLITE_OK) return IsDamaged(rc);
    Statement check(c.get(), "PRAGMA quick_check");
    rc = check.Step();
    if (rc == SQLITE_ROW) return check.ColumnBytes(0) != "ok";
    return IsDamaged(rc);
}

// Moves a damaged database aside and puts an empty one in its place.
// Several instances may find the damage at once: the folder lock and the second look make
// sure only the damaged file is moved, never the fresh one another instance just made.
bool ReplaceDamagedFile(const std::string& path) {
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    flock(dir, LOCK_EX);
    bool ok = true;
    if (StillDamaged(path)) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        // SQLite has already rolled back or dropped any journal beside it while opening.
        ok = MoveAside(path, path + ".corrupt-" + stamp);
        if (!ok) SetLastErrorFromErrno();
    }
    if (ok) ok = EnsureFile(path);
    flock(dir, LOCK_UN);
    close(dir);
    return ok;
}

// Runs body in one BEGIN IMMEDIATE transaction. With create, the folder, file and tables are
// made when missing and a damaged file is replaced; without, a missing database is
// kErrorFileNotFound. A deferred transaction that reads and then writes fails at once
// ("database is locked") when another instance writes, so writes always start immediate.
template <class Body>
bool Write(const std::string& path, bool create, Body body, int waitMs = kBusyTimeoutMs,
           int* waitedMs = nullptr) {
    if (create) {
        if (!EnsureFolder(FolderOf(path)) || !EnsureFile(path)) return false;
    } else if (access(path.c_str(), F_OK) != 0) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        Connection c;
        int rc = c.Open(path, waitMs, waitedMs);
        if (rc == SQLITE_OK) rc = c.Exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            if (create) rc = c.Exec(kSchema);
            if (rc == SQLITE_OK) rc = body(c.get());
            if (rc == SQLITE_OK) rc = c.Exec("COMMIT");
            if (rc != SQLITE_OK && !sqlite3_get_autocommit(c.get())) c.Exec("ROLLBACK");
        }
        if (rc == SQLITE_OK) {
            SetLastError(kErrorSuccess);
            return true;
        }
        if (IsDamaged(rc) && create && attempt == 0) {
            c.Close();
            if (ReplaceDamagedFile(path)) continue;
            return false;
        }
        if (!create && (IsDamaged(rc) || (rc & 0xff) == SQLITE_ERROR))
            SetLastErrorFromRead(c.get(), rc);
        else
            SetLastErrorFromSqlite(c.get(), rc);
        return false;
    }
}

// Runs body over a connection for reading; false (with the last error) when the database is
// missing or unusable or body fails.
template <class Body>
bool Read(const std::string& path, Body body) {
    if (access(path.c_str(), F_OK) != 0) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    Connection c;
    int rc = c.Open(path);
    if (rc == SQLITE_OK) rc = body(c.get());
    if (rc != SQLITE_OK) {
        SetLastErrorFromRead(c.get(), rc);
        return false;
    }
    SetLastError(kErrorSuccess);
    return true;
}

int InsertKeyAndParents(sqlite3* db, std::string_view root, std::string_view subkey) {
    // Like RegCreateKeyEx: "a\\b\\c" also makes "a" and "a\\b".
    for (std::size_t pos = 0; pos <= subkey.size() && !subkey.empty(); ++pos) {
        if (pos != subkey.size() && subkey[pos] != '\\') continue;
        Statement insert(db, "INSERT OR IGNORE INTO registry_keys (root, key) VALUES (?, ?)");
        const int rc = insert.Text(1, root).Text(2, subkey.substr(0, pos)).Run();
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int KeyExists(sqlite3* db, std::string_view root, std::string_view subkey) {
    if (subkey.empty()) return SQLITE_OK;
    Statement find(db, "SELECT 1 FROM registry_keys WHERE root = ? AND key = ?");
    const int rc = find.Text(1, root).Text(2, subkey).Step();
    if (rc == SQLITE_ROW) return SQLITE_OK;
    return rc == SQLITE_DONE ? kNotFound : rc;
}

bool CheckArguments(std::string_view subkey) {
    if (ValidSubkey(subkey)) return true;
    SetLastError(kErrorInvalidParameter);
    return false;
}

// The key and every key below it, parents before children, siblings in order.
std::vector<std::string> SortedSubtree(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        // Compare part by part, so "A\\B" follows "A" before "A B" does.
        std::string pa = a, pb = b;
        std::replace(pa.begin(), pa.end(), '\\', '\x01');
        std::replace(pb.begin(), pb.end(), '\\', '\x01');
        return pa < pb;
    });
    return keys;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    out += '"';
}

// "name"=hex:01,02,... wrapped like the registry editor: a line ends with ",\" once it
// reaches 77 characters and the next one starts with two blanks.
void AppendHex(std::string& out, std::size_t lineStart, std::uint32_t type, std::string_view data) {
    static const char kDigits[] = "0123456789abcdef";
    if (type == kRegBinary) {
        out += "hex:";
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
        out += prefix;
    }
    std::size_t lineLength = out.size() - lineStart;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
        if (i + 1 == data.size()) break;
        out += ',';
        lineLength += 3;
        if (lineLength >= 77) {
            out += "\\\r\n  ";
            lineLength = 2;
        }
    }
}

void AppendValue(std::string& out, std::string_view name, std::uint32_t type,
                 std::string_view data) {
    const std::size_t lineStart = out.size();
    if (name.empty())
        out += '@';
    else
        AppendQuoted(out, name);
    out += '=';
    // A string is written as text when it is one: a single zero byte, at its end.
    const bool plainString = type == kRegSz && !data.empty() && data.back() == '\0' &&
                             data.find('\0') == data.size() - 1;
    if (plainString)
        AppendQuoted(out, data.substr(0, data.size() - 1));
    else
        AppendHex(out, lineStart, type, data);
    out += "\r\n";
}

}  // namespace

std::string_view RegistryRootName(RegistryRoot root) {
    return root == RegistryRoot::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

Registry::Registry(std::string databasePath) : path_(std::move(databasePath)) {}

std::string Registry::DefaultPath() {
    return ConfigHome() + "/vemlo/registry.db";
}

bool Registry::OpenKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return false;
    if (subkey.empty()) {
        SetLastError(kErrorSuccess);
        return true;
    }
    return Read(path_, [&](sqlite3* db) { return KeyExists(db, RegistryRootName(root), subkey); });
}

int Registry::WaitMs() const {
    if (deadline_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              *deadline_ - std::chrono::steady_clock::now())
                              .count();
        return static_cast<int>(std::max<std::int64_t>(0, left));
    }
    return failing_ ? kWaitWhileFailingMs : kBusyTimeoutMs;
}

bool Registry::Noted(bool written) {
    const std::uint32_t error = GetLastError();
    if (written) {
        failing_ = false;
    } else if (error != kErrorFileNotFound && error != kErrorInvalidParameter) {
        if (deadline_) {
            // Said once, when the writes of the group are done.
            if (!groupFailed_) groupError_ = error;
            groupFailed_ = true;
            failing_ = true;
        } else if (!failing_) {
            failing_ = true;
            if (report_) report_(path_);
        }
        SetLastError(error);
    }
    return written;
}

void Registry::BeginWrites(int totalMs) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    groupFailed_ = false;
}

void Registry::EndWrites() {
    deadline_.reset();
    if (!groupFailed_) return;
    groupFailed_ = false;
    SetLastError(groupError_);
    if (report_) report_(path_);
    SetLastError(groupError_);
}

bool Registry::CreateKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return false;
    return Noted(Write(
        path_, true,
        [&](sqlite3* db) { return InsertKeyAndParents(db, RegistryRootName(root), subkey); },
        WaitMs(), &waitedMs_));
}

bool Registry::ReadValue(RegistryRoot root, std::string_view subkey, std::string_view name,
                         void* buffer, std::uint32_t* size, std::uint32_t* type) {
    if (!CheckArguments(subkey)) return false;
    if (!size && buffer) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    std::string data;
    std::uint32_t storedType = 0;
    const bool found = Read(path_, [&](sqlite3* db) {
        Statement select(db,
                         "SELECT type, data FROM registry_values "
                         "WHERE root = ? AND key = ? AND name = ?");
        const int rc = select.Text(1, RegistryRootName(root)).Text(2, subkey).Text(3, name).Step();
        if (rc == SQLITE_DONE) return kNotFound;
        if (rc != SQLITE_ROW) return rc;
        storedType = static_cast<std::uint32_t>(select.ColumnInt(0));
        data = select.ColumnBytes(1);
        return SQLITE_OK;
    });
    if (!found) return false;
    if (type) *type = storedType;
    const auto needed = static_cast<std::uint32_t>(data.size());
    if (!buffer) {
        if (size) *size = needed;
        return true;
    }
    const std::uint32_t room = *size;
    *size = needed;
    if (needed > room) {
        SetLastError(kErrorMoreData);
        return false;
    }
    if (needed) std::memcpy(buffer, data.data(), needed);
    return true;
}

namespace {

int UpsertValue(sqlite3* db, std::string_view rootName, std::string_view subkey,
                std::string_view name, std::uint32_t type, std::string_view data) {
    int rc = InsertKeyAndParents(db, rootName, subkey);
    if (rc != SQLITE_OK) return rc;
    // An update keeps the row (and so the value's place in the export order).
    Statement upsert(db,
                     "INSERT INTO registry_values (root, key, name, type, data) "
                     "VALUES (?, ?, ?, ?, ?) ON CONFLICT (root, key, name) "
                     "DO UPDATE SET type = excluded.type, data = excluded.data");
    return upsert.Text(1, rootName)
        .Text(2, subkey)
        .Text(3, name)
        .Int(4, type)
        .Blob(5, data.data(), static_cast<std::uint32_t>(data.size()))
        .Run();
}

bool UnderKey(std::string_view subkey, std::string_view key) {
    return subkey == key ||
           (subkey.size() > key.size() && subkey.starts_with(key) && subkey[key.size()] == '\\');
}

}  // namespace

bool Registry::WriteValue(RegistryRoot root, std::string_view subkey, std::string_view name,
                          std::uint32_t type, const void* data, std::uint32_t size) {
    if (!CheckArguments(subkey)) return false;
    if (!data && size) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // The value joins those not stored yet (a newer one of the same name replaces it), and
    // all of them go in one transaction: a write that fails keeps them for the next.
    std::erase_if(pending_, [&](const PendingValue& v) {
        return v.root == root && v.subkey == subkey && v.name == name;
    });
    pending_.push_back({root, std::string(subkey), std::string(name), type,
                        std::string(static_cast<const char*>(data), size)});
    const bool written = Write(
        path_, true,
        [&](sqlite3* db) {
            for (const PendingValue& v : pending_) {
                const int rc =
                    UpsertValue(db, RegistryRootName(v.root), v.subkey, v.name, v.type, v.data);
                if (rc != SQLITE_OK) return rc;
            }
            return SQLITE_OK;
        },
        WaitMs(), &waitedMs_);
    if (written) pending_.clear();
    return Noted(written);
}

bool Registry::WriteBinary(RegistryRoot root, std::string_view subkey, std::string_view name,
                           const void* data, std::uint32_t size) {
    return WriteValue(root, subkey, name, kRegBinary, data, size);
}

bool Registry::WriteString(RegistryRoot root, std::string_view subkey, std::string_view name,
                           const char* text, std::uint32_t sizeWithTerminator) {
    if (!text && sizeWithTerminator) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    if (sizeWithTerminator && text[sizeWithTerminator - 1] == '\0')
        return WriteValue(root, subkey, name, kRegSz, text, sizeWithTerminator);
    std::string terminated(text ? text : "", sizeWithTerminator);
    terminated += '\0';
    return WriteValue(root, subkey, name, kRegSz, terminated.data(),
                      static_cast<std::uint32_t>(terminated.size()));
}

bool Registry::WriteText(RegistryRoot root, std::string_view subkey, std::string_view name,
                         std::string_view text) {
    std::string terminated(text);
    terminated += '\0';
    return WriteValue(root, subkey, name, kRegSz, terminated.data(),
                      static_cast<std::uint32_t>(terminated.size()));
}

bool Registry::DeleteValue(RegistryRoot root, std::string_view subkey, std::string_view name) {
    if (!CheckArguments(subkey)) return false;
    // A value not stored yet goes with the stored one.
    std::erase_if(pending_, [&](const PendingValue& v) {
        return v.root == root && v.subkey == subkey && v.name == name;
    });
    return Noted(Write(
        path_, false,
        [&](sqlite3* db) {
            Statement del(db,
                          "DELETE FROM registry_values WHERE root = ? AND key = ? AND name = ?");
            const int rc = del.Text(1, RegistryRootName(root)).Text(2, subkey).Text(3, name).Run();
            if (rc != SQLITE_OK) return rc;
            return sqlite3_changes(db) ? SQLITE_OK : kNotFound;
        },
        WaitMs(), &waitedMs_));
}

bool Registry::DeleteKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return false;
    if (subkey.empty()) {  // the root itself is never deleted
        SetLastError(kErrorAccessDenied);
        return false;
    }
    std::erase_if(pending_, [&](const PendingValue& v) {
        return v.root == root && UnderKey(v.subkey, subkey);
    });
    const std::string_view rootName = RegistryRootName(root);
    // Keys below: every key starting with "subkey\" sorts between "subkey\" and "subkey]".
    const std::string low = std::string(subkey) + '\\';
    const std::string high = std::string(subkey) + char('\\' + 1);
    return Noted(Write(
        path_, false,
        [&](sqlite3* db) {
            int rc = KeyExists(db, rootName, subkey);
            if (rc != SQLITE_OK) return rc;
            for (const char* table : {"registry_values", "registry_keys"}) {
                const std::string sql = std::string("DELETE FROM ") + table +
                                        " WHERE root = ? AND (key = ? OR (key >= ? AND key < ?))";
                Statement del(db, sql.c_str());
                rc = del.Text(1, rootName).Text(2, subkey).Text(3, low).Text(4, high).Run();
                if (rc != SQLITE_OK) return rc;
            }
            return SQLITE_OK;
        },
        WaitMs(), &waitedMs_));
}

bool Registry::ReadString(RegistryRoot root, std::string_view subkey, std::string_view name,
                          std::string& out, std::uint32_t maxBytes) {
    std::string buffer(maxBytes, '\0');
    std::uint32_t size = maxBytes;
    if (!ReadValue(root, subkey, name, buffer.data(), &size)) return false;
    buffer.resize(size);
    const auto end = buffer.find('\0');
    if (end != std::string::npos) buffer.resize(end);
    out = std::move(buffer);
    return true;
}

std::string Registry::ExportKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return {};
    const std::string_view rootName = RegistryRootName(root);
    const std::string low = subkey.empty() ? std::string() : std::string(subkey) + '\\';
    const std::string high =
        subkey.empty() ? std::string("\xff") : std::string(subkey) + char('\\' + 1);
    std::string out;
    const bool ok = Read(path_, [&](sqlite3* db) {
        // One read transaction, so the export is one consistent picture.
        int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = KeyExists(db, rootName, subkey);
        std::vector<std::string> keys;
        if (rc == SQLITE_OK) {
            keys.emplace_back(subkey);
            Statement below(db,
                            "SELECT key FROM registry_keys WHERE root = ? AND key >= ? AND "
                            "key < ? AND key <> ''");
            below.Text(1, rootName).Text(2, low).Text(3, high);
            while ((rc = below.Step()) == SQLITE_ROW) keys.push_back(below.ColumnBytes(0));
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK) {
            out = "Windows Registry Editor Version 5.00\r\n\r\n";
            for (const std::string& key : SortedSubtree(std::move(keys))) {
                out += '[';
                out += rootName;
                if (!key.empty()) out += '\\' + key;
                out += "]\r\n";
                Statement values(db,
                                 "SELECT name, type, data FROM registry_values "
                                 "WHERE root = ? AND key = ? ORDER BY rowid");
                values.Text(1, rootName).Text(2, key);
                while ((rc = values.Step()) == SQLITE_ROW)
                    AppendValue(out, values.ColumnBytes(0),
                                static_cast<std::uint32_t>(values.ColumnInt(1)),
                                values.ColumnBytes(2));
                if (rc != SQLITE_DONE) break;
                rc = SQLITE_OK;
                out += "\r\n";
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return rc;
    });
    if (!ok) out.clear();
    return out;
}

}  // namespace vemlo
