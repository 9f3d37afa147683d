// A whole file in memory at once: read into a buffer, or mapped read-only or read/write so
// that it can be processed in place. Both report their own failures (the last error's text,
// with the path where the program names it); callers only test the result. Sizes are 64-bit:
// a file of 4 GiB or more is handled whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sys/errors.h"

namespace vemlo {

// The open mapping of a whole file: the file (opened unshared, see OpenExclusive) and the
// view over all of it. Valid between a successful MapWholeFile and UnmapWholeFile; the
// destructor unmaps a mapping still open.
class FileMapping {
  public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool IsOpen() const { return view_ != nullptr; }
    std::uint8_t* view() const { return view_; }
    std::uint64_t size() const { return size_; }
    bool writable() const { return writable_; }
    int fd() const { return fd_; }  // the open file, for its size and its room
    std::span<std::uint8_t> bytes() const { return {view_, static_cast<std::size_t>(size_)}; }

  private:
    friend std::uint8_t* MapWholeFile(FileMapping&, const std::string&, std::uint64_t*, bool,
                                      ErrorReporter&);
    friend void UnmapWholeFile(FileMapping&);
    friend bool MappingWasCut(const FileMapping&);
    friend bool MappingFaulted(const FileMapping&);
    friend bool FlushMapping(const FileMapping&);

    int fd_ = -1;
    int guard_ = -1;  // the slot that turns a fault past the file's end into zero pages
    std::uint8_t* view_ = nullptr;
    std::uint64_t size_ = 0;
    bool writable_ = false;
};

// Opens path unshared (read/write when writable), maps all of it and returns the view, with
// its length in *size; the changes to a writable view go to the file. On failure reports
// "<last error>\n<path>" (an empty file: invalid data), leaves nothing open and returns
// nullptr. mapping must not be open already.
std::uint8_t* MapWholeFile(FileMapping& mapping, const std::string& path, std::uint64_t* size,
                           bool writable, ErrorReporter& reporter);

// Unmaps the view and closes (and unlocks) the file. Nothing happens when nothing is open.
void UnmapWholeFile(FileMapping& mapping);

// Writes the changed pages of the whole view to the disk and waits for it (msync MS_SYNC).
// False with the last error set on failure, and with kErrorFileInvalid ("The file was
// changed by another program during the operation.") when the mapping was cut.
[[nodiscard]] bool FlushMapping(const FileMapping& mapping);

// True when another program made the file shorter while it was mapped. Such a mapping does
// not end the process with SIGBUS: the pages past the file's new end read as zeros and what
// is written there goes nowhere, and the operation is to be reported as spoiled (see
// FlushMapping). Read-only users check this before they trust what they read.
bool MappingWasCut(const FileMapping& mapping);

// True when a page of the view within the file's present size could not be had (the disk
// could not give a hole in the file its block, or could not read it): the access went to a
// zero page of our own, as for a cut mapping, and what was written there is lost. Not a change
// by another program; FlushMapping then fails with the disk-full or read-fault text.
bool MappingFaulted(const FileMapping& mapping);

// The bytes of a file read whole, in zero-filled page-granular memory released with the
// object.
class FileBytes {
  public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

  private:
    friend FileBytes ReadWholeFile(const std::string&, ErrorReporter&);
    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::size_t allocated_ = 0;
};

// Reads the whole file (opened unshared for reading). Reports the open failure with the
// path, an empty file (invalid data), an allocation or read failure without it; returns an
// empty FileBytes then.
FileBytes ReadWholeFile(const std::string& path, ErrorReporter& reporter);

}  // namespace vemlo
