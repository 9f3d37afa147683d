// Files past 2 GB through the Main window: a text (or binary) file opened whole with word
// wrap on and off; then Ctrl+End, a key at the end, Find of the word placed at the end, Go To
// Offset (Ctrl+T) past 4 GiB when the file reaches there, Upper Case of a large selection and
// its Undo, and Save compared with cmp. Memory is measured above the empty editor, and the
// open beside cat of the same (warm) file, in the same run. Each mode runs in its own child.
//
//   large_file_bench [GIGABYTES] [--binary] [--upper GIGABYTES] [--wrap on|off|both]
//                    [--line-bytes N] [--wait-wrap] [--open-only] [--pause SECONDS]
//
// --line-bytes makes every line N bytes long (CR LF included) and the last thousand before the
// end word long lines of words, which word wrap must break: with 4, 0.6 GB is 161 million
// lines, more than a 27-bit line number counts.
// Defaults: 0.25 GB of text, Upper Case of three quarters of it (at most 3 GB), both modes.
// --open-only stops each child after the open (for a profiler).
// The open is set beside a floor, in a child of its own: the file read into fresh memory
// of its size by the load's threads, and nothing else. Each child starts after a pause
// (--pause, 8 s by default), long enough for the memory the one before freed to go back
// to the host of this virtual machine, so that each fills memory new to the machine; with
// --pause 0, a child gets the memory the one before has just freed.
// Upper Case and Save run in the word-wrap-off child only. Upper Case needs about three
// times its selection on top of the document (the selection taken out, and the undo record's
// copies of the old and the new bytes); --upper 0 leaves it out. --wait-wrap, with word wrap
// on, waits after the open until the background wrap has passed every line and gives memory
// then (the display lines' records of the wrapped lines included).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_program.h"
#include "core/prompts.h"
#include "docs/document_io.h"
#include "platform/edit_control.h"
#include "search/find_dialog.h"
#include "support/edit_access.h"
#include "vemlo_load.h"

using vemlo::test::SciCall;

namespace {

using namespace vemlo::bench;

constexpr char kEndWord[] = "zanzibarquokka";
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// Writes `size` bytes of text lines (or random bytes) ending with the end word, a piece at
// a time, so the file never has to fit in memory.
void WriteLargeFile(const std::string& path, std::int64_t size, bool binary, int lineBytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::exit(1);
    std::string tail = std::string(" ") + kEndWord + "\r\n";
    if (lineBytes > 0) {
        std::string words;
        while (words.size() < 4000) words += "wrap these long last lines ";
        words += "\r\n";
        std::string lines;
        for (int i = 0; i < 1000; ++i) lines += words;
        tail = lines + tail;
    }
    const std::int64_t body = size - static_cast<std::int64_t>(tail.size());
    std::string piece;
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    std::uint64_t lineNumber = 0;
    for (std::int64_t written = 0; written < body;) {
        piece.clear();
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(body - written, 64 << 20));
        if (binary) {
            piece.resize(want);
            for (std::size_t i = 0; i + 8 <= want; i += 8) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                std::memcpy(&piece[i], &x, 8);
            }
        } else if (lineBytes > 0) {
            const std::string line =
                std::string(static_cast<std::size_t>(lineBytes - 2), 'x') + "\r\n";
            while (piece.size() < want) piece += line;
            piece.resize(want);
        } else {
            while (piece.size() < want) {
                piece += "line ";
                piece += std::to_string(++lineNumber);
                piece += (lineNumber % 7 == 0)
                             ? " the quick brown fox jumps over the lazy dog, twice over: "
                               "the quick brown fox jumps over the lazy dog\r\n"
                             : " the quick brown fox jumps over the lazy dog\r\n";
            }
            piece.resize(want);
        }
        std::fwrite(piece.data(), 1, piece.size(), f);
        written += static_cast<std::int64_t>(piece.size());
    }
    std::fwrite(tail.data(), 1, tail.size(), f);
    // On the disk before the runs: the open's own flushes (the recent files' record) would
    // otherwise wait for the file's writeback.
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
}

struct Figures {
    bool wrap = false;
    bool whole = false;
    double openSeconds = 0;
    double openPeakMb = 0;  // VmHWM above the empty editor, through the open
    double ctrlEndSeconds = 0;
    bool ctrlEndAtEnd = false;
    double keySeconds = 0;
    bool keyAtEnd = false;
    double findSeconds = 0;
    bool foundAtEnd = false;
    std::int64_t goToTarget = 0;
    double goToSeconds = 0;
    bool goToThere = false;
    double upperSeconds = 0;
    double undoSeconds = 0;
    bool upperDone = false;
    bool undoDone = false;
    double upperPeakMb = 0;
    double saveSeconds = 0;
    bool saveIdentical = false;
    double linesShown = 0;
    double textLines = 0;
    double linesNarrowed = 0;  // lines shown after the window narrowed (wrap on)
    // --wait-wrap, wrap on: once the background wrap has passed every line (the display lines
    // unchanged for a second), seconds after the open, memory and peak above the empty editor.
    double wrappedSeconds = -1;
    double wrappedMb = 0;
    double wrappedPeakMb = 0;
    double displayLines = 0;
};

// No lower-case ASCII letter in 4 KiB from start, up to its first zero byte (Upper Case
// converts up to the selection's first zero byte: a binary file's changes stop there).
bool Uppercased(vemlo::EditControl& edit, std::int64_t start) {
    std::string sample = edit.TextRange(start, start + 4096);
    sample.resize(std::min(sample.size(), sample.find('\0')));
    return std::none_of(sample.begin(), sample.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

Figures Run(const std::string& path, const std::string& copy, std::int64_t size, bool binary,
            bool wrap, std::int64_t upper, bool waitWrap, bool openOnly) {
    Figures f;
    f.wrap = wrap;
    Program p("");
    auto& w = *p.window;
    vemlo::EditControl& edit = w.edit();
    if (!wrap) w.Dispatch(vemlo::cmd::kWordWrap);  // the first start's setting is on
    w.resize(800, 600);
    w.show();
    edit.setFocus();
    p.app.processEvents();

    // Open until the window is ready for input.
    const long before = StatusKilobytes("VmRSS:");
    ResetPeak();
    auto t0 = Clock::now();
    w.state().currentFileName = path;
    vemlo::LoadDocument(w.context(), path, false);
    p.app.processEvents();
    f.openSeconds = Since(t0);
    f.openPeakMb = (StatusKilobytes("VmHWM:") - before) / 1024.0;
    f.whole = edit.Length() == size;
    if (!f.whole)
        std::fprintf(stderr, "opened %lld of %lld bytes\n", static_cast<long long>(edit.Length()),
                     static_cast<long long>(size));
    if (openOnly) {
        w.state().modified = false;
        return f;
    }

    if (wrap && waitWrap) {
        const long lines = SciCall(edit, QsciScintillaBase::SCI_GETLINECOUNT);
        const auto shown = [&] {
            return SciCall(edit, QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, lines);
        };
        long last = shown();
        auto changed = Clock::now();
        while (Since(changed) < 1.0) {
            p.app.processEvents(QEventLoop::AllEvents, 20);
            const long now = shown();
            if (now != last) {
                last = now;
                changed = Clock::now();
            }
        }
        f.wrappedSeconds = Since(t0) - Since(changed);
        f.wrappedMb = (StatusKilobytes("VmRSS:") - before) / 1024.0;
        f.wrappedPeakMb = (StatusKilobytes("VmHWM:") - before) / 1024.0;
        f.displayLines = static_cast<double>(last);
    }

    t0 = Clock::now();
    QTest::keyClick(edit.Widget(), Qt::Key_End, Qt::ControlModifier);
    p.app.processEvents();
    f.ctrlEndSeconds = Since(t0);
    f.ctrlEndAtEnd = edit.GetSelection().start == size;

    t0 = Clock::now();
    QTest::keyClick(edit.Widget(), Qt::Key_K);
    p.app.processEvents();
    f.keySeconds = Since(t0);
    f.keyAtEnd = edit.Length() == size + 1 && edit.TextRange(size, size + 1) == "k";
    QTest::keyClick(edit.Widget(), Qt::Key_Backspace);
    p.app.processEvents();
    f.keyAtEnd = f.keyAtEnd && edit.Length() == size;

    edit.SetSelection(0, 0);
    w.Dispatch(vemlo::cmd::kFind);
    auto& find = *dynamic_cast<vemlo::FindDialog*>(p.ui.openDialogs.back());
    find.SetFindWhat(kEndWord);
    t0 = Clock::now();
    find.FindNext();
    p.app.processEvents();
    f.findSeconds = Since(t0);
    const auto wordAt = size - static_cast<std::int64_t>(std::strlen(kEndWord)) - 2;
    f.foundAtEnd = edit.GetSelection().start == wordAt;
    find.Hide();

    f.goToTarget = size > 4 * kGiB + 100000 ? 4 * kGiB + 12345 : size / 2;
    p.ui.AnswerDialog<vemlo::SmallBox>([&](vemlo::SmallBox& box) {
        box.SetField(std::to_string(f.goToTarget));
        box.Confirm();
        return true;
    });
    t0 = Clock::now();
    w.Dispatch(vemlo::cmd::kGoToOffset);  // Ctrl+T
    p.app.processEvents();
    f.goToSeconds = Since(t0);
    f.goToThere = edit.GetSelection().start == f.goToTarget;

    if (!wrap && upper > 0) {
        const std::int64_t start = size - std::min(upper, size);
        edit.SetSelection(start, size);
        p.app.processEvents();
        const long rss = StatusKilobytes("VmRSS:");
        ResetPeak();
        t0 = Clock::now();
        w.Dispatch(vemlo::cmd::kUpperCase);
        p.app.processEvents();
        f.upperSeconds = Since(t0);
        f.upperPeakMb = (StatusKilobytes("VmHWM:") - rss) / 1024.0;
        const auto sel = edit.GetSelection();
        // A text's last bytes changed too; a binary one's stop at its first zero byte.
        f.upperDone = sel.start == start && sel.end == size && Uppercased(edit, start) &&
                      (binary || Uppercased(edit, size - 4096));
        t0 = Clock::now();
        QTest::keyClick(edit.Widget(), Qt::Key_Z, Qt::ControlModifier);
        p.app.processEvents();
        f.undoSeconds = Since(t0);
        // The bytes themselves are compared with the file after the Save below.
        f.undoDone = edit.Length() == size && (binary || !Uppercased(edit, size - 4096));
    }

    if (!wrap) {
        t0 = Clock::now();
        vemlo::SaveDocument(w.context(), copy, false);
        f.saveSeconds = Since(t0);
        f.saveIdentical = RunProgram({"cmp", path, copy});
        unlink(copy.c_str());
    }
    f.linesShown = static_cast<double>(edit.LineCount());
    if (wrap) {
        // Narrower: every line is wrapped again at the new width, to the last one.
        w.resize(500, 600);
        p.app.processEvents();
        QTest::keyClick(edit.Widget(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(edit.Widget(), Qt::Key_End, Qt::ControlModifier);
        p.app.processEvents();
        f.linesNarrowed = static_cast<double>(edit.LineCount());
    }
    f.textLines = static_cast<double>(SciCall(edit, QsciScintillaBase::SCI_GETLINECOUNT));
    w.state().modified = false;
    return f;
}

// The floor under the open, in a child of its own: the file read into memory as the
// editor's load reads it into the text's (fresh anonymous memory of the file's size, large
// pages advised, as many threads, started before it is touched, taking pieces of the same
// size), and nothing else.
struct Floor {
    double seconds = 0;
    bool whole = false;
};

Floor ReadIntoFreshMemory(const std::string& path, std::int64_t size) {
    Floor f;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return f;
    const std::int64_t piece = vemlo::qsci::PieceBytes(size);
    const int threads = vemlo::qsci::ReadingThreads(size, vemlo::qsci::FileLoad{}.threads);
    const auto t0 = Clock::now();
    // The threads start first and wait (one started while others fault memory in waits for
    // the memory map).
    std::atomic<bool> go{false};
    char* text = nullptr;
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> read{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < threads; ++i)
        readers.emplace_back([&] {
            go.wait(false);
            for (std::int64_t at; text && (at = next.fetch_add(piece)) < size;) {
                const std::int64_t end = std::min(size, at + piece);
                while (at < end) {
                    const ssize_t got =
                        pread(fd, text + at, static_cast<std::size_t>(end - at), at);
                    if (got <= 0) break;
                    at += got;
                    read += got;
                }
            }
        });
    void* room = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room != MAP_FAILED) {
        madvise(room, static_cast<std::size_t>(size), MADV_HUGEPAGE);
        text = static_cast<char*>(room);
    }
    go = true;
    go.notify_all();
    for (std::thread& t : readers) t.join();
    f.seconds = Since(t0);
    f.whole = read == size;
    if (text) munmap(room, static_cast<std::size_t>(size));
    close(fd);
    return f;
}

// cat of the file to /dev/null, the second of two runs (the first warms the cache).
double WarmCat(const std::string& path) {
    RunProgram({"cat", path});
    const auto t0 = Clock::now();
    RunProgram({"cat", path});
    return Since(t0);
}

const char* Yes(bool b) {
    return b ? "yes" : "NO";
}

}  // namespace

int main(int argc, char** argv) {
    double gigabytes = 0.25;
    double upperGigabytes = -1;
    bool binary = false;
    std::string wrapModes = "both";
    int lineBytes = 0;
    bool waitWrap = false;
    bool openOnly = false;
    double pause = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--binary")
            binary = true;
        else if (a == "--upper" && i + 1 < argc)
            upperGigabytes = std::atof(argv[++i]);
        else if (a == "--wrap" && i + 1 < argc)
            wrapModes = argv[++i];
        else if (a == "--open-only")
            openOnly = true;
        else if (a == "--line-bytes" && i + 1 < argc)
            lineBytes = std::max(3, std::atoi(argv[++i]));
        else if (a == "--wait-wrap")
            waitWrap = true;
        else if (a == "--pause" && i + 1 < argc)
            pause = std::max(0.0, std::atof(argv[++i]));
        else
            gigabytes = std::atof(a.c_str());
    }
    const auto size = static_cast<std::int64_t>(gigabytes * static_cast<double>(kGiB));
    const std::int64_t upper =
        upperGigabytes < 0 ? std::min(size / 4 * 3, 3 * kGiB)
                           : static_cast<std::int64_t>(upperGigabytes * static_cast<double>(kGiB));

    const Scratch scratch;
    const std::string path = scratch.Path(binary ? "large.bin" : "large.txt");
    const std::string copy = scratch.Path("copy");
    auto t0 = Clock::now();
    WriteLargeFile(path, size, binary, lineBytes);
    std::printf("%s file of %lld bytes (%.2f GiB), written in %.1f s\n", binary ? "binary" : "text",
                static_cast<long long>(size), static_cast<double>(size) / kGiB, Since(t0));

    const int threads = vemlo::qsci::ReadingThreads(size, vemlo::qsci::FileLoad{}.threads);
    std::printf(
        "each child (the floor, and the editor with word wrap off, then on) starts after a pause "
        "of %g s, the floor first with wrap off and last with it on; cat runs twice before "
        "them (the second timed); the floor: %d threads (started first) pread the file into "
        "fresh anonymous memory of its size (large pages advised), %lld-byte pieces\n",
        pause, threads, static_cast<long long>(vemlo::qsci::PieceBytes(size)));
    // The pause lets the memory the last child freed go back to the machine's host, as it
    // does after a while, so that every child fills memory of the same kind.
    const auto rest = [&] {
        std::fflush(stdout);
        if (pause > 0) usleep(static_cast<useconds_t>(pause * 1e6));
    };
    const auto floor = [&] {
        rest();
        return InChild([&] { return ReadIntoFreshMemory(path, size); });
    };

    const double fileMb = static_cast<double>(size) / (1 << 20);
    for (bool wrap : {false, true}) {
        if ((wrap && wrapModes == "off") || (!wrap && wrapModes == "on")) continue;
        const double cat = WarmCat(path);
        Floor under;
        if (!wrap) under = floor();
        rest();
        const Figures f =
            InChild([&] { return Run(path, copy, size, binary, wrap, upper, waitWrap, openOnly); });
        if (wrap) under = floor();
        std::printf("\nword wrap %s\n", wrap ? "on" : "off");
        std::printf("  cat > /dev/null (warm)  %8.2f s\n", cat);
        std::printf("  floor (%2d threads)      %8.2f s   ratio %.2f of cat   whole: %s\n", threads,
                    under.seconds, under.seconds / cat, Yes(under.whole));
        std::printf(
            "  open until idle         %8.2f s   ratio %.2f of cat (goal <= 1.5), %.2f of the "
            "floor   whole: %s\n",
            f.openSeconds, f.openSeconds / cat, f.openSeconds / under.seconds, Yes(f.whole));
        std::printf("  memory above empty      %8.0f MB  ratio %.3f of the file (goal <= 1.2)\n",
                    f.openPeakMb, f.openPeakMb / fileMb);
        if (f.wrappedSeconds >= 0)
            std::printf(
                "  wrapped to the last line %7.2f s from the open (%.0f display lines): memory "
                "%.0f MB, ratio %.3f of the file; peak %.0f MB, ratio %.3f\n",
                f.wrappedSeconds, f.displayLines, f.wrappedMb, f.wrappedMb / fileMb,
                f.wrappedPeakMb, f.wrappedPeakMb / fileMb);
        if (openOnly) {
            std::fflush(stdout);
            continue;
        }
        std::printf("  Ctrl+End                %8.3f s   at the end: %s\n", f.ctrlEndSeconds,
                    Yes(f.ctrlEndAtEnd));
        std::printf("  a key at the end        %8.3f s   typed there: %s\n", f.keySeconds,
                    Yes(f.keyAtEnd));
        std::printf("  Find of the end word    %8.3f s   found at the end: %s\n", f.findSeconds,
                    Yes(f.foundAtEnd));
        std::printf("  Ctrl+T to %-13lld %8.3f s   there: %s\n",
                    static_cast<long long>(f.goToTarget), f.goToSeconds, Yes(f.goToThere));
        if (!wrap && upper > 0) {
            std::printf(
                "  Upper Case of %6.2f GiB %7.2f s   done: %s   peak %.0f MB above the document\n",
                static_cast<double>(upper) / kGiB, f.upperSeconds, Yes(f.upperDone), f.upperPeakMb);
            std::printf("  its Undo                %8.2f s   undone: %s\n", f.undoSeconds,
                        Yes(f.undoDone));
        }
        if (!wrap)
            std::printf("  Save                    %8.2f s   cmp identical: %s\n", f.saveSeconds,
                        Yes(f.saveIdentical));
        std::printf("  lines shown             %8.0f   (text lines %.0f)\n", f.linesShown,
                    f.textLines);
        if (wrap) std::printf("  ... in a narrower window %7.0f\n", f.linesNarrowed);
        std::fflush(stdout);
    }
    return 0;
}
