// POSIX file helpers, and the one way a file is written over an old one.
#include "sys/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <vector>

#include "sys/errors.h"
#include "sys/fault_point.h"
#include "sys/paths.h"
#include "sys/write_recovery.h"

namespace vemlo {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int FileHandle::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileHandle::Close() {
    if (fd_ < 0) return true;
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
}

namespace {

// flock that goes on after a signal; false with errno set.
bool LockExclusive(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void SetLockError() {
    SetLastError(errno == EWOULDBLOCK ? kErrorSharingViolation : ErrorCodeFromErrno(errno));
}

}  // namespace

int OpenExclusive(const std::string& path, bool writable) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below anyway.
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // A file renamed over the name between our open and our lock (a save finishing) is not
    // the one the name stands for any more: the work would go to a file nobody sees.
    for (int attempt = 0;; ++attempt) {
        FileHandle fd(::open(path.c_str(), flags));
        if (!fd) {
            SetLastErrorFromErrno();
            return -1;
        }
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) {
            SetLastErrorFromErrno();
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            SetLastError(S_ISDIR(st.st_mode) ? kErrorAccessDenied : kErrorInvalidData);
            return -1;
        }
        const int status = ::fcntl(fd.get(), F_GETFL);
        if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
            SetLastErrorFromErrno();
            return -1;
        }
        if (!LockExclusive(fd.get())) {
            SetLockError();
            return -1;
        }
        struct stat now;
        const bool same =
            ::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
        if (same || attempt == 8) {
            if (!same) {
                SetLastError(kErrorSharingViolation);
                return -1;
            }
            return fd.Release();
        }
    }
}

void CloseFile(int fd) {
    if (fd < 0) return;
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

bool ReadUpTo(int fd, void* buffer, std::size_t wanted, std::size_t* got) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(fd, p + done, wanted - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            *got = done;
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    *got = done;
    return true;
}

bool ReadFully(int fd, void* buffer, std::size_t count) {
    std::size_t got = 0;
    if (!ReadUpTo(fd, buffer, count, &got)) return false;
    if (got < count) {
        SetLastError(kErrorInvalidData);
        return false;
    }
    return true;
}

namespace {
// Writes all of buffer, at offset when there is one (pwrite), else where the file stands.
bool WriteAll(int fd, const void* buffer, std::size_t count, const std::uint64_t* offset) {
    const auto* p = static_cast<const char*>(buffer);
    std::uint64_t at = offset ? *offset : 0;
    while (count > 0) {
        const ssize_t n =
            offset ? ::pwrite(fd, p, count, static_cast<off_t>(at)) : ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}
}  // namespace

bool WriteFully(int fd, const void* buffer, std::size_t count) {
    return WriteAll(fd, buffer, count, nullptr);
}

bool ReadFullyAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetLastError(n < 0 ? ErrorCodeFromErrno(errno) : kErrorInvalidData);
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteFullyAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset) {
    return WriteAll(fd, buffer, count, &offset);
}

void SyncFolder(const std::string& folder) {
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

namespace {
FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    // A FIFO or device changes its times with every use: only which one it is counts.
    if (!S_ISREG(st.st_mode)) return id;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return id;
}
}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? IdentityOfStat(st) : FileIdentity{};
}

FileIdentity IdentityOfOpenFile(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? IdentityOfStat(st) : FileIdentity{};
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) return current;
        target.resize(static_cast<std::size_t>(n));
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    return current;
}

namespace {

std::string TemporaryName(const std::string& folder) {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        static unsigned counter = 0;
        const auto mix = static_cast<unsigned>(::time(nullptr)) ^ (++counter * 2654435761u);
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1],
                  random[2], random[3], random[4], random[5]);
    return (folder == "/" ? std::string() : folder) + "/" + kTemporaryPrefix +
           std::to_string(::getpid()) + "-" + suffix;
}

// Renames within a file system, never over an existing name (EEXIST); on file systems without
// RENAME_NOREPLACE a hard link, which never replaces either, then the old name removed (the new
// one too when that fails). False with errno set.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL || ::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) == 0) return true;
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return false;
}

// A new file in a folder, for bytes that get their final name only when complete. Where the
// file system allows it the file has no name at all until then (O_TMPFILE), so a process
// killed meanwhile leaves nothing behind; elsewhere its name is short, ours, and carries our
// process id. Removes a named one that never got its final name.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // False with errno set.
    bool Create(const std::string& folder, mode_t mode) {
        folder_ = folder;
        // An unnamed file is named later through /proc; without it, a named one.
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = FileHandle(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
            if (fd_) return true;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
                return false;
        }
        std::string name = TemporaryName(folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            fd_ = FileHandle(
                ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
            if (fd_) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
            name = TemporaryName(folder);
        }
        return false;
    }

    int fd() const { return fd_.get(); }

    // Gives the file the name `to`: over a file of that name when replace, else only where
    // there is none (EEXIST). False with errno set; the file keeps no name of ours then.
    bool Name(const std::string& to, bool replace) {
        if (!name_.empty()) {
            const bool ok =
                replace ? ::rename(name_.c_str(), to.c_str()) == 0 : RenameNoReplace(name_, to);
            if (ok) name_.clear();
            return ok;
        }
        // An unnamed file is linked in; a link never replaces, so a replacing name goes
        // through a name of our own first.
        const std::string link = replace ? TemporaryName(folder_) : to;
        if (!LinkUnnamed(link)) return false;
        if (!replace) return true;
        name_ = link;
        if (::rename(link.c_str(), to.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

  private:
    bool LinkUnnamed(const std::string& to) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST) return false;
        return ::linkat(fd_.get(), "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
    }

    FileHandle fd_;
    std::string folder_;
    std::string name_;
};

// Removes the program's named temporary files in the folder whose process has ended (a save
// or move killed part-way), when they are ours.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = kTemporaryPrefix;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!name.starts_with(prefix)) continue;
        const std::size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 10)
            continue;
        const std::string digits = name.substr(prefix.size(), dash - prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::stol(digits);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        const std::string full = folder + "/" + name;
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            stale.push_back(full);
    }
    ::closedir(dir);
    for (const auto& name : stale) ::unlink(name.c_str());
}

mode_t WithUmask(mode_t mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & ~mask & 07777;
}

// Writes through the writer and cuts the file where the bytes ended; false with the last
// error set.
bool WriteAndCut(int fd, const ContentWriter& write, bool regular) {
    if (!write(fd)) return false;
    if (!regular) return true;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(fd, end) != 0 || ::fsync(fd) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// Reserves the disk space for `size` bytes from the start of a file being rewritten in
// place, without changing its size or bytes; false with the last error set when the file
// system cannot promise it (full, over the file-size limit, or no way to reserve).
bool ReserveInPlace(int fd, std::uint64_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        SetLastErrorFromErrno(EFBIG);
        return false;
    }
    if (size == 0) return true;
    int rc;
    do {
        rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool CopyContents(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        std::size_t n = 0;
        if (!ReadUpTo(in, buffer.data(), buffer.size(), &n)) return false;
        if (n == 0) return true;
        if (!WriteFully(out, buffer.data(), n)) return false;
    }
}

}  // namespace

bool MoveNoReplace(const std::string& from, const std::string& to) {
    if (RenameNoReplace(from, to)) return true;
    if (errno != EXDEV) {
        SetLastErrorFromErrno();
        return false;
    }
    // Onto another file system: a complete copy gets the new name (never over a file), then
    // the old name goes.
    FileHandle in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (!in || ::fstat(in.get(), &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(kErrorNotSameDevice);
        return false;
    }
    const std::string folder = FolderOf(FullPathName(to));
    NewFile copy;
    if (!copy.Create(folder, st.st_mode & 07777) || ::fchmod(copy.fd(), st.st_mode & 07777) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (!CopyContents(in.get(), copy.fd())) return false;
    if (::futimens(copy.fd(), times) != 0 || ::fsync(copy.fd()) != 0 || !copy.Name(to, false)) {
        SetLastErrorFromErrno();
        return false;
    }
    if (::unlink(from.c_str()) != 0) {
        SetLastErrorFromErrno();
        ::unlink(to.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

ReplaceResult ReplaceFileContents(const std::string& path, std::uint64_t size,
                                  const ContentWriter& write, const ReplaceOptions& options) {
    const std::string target = FollowLinks(path);
    const std::string folder = FolderOf(FullPathName(target));

    // The old file, opened and locked before anything else is looked at: what we check is
    // what we replace.
    FileHandle held(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat old {};
    if (!held && errno != ENOENT) {
        SetLastErrorFromErrno(errno == EISDIR ? EACCES : errno);
        return ReplaceResult::kUnchanged;
    }
    const bool exists = static_cast<bool>(held);
    if (exists) {
        if (::fstat(held.get(), &old) != 0) {
            SetLastErrorFromErrno();
            return ReplaceResult::kUnchanged;
        }
        if (!LockExclusive(held.get()) && errno != ENOLCK && errno != EOPNOTSUPP) {
            SetLockError();
            return ReplaceResult::kUnchanged;
        }
        const int status = ::fcntl(held.get(), F_GETFL);
        if (status >= 0) ::fcntl(held.get(), F_SETFL, status & ~O_NONBLOCK);
        if (!S_ISREG(old.st_mode)) {
            // A FIFO or a device takes the bytes as a stream.
            return write(held.get()) ? ReplaceResult::kWritten : ReplaceResult::kUnchanged;
        }
    }

    RemoveStaleTemporaries(folder);
    bool inPlace = exists && old.st_nlink > 1;
    NewFile fresh;
    if (!inPlace) {
        const mode_t mode = exists ? (old.st_mode & 07777) : WithUmask(options.newFileMode);
        if (!fresh.Create(folder, mode)) {
            // Only a folder we may not write sends us to the in-place path; any other reason
            // (no space, no inodes, a name too long) leaves everything as it was.
            if (!exists || (errno != EACCES && errno != EPERM)) {
                SetLastErrorFromErrno();
                return ReplaceResult::kUnchanged;
            }
            inPlace = true;
        } else {
            if (::fchmod(fresh.fd(), mode) != 0) {
                SetLastErrorFromErrno();
                return ReplaceResult::kUnchanged;
            }
            if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
                ::fchown(fresh.fd(), old.st_uid, old.st_gid) != 0) {
                if (errno != EPERM) {
                    SetLastErrorFromErrno();
                    return ReplaceResult::kUnchanged;
                }
                inPlace = true;  // an owner we cannot give a new file
            }
        }
    }

    if (inPlace) {
        if (!ReserveInPlace(held.get(), size)) return ReplaceResult::kUnchanged;
        // What a kill in the middle would lose is the new text: it is kept whole, on the
        // disk, before the first byte of the file changes, and the record goes once the file
        // holds it (write_recovery.h).
        InPlaceRecord record;
        if (!record.Keep(held.get(), target, write)) return ReplaceResult::kUnchanged;
        FaultPoint("inplace-record");
        if (!record.WriteInto(held.get())) return ReplaceResult::kDamaged;
        record.Remove();
        return ReplaceResult::kWritten;
    }

    // The new file is ours alone until it has its name, and is locked from before then.
    LockExclusive(fresh.fd());
    if (size > 0) {
        int rc;
        do {
            rc = ::fallocate(fresh.fd(), 0, 0, static_cast<off_t>(size));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            SetLastErrorFromErrno();
            return ReplaceResult::kUnchanged;
        }
    }
    if (!WriteAndCut(fresh.fd(), write, true)) return ReplaceResult::kUnchanged;
    if (!fresh.Name(target, true)) {
        SetLastErrorFromErrno();
        return ReplaceResult::kUnchanged;
    }
    SyncFolder(folder);
    return ReplaceResult::kWritten;
}

}  // namespace vemlo
