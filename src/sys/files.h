// POSIX file helpers: a descriptor holder, unshared opens, sizes, reads and writes, file
// identities, moves that never replace, and the one way the program writes a file over an
// old one (ReplaceFileContents). Every failure sets the last error (errno mapped; a lock held
// elsewhere is a sharing violation) and leaves nothing open.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vemlo {

// Owns one descriptor and closes it once (at the latest when it goes).
class FileHandle {
  public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    // Closes now; false when close reported an error (a write-back failure on some file
    // systems). errno is kept as close left it.
    bool Close();

  private:
    int fd_;
};

// Opens an existing regular file for reading (and writing when writable) and takes an
// exclusive lock on it (flock LOCK_EX | LOCK_NB): another program holding the lock makes
// this fail with kErrorSharingViolation. The lock is on the file the name stands for once
// locked (a file renamed over the name meanwhile is opened again). A folder gives
// kErrorAccessDenied, any other kind of file kErrorInvalidData. Returns the descriptor
// (close-on-exec) or -1.
int OpenExclusive(const std::string& path, bool writable);

// Closes a descriptor (releasing its lock); keeps the last error as it was.
void CloseFile(int fd);

// The file's size in bytes, or false with the last error set.
[[nodiscard]] bool FileSize(int fd, std::uint64_t* size);

// Reads exactly count bytes from the current position (however many calls that takes);
// false with the last error set on failure, kErrorInvalidData if the file ends first.
[[nodiscard]] bool ReadFully(int fd, void* buffer, std::size_t count);

// Reads up to wanted bytes, fewer only at the end of the file; *got is the count read.
// False with the last error set on a read error.
[[nodiscard]] bool ReadUpTo(int fd, void* buffer, std::size_t wanted, std::size_t* got);

// Writes all count bytes; false with the last error set on failure.
[[nodiscard]] bool WriteFully(int fd, const void* buffer, std::size_t count);

// The same at an offset, without moving the file position (pread/pwrite): all count bytes,
// false with the last error set on failure (kErrorInvalidData when the file ends first).
bool ReadFullyAt(int fd, void* buffer, std::size_t count, std::uint64_t offset);
bool WriteFullyAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset);

// Flushes a folder's entries (a file made, renamed or removed in it), as far as it can.
void SyncFolder(const std::string& folder);

// What tells one state of a file from another: which file it is and when and how big it was
// last written (for a FIFO or device, only which one it is). Two equal identities mean nobody
// wrote, replaced or deleted it in between.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a name stands for (symbolic links followed); exists is false
// when there is none.
FileIdentity IdentityOf(const std::string& path);
// The identity of an open file.
FileIdentity IdentityOfOpenFile(int fd);

// The file a name finally stands for: symbolic links followed (a dangling link names the file
// to create); the name itself when it is no link.
std::string FollowLinks(const std::string& path);

// Moves a file to a new name, also onto another file system, never replacing a file there
// and never showing a partial copy under the new name. False with the last error set.
[[nodiscard]] bool MoveNoReplace(const std::string& from, const std::string& to);

// How ReplaceFileContents ended.
enum class ReplaceResult {
    kWritten,    // the file holds the new bytes, flushed to the disk
    kUnchanged,  // failed; the old file (or its absence) is as it was
    kDamaged,    // failed while rewriting the file in place: it holds part of the new bytes
};

// Writes the bytes of a file: given the descriptor, writes them all at its position and
// returns true, or false with the last error set.
using ContentWriter = std::function<bool(int fd)>;

struct ReplaceOptions {
    // Permission bits of a file made new (the process's umask applies).
    mode_t newFileMode = 0666;
};

// Writes `size` bytes (produced by `write`) as the whole content of the file `path` stands
// for (symbolic links followed), without ever leaving a mix of old and new bytes behind:
// - the bytes go to a new file in the same folder (unnamed until complete where the file
//   system allows it), flushed, given the old file's permissions and owner, and renamed over
//   the old file;
// - only for a file with other hard links, an owner we cannot give a new file, or a folder
//   where we may not make one is the file rewritten in place, after its full new size is
//   reserved on the disk (a full disk refuses before a byte changes);
// - a FIFO or device is written as a stream, without truncating.
// An exclusive lock (as OpenExclusive takes) is held on the old file from the first check
// until the new one has its name, and on the new file until the call returns: a program
// that holds the lock makes this fail with kErrorSharingViolation, and one that comes during
// the call is refused. A file we may not write is never replaced. The program's own
// temporary files left in that folder by a process that no longer runs are removed.
// The last error is set on failure.
[[nodiscard]] ReplaceResult ReplaceFileContents(const std::string& path, std::uint64_t size,
                                                const ContentWriter& write,
                                                const ReplaceOptions& options = {});

// The program's temporary files start with this (followed by the process id).
inline constexpr const char* kTemporaryPrefix = ".vemlo-";

}  // namespace vemlo
