// The registry store: keys and values over the registry database, the values whose write
// failed kept for the next write, and one report for a run of failures.
#include "sys/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sys/errors.h"
#include "sys/paths.h"
#include "sys/registry_db.h"

namespace vemlo {

using registry_db::CheckArguments;
using registry_db::kBusyTimeoutMs;
using registry_db::KeyExists;
using registry_db::kNotFound;
using registry_db::Read;
using registry_db::Statement;
using registry_db::Write;

namespace {

// Once a write has failed and was reported, the next ones of that episode wait only this
// long: a database held elsewhere costs the exit one wait, not one for each value.
constexpr int kWaitWhileFailingMs = 200;

// For "a\b\c" the stops are at 1, 3 and 5, the last being the end of the string, which adds the
// key itself. Parents go in before children, and keys already there are ignored. An empty subkey
// adds no row, as the root needs none.
int InsertKeyAndParents(sqlite3* db, std::string_view root, std::string_view subkey) {
    // Like RegCreateKeyEx: "a\\b\\c" also makes "a" and "a\\b".
    for (std::size_t pos = 0; pos <= subkey.size() && !subkey.empty(); ++pos) {
        // The end is tested first because reading subkey[pos] there would be out of range.
        if (pos != subkey.size() && subkey[pos] != '\\') continue;
        Statement insert(db, "INSERT OR IGNORE INTO registry_keys (root, key) VALUES (?, ?)");
        const int rc = insert.Text(1, root).Text(2, subkey.substr(0, pos)).Run();
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace

// These names are the values of the root column, so changing one would cut off the rows already
// stored under it.
std::string_view RegistryRootName(RegistryRoot root) {
    return root == RegistryRoot::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

// Opens nothing: each read or write goes to the database by this path.
Registry::Registry(std::string databasePath) : path_(std::move(databasePath)) {}

std::string Registry::DefaultPath() {
    return ConfigHome() + "/vemlo/registry.db";
}

// The root counts as present without a look at the database. Other keys are looked up in the
// database alone, so a key known only from a value still waiting in pending_ is not found.
bool Registry::OpenKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return false;
    if (subkey.empty()) {
        SetLastError(kErrorSuccess);
        return true;
    }
    return Read(path_, [&](sqlite3* db) { return KeyExists(db, RegistryRootName(root), subkey); });
}

// Inside a group of writes the limit is what remains of the group's time: with 1000 ms in all, a
// write starting after 700 may wait 300, and one starting after 1200 waits 0. Outside a group the
// wait depends on whether the last failure has been followed by a success.
int Registry::WaitMs() const {
    if (deadline_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              *deadline_ - std::chrono::steady_clock::now())
                              .count();
        return static_cast<int>(std::max<std::int64_t>(0, left));
    }
    return failing_ ? kWaitWhileFailingMs : kBusyTimeoutMs;
}

// Must run straight after the write, while the last error is still that write's. A missing entry
// or a bad argument says nothing about the state of the database, so it neither starts nor ends a
// run of failures. The first real failure outside a group is reported, the following ones stay
// silent, and a success arms the report again.
bool Registry::Noted(bool written) {
    const std::uint32_t error = GetLastError();
    if (written) {
        failing_ = false;
    } else if (error != kErrorFileNotFound && error != kErrorInvalidParameter) {
        if (deadline_) {
            // Said once, when the writes of the group are done.
            if (!groupFailed_) groupError_ = error;
            // Kept apart from failing_, which a later success in the same group clears; the group
            // still has a lost write to report.
            groupFailed_ = true;
            failing_ = true;
        } else if (!failing_) {
            // Set before the call, so a write made from within the report does not report again.
            failing_ = true;
            if (report_) report_(path_);
        }
        // Put back because the report may have changed it.
        SetLastError(error);
    }
    return written;
}

// Starts a group whose writes share one time allowance, and must be paired with EndWrites: until
// then deadline_ stays set and failures are held back instead of reported. The steady clock keeps
// a change of the system time from stretching or shrinking the allowance.
void Registry::BeginWrites(int totalMs) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    groupFailed_ = false;
}

// The group's state is cleared before the report, so writes made from it are treated as ordinary
// ones. The first error of the group is set twice: once for the report to see, and once for the
// caller in case the report changed it. A group without failures leaves the last error alone.
void Registry::EndWrites() {
    deadline_.reset();
    if (!groupFailed_) return;
    groupFailed_ = false;
    SetLastError(groupError_);
    if (report_) report_(path_);
    SetLastError(groupError_);
}

// Unlike a value, a key that could not be written is not kept for the next write.
bool Registry::CreateKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return false;
    return Noted(Write(
        path_, true,
        [&](sqlite3* db) { return InsertKeyAndParents(db, RegistryRootName(root), subkey); },
        WaitMs(), &waitedMs_));
}

// The size works both ways: room on entry, bytes needed on return. Without a buffer the call only
// tells the size and type. With 10 bytes stored and room for 4 it fails with kErrorMoreData, sets
// *size to 10 and leaves the buffer alone, so the caller can try again with more room. Values
// waiting in pending_ are not seen here.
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
        // No row at all means the value does not exist, which is kept distinct from a database
        // error.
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
    // Taken before the next line overwrites it with the size needed.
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

// The key rows come first, so a stored value has its key and DeleteKey, which looks for the key
// before deleting, can find it.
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

// The backslash after the prefix is what counts: "a\b\c" lies under "a\b", but "a\bc" does not. It
// has to select the same keys as the range in DeleteKey.
bool UnderKey(std::string_view subkey, std::string_view key) {
    return subkey == key ||
           (subkey.size() > key.size() && subkey.starts_with(key) && subkey[key.size()] == '\\');
}

}  // namespace

// False does not mean the value is lost: after a failed write it stays in pending_ and goes out
// with the next WriteValue that succeeds. CreateKey and the deletes do not write pending values.
// Arguments refused at the top are not kept.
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
            // Oldest first, stopping at the first error. A value set again while waiting has moved
            // to the end.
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

// The size counts the terminator if there is one, and one is added if the last byte is not zero:
// "ab" with size 2 is stored as 3 bytes, and "ab" with its terminator and size 3 also as 3. A null
// text with size 0 stores an empty string of one byte.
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

// The text comes without a terminator and one is always added, so "abc" is stored as 4 bytes.
bool Registry::WriteText(RegistryRoot root, std::string_view subkey, std::string_view name,
                         std::string_view text) {
    std::string terminated(text);
    terminated += '\0';
    return WriteValue(root, subkey, name, kRegSz, terminated.data(),
                      static_cast<std::uint32_t>(terminated.size()));
}

// A value that was only waiting is dropped, yet the result is still false, because the database
// had no row to delete.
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
            // A DELETE that matches nothing succeeds in SQLite, so the row count decides whether
            // the value was there.
            return sqlite3_changes(db) ? SQLITE_OK : kNotFound;
        },
        WaitMs(), &waitedMs_));
}

// Deletes the key, everything below it and all their values.
bool Registry::DeleteKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return false;
    if (subkey.empty()) {  // the root itself is never deleted
        SetLastError(kErrorAccessDenied);
        return false;
    }
    // Waiting values under the key must go too, or the next WriteValue would store them and create
    // the key again.
    std::erase_if(pending_, [&](const PendingValue& v) {
        return v.root == root && UnderKey(v.subkey, subkey);
    });
    const std::string_view rootName = RegistryRootName(root);
    // Keys below: every key starting with "subkey\" sorts between "subkey\" and "subkey]".
    const std::string low = std::string(subkey) + '\\';
    // For "a\b" the range runs from "a\b\" up to but not including "a\b]": it takes in "a\b\c" and
    // leaves out "a\bc". The key itself falls outside and is matched by the separate equality.
    const std::string high = std::string(subkey) + char('\\' + 1);
    return Noted(Write(
        path_, false,
        [&](sqlite3* db) {
            // Without this check, deleting a missing key would pass for a success.
            int rc = KeyExists(db, rootName, subkey);
            if (rc != SQLITE_OK) return rc;
            // A table name cannot be bound as a parameter, so it is joined into the statement from
            // these two constants; the key texts are bound.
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

// maxBytes has to cover the stored terminator: "ab" takes 3. A longer value fails and leaves out
// unchanged instead of being cut. The stored type is not looked at.
bool Registry::ReadString(RegistryRoot root, std::string_view subkey, std::string_view name,
                          std::string& out, std::uint32_t maxBytes) {
    std::string buffer(maxBytes, '\0');
    std::uint32_t size = maxBytes;
    if (!ReadValue(root, subkey, name, buffer.data(), &size)) return false;
    buffer.resize(size);
    // The text ends at the first zero byte; a value stored without one is taken whole.
    const auto end = buffer.find('\0');
    if (end != std::string::npos) buffer.resize(end);
    out = std::move(buffer);
    return true;
}

}  // namespace vemlo
