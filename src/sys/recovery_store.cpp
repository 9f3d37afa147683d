// The recovery store's file format, its writer and its reader.
#include "sys/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sys/errors.h"
#include "sys/paths.h"

namespace vemlo {

namespace {

// Writes a text as checksummed blocks behind a fixed-layout header and reads it back, stopping at
// the first block that fails its check. The writer holds a temporary file open from Begin through
// the Append calls, and Commit puts the final text length into the header before renaming the file
// into place. The reader checks the header first and works out its block sizes from the length
// found there. Both sides depend on the same offsets, checksum and block seeds, so a change to the
// format has to reach writing and reading together. The search functions pick files by name and do
// not open them.
constexpr char kMagic[8] = {'V', 'E', 'M', 'L', 'O', 'U', 'N', 'S'};
// The fixed part of the header, before the name; the name and an 8-byte checksum follow.
constexpr std::size_t kFixedHeader = 96;
// Checked by the writer and the reader alike. It bounds what Open allocates on the word of a file:
// at most 96 + 65536 + 8 = 65640 bytes of header.
constexpr std::size_t kMaxName = 1 << 16;

// Both multipliers are part of the file format: with another value, stores already on disk would
// fail their checks and read as damaged, although their version number still matches.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

// r must stay between 1 and 63, because a shift by 64 is undefined.
std::uint64_t Rotate(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) {
    return Rotate(lane + word * kPrime2, 31) * kPrime1;
}

// Low byte first whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00. Get32 starts
// from the highest byte to undo it.
void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t Get32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
std::uint64_t Get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The name sets the size: a 5-byte name gives 96 + 5 + 8 = 109 bytes, with the checksum over the
// first 101. Offsets 20 to 23 and 89 to 91 hold no field and stay zero from the fill, yet the
// checksum covers them too. The same name always gives the same length, which lets Commit rewrite
// the header without touching the text behind it.
std::vector<unsigned char> EncodeHeader(const RecoveryHeader& h) {
    std::vector<unsigned char> out(kFixedHeader + h.fileName.size() + 8, 0);
    unsigned char* p = out.data();
    std::memcpy(p, kMagic, 8);
    Put32(p + 8, h.version);
    Put32(p + 12, static_cast<std::uint32_t>(out.size()));
    Put32(p + 16, static_cast<std::uint32_t>(h.pid));
    Put64(p + 24, h.processStart);
    Put64(p + 32, static_cast<std::uint64_t>(h.savedAt));
    Put64(p + 40, h.textLength);
    Put64(p + 48, static_cast<std::uint64_t>(h.identity.device));
    Put64(p + 56, static_cast<std::uint64_t>(h.identity.inode));
    Put64(p + 64, h.identity.size);
    Put64(p + 72, static_cast<std::uint64_t>(h.identity.modifiedSeconds));
    Put64(p + 80, static_cast<std::uint64_t>(h.identity.modifiedNanoseconds));
    p[88] = h.identity.exists ? 1 : 0;
    Put32(p + 92, static_cast<std::uint32_t>(h.fileName.size()));
    std::memcpy(p + kFixedHeader, h.fileName.data(), h.fileName.size());
    const std::size_t body = out.size() - 8;
    Put64(p + body, RecoveryChecksum(p, body, 0));
    return out;
}

// The index in the seed makes a sound block in the wrong place fail its check. Adding 1 keeps
// block 0 from getting seed 0, which the header checksum uses.
std::uint64_t BlockSeed(std::uint64_t index) {
    return (index + 1) * kPrime1;
}

// A rename is an entry in the folder, so the folder itself has to be flushed for the new name to
// outlast a power cut.
bool FsyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// The length test wants at least one character between the 8 of "unsaved-" and the suffix, so
// "unsaved-.vrs" is passed over. Names are sorted as text, which puts "unsaved-10-1.vrs" before
// "unsaved-9-1.vrs". A folder that cannot be opened gives an empty list.
std::vector<std::string> NamesIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return out;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind("unsaved-", 0) != 0 || name.size() <= suffix.size() + 8 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        out.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Works in three strides: 32 bytes at a time into four lanes, then 8 at a time, then single bytes.
// For 45 bytes that is one round of lanes, one word and 5 bytes. Below 32 bytes the lanes keep
// their seeded values. The unsigned arithmetic is meant to wrap, as in seed - kPrime1 with seed 0.
std::uint64_t RecoveryChecksum(const void* data, std::size_t size, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t a = seed + kPrime1 + kPrime2, b = seed + kPrime2, c = seed, d = seed - kPrime1;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        std::uint64_t w[4];
        // Copied rather than read through a cast pointer, since the data need not be aligned for
        // 64-bit words.
        std::memcpy(w, p + i, 32);
        a = Mix(a, w[0]);
        b = Mix(b, w[1]);
        c = Mix(c, w[2]);
        d = Mix(d, w[3]);
    }
    std::uint64_t h = Rotate(a, 1) + Rotate(b, 7) + Rotate(c, 12) + Rotate(d, 18);
    h += static_cast<std::uint64_t>(size);
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = Rotate(h ^ Mix(0, w), 27) * kPrime1 + kPrime2;
    }
    for (; i < size; ++i) h = Rotate(h ^ (p[i] * kPrime1), 11) * kPrime2;
    // The closing shifts and multiplications spread the last bytes taken in over the whole result.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

std::uint64_t ProcessStartTime(int pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    // The command name is in parentheses and may hold blanks: fields count from the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    // The text now starts at the state, so the 20 reads from n = 3 to n = 22 leave the start time
    // in `field`.
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // After the name: state is field 3, start time is field 22.
    for (int n = 3; n <= 22; ++n)
        if (!(fields >> field)) return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

// The zero test matters: a process that is gone gives 0, which would otherwise match a header
// whose processStart was never filled in.
bool StoreWriterRunning(const RecoveryHeader& header) {
    const std::uint64_t start = ProcessStartTime(header.pid);
    return start != 0 && start == header.processStart;
}

// --- writer ---------------------------------------------------------------------------------

RecoveryWriter::~RecoveryWriter() {
    Abandon();
}

bool RecoveryWriter::WriteAll(const void* data, std::size_t size) {
    if (WriteFully(fd_, data, size)) return true;
    SetLastErrorFromErrno();
    return false;
}

// An unfinished copy of this writer is dropped first, so one object can write copy after copy. The
// store under its final name is not touched until Commit. A name over the limit is refused before
// any file is made.
bool RecoveryWriter::Begin(const std::string& storePath, const RecoveryHeader& header) {
    Abandon();
    if (header.fileName.size() > kMaxName) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    storePath_ = storePath;
    tempPath_ = storePath + ".tmp";
    header_ = header;
    header_.version = kRecoveryVersion;
    length_ = 0;
    blockIndex_ = 0;
    block_.clear();
    block_.reserve(kRecoveryBlock);
    // A copy left by an earlier try of ours goes first; never a link, only a new file.
    unlink(tempPath_.c_str());
    // O_EXCL fails if the name exists, hence the unlink just before it.
    fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // Written now to hold its place in front of the text; Commit writes it again with the real
    // length.
    const auto bytes = EncodeHeader(header_);
    if (!WriteAll(bytes.data(), bytes.size())) {
        Abandon();
        return false;
    }
    return true;
}

// With nothing buffered it writes nothing, so a text of exactly 65536 bytes ends after one block
// and an empty text has none. The reader counts on this, as it expects no block beyond textLength.
bool RecoveryWriter::EndBlock() {
    if (block_.empty()) return true;
    unsigned char sum[8];
    Put64(sum, RecoveryChecksum(block_.data(), block_.size(), BlockSeed(blockIndex_)));
    const bool ok = WriteAll(block_.data(), block_.size()) && WriteAll(sum, 8);
    ++blockIndex_;
    block_.clear();
    return ok;
}

// Pieces may be cut anywhere, as the blocks are formed here: 70000 bytes fill and write one block
// of 65536 and leave 4464 in block_ for the next call or Commit.
bool RecoveryWriter::Append(const char* data, std::size_t size) {
    if (fd_ < 0) return false;
    while (size > 0) {
        const std::size_t take = std::min(size, kRecoveryBlock - block_.size());
        block_.insert(block_.end(), data, data + take);
        data += take;
        size -= take;
        length_ += take;
        if (block_.size() == kRecoveryBlock && !EndBlock()) return false;
    }
    return true;
}

// The order carries the promise of a whole store: last block, final header, flush, and only then
// the rename. Renaming before the flush could leave the store's name on a file whose contents
// never reached the disk. If a step before the close fails, the temporary file stays open until
// Abandon, the next Begin or the destructor removes it.
bool RecoveryWriter::Commit() {
    if (fd_ < 0) return false;
    if (!EndBlock()) return false;
    header_.textLength = length_;
    const auto bytes = EncodeHeader(header_);
    // pwrite at offset 0 replaces the header of Begin byte for byte; only the length field and the
    // checksum can differ, so the text stays where it is.
    if (pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd_) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    close(fd_);
    fd_ = -1;
    if (rename(tempPath_.c_str(), storePath_.c_str()) != 0) {
        SetLastErrorFromErrno();
        unlink(tempPath_.c_str());
        return false;
    }
    // Forgotten so that a later Abandon does not remove a file by this name that is no longer
    // ours.
    tempPath_.clear();
    // The result is not used: the rename has already put the new copy in place.
    FsyncFolder(FolderOf(storePath_));
    return true;
}

// May be called in any state and more than once, because fd_ and tempPath_ each record whether
// there is anything left to undo.
void RecoveryWriter::Abandon() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

// --- reader ---------------------------------------------------------------------------------

RecoveryReader::~RecoveryReader() {
    if (fd_ >= 0) close(fd_);
}

// Use a fresh reader for each store, since the position, block index and damage flag start from
// their initial values only. Until the header has passed its checks textLength stays 0, so Read
// hands out nothing after a failed Open.
RecoveryOpen RecoveryReader::Open(const std::string& path) {
    // O_NOFOLLOW turns a symbolic link into ELOOP, and O_NONBLOCK keeps the open from waiting if
    // the name belongs to a pipe.
    fd_ = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        SetLastErrorFromErrno();
        return errno == ELOOP ? RecoveryOpen::kNotOurs : RecoveryOpen::kMissing;
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that is
    // read below.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        SetLastError(kErrorAccessDenied);
        return RecoveryOpen::kNotOurs;
    }
    unsigned char fixed[kFixedHeader];
    if (!ReadFully(fd_, fixed, sizeof fixed) || std::memcmp(fixed, kMagic, 8) != 0)
        return RecoveryOpen::kDamaged;
    header_.version = Get32(fixed + 8);
    // Judged before the sizes and the checksum, as a newer format may have laid those out
    // differently.
    if (header_.version > kRecoveryVersion) return RecoveryOpen::kNewerVersion;
    if (header_.version == 0) return RecoveryOpen::kDamaged;
    const std::uint32_t headerSize = Get32(fixed + 12);
    const std::uint32_t nameSize = Get32(fixed + 92);
    // The two sizes must agree before either is used to allocate or read: a name of 5 bytes
    // requires a header size of 109.
    if (nameSize > kMaxName || headerSize != kFixedHeader + nameSize + 8)
        return RecoveryOpen::kDamaged;
    std::vector<unsigned char> all(headerSize);
    std::memcpy(all.data(), fixed, kFixedHeader);
    if (!ReadFully(fd_, all.data() + kFixedHeader, nameSize + 8)) return RecoveryOpen::kDamaged;
    const std::size_t body = headerSize - 8;
    if (Get64(all.data() + body) != RecoveryChecksum(all.data(), body, 0))
        return RecoveryOpen::kDamaged;
    const unsigned char* p = all.data();
    header_.pid = static_cast<std::int32_t>(Get32(p + 16));
    header_.processStart = Get64(p + 24);
    header_.savedAt = static_cast<std::int64_t>(Get64(p + 32));
    header_.textLength = Get64(p + 40);
    header_.identity.device = static_cast<dev_t>(Get64(p + 48));
    header_.identity.inode = static_cast<ino_t>(Get64(p + 56));
    header_.identity.size = Get64(p + 64);
    header_.identity.modifiedSeconds = static_cast<std::int64_t>(Get64(p + 72));
    header_.identity.modifiedNanoseconds = static_cast<long>(Get64(p + 80));
    header_.identity.exists = p[88] != 0;
    header_.fileName.assign(reinterpret_cast<const char*>(p + kFixedHeader), nameSize);
    // Non-blocking mode was needed for the open alone; a regular file is read in the ordinary way.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return RecoveryOpen::kOk;
}

// The last block is shorter: with textLength 100000 the sizes are 65536 and then 34464, each read
// together with its 8-byte checksum. After a failure damaged_ stays set, so no later block is
// tried.
bool RecoveryReader::NextBlock() {
    if (damaged_ || delivered_ >= header_.textLength) return false;
    const std::size_t size = static_cast<std::size_t>(
        std::min<std::uint64_t>(kRecoveryBlock, header_.textLength - delivered_));
    block_.resize(size + 8);
    blockUsed_ = 0;
    if (!ReadFully(fd_, block_.data(), size + 8) ||
        Get64(reinterpret_cast<const unsigned char*>(block_.data()) + size) !=
            RecoveryChecksum(block_.data(), size, BlockSeed(blockIndex_))) {
        damaged_ = true;
        block_.clear();
        return false;
    }
    block_.resize(size);
    ++blockIndex_;
    return true;
}

// A call never crosses a block boundary, so fewer bytes than wanted does not mean the end; only 0
// does, given a wanted above 0. delivered_ counts bytes handed out and therefore stands at a block
// boundary whenever NextBlock runs.
std::size_t RecoveryReader::Read(char* buffer, std::size_t wanted) {
    if (fd_ < 0) return 0;
    if (blockUsed_ == block_.size() && !NextBlock()) return 0;
    const std::size_t n = std::min(wanted, block_.size() - blockUsed_);
    std::memcpy(buffer, block_.data() + blockUsed_, n);
    blockUsed_ += n;
    delivered_ += n;
    return n;
}

// The header is handed back even when opening fails, and then holds whatever was read before the
// failure. text and whole are set only for kOk, which still allows a text cut short by damage:
// look at whole to tell.
RecoveryOpen ReadRecoveryStore(const std::string& path, RecoveryHeader* header, std::string* text,
                               bool* whole) {
    RecoveryReader reader;
    const RecoveryOpen result = reader.Open(path);
    if (header) *header = reader.header();
    if (result != RecoveryOpen::kOk) return result;
    text->clear();
    char buffer[65536];
    while (const std::size_t n = reader.Read(buffer, sizeof buffer)) text->append(buffer, n);
    if (whole) *whole = reader.whole();
    return result;
}

std::vector<std::string> FindRecoveryStores(const std::string& folder) {
    return NamesIn(folder, ".vrs");
}

std::vector<std::string> FindAbandonedRecoveryCopies(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& path : NamesIn(folder, ".vrs.tmp")) {
        // unsaved-<pid>-<n>.vrs.tmp: a copy whose writer no longer runs.
        const int pid = std::atoi(NamePart(path).c_str() + 8);
        // If the id has since passed to another process, the copy counts as still being written
        // and is left out until that process ends too.
        if (pid > 0 && ProcessStartTime(pid) == 0) out.push_back(path);
    }
    return out;
}

std::string RecoveryStorePath(const std::string& folder, int n) {
    return folder + "/unsaved-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".vrs";
}

}  // namespace vemlo
