// A file loaded whole into an empty document (Document::LoadFile, the message kLoadFile):
// read straight into the text's buffer by several threads, each reading and scanning pieces
// of its own, and the line index made in one go from the line ends they found. Loading in
// 64 KiB insertions spent its time on each line's own insertion into the line index and the
// per-line records, and on filling the buffer's fresh memory page by page on one thread.
//
// Also here: the allocator of the component's split buffers, whose growth leaves the new
// room unwritten, so that room reserved ahead of a load costs no time and no memory until
// the text fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vemlo::qsci {

// A message: lParam points to a FileLoad, carried out into the (empty) document.
inline constexpr unsigned int kLoadFile = 0x7F10;

// What a load is given, and what it reports.
struct FileLoad {
    // A regular file, read with pread from its first byte (its offset is left alone).
    int fd = -1;
    // The bytes to read, at most: fewer when the file turns out shorter.
    std::int64_t size = 0;
    // The most bytes the line index may take (8 a line): past it, the load keeps the
    // longest run of whole pieces from the start whose lines fit.
    std::int64_t lineIndexMost = INT64_MAX;
    // Threads that read, at most (fewer on fewer cores, and for a small file: ReadingThreads).
    int threads = 16;
    // Called on the calling thread after each piece is in, with the bytes read so far;
    // true stops the load (the pieces being read are finished first).
    std::function<bool(std::int64_t done)> step;

    // Nothing was done: the document was not empty, or not one this load can fill (read
    // only, undo collected, 32-bit positions, Unicode line ends, a line character index).
    bool refused = false;
    // Bytes in the document after the load: always the first bytes of the file.
    std::int64_t loaded = 0;
    // The step asked to stop.
    bool stopped = false;
    // Less was kept than read, for want of memory (lineIndexMost, or a failed allocation).
    bool truncated = false;
    // The file ended before `size` bytes.
    bool ended = false;
    // errno of a read that failed (what came before it stays).
    int error = 0;
};

// Reading and scanning, for Document::LoadFile (which owns the buffer and the index).
class TextLoader {
public:
    explicit TextLoader(FileLoad &load);
    ~TextLoader();
    TextLoader(const TextLoader &) = delete;
    TextLoader &operator=(const TextLoader &) = delete;

    // Reads the file into `text` (room for load.size bytes), counting line ends as it goes.
    // Sets load.stopped, load.ended, load.error; returns the bytes kept (a prefix).
    std::int64_t Read(char *text);
    // The line starts after the first in the text kept (CR, LF and CR LF each end a line;
    // a CR at the very end too).
    std::int64_t Lines() const;
    // Keeps fewer pieces, the longest run whose line index takes at most `bytes`.
    void KeepLinesWithin(std::int64_t bytes);
    // Keeps half the pieces it keeps (for an index whose allocation failed).
    void KeepHalf();
    std::int64_t Kept() const;
    // Writes Lines() line starts, in order, from `out`.
    void WriteLineStarts(std::int64_t *out) const;

private:
    // The threads that read, and then write the line index.
    class Crew;
    struct Piece {
        std::int64_t start = 0;
        std::int64_t length = 0;	// bytes read
        std::int64_t starts = 0;	// line starts in it, its last byte not counted if a CR
        bool lastIsCr = false;
        int error = 0;
    };
    void ReadPiece(Piece &piece);
    // Fewer bytes than asked for: the file ended, or a read failed.
    bool Short(const Piece &piece) const;
    // Line starts in piece i when the text ends with piece `pieces` - 1, and in all of them.
    std::int64_t PieceLines(std::size_t i, std::size_t pieces) const;
    std::int64_t LinesIn(std::size_t pieces) const;

    FileLoad &load_;
    char *text_ = nullptr;
    std::int64_t pieceBytes_ = 0;
    std::vector<Piece> pieces_;
    std::size_t kept_ = 0;	// pieces kept
    int threads_ = 1;
    std::unique_ptr<Crew> crew_;
};

// The bytes of a load's piece, for a file of `size` bytes: a 256th of it, a multiple of
// 64 KiB between 64 KiB and 8 MiB.
std::int64_t PieceBytes(std::int64_t size);
// The threads a load of `size` bytes reads with, `most` at most: one for each core, but none
// with less than 2 MiB to read, nor more than there are pieces.
int ReadingThreads(std::int64_t size, int most);

// Line starts after the first in s[0, n) (CR, LF and CR LF each end a line; the last byte,
// which has no byte after it here, is not counted).
std::int64_t CountLineStarts(const char *s, std::int64_t n);
// Writes the line starts of positions [from, to) of s, whose text ends at `end`: i + 1 for
// an LF at i, and for a CR at i not followed by an LF (a CR at end - 1 counts). Returns the
// number written.
std::int64_t FindLineStarts(const char *s, std::int64_t from, std::int64_t to, std::int64_t end,
                            std::int64_t *out);

// The split buffers' allocator: new elements of scalar type are left unwritten (a split
// buffer's gap is never read before it is written).
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept {}
    template <typename U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        if constexpr (std::is_scalar_v<U>)
            ::new (static_cast<void *>(p)) U;
        else
            ::new (static_cast<void *>(p)) U();
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace vemlo::qsci
