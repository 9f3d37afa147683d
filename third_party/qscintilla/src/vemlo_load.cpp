// Reading a file into a document's buffer on several threads, and finding its line ends.
#include "vemlo_load.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemlo::qsci {

namespace {

// A piece is what one thread reads and scans before taking the next, and what the progress
// is told about: a 256th of the file, between 64 KiB and 8 MiB.
constexpr std::int64_t kPieceLeast = std::int64_t{64} << 10;
constexpr std::int64_t kPieceMost = std::int64_t{8} << 20;
// Each read of a piece, counted while it is still in the processor's cache.
constexpr std::int64_t kReadStep = std::int64_t{256} << 10;
constexpr std::int64_t kHugePage = std::int64_t{2} << 20;
// A thread started for less would take longer to start than to read it.
constexpr std::int64_t kThreadLeast = std::int64_t{2} << 20;

// Memory the text (or index) will fill at once, in large pages where the system allows it:
// a fault every 2 MiB instead of every 4 KiB.
void AdviseLargePages(void *start, std::int64_t bytes) {
#if defined(MADV_HUGEPAGE)
    if (bytes < 2 * kHugePage) return;
    const auto first = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) &
                       ~static_cast<std::uintptr_t>(kHugePage - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(start) + static_cast<std::uintptr_t>(bytes)) &
                      ~static_cast<std::uintptr_t>(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace

// Threads started once for a load, before any of the text's memory is touched, each running
// the work it is given and waiting for more: the reading and then the writing of the line
// index. (A thread started while others fault memory in waits for the process's memory map,
// milliseconds each.)
class TextLoader::Crew {
public:
    // Up to `count` threads: fewer when no more can be started.
    explicit Crew(int count) {
        threads_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error &) {
                break;
            }
        }
    }
    ~Crew() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        start_.notify_all();
        for (std::thread &t : threads_) t.join();
    }
    int Size() const noexcept {
        return static_cast<int>(threads_.size());
    }
    // Every thread runs `work` once; Wait waits for them all. Work that throws ends the
    // program (none here does).
    void Start(std::function<void()> work) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            work_ = std::move(work);
            busy_ = threads_.size();
            ++round_;
        }
        start_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return busy_ == 0; });
    }
    // Runs `work` on every thread, or on this one when there are none, and waits.
    void Run(std::function<void()> work) {
        if (threads_.empty()) {
            work();
            return;
        }
        Start(std::move(work));
        Wait();
    }

private:
    void Serve() {
        std::size_t done = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                start_.wait(lock, [&] { return quit_ || round_ != done; });
                if (quit_) return;
                done = round_;
            }
            work_();	// not changed before every thread has run it
            const std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) finished_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable finished_;
    std::function<void()> work_;
    std::size_t round_ = 0;
    std::size_t busy_ = 0;
    bool quit_ = false;
};

std::int64_t PieceBytes(std::int64_t size) {
    return std::clamp((size / 256 + kPieceLeast - 1) / kPieceLeast * kPieceLeast, kPieceLeast,
                      kPieceMost);
}

int ReadingThreads(std::int64_t size, int most) {
    if (size <= 0) return 1;
    const std::int64_t pieces = (size + PieceBytes(size) - 1) / PieceBytes(size);
    const std::int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::max<std::int64_t>(
        1, std::min({static_cast<std::int64_t>(most), cores, pieces, size / kThreadLeast})));
}

std::int64_t CountLineStarts(const char *s, std::int64_t n) {
    std::int64_t count = 0;
    std::int64_t i = 0;
#if defined(__SSE2__)
    // Sixteen positions a step, each compared with the byte after it: a line ends at an LF,
    // and at a CR that no LF follows. Counts add up in bytes, 255 steps at most.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    while (i + 17 <= n) {
        __m128i sums = zero;
        for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 1));
            const __m128i ends = _mm_or_si128(
                _mm_cmpeq_epi8(x, lf), _mm_andnot_si128(_mm_cmpeq_epi8(y, lf), _mm_cmpeq_epi8(x, cr)));
            sums = _mm_sub_epi8(sums, ends);
        }
        const __m128i total = _mm_sad_epu8(sums, zero);
        count += _mm_cvtsi128_si32(total) + _mm_extract_epi16(total, 4);
    }
#endif
    for (; i + 1 < n; ++i)
        count += s[i] == '\n' || (s[i] == '\r' && s[i + 1] != '\n');
    return count;
}

std::int64_t FindLineStarts(const char *s, std::int64_t from, std::int64_t to, std::int64_t end,
                            std::int64_t *out) {
    std::int64_t *o = out;
    std::int64_t i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= to && i + 17 <= end; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 1));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(x, lf), _mm_andnot_si128(_mm_cmpeq_epi8(y, lf), _mm_cmpeq_epi8(x, cr)))));
        while (mask) {
            *o++ = i + __builtin_ctz(mask) + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < to; ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= end || s[i + 1] != '\n'))) *o++ = i + 1;
    return o - out;
}

TextLoader::TextLoader(FileLoad &load) : load_(load) {
    load_.loaded = 0;
    load_.stopped = load_.truncated = load_.ended = false;
    load_.error = 0;
}

TextLoader::~TextLoader() = default;

void TextLoader::ReadPiece(Piece &piece) {
    const std::int64_t end = std::min(load_.size, piece.start + pieceBytes_);
    std::int64_t at = piece.start;
    std::int64_t counted = piece.start;	// positions before it are counted
    while (at < end) {
        const std::int64_t want = std::min(end - at, kReadStep);
        const ssize_t got = pread(load_.fd, text_ + at, static_cast<std::size_t>(want), at);
        if (got < 0) {
            if (errno == EINTR) continue;
            piece.error = errno;
            break;
        }
        if (got == 0) break;	// the file is shorter than it was
        at += got;
        // The last byte read waits for the one after it (a CR before an LF ends no line).
        piece.starts += CountLineStarts(text_ + counted, at - counted);
        counted = at - 1;
    }
    piece.length = at - piece.start;
    if (piece.length > 0) {
        const char last = text_[at - 1];
        if (last == '\n') ++piece.starts;
        piece.lastIsCr = last == '\r';
    }
}

bool TextLoader::Short(const Piece &piece) const {
    return piece.error != 0 || piece.length < std::min(pieceBytes_, load_.size - piece.start);
}

std::int64_t TextLoader::Read(char *text) {
    text_ = text;
    const std::int64_t size = load_.size;
    if (size <= 0 || load_.fd < 0) return 0;
    pieceBytes_ = PieceBytes(size);
    const std::size_t count = static_cast<std::size_t>((size + pieceBytes_ - 1) / pieceBytes_);
    pieces_.resize(count);
    for (std::size_t i = 0; i < count; ++i) pieces_[i].start = static_cast<std::int64_t>(i) * pieceBytes_;
    threads_ = ReadingThreads(size, load_.threads);
    // Every thread first, while the text's memory is untouched.
    crew_ = std::make_unique<Crew>(threads_);
    AdviseLargePages(text, size);

    // Pieces are taken in order, and each one taken is read to its end: when the reading
    // stops, the pieces read are a run from the start. They are read at most `ahead` pieces
    // past those the step was told of, so that a stop comes soon after it is asked for.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> enough{false};	// stopped, or the file ended or failed
    std::mutex mutex;
    std::condition_variable finishedOne;	// the calling thread waits for pieces
    std::condition_variable room;	// threads wait for the step to catch up
    std::vector<std::int64_t> finished;	// bytes read so far, at each piece's end
    finished.reserve(count);	// never grows on a reading thread
    std::int64_t done = 0;
    int running = crew_->Size();
    const std::size_t ahead = static_cast<std::size_t>(4 * threads_);
    std::size_t allowed = load_.step ? ahead : count;	// pieces below it may be read
    const auto setEnough = [&] {
        enough = true;
        { const std::lock_guard<std::mutex> lock(mutex); }
        room.notify_all();
    };
    // Takes the next piece and reads it; false when there is none to take.
    const auto readNext = [&]() -> bool {
        if (enough.load(std::memory_order_relaxed)) return false;
        const std::size_t i = next.fetch_add(1);
        if (i >= count) return false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            room.wait(lock, [&] { return i < allowed || enough; });
            // Once enough, `allowed` grows no more: a piece past it is never read.
            if (i >= allowed) return false;
        }
        ReadPiece(pieces_[i]);
        if (Short(pieces_[i])) setEnough();	// the pieces after it are not needed
        const std::lock_guard<std::mutex> lock(mutex);
        done += pieces_[i].length;
        finished.push_back(done);
        finishedOne.notify_one();
        return true;
    };
    // The step told of pieces finished, on this thread.
    const auto tell = [&](const std::vector<std::int64_t> &bytes) {
        for (const std::int64_t b : bytes) {
            if (load_.stopped || !load_.step) break;
            if (load_.step(b)) {
                load_.stopped = true;
                setEnough();
            }
        }
    };

    if (crew_->Size() == 0) {
        // No thread could be started: this one reads, a piece at a time.
        allowed = count;
        while (readNext()) tell({finished.back()});
    } else {
        crew_->Start([&] {
            while (readNext()) {
            }
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
            finishedOne.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        std::size_t told = 0;
        for (;;) {
            finishedOne.wait(lock, [&] { return finished.size() > told || running == 0; });
            if (finished.size() == told) break;
            const std::vector<std::int64_t> bytes(
                finished.begin() + static_cast<std::ptrdiff_t>(told), finished.end());
            lock.unlock();
            try {
                tell(bytes);	// runs the caller's events: never while holding the lock
            } catch (...) {
                // The threads end before what they read into goes.
                setEnough();
                crew_->Wait();
                throw;
            }
            lock.lock();
            told += bytes.size();
            if (!enough) allowed = std::max(allowed, told + ahead);
            room.notify_all();
        }
        lock.unlock();
        crew_->Wait();
    }

    // The run of pieces from the start, to the first that came short (the file ended, or a
    // read failed: what it read before stays).
    const std::size_t taken = std::min({next.load(), count, allowed});
    kept_ = 0;
    for (std::size_t i = 0; i < taken; ++i) {
        const Piece &piece = pieces_[i];
        if (piece.length > 0) kept_ = i + 1;
        if (Short(piece)) {
            if (piece.error != 0)
                load_.error = piece.error;
            else
                load_.ended = true;
            break;
        }
    }
    return Kept();
}

std::int64_t TextLoader::PieceLines(std::size_t i, std::size_t pieces) const {
    const Piece &piece = pieces_[i];
    // A CR at a piece's end: a line end unless the next piece starts with an LF.
    return piece.starts +
           (piece.lastIsCr && (i + 1 == pieces || text_[piece.start + piece.length] != '\n') ? 1 : 0);
}

std::int64_t TextLoader::LinesIn(std::size_t pieces) const {
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < pieces; ++i) lines += PieceLines(i, pieces);
    return lines;
}

std::int64_t TextLoader::Lines() const {
    return LinesIn(kept_);
}

std::int64_t TextLoader::Kept() const {
    return kept_ == 0 ? 0 : pieces_[kept_ - 1].start + pieces_[kept_ - 1].length;
}

void TextLoader::KeepLinesWithin(std::int64_t bytes) {
    const std::int64_t most = bytes / static_cast<std::int64_t>(sizeof(std::int64_t));
    if (LinesIn(kept_) <= most) return;
    // Lines grow with pieces: the last count that fits, from the start.
    std::size_t fit = 0;
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < kept_; ++i) {
        lines += PieceLines(i, i + 1);	// as if the text ended with it: never fewer
        if (lines > most) break;
        fit = i + 1;
    }
    kept_ = fit;
    load_.truncated = true;
}

void TextLoader::KeepHalf() {
    kept_ /= 2;
    load_.truncated = true;
}

void TextLoader::WriteLineStarts(std::int64_t *out) const {
    // Where each piece's line starts go: the counts before it.
    std::vector<std::int64_t> at(kept_ + 1, 0);
    for (std::size_t i = 0; i < kept_; ++i) at[i + 1] = at[i] + PieceLines(i, kept_);
    AdviseLargePages(out, at[kept_] * static_cast<std::int64_t>(sizeof(std::int64_t)));
    const std::int64_t end = Kept();
    std::atomic<std::size_t> next{0};
    const auto write = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= kept_) break;
            const Piece &piece = pieces_[i];
            FindLineStarts(text_, piece.start, piece.start + piece.length, end, out + at[i]);
        }
    };
    if (crew_)
        crew_->Run(write);
    else
        write();
}

}  // namespace vemlo::qsci
