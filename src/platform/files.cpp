// POSIX file helpers.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace vemlo {

// The type check and the lock work on the open descriptor, not the path, so both concern the same
// file even if the path is renamed meanwhile.
int OpenExclusive(const std::string& path, bool writable) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below anyway.
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        CloseFile(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(S_ISDIR(st.st_mode) ? kErrorAccessDenied : kErrorInvalidData);
        CloseFile(fd);
        return -1;
    }
    // Only the open needed O_NONBLOCK; clearing just that bit keeps the other status flags.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        SetLastErrorFromErrno();
        CloseFile(fd);
        return -1;
    }
    int rc;
    // A signal can interrupt flock with EINTR, which says nothing about the lock, so the call is
    // repeated; a lock held elsewhere ends the loop with EWOULDBLOCK.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        SetLastError(errno == EWOULDBLOCK ? kErrorSharingViolation : ErrorCodeFromErrno(errno));
        CloseFile(fd);
        return -1;
    }
    return fd;
}

void CloseFile(int fd) {
    if (fd < 0) return;
    // close may overwrite errno, so the caller's value is put back afterwards.
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

bool FileSize(int fd, std::uint64_t* size) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool ReadFully(int fd, void* buffer, std::size_t count) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::read(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        // Zero means end of file: asked for 10 bytes of a 6-byte file, the first read can leave
        // count at 4, then this fails with 6 bytes already in the buffer.
        if (n == 0) {
            SetLastError(kErrorInvalidData);
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, const void* buffer, std::size_t count) {
    const auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        // write may take fewer bytes than asked, so the rest goes in the next round; after a later
        // failure, the bytes already written stay written.
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vemlo
