// Records of in-place writes, so that one killed half-way can be finished. Before a file is
// rewritten in place (see ReplaceFileContents), its whole new text is kept in the recovery
// folder as inplace-<device>-<inode>.rec (0600), flushed with the folder; the record goes once
// the file holds the text on the disk. A record that is still there names a file left with
// part of its new text, and has all of it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sys/files.h"

namespace vemlo {

// An in-place write that did not finish, as its record tells it.
struct InterruptedWrite {
    std::string record;  // the record's full name
    std::string path;    // the file it was writing (links already followed)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;  // bytes of the new text
};

// The record kept while one in-place write runs; it is held locked meanwhile, so that no
// other process takes a write still going on for an interrupted one.
class InPlaceRecord {
  public:
    InPlaceRecord() = default;
    ~InPlaceRecord();
    InPlaceRecord(const InPlaceRecord&) = delete;
    InPlaceRecord& operator=(const InPlaceRecord&) = delete;

    // Keeps the new text (produced by write) for the file open as target, named path, and
    // flushes it and the folder. False with the last error set (nothing is left then).
    [[nodiscard]] bool Keep(int target, const std::string& path, const ContentWriter& write);
    // Opens the record of an interrupted write, locked. False with the last error set.
    [[nodiscard]] bool Open(const InterruptedWrite& write);
    // The text's length.
    std::uint64_t size() const { return size_; }
    // Writes the whole text into fd from its start, cuts the file after it and flushes it.
    // False with the last error set.
    [[nodiscard]] bool WriteInto(int fd) const;
    // Writes the whole text at fd's position. False with the last error set.
    [[nodiscard]] bool CopyTo(int fd) const;
    // The write is on the disk: the record goes (and the folder is flushed).
    void Remove();

  private:
    FileHandle fd_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint64_t textOffset_ = 0;
};

// Every interrupted in-place write recorded in the recovery folder (a write still running in
// a live process is not one). Records of writes killed before the file was touched are
// removed on the way.
std::vector<InterruptedWrite> FindInterruptedWrites();

// Writes the kept text into the file (which must still be the same file), flushes it and
// removes the record. False with the last error set; the record stays then.
[[nodiscard]] bool FinishInterruptedWrite(const InterruptedWrite& write);

// Whether `path` names the file the write was writing (the same file, not another one given
// the name since). IsFileOfWrite(write, write.path): the file is still there.
bool IsFileOfWrite(const InterruptedWrite& write, const std::string& path);

// Writes the kept text as the whole content of the file `path` names (as ReplaceFileContents
// writes a file), and removes the record once it is there. False with the last error set;
// the record stays then.
[[nodiscard]] bool SaveInterruptedWriteAs(const InterruptedWrite& write, const std::string& path);

}  // namespace vemlo
