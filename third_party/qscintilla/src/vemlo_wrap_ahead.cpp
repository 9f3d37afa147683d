// Heights of lines found ahead of the background wrap in worker threads (WrapAhead in
// vemlo_wrap.h). A worker holds nothing of the document: the window's thread copies the text
// of each chunk of lines, and takes the heights back only while the chunk's key holds.
#include "vemlo_wrap.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <forward_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
#include "CharacterSet.h"
#include "Position.h"
#include "UniqueString.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "ContractionState.h"
#include "CellBuffer.h"
#include "PerLine.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"

namespace vemlo::qsci {

namespace {

// The text of a chunk: a few thousand lines, copied in well under a millisecond.
constexpr Sci::Position kChunkBytes = 1 << 21;
// Chunks planned ahead of the wrap: enough for the workers to keep ahead of its steps.
constexpr std::size_t kChunksAhead = 8;
// Text buffers kept for the next chunks.
constexpr std::size_t kSpare = 8;
// Fewer lines than this to wrap are wrapped by the steps alone.
constexpr long kLeastLines = 1 << 17;

// The first byte of n that is not printable ASCII (a line end among them), eight a step;
// n when there is none.
std::size_t FirstNotPrintable(const unsigned char* bytes, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto less = [](std::uint64_t x, std::uint64_t k) { return (x - k * kOnes) & ~x & kHigh; };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, bytes + i, 8);
        // The lowest byte flagged is exact (a borrow runs only upwards from it).
        const std::uint64_t bad = less(x, 0x20) | (x & kHigh) | less(x ^ (0x7F * kOnes), 1);
        if (bad) return i + static_cast<std::size_t>(__builtin_ctzll(bad)) / 8;
    }
    for (; i < n; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) return i;
    return n;
}

}  // namespace

struct WrapAhead::Chunk {
    long first = 0;     // its first line
    long count = 0;     // its lines
    bool last = false;  // it ends the document: its last line has no line end
    Key key;
    std::vector<char> bytes;  // the text of its lines, line ends included (freed once read)
    // Where that text lies in the document until it is copied: before the gap and after it.
    const char* before = nullptr;
    std::size_t beforeLength = 0;
    const char* after = nullptr;
    std::size_t afterLength = 0;
    std::vector<int> heights;
    bool valid = false;  // its lines were found where the document has them
    std::atomic<bool> done{false};

    bool copied = false;  // the text was copied (false: no memory for it)

    // Copies the text from the document (into a spare buffer when there is one).
    void Copy() noexcept {
        try {
            bytes.resize(beforeLength + afterLength);
            if (beforeLength) std::memcpy(bytes.data(), before, beforeLength);
            if (afterLength) std::memcpy(bytes.data() + beforeLength, after, afterLength);
            copied = true;
        } catch (const std::bad_alloc&) {
            bytes = std::vector<char>();
        }
        before = after = nullptr;
    }

    // The heights of its lines: a line ends at a CR, an LF or a CR LF, as the document's
    // lines end; a line end anywhere else (a document with other line ends) makes the
    // chunk invalid.
    void Find() noexcept {
        if (!copied) return;
        try {
            heights.assign(static_cast<std::size_t>(count), 0);
        } catch (const std::bad_alloc&) {
            return;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t size = bytes.size();
        std::size_t pos = 0;
        for (long k = 0; k < count; ++k) {
            const bool final = last && k == count - 1;
            std::size_t end = pos + FirstNotPrintable(b + pos, size - pos);
            bool printable = true;
            while (end < size && b[end] != '\r' && b[end] != '\n') {
                printable = false;
                ++end;
            }
            if (final ? end != size : end >= size) return;  // not the document's lines
            const long n = static_cast<long>(end - pos);
            heights[static_cast<std::size_t>(k)] = printable ? key.wrap.Height(b + pos, n) : 0;
            if (final) {
                pos = size;
            } else {
                pos = end + ((b[end] == '\r' && end + 1 < size && b[end + 1] == '\n') ? 2 : 1);
            }
        }
        valid = pos == size;
    }
};

// The worker threads, the chunks waiting to be copied and those waiting to be read. The
// document's text is read only by Copy, between Plan and Copied: the window's thread is then
// in one wrap step, which reads the text and changes none of it, and it does not leave the
// step before every copy is done (it copies too). A worker then finds a chunk's heights from
// its copy alone.
struct WrapAhead::Workers {
    std::mutex mutex;
    std::condition_variable wake;    // a chunk to copy or to read, or stop
    std::condition_variable copied;  // a copy is done
    std::deque<std::shared_ptr<Chunk>> toCopy;
    std::deque<std::shared_ptr<Chunk>> toFind;
    long copying = 0;                      // copies taken and not done
    std::vector<std::vector<char>> spare;  // chunks' text buffers, kept for the next ones
    bool stop = false;
    std::vector<std::thread> threads;

    Workers() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::clamp(cores - 1, 1u, 4u);
        for (unsigned i = 0; i < count; ++i) threads.emplace_back([this] { Run(); });
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            toFind.clear();
        }
        wake.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
    // Takes the next chunk to copy, with a spare buffer, under the lock; null when none.
    std::shared_ptr<Chunk> TakeCopy() {
        if (toCopy.empty()) return nullptr;
        std::shared_ptr<Chunk> chunk = std::move(toCopy.front());
        toCopy.pop_front();
        if (!spare.empty()) {
            chunk->bytes = std::move(spare.back());
            spare.pop_back();
        }
        ++copying;
        return chunk;
    }
    // A copy taken is done: the chunk waits to be read.
    void Copied(std::shared_ptr<Chunk> chunk) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            --copying;
            try {
                toFind.push_back(chunk);
            } catch (const std::bad_alloc&) {
                chunk->done.store(true, std::memory_order_release);  // not valid: laid out
            }
        }
        copied.notify_all();
        wake.notify_one();
    }
    // Copies every chunk waiting (with the workers), and returns when each copy is done.
    void CopyAll() {
        for (;;) {
            std::shared_ptr<Chunk> chunk;
            {
                std::unique_lock<std::mutex> lock(mutex);
                chunk = TakeCopy();
                if (!chunk) {
                    copied.wait(lock, [this] { return copying == 0; });
                    return;
                }
            }
            chunk->Copy();
            Copied(std::move(chunk));
        }
    }
    void Run() {
        for (;;) {
            std::shared_ptr<Chunk> chunk;
            bool copy = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stop || !toCopy.empty() || !toFind.empty(); });
                if (stop) return;
                // Copies first: the window's thread waits for them.
                chunk = TakeCopy();
                copy = chunk != nullptr;
                if (!copy) {
                    chunk = std::move(toFind.front());
                    toFind.pop_front();
                }
            }
            if (copy) {
                chunk->Copy();
                Copied(std::move(chunk));
                continue;
            }
            chunk->Find();
            std::vector<char> bytes = std::move(chunk->bytes);
            chunk->done.store(true, std::memory_order_release);
            std::lock_guard<std::mutex> lock(mutex);
            try {
                if (spare.size() < kSpare) spare.push_back(std::move(bytes));
            } catch (const std::bad_alloc&) {
            }
        }
    }
};

WrapAhead::WrapAhead() = default;

WrapAhead::~WrapAhead() {
    Clear();
    workers_.reset();  // stops and joins the threads
}

void WrapAhead::Release() {
    Clear();
    workers_.reset();
}

void WrapAhead::Clear() {
    chunks_.clear();
    if (workers_) {
        std::lock_guard<std::mutex> lock(workers_->mutex);
        workers_->toFind.clear();
    }
}

const int* WrapAhead::Ready(const Key& key, long line, long& count) {
    count = 0;
    if (chunks_.empty()) return nullptr;
    if (!(chunks_.front()->key == key)) {
        chunksDropped += static_cast<long>(chunks_.size());
        Clear();
        return nullptr;
    }
    while (!chunks_.empty() && chunks_.front()->first + chunks_.front()->count <= line) chunks_.pop_front();
    if (chunks_.empty()) return nullptr;
    Chunk& chunk = *chunks_.front();
    if (chunk.first > line || !chunk.done.load(std::memory_order_acquire)) return nullptr;
    if (!chunk.valid) {
        chunks_.pop_front();
        return nullptr;
    }
    count = chunk.first + chunk.count - line;
    return chunk.heights.data() + (line - chunk.first);
}

void WrapAhead::Plan(Scintilla::Document& doc, const Key& key, long line, long ahead, long end) {
    if (!enabled || key.wrap.longest < 0) return;
    if (!chunks_.empty() && !(chunks_.front()->key == key)) {
        chunksDropped += static_cast<long>(chunks_.size());
        Clear();
    }
    while (!chunks_.empty() && chunks_.front()->first + chunks_.front()->count <= line) chunks_.pop_front();
    end = std::min<long>(end, doc.LinesTotal());
    if (chunks_.empty() && end - line < kLeastLines) return;
    if (!workers_) workers_ = std::make_unique<Workers>();
    long from = chunks_.empty() ? std::max(line, ahead) : chunks_.back()->first + chunks_.back()->count;
    const Sci::Position length = doc.Length();
    // The text where it lies: neither range crosses the gap, so the buffer stays as it is.
    const Sci::Position gap = doc.GapPosition();
    const char* before = doc.RangePointer(0, gap);
    const char* after = doc.RangePointer(gap, length - gap);
    while (chunks_.size() < kChunksAhead && from < end) {
        const Sci::Position start = doc.LineStart(from);
        long to = end;
        if (start + kChunkBytes < length) to = std::min<long>(end, doc.SciLineFromPosition(start + kChunkBytes));
        if (to <= from) break;  // a line longer than a chunk: the steps' own
        auto chunk = std::make_shared<Chunk>();
        chunk->first = from;
        chunk->count = to - from;
        chunk->last = to == doc.LinesTotal();
        chunk->key = key;
        const Sci::Position stop = chunk->last ? length : doc.LineStart(to);
        const Sci::Position split = std::clamp(gap, start, stop);
        chunk->beforeLength = static_cast<std::size_t>(split - start);
        chunk->before = chunk->beforeLength ? before + start : nullptr;
        chunk->afterLength = static_cast<std::size_t>(stop - split);
        chunk->after = chunk->afterLength ? after + (split - gap) : nullptr;
        chunks_.push_back(chunk);
        ++chunksPlanned;
        {
            std::lock_guard<std::mutex> lock(workers_->mutex);
            workers_->toCopy.push_back(std::move(chunk));
        }
        from = to;
    }
    if (!chunks_.empty()) workers_->wake.notify_all();
}

void WrapAhead::Copied() {
    // Copied before the document can change: this thread copies what the workers have not
    // taken, and waits for each copy.
    if (workers_) workers_->CopyAll();
}

}  // namespace vemlo::qsci
