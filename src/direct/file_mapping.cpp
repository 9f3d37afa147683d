// Whole files read or mapped through POSIX.
#include "direct/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/files.h"

namespace vemlo {

namespace {

// Whether the size can be held in the address space (it always can on 64-bit systems).
bool Addressable(std::uint64_t size) {
    return size <= static_cast<std::uint64_t>(SIZE_MAX);
}

}  // namespace

// Covers the early returns of a caller such as RunMappedOperation. After an explicit
// UnmapWholeFile the view is already null, so nothing is unmapped twice.
FileMapping::~FileMapping() {
    UnmapWholeFile(*this);
}

// Returns the view, or null once the failure has been reported. On success the mapping owns both
// the descriptor and the view until UnmapWholeFile.
std::uint8_t* MapWholeFile(FileMapping& mapping, const std::string& path, std::uint64_t* size,
                           bool writable, ErrorReporter& reporter) {
    if (mapping.IsOpen()) {  // one mapping at a time
        SetLastError(kErrorInvalidFunction);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    const int fd = OpenExclusive(path, writable);
    if (fd < 0) {
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    std::uint64_t length = 0;
    if (!FileSize(fd, &length)) {
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    // mmap rejects a length of zero, so an empty file gets its own error here. The size check must
    // precede the casts to size_t: with 32 bits, 5 GiB would wrap to 1 GiB and only part of the
    // file would be mapped.
    if (length == 0 || !Addressable(length)) {
        SetLastError(length == 0 ? kErrorInvalidData : kErrorFileTooLarge);
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    *size = length;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    // MAP_SHARED carries changes made in the view through to the file; with a private mapping they
    // would stay in memory.
    void* view = ::mmap(nullptr, static_cast<std::size_t>(length), protection, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        SetLastErrorFromErrno();
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    ::madvise(view, static_cast<std::size_t>(length), MADV_SEQUENTIAL);
    // Filled in only after mmap has succeeded, so a failed call leaves the mapping closed.
    mapping.fd_ = fd;
    mapping.view_ = static_cast<std::uint8_t*>(view);
    mapping.size_ = length;
    mapping.writable_ = writable;
    return mapping.view_;
}

// Does not wait for changed pages to reach the disk; call FlushMapping first to learn of write
// errors.
void UnmapWholeFile(FileMapping& mapping) {
    if (mapping.view_) ::munmap(mapping.view_, static_cast<std::size_t>(mapping.size_));
    CloseFile(mapping.fd_);
    mapping.fd_ = -1;
    mapping.view_ = nullptr;
    mapping.size_ = 0;
    mapping.writable_ = false;
}

// A closed mapping counts as flushed. MS_SYNC waits for the writing to finish, so its failure is
// known here.
bool FlushMapping(const FileMapping& mapping) {
    if (!mapping.IsOpen()) return true;
    if (::msync(mapping.view(), static_cast<std::size_t>(mapping.size()), MS_SYNC) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

FileBytes::~FileBytes() {
    if (data_) ::munmap(data_, allocated_);
}

// Empties the source, whose destructor would otherwise unmap the pages now held here.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      allocated_(std::exchange(other.allocated_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    // Without this test a self-move would unmap the object's own pages.
    if (this != &other) {
        if (data_) ::munmap(data_, allocated_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        allocated_ = std::exchange(other.allocated_, 0);
    }
    return *this;
}

// The bytes are a private copy, independent of the file once it is closed. On failure the result
// is empty.
FileBytes ReadWholeFile(const std::string& path, ErrorReporter& reporter) {
    FileBytes result;
    const int fd = OpenExclusive(path, false);
    if (fd < 0) {
        reporter.ShowLastErrorBoxWithName(path);
        return result;
    }
    std::uint64_t length = 0;
    bool ok = FileSize(fd, &length);
    if (ok && (length == 0 || !Addressable(length))) {
        SetLastError(length == 0 ? kErrorInvalidData : kErrorFileTooLarge);
        ok = false;
    }
    if (ok) {
        // Anonymous pages: page-granular and zero-filled.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            SetLastErrorFromErrno();
            ok = false;
        } else {
            // Ownership passes to result before the read, so the pages are released on every path.
            result.data_ = static_cast<std::uint8_t*>(p);
            result.allocated_ = static_cast<std::size_t>(length);
            result.size_ = length;
            if (!ReadFully(fd, result.data_, result.allocated_)) {
                // Move-assigning an empty object unmaps the pages, so no partly filled buffer is
                // returned.
                result = FileBytes();
                ok = false;
            }
        }
    }
    CloseFile(fd);
    if (!ok) reporter.ShowLastErrorBox();
    return result;
}

}  // namespace vemlo
