// The registry's SQLite database: locks waited for, errors as last-error codes, the file and
// its folder made, a damaged file moved aside, and one transaction per call.
#include "sys/registry_db.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "sys/errors.h"
#include "sys/paths.h"

namespace vemlo::registry_db {

namespace {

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

// Key paths have no empty parts ("a\\b" and a leading or trailing backslash are not keys);
// the empty path is the root itself.
bool ValidSubkey(std::string_view subkey) {
    if (subkey.empty()) return true;
    if (subkey.front() == '\\' || subkey.back() == '\\') return false;
    return subkey.find("\\\\") == std::string_view::npos;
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

}  // namespace

bool Write(const std::string& path, bool create, const Body& body, int waitMs, int* waitedMs) {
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

bool Read(const std::string& path, const Body& body) {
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

}  // namespace vemlo::registry_db
