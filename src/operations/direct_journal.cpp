// The journal of an in-place Direct run, in the recovery folder.
#include "operations/direct_journal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/errors.h"
#include "sys/paths.h"
#include "transform/pbkdf2.h"
#include "transform/sha1.h"
#include "transform/wipe.h"

namespace vemlo {

namespace {

constexpr char kMagic[8] = {'V', 'E', 'M', 'L', 'O', 'D', 'J', '1'};
// The header sits at 0, the piece's record here, and Patch's offset list at kPieceStart +
// pieceCapacity. With a capacity of 524288 the list starts at 528384, and with three offsets kept
// the next goes to 528408.
constexpr std::uint64_t kPieceStart = 4096;

// The header as it is stored (this program's own layout, read only by itself).
struct Record {
    char magic[8];
    std::uint64_t device;
    std::uint64_t inode;
    JournalState state;
    std::uint64_t pieceCapacity;
    std::uint8_t pieceDigest[20];
    std::uint8_t digest[20];  // SHA-1 of everything before it
};
// A header longer than kPieceStart would be overwritten by the piece's record.
static_assert(sizeof(Record) <= kPieceStart);

std::span<const std::uint8_t> BytesOf(const void* p, std::size_t n) {
    return {static_cast<const std::uint8_t*>(p), n};
}

// Hashes raw bytes, padding included, so it must run on exactly the bytes that are written or were
// read.
Sha1Digest RecordDigest(const Record& r) {
    return Sha1Of(BytesOf(&r, offsetof(Record, digest)));
}

bool Flush(int fd) {
    if (::fdatasync(fd) == 0) return true;
    SetLastErrorFromErrno();
    return false;
}

}  // namespace

DirectJournal::~DirectJournal() {
    WipeBytes(&state_, sizeof state_);
}

// Device and inode rather than the path, so the journal is found again after a rename or through
// another hard link.
std::string DirectJournal::NameFor(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        return {};
    }
    const std::string folder = RecoveryFolder();
    if (folder.empty()) return {};
    return folder + "/direct-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) +
           ".journal";
}

bool DirectJournal::Name(int fd) {
    struct stat st;
    name_ = NameFor(fd);
    if (name_.empty() || ::fstat(fd, &st) != 0) return false;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

bool DirectJournal::Open(int fd) {
    if (!Name(fd)) return false;
    fd_ = FileHandle(::open(name_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd_) return false;
    struct stat own {
    }, file{};
    Record r{};
    // Only a regular file owned by the effective user and long enough for a header is usable;
    // anything else under that name is left where it is.
    const bool usable = ::fstat(fd_.get(), &own) == 0 && S_ISREG(own.st_mode) &&
                        own.st_uid == ::geteuid() && ::fstat(fd, &file) == 0 &&
                        ReadFullyAt(fd_.get(), &r, sizeof r, 0);
    // The name alone proves little: an inode number can be reused after a delete, and then the
    // size is what may tell the two files apart.
    const bool matches = usable && std::memcmp(r.magic, kMagic, sizeof kMagic) == 0 &&
                         RecordDigest(r) == std::to_array(r.digest) && r.device == file.st_dev &&
                         r.inode == file.st_ino &&
                         r.state.size == static_cast<std::uint64_t>(file.st_size);
    if (!matches) {
        // Not this file's state any more (or not readable): it cannot be finished or undone.
        if (usable) ::unlink(name_.c_str());
        fd_.Close();
        WipeBytes(&r, sizeof r);
        return false;
    }
    state_ = r.state;
    // Taken from the journal, not from the present run's piece size, because it fixes where the
    // Patch list begins.
    pieceCapacity_ = r.pieceCapacity;
    std::memcpy(pieceDigest_, r.pieceDigest, sizeof pieceDigest_);
    WipeBytes(&r, sizeof r);
    return true;
}

bool DirectJournal::Create(int fd, const JournalState& state, std::uint64_t pieceCapacity) {
    if (!Name(fd)) return false;
    fd_ = FileHandle(::open(name_.c_str(),
                            O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    // The mode given to open counts only for a file it creates; an old journal that is truncated
    // keeps its mode until this call.
    if (!fd_ || ::fchmod(fd_.get(), 0600) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    state_ = state;
    pieceCapacity_ = pieceCapacity;
    // Room for the header and the piece, so that a run never stops for want of it.
    int rc;
    do {
        rc = ::fallocate(fd_.get(), 0, 0, static_cast<off_t>(kPieceStart + pieceCapacity));
    } while (rc != 0 && errno == EINTR);
    // A file system that cannot reserve space is no reason to refuse: the run goes on without the
    // reservation.
    if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        SetLastErrorFromErrno();
        Remove();
        return false;
    }
    if (!WriteHeader() || ::fsync(fd_.get()) != 0) {
        if (GetLastError() == 0) SetLastErrorFromErrno();
        Remove();
        return false;
    }
    // Syncing the file does not make its name durable; without this a power cut could leave
    // changed data and no journal to find.
    SyncFolder(FolderOf(name_));
    return true;
}

// Rewrites the whole header from the members but does not flush it; each caller does that before
// reporting success.
bool DirectJournal::WriteHeader() {
    Record r;
    // Padding is stored and hashed too, so it must not start as leftover stack bytes.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    std::memcpy(r.magic, kMagic, sizeof kMagic);
    r.state = state_;
    r.pieceCapacity = pieceCapacity_;
    std::memcpy(r.pieceDigest, pieceDigest_, sizeof pieceDigest_);
    r.device = device_;
    r.inode = inode_;
    const Sha1Digest digest = RecordDigest(r);
    std::memcpy(r.digest, digest.data(), digest.size());
    const bool ok = WriteFullyAt(fd_.get(), &r, sizeof r, 0);
    WipeBytes(&r, sizeof r);
    return ok;
}

bool DirectJournal::ReadPiece(std::vector<std::uint8_t>& record) const {
    record.assign(static_cast<std::size_t>(state_.recordSize), 0);
    if (state_.recordSize > pieceCapacity_ ||
        !ReadFullyAt(fd_.get(), record.data(), record.size(), kPieceStart))
        return false;
    return Sha1Of(record) == std::to_array(pieceDigest_);
}

// The header's patchCount decides how much is read, so offsets written past it by a cut-off
// EndPiece are ignored.
bool DirectJournal::ReadPatchOffsets(std::vector<std::uint64_t>& offsets) const {
    offsets.assign(static_cast<std::size_t>(state_.patchCount), 0);
    return ReadFullyAt(fd_.get(), offsets.data(), offsets.size() * sizeof(std::uint64_t),
                       kPieceStart + pieceCapacity_);
}

bool DirectJournal::BeginPiece(std::uint64_t offset, std::uint64_t length,
                               std::span<const std::uint8_t> record) {
    // A resumed run keeps the capacity of the run that made the journal; a larger record would run
    // into the Patch list behind it.
    if (record.size() > pieceCapacity_) {
        SetLastError(kErrorInvalidFunction);
        return false;
    }
    // The record first, then the header that points at it: a journal cut off between the
    // two still says that nothing of this piece changed.
    if (!WriteFullyAt(fd_.get(), record.data(), record.size(), kPieceStart)) return false;
    // One flush covers both writes, which may reach the disk in either order. This digest lets
    // ReadPiece notice a header that arrived without its whole record.
    const Sha1Digest digest = Sha1Of(record);
    std::memcpy(pieceDigest_, digest.data(), digest.size());
    state_.pieceOffset = offset;
    state_.pieceLength = length;
    state_.recordSize = record.size();
    return WriteHeader() && Flush(fd_.get());
}

bool DirectJournal::EndPiece(std::uint64_t done, std::span<const std::uint64_t> patchOffsets) {
    if (!patchOffsets.empty() && !state_.patchListFull) {
        // The list is kept whole or given up: with 1000000 offsets kept, 65536 more would pass
        // 1048576, so none of them is stored, later pieces add nothing, and Recover offers
        // completion but no undo.
        if (state_.patchCount + patchOffsets.size() > kPatchOffsetLimit) {
            state_.patchListFull = 1;
        } else {
            if (!WriteFullyAt(
                    fd_.get(), patchOffsets.data(), patchOffsets.size_bytes(),
                    kPieceStart + pieceCapacity_ + state_.patchCount * sizeof(std::uint64_t)))
                return false;
            state_.patchCount += patchOffsets.size();
        }
    }
    state_.done = done;
    // Zero length means no piece in flight, so Recover takes done as the offset reached.
    state_.pieceLength = 0;
    state_.recordSize = 0;
    return WriteHeader() && Flush(fd_.get());
}

// Replaces the state but not the capacity or the stored Patch offsets, so an undo must pass a copy
// of the old state to keep patchCount and the passphrase hash.
bool DirectJournal::Restart(const JournalState& state) {
    state_ = state;
    return WriteHeader() && Flush(fd_.get());
}

void DirectJournal::Remove() {
    if (!name_.empty()) {
        ::unlink(name_.c_str());
        // Otherwise a power cut could bring the name back and a finished run would look
        // interrupted.
        SyncFolder(FolderOf(name_));
    }
    fd_.Close();
}

bool HashPassphrase(JournalState& state, std::span<const std::uint8_t> key) {
    if (::getrandom(state.salt, sizeof state.salt, 0) != sizeof state.salt) {
        SetLastErrorFromErrno();
        return false;
    }
    // Stored with the hash, so PassphraseMatches repeats the count the journal was made with even
    // if kIterations changes.
    state.iterations = DirectJournal::kIterations;
    Pbkdf2HmacSha1(key, state.salt, state.iterations, state.keyHash);
    return true;
}

// Recover asks this before it touches the file, since replaying with another key would garble the
// data.
bool PassphraseMatches(const JournalState& state, std::span<const std::uint8_t> key) {
    std::uint8_t hash[sizeof state.keyHash];
    Pbkdf2HmacSha1(key, state.salt, state.iterations, hash);
    const bool same = EqualInConstantTime(hash, state.keyHash);
    WipeBytes(hash, sizeof hash);
    return same;
}

}  // namespace vemlo
