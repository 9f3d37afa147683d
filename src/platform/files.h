// Small POSIX file helpers for whole-file reading and mapping: unshared opens, sizes, reads
// and writes. Every failure sets the last error (errno mapped; a lock held elsewhere is a
// sharing violation) and leaves nothing open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemlo {

// Opens an existing regular file for reading (and writing when writable) and takes an
// exclusive lock on it (flock LOCK_EX | LOCK_NB), so that the open is unshared: another
// program holding the lock makes this fail with kErrorSharingViolation. A folder gives
// kErrorAccessDenied, any other kind of file kErrorInvalidData. Returns the descriptor
// (close-on-exec) or -1.
int OpenExclusive(const std::string& path, bool writable);

// Closes a descriptor (releasing its lock); keeps the last error as it was.
void CloseFile(int fd);

// The file's size in bytes, or false with the last error set.
bool FileSize(int fd, std::uint64_t* size);

// Reads exactly count bytes from the current position (however many calls that takes);
// false with the last error set on failure, kErrorInvalidData if the file ends first.
bool ReadFully(int fd, void* buffer, std::size_t count);

// Writes all count bytes; false with the last error set on failure.
bool WriteFully(int fd, const void* buffer, std::size_t count);

}  // namespace vemlo
