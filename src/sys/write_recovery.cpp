// The records of in-place writes in the recovery folder.
#include "sys/write_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sys/errors.h"
#include "sys/fault_point.h"
#include "sys/paths.h"

namespace vemlo {

namespace {

// Sixteen bytes with no terminating zero, so they fill Header::magic exactly and are compared with
// memcmp over the whole array.
constexpr char kMagic[16] = {'V', 'E', 'M', 'L', 'O', '-', 'I', 'N',
                             'P', 'L', 'A', 'C', 'E', '-', '1', '\n'};
constexpr std::uint64_t kAlign = 4096;

// The head of a record; the path's bytes follow it, the text starts at the next multiple of
// 4096 bytes after them.
struct Header {
    // The struct goes to disk as raw memory, so a change to its fields or their order makes the
    // records already in the folder unreadable.
    char magic[16];
    std::uint64_t ready;  // 1 once the text is whole and on the disk
    // Device and inode of the file being written, kept because the path alone cannot show whether
    // it still names that file.
    std::uint64_t device;
    std::uint64_t inode;
    std::uint64_t size;
    std::uint64_t pathLength;
};

// Rounds the end of the path up to a multiple of kAlign. With the 56-byte header, a path of 20
// bytes ends at 76 and gives 4096; one of 4040 ends exactly at 4096 and stays there; one of 4041
// gives 8192.
std::uint64_t TextOffset(std::uint64_t pathLength) {
    return (sizeof(Header) + pathLength + kAlign - 1) / kAlign * kAlign;
}

// Never waits: a lock held elsewhere means the write is still going on. The kernel drops a flock
// when its holder dies, which is how a record left by a killed process becomes available.
bool Lock(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Opens a record of ours (a regular file, not a link, our own), locked, and reads its head
// and path. False when it is none, or locked by a write still going on.
bool OpenRecord(const std::string& name, FileHandle& fd, Header& header, std::string& path) {
    fd = FileHandle(::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    if (!Lock(fd.get())) {
        SetLastError(kErrorSharingViolation);
        return false;
    }
    // The bound on pathLength keeps a damaged head from asking for a huge allocation below.
    if (!ReadFullyAt(fd.get(), &header, sizeof header, 0) ||
        std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.pathLength > 65536) {
        SetLastError(kErrorInvalidData);
        return false;
    }
    path.assign(static_cast<std::size_t>(header.pathLength), '\0');
    return ReadFullyAt(fd.get(), path.data(), path.size(), sizeof header);
}

}  // namespace

// Deletes nothing on disk: a record that was not passed to Remove stays in the folder for
// FindInterruptedWrites.
InPlaceRecord::~InPlaceRecord() = default;

// Stores the new text in a record before the target is touched; target is only used for its
// identity. On success the record stays open and locked, so other instances leave it alone while
// the in-place write runs.
bool InPlaceRecord::Keep(int target, const std::string& path, const ContentWriter& write) {
    struct stat st {};
    if (::fstat(target, &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return false;
    // Named by identity, not path, so two names of one file share a record: device 2049, inode 131
    // gives inplace-2049-131.rec.
    name_ =
        folder + "/inplace-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".rec";
    // No O_TRUNC here: the lock is not held yet, and truncating would wipe a record another
    // process is using. The ftruncate below does it once the lock is ours.
    fd_ = FileHandle(
        ::open(name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd_) {
        SetLastErrorFromErrno();
        name_.clear();
        return false;
    }
    if (!Lock(fd_.get())) {
        SetLastError(kErrorSharingViolation);
        fd_.Close();
        // Cleared so that a later Remove cannot unlink the record of the lock's holder.
        name_.clear();
        return false;
    }
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.device = st.st_dev;
    header.inode = st.st_ino;
    header.pathLength = path.size();
    textOffset_ = TextOffset(path.size());
    bool ok = ::ftruncate(fd_.get(), 0) == 0 && ::fchmod(fd_.get(), 0600) == 0;
    if (!ok) SetLastErrorFromErrno();
    ok = ok && WriteFullyAt(fd_.get(), &header, sizeof header, 0) &&
         WriteFullyAt(fd_.get(), path.data(), path.size(), sizeof header);
    // The writer starts at the descriptor's position, so it is set to the text's offset first; the
    // gap after the path reads as zeros.
    if (ok && ::lseek(fd_.get(), static_cast<off_t>(textOffset_), SEEK_SET) < 0) {
        SetLastErrorFromErrno();
        ok = false;
    }
    ok = ok && write(fd_.get());
    if (ok) {
        // The size comes from where the writer left the position, so it must end at the end of its
        // text: 4196 with the text at 4096 means 100 bytes.
        const off_t end = ::lseek(fd_.get(), 0, SEEK_CUR);
        size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end) - textOffset_;
        FaultPoint("inplace-text");
        // The text on the disk first, then the mark that it is whole.
        header.ready = 1;
        header.size = size_;
        ok = ::fsync(fd_.get()) == 0;
        if (!ok) SetLastErrorFromErrno();
        ok = ok && WriteFullyAt(fd_.get(), &header, sizeof header, 0);
        if (ok && ::fsync(fd_.get()) != 0) {
            SetLastErrorFromErrno();
            ok = false;
        }
    }
    if (!ok) {
        Remove();
        return false;
    }
    SyncFolder(folder);
    return true;
}

// Locks and checks the record again, since it may have changed after it was listed. name_ is set
// only once all checks pass, so Remove after a failed Open unlinks nothing.
bool InPlaceRecord::Open(const InterruptedWrite& write) {
    Header header{};
    std::string path;
    if (!OpenRecord(write.record, fd_, header, path)) {
        fd_.Close();
        return false;
    }
    if (header.ready != 1) {
        SetLastError(kErrorInvalidData);
        fd_.Close();
        return false;
    }
    name_ = write.record;
    size_ = header.size;
    textOffset_ = TextOffset(header.pathLength);
    return true;
}

// Starts from byte 0 each time, so a copy that was cut off can simply be repeated while the record
// exists. The cut comes after the copy: 300 bytes over an old 500 leave 200 to drop.
bool InPlaceRecord::WriteInto(int fd) const {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!CopyTo(fd)) return false;
    if (::ftruncate(fd, static_cast<off_t>(size_)) != 0 || ::fsync(fd) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// Writes from fd's current position in pieces of at most 1 MiB; an empty text writes nothing and
// succeeds.
bool InPlaceRecord::CopyTo(int fd) const {
    std::vector<char> buffer(std::size_t{1} << 20);
    for (std::uint64_t done = 0; done < size_;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - done));
        if (!ReadFullyAt(fd_.get(), buffer.data(), n, textOffset_ + done) ||
            !WriteFully(fd, buffer.data(), n))
            return false;
        done += n;
        FaultPoint("inplace-write");
    }
    return true;
}

void InPlaceRecord::Remove() {
    if (!name_.empty()) {
        ::unlink(name_.c_str());
        // Done while fd_ still holds the lock, which is released only after the name is gone.
        SyncFolder(FolderOf(name_));
        name_.clear();
    }
    fd_.Close();
}

std::vector<InterruptedWrite> FindInterruptedWrites() {
    std::vector<InterruptedWrite> found;
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.starts_with("inplace-") && name.ends_with(".rec")) names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no particular order; sorting makes the result repeatable, though by text, so
    // device 10 comes before device 9.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string full = folder + "/" + name;
        FileHandle fd;
        Header header{};
        std::string path;
        if (!OpenRecord(full, fd, header, path)) continue;
        if (header.ready != 1) {
            // Killed while the text was kept: the file itself was never touched.
            ::unlink(full.c_str());
            continue;
        }
        found.push_back({full, path, header.device, header.inode, header.size});
    }
    return found;
}

// The record is removed only after WriteInto has synced the target; any earlier failure leaves it
// for another try.
bool FinishInterruptedWrite(const InterruptedWrite& write) {
    InPlaceRecord record;
    if (!record.Open(write)) return false;
    FileHandle target(OpenExclusive(write.path, true));
    if (!target) return false;
    struct stat st {};
    // Checked on the open descriptor, so a rename after this point cannot redirect the write.
    if (::fstat(target.get(), &st) != 0 || st.st_dev != write.device || st.st_ino != write.inode) {
        // Another file has the name now: the text is not written over it.
        SetLastError(kErrorFileInvalid);
        return false;
    }
    if (!record.WriteInto(target.get())) return false;
    record.Remove();
    return true;
}

bool IsFileOfWrite(const InterruptedWrite& write, const std::string& path) {
    const FileIdentity id = IdentityOf(path);
    return id.exists && id.device == write.device && id.inode == write.inode;
}

// Puts the kept text under a path of the caller's choice, without opening or checking the file
// first written to. Any result but kWritten keeps the record.
bool SaveInterruptedWriteAs(const InterruptedWrite& write, const std::string& path) {
    InPlaceRecord record;
    if (!record.Open(write)) return false;
    if (ReplaceFileContents(path, record.size(), [&record](int fd) { return record.CopyTo(fd); }) !=
        ReplaceResult::kWritten)
        return false;
    record.Remove();
    return true;
}

}  // namespace vemlo
