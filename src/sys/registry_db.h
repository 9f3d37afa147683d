// The registry's SQLite database: connections that wait for another instance's lock in short
// steps, prepared statements, and one transaction per call, the folder and the file made (and
// a damaged file moved aside) when a write needs them. The registry store and its export use
// it; nothing else speaks SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vemlo::registry_db {

// Another instance may hold the write lock for a moment (its own write, or a reader that
// is between steps): wait for it instead of failing.
// Long enough for another instance's write to end, short enough that a database held by
// some other program does not freeze the window (at exit, say) before we report it.
inline constexpr int kBusyTimeoutMs = 3000;

// Result of a body that found nothing to act on (a missing key or value).
inline constexpr int kNotFound = -1;

// A prepared statement; a failed prepare or bind is kept and given back by Step and Run.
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

// What a call runs over the open database: SQLITE_OK, kNotFound or SQLite's error.
using Body = std::function<int(sqlite3* db)>;

// Runs body in one BEGIN IMMEDIATE transaction. With create, the folder, file and tables are
// made when missing and a damaged file is replaced; without, a missing database is
// kErrorFileNotFound. A deferred transaction that reads and then writes fails at once
// ("database is locked") when another instance writes, so writes always start immediate.
bool Write(const std::string& path, bool create, const Body& body, int waitMs = kBusyTimeoutMs,
           int* waitedMs = nullptr);

// Runs body over a connection for reading; false (with the last error) when the database is
// missing or unusable or body fails.
bool Read(const std::string& path, const Body& body);

// SQLITE_OK when the key exists (the root always does), else kNotFound or SQLite's error.
int KeyExists(sqlite3* db, std::string_view root, std::string_view subkey);
// True for a key path the database can hold; false with kErrorInvalidParameter.
bool CheckArguments(std::string_view subkey);

}  // namespace vemlo::registry_db
