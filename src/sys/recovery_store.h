// The recovery store of an unsaved document: a copy of its text written while it is modified,
// so that a crash, a kill or a power cut loses nothing. One file per document in the private
// recovery folder, named "unsaved-<pid>-<n>.vrs"; a new copy is written beside it under a
// ".tmp" name, flushed and renamed over it, so the store on disk is always a whole copy: the
// last one or the one before it.
//
// Layout (little-endian): a header (magic "VEMLOUNS", format version, the writing process's
// id and start time, when the copy was made, the document's file name and that file's
// identity as it was loaded, the text's length, and a checksum over all of it), then the
// text in blocks of kRecoveryBlock bytes (the last one shorter), each followed by a 64-bit
// checksum of its bytes and its index. A store cut short or damaged is read up to its
// last whole block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/files.h"

namespace vemlo {

inline constexpr std::uint32_t kRecoveryVersion = 1;
inline constexpr std::size_t kRecoveryBlock = 64 * 1024;

// What the store says about its document.
struct RecoveryHeader {
    std::uint32_t version = kRecoveryVersion;
    std::int32_t pid = 0;
    std::uint64_t processStart = 0;  // the process's start time, in clock ticks after boot
    std::int64_t savedAt = 0;        // seconds since the epoch
    std::uint64_t textLength = 0;
    std::string fileName;   // empty for an unnamed document
    FileIdentity identity;  // the file as it was when the document was loaded
};

// A 64-bit checksum of bytes (not cryptographic: it finds damage, not forgery).
std::uint64_t RecoveryChecksum(const void* data, std::size_t size, std::uint64_t seed);

// This process's start time in clock ticks after boot (the 22nd field of /proc/PID/stat); 0
// when there is no such process.
std::uint64_t ProcessStartTime(int pid);
// Whether the process that wrote a store still runs (the same id and start time).
bool StoreWriterRunning(const RecoveryHeader& header);

// Writes one copy: Begin, Append the text in pieces, Commit. The file is created new (never
// through a link, 0600) as `<store>.tmp`; Commit flushes it, renames it over the store and
// flushes the folder. Abandon (and the destructor, unless committed) removes it.
class RecoveryWriter {
  public:
    RecoveryWriter() = default;
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    [[nodiscard]] bool Begin(const std::string& storePath, const RecoveryHeader& header);
    [[nodiscard]] bool Append(const char* data, std::size_t size);
    // The text's length goes into the header now; the header's other fields are Begin's.
    [[nodiscard]] bool Commit();
    void Abandon();
    std::uint64_t written() const { return length_; }

  private:
    bool WriteAll(const void* data, std::size_t size);
    bool EndBlock();

    int fd_ = -1;
    std::string storePath_;
    std::string tempPath_;
    RecoveryHeader header_;
    std::uint64_t length_ = 0;
    std::uint64_t blockIndex_ = 0;
    std::vector<char> block_;  // the block being filled
};

enum class RecoveryOpen {
    kOk,
    kMissing,       // no such file
    kNotOurs,       // a symbolic link, not a regular file, or another user's file
    kNewerVersion,  // made by a newer version of the program
    kDamaged,       // not a store, or its header is damaged
};

// Reads a store: Open checks the file and reads the header; Read then hands out the text
// block by block, each checked, and stops (0) at the end or at the first block that is not
// whole (whole() then tells which).
class RecoveryReader {
  public:
    RecoveryReader() = default;
    ~RecoveryReader();
    RecoveryReader(const RecoveryReader&) = delete;
    RecoveryReader& operator=(const RecoveryReader&) = delete;

    RecoveryOpen Open(const std::string& path);
    const RecoveryHeader& header() const { return header_; }
    // Up to `wanted` more bytes of checked text; 0 at the end or at damage.
    std::size_t Read(char* buffer, std::size_t wanted);
    // True once every byte the header promised was read and found whole.
    bool whole() const { return delivered_ == header_.textLength && !damaged_; }
    std::uint64_t delivered() const { return delivered_; }
    int fd() const { return fd_; }

  private:
    bool NextBlock();

    int fd_ = -1;
    RecoveryHeader header_;
    std::vector<char> block_;
    std::size_t blockUsed_ = 0;
    std::uint64_t blockIndex_ = 0;
    std::uint64_t delivered_ = 0;
    bool damaged_ = false;
};

// The whole text of a store as far as it is whole (for tests and small stores).
RecoveryOpen ReadRecoveryStore(const std::string& path, RecoveryHeader* header, std::string* text,
                               bool* whole);

// The stores in a folder ("unsaved-*.vrs"), full names in name order, and the copies left
// half-written there by processes that ended ("unsaved-*.tmp").
std::vector<std::string> FindRecoveryStores(const std::string& folder);
std::vector<std::string> FindAbandonedRecoveryCopies(const std::string& folder);

// The store name for this process's n-th document.
std::string RecoveryStorePath(const std::string& folder, int n);

}  // namespace vemlo
