// The Edit control's streams: bytes in from a read callback and out to a write callback, a
// file loaded straight into the control's memory, and the memory streams over them.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/edit_control.h"
#include "platform/edit_control_impl.h"
#include "sys/memory.h"
#include "vemlo_load.h"

namespace vemlo {

namespace {

// Bytes asked of a read callback at a time.
constexpr int kReadChunk = 64 * 1024;
// Bytes handed to a write callback at a time, straight from the control's buffer.
constexpr std::int64_t kWritePiece = 1024 * 1024;

// A memory stream's position: bytes still to hand over (in) or room left (out), and bytes
// already taken from or put into the buffer.
struct MemoryStreamState {
    std::int64_t remaining = 0;
    std::int64_t offset = 0;
};

int StreamInFromMemory(MemoryStreamState& state, const std::uint8_t* base, char* destination,
                       int wanted, int* got) {
    if (state.remaining == 0) {
        *got = 0;
    } else if (wanted < state.remaining) {
        std::memcpy(destination, base + state.offset, static_cast<std::size_t>(wanted));
        state.remaining -= wanted;
        state.offset += wanted;
        *got = wanted;
    } else {
        std::memcpy(destination, base + state.offset, static_cast<std::size_t>(state.remaining));
        *got = static_cast<int>(state.remaining);
        state.remaining = 0;
    }
    return 0;
}

int StreamOutToMemory(MemoryStreamState& state, std::uint8_t* base, const char* source, int count,
                      int* written) {
    const std::int64_t n = count < state.remaining ? count : state.remaining;
    if (n > 0) std::memcpy(base + state.offset, source, static_cast<std::size_t>(n));
    state.remaining -= n;
    state.offset += n;
    *written = static_cast<int>(n);
    return 0;
}

}  // namespace

int EditControl::Impl::StreamAt(const ReadChunk& read, std::int64_t& position,
                                std::int64_t sizeHint, bool reserveLines) {
    const std::unique_ptr<char[]> buffer(new char[kReadChunk]());
    for (;;) {
        int got = 0;
        const int stop = read(buffer.get(), kReadChunk, &got);
        if (stop != 0) return stop;
        if (got <= 0) return 0;
        const std::int64_t wanted = std::min(got, kReadChunk);
        if (reserveLines && position == 0 && sizeHint > wanted)
            ReserveLines(buffer.get(), wanted, sizeHint);
        // Past the limit, or refused for memory: what fitted stays, and the stream stops.
        const std::int64_t fit = Room(wanted, 0);
        const bool inserted = InsertAt(position, buffer.get(), fit);
        if (inserted && fit > 0) {
            position += fit;
            textChanged = true;
        }
        if (!inserted || fit < wanted) {
            outOfSpace = true;
            return kStreamOutOfSpace;
        }
    }
}

int EditControl::StreamIn(const ReadChunk& read, bool selectionOnly, std::int64_t sizeHint) {
    Impl& d = *impl_;
    int result = 0;
    {
        Impl::ProgramEdit edit(d, true);
        std::int64_t position = 0;
        if (selectionOnly) {
            const Range sel = GetSelection();
            d.Sci(SCI_BEGINUNDOACTION);
            if (sel.end > sel.start) {
                d.Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(sel.start), sel.end - sel.start);
                d.textChanged = true;
            }
            position = sel.start;
        } else {
            d.ResetDocument(sizeHint);
            d.Sci(SCI_SETUNDOCOLLECTION, 0);
            d.textChanged = true;
        }

        result = d.StreamAt(read, position, sizeHint, !selectionOnly);

        if (selectionOnly) {
            d.Sci(SCI_ENDUNDOACTION);
            d.Sci(SCI_SETSEL, static_cast<std::uintptr_t>(position), position);
        } else {
            d.Sci(SCI_SETUNDOCOLLECTION, 1);
            d.Sci(SCI_EMPTYUNDOBUFFER);
            d.Sci(SCI_SETSAVEPOINT);
        }
    }
    d.Flush();
    return result;
}

int EditControl::LoadFile(int fd, std::int64_t size,
                          const std::function<bool(std::int64_t done)>& step,
                          const ReadChunk& more) {
    Impl& d = *impl_;
    int result = 0;
    {
        Impl::ProgramEdit edit(d, true);
        d.ResetDocument(size);
        d.Sci(SCI_SETUNDOCOLLECTION, 0);
        d.textChanged = true;

        // As much as the limit lets in, and a line index that fits in the memory left beside
        // the text's room (the room is not filled yet, so the memory available still counts
        // it).
        vemlo::qsci::FileLoad load;
        load.fd = fd;
        load.size = std::min(size, TextLimit());
        load.lineIndexMost =
            std::max<std::int64_t>(0, AvailableMemory() - std::max(d.reserved, load.size));
        load.step = step;
        d.Sci(vemlo::qsci::kLoadFile, 0, reinterpret_cast<std::intptr_t>(&load));

        std::int64_t position = load.loaded;
        if (load.refused) {
            // Not a document the component loads so (or no room for the text at once): the
            // stream, from the start.
            lseek(fd, 0, SEEK_SET);
            result = d.StreamAt(more, position, size, true);
        } else if (load.stopped || load.error != 0) {
            result = 1;
        } else if (load.truncated || (load.loaded < size && !load.ended)) {
            d.outOfSpace = true;
            result = kStreamOutOfSpace;
        } else if (!load.ended) {
            // All of it: what the file gained since it was opened follows.
            lseek(fd, position, SEEK_SET);
            result = d.StreamAt(more, position, size, false);
        }
        d.Sci(SCI_SETUNDOCOLLECTION, 1);
        d.Sci(SCI_EMPTYUNDOBUFFER);
        d.Sci(SCI_SETSAVEPOINT);
    }
    d.Flush();
    return result;
}

int EditControl::StreamOut(const WriteChunk& write, bool selectionOnly) {
    const Impl& d = *impl_;
    Range range{0, Length()};
    if (selectionOnly) range = GetSelection();
    // Pieces never span the gap of the control's buffer, so the range pointer never moves
    // text: every byte goes out from where it lies.
    const long gap = d.Sci(SCI_GETGAPPOSITION);
    std::int64_t position = range.start;
    while (position < range.end) {
        std::int64_t pieceEnd = std::min(range.end, position + kWritePiece);
        if (position < gap && pieceEnd > gap) pieceEnd = gap;
        const auto* data = reinterpret_cast<const char*>(
            d.Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(position), pieceEnd - position));
        int count = static_cast<int>(pieceEnd - position);
        while (count > 0) {
            int written = 0;
            const int stop = write(data, count, &written);
            if (stop != 0) return stop;
            // A callback that takes nothing ends the stream, as a full memory buffer does.
            if (written <= 0) return 0;
            written = std::min(written, count);
            data += written;
            count -= written;
        }
        position = pieceEnd;
    }
    return 0;
}

std::string_view EditControl::TextPiece(std::int64_t position, std::int64_t most) const {
    const Impl& d = *impl_;
    const std::int64_t length = Length();
    if (position < 0 || position >= length || most <= 0) return {};
    std::int64_t end = std::min(length, position + most);
    const long gap = d.Sci(SCI_GETGAPPOSITION);
    if (position < gap && end > gap) end = gap;
    const auto* data = reinterpret_cast<const char*>(
        d.Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(position), end - position));
    return {data, static_cast<std::size_t>(end - position)};
}

std::int64_t EditControl::CopyOut(std::span<std::uint8_t> buffer, bool selectionOnly) {
    MemoryStreamState state{static_cast<std::int64_t>(buffer.size()), 0};
    StreamOut(
        [&](const char* source, int count, int* written) {
            return StreamOutToMemory(state, buffer.data(), source, count, written);
        },
        selectionOnly);
    return state.offset;
}

void EditControl::ReplaceFrom(std::span<const std::uint8_t> bytes, bool selectionOnly) {
    MemoryStreamState state{static_cast<std::int64_t>(bytes.size()), 0};
    StreamIn(
        [&](char* destination, int wanted, int* got) {
            return StreamInFromMemory(state, bytes.data(), destination, wanted, got);
        },
        selectionOnly, static_cast<std::int64_t>(bytes.size()));
}

}  // namespace vemlo
