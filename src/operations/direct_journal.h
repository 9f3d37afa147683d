// The journal of a Direct operation that changes a file in place: no copy of the file, only
// enough to finish or undo a run that was killed. It names the file (device and inode, in
// the recovery folder: direct-<device>-<inode>.journal), holds the operation, a salted slow
// hash of the passphrase (PBKDF2-HMAC-SHA-1, never the passphrase), the offset up to which
// every byte is changed and on the disk, and a small record of the one piece being changed
// (a hash of each 4 KiB block of its old bytes, or Patch's offsets in it), so that a piece cut
// off half-way can be put back. Patch keeps the offsets it replaced, up to a limit, so that
// its part done can be undone. Everything is flushed before the bytes it covers change: no
// journal means nothing changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sys/files.h"

namespace vemlo {

// What a journal says about a run.
struct JournalState {
    std::uint32_t operation = 0;  // the DirectOperation
    std::uint8_t undoing = 0;     // the run undoes the part done of an earlier one
    std::uint64_t size = 0;       // the file's size when the run began
    std::uint64_t end = 0;        // the run covers the bytes [0, end)
    std::uint64_t done = 0;       // every byte before this offset is changed and on the disk
    // The piece in flight, when length > 0: its bytes [offset, offset + length) may be
    // changed in part; its record (recordSize bytes) tells their old state.
    std::uint64_t pieceOffset = 0;
    std::uint64_t pieceLength = 0;
    std::uint64_t recordSize = 0;
    // Rc4 and Halvane: PBKDF2-HMAC-SHA-1 of the passphrase.
    std::uint8_t salt[16] = {};
    std::uint32_t iterations = 0;
    std::uint8_t keyHash[20] = {};
    // Patch.
    std::uint8_t find[16] = {};
    std::uint8_t replace[16] = {};
    std::uint32_t patchSize = 0;
    std::uint64_t patchCount = 0;    // offsets kept
    std::uint8_t patchListFull = 0;  // more occurrences than kept: no undo
};

class DirectJournal {
  public:
    // Patch offsets kept at most (8 bytes each).
    static constexpr std::uint64_t kPatchOffsetLimit = std::uint64_t{1} << 20;
    static constexpr std::uint32_t kIterations = 100000;

    DirectJournal() = default;
    ~DirectJournal();
    DirectJournal(const DirectJournal&) = delete;
    DirectJournal& operator=(const DirectJournal&) = delete;

    // The journal's name for the file open as fd; empty with the last error set when the
    // recovery folder cannot be had.
    static std::string NameFor(int fd);

    // Opens the journal of the file open as fd when there is one that is readable and
    // belongs to the file at its present size; a journal that does not (the file was
    // replaced or resized since) is removed. False when there is none.
    bool Open(int fd);
    // Makes a new journal (replacing an old one) holding state with nothing done, flushed
    // with its folder. pieceCapacity is the largest record of a piece. False with the last
    // error set.
    [[nodiscard]] bool Create(int fd, const JournalState& state, std::uint64_t pieceCapacity);

    const JournalState& state() const { return state_; }
    // The record of the piece in flight (true), or false when it is not whole (the journal
    // was cut off while it was written: the piece was not touched yet).
    bool ReadPiece(std::vector<std::uint8_t>& record) const;
    // The Patch offsets kept.
    bool ReadPatchOffsets(std::vector<std::uint64_t>& offsets) const;

    // Keeps the record of the piece [offset, offset + length) about to change, flushed.
    // False with the last error set.
    [[nodiscard]] bool BeginPiece(std::uint64_t offset, std::uint64_t length,
                                  std::span<const std::uint8_t> record);
    // Records that every byte before done is changed and on the disk (and the Patch
    // offsets of the piece just done), flushed.
    [[nodiscard]] bool EndPiece(std::uint64_t done,
                                std::span<const std::uint64_t> patchOffsets = {});
    // Starts the state over for another run in the same journal (an undo), flushed.
    [[nodiscard]] bool Restart(const JournalState& state);
    // Removes the journal (and flushes its folder): the run is over.
    void Remove();

  private:
    bool Name(int fd);
    bool WriteHeader();

    FileHandle fd_;
    std::string name_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    JournalState state_;
    std::uint64_t pieceCapacity_ = 0;
    std::uint8_t pieceDigest_[20] = {};
};

// Sets the passphrase hash of state from key (a fresh salt).
[[nodiscard]] bool HashPassphrase(JournalState& state, std::span<const std::uint8_t> key);
// Whether key is the passphrase state was made with.
bool PassphraseMatches(const JournalState& state, std::span<const std::uint8_t> key);

}  // namespace vemlo
