// Loading a file that is one long line through the Main window, beside the same number of
// bytes in lines of 1 MB: from the start of the load until the window has no idle work left
// (word wrap on, as at the first start, with the program's own progress window, which runs
// events while the file streams in). Each measurement runs in its own child process.
//
//   long_line_bench [MEGABYTES...]   (default 100; 1024 needs several GB of memory)
//   long_line_bench --in-process MEGABYTES   (the one line alone, in this process: for a heap
//                                             profiler, which follows no child)
//   long_line_bench --binary [MEGABYTES...]  (default 50: one line of bytes shown as
//                                             representations, words XORed with E4 and no
//                                             line end, word wrap off and on: load until
//                                             idle, a key at the end, peak memory)
// VEMLO_BENCH_SHOTS=<folder> saves what the window shows once idle, after a key at the end
// of the text and after its undo, to compare the drawing of two builds.
#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench_basics.h"
#include "docs/document_io.h"
#include "platform/edit_control.h"
#include "platform/keys.h"
#include "platform/qt_ui.h"
#include "platform/shell.h"
#include "support/edit_access.h"
#include "sys/registry.h"

namespace {

using namespace vemlo::bench;

// A run that has not settled after this long is reported as this long (it never would).
constexpr double kMostSeconds = 600;

struct Result {
    double seconds;
    double idleSeconds;  // of which after the load returned
    long peakKilobytes;
    long emptyKilobytes;  // the peak before the load: the empty editor
    bool whole;
    double keySeconds = 0;  // a key at the end and the window idle again (the binary row)
};

// The file: words of a to z with spaces, each byte XORed with E4 (0x85 to 0x9E and 0xC4): no
// line end, most bytes shown as representations, some pairs as characters beyond ASCII.
void MakeBinaryFile(const std::string& path, std::size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string piece(1 << 20, ' ');
    std::uint32_t r = 2463534242u;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        const char c = r % 7 == 0 ? ' ' : static_cast<char>('a' + r % 26);
        piece[i] = static_cast<char>(c ^ 0xE4);
    }
    for (std::size_t done = 0; done < bytes; done += piece.size())
        std::fwrite(piece.data(), 1, std::min(piece.size(), bytes - done), f);
    std::fclose(f);
}

// The file: `bytes` of 'a', with CR LF every `lineLength` bytes (none for 0).
void MakeFile(const std::string& path, std::size_t bytes, std::size_t lineLength) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string piece(1 << 20, 'a');
    if (lineLength > 0) {
        for (std::size_t at = lineLength - 2; at < piece.size(); at += lineLength) {
            piece[at] = '\r';
            piece[at + 1] = '\n';
        }
    }
    for (std::size_t done = 0; done < bytes; done += piece.size())
        std::fwrite(piece.data(), 1, std::min(piece.size(), bytes - done), f);
    std::fclose(f);
}

// Runs the event loop until a few passes in a row take next to nothing.
void RunUntilIdle(Clock::time_point start) {
    int quiet = 0;
    while (quiet < 5 && Since(start) < kMostSeconds) {
        const auto t0 = Clock::now();
        QApplication::processEvents();
        quiet = Since(t0) < 0.0002 ? quiet + 1 : 0;
    }
}

// With VEMLO_BENCH_SHOTS set, saves what the edit window shows as <folder>/<name>-<tag>.png.
void Shot(vemlo::EditControl& edit, const std::string& name, const char* tag) {
    const char* folder = std::getenv("VEMLO_BENCH_SHOTS");
    if (!folder) return;
    edit.viewport()->repaint();
    const QString file = QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                         QString::fromStdString(name) + QLatin1Char('-') + QLatin1String(tag) +
                         QStringLiteral(".png");
    if (!edit.Widget()->grab().save(file))
        std::fprintf(stderr, "could not save %s\n", qPrintable(file));
}

Result LoadHere(const std::string& path, std::int64_t size, const std::string& shots, int wrap = -1,
                bool key = false) {
    {
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        vemlo::QtUi ui;
        vemlo::QtKeys keys;
        vemlo::Registry registry;
        vemlo::QtShell shell;
        vemlo::Services services{ui, keys, registry, shell, nullptr, "vemlo"};
        int code = 0;
        auto window = vemlo::StartMainWindow(services, "", &code);
        if (wrap >= 0) window->edit().SetWordWrap(wrap != 0);
        app.processEvents();
        const long empty = StatusKilobytes("VmHWM:");
        const auto t0 = Clock::now();
        window->state().currentFileName = path;
        vemlo::LoadDocument(window->context(), path, false);
        const auto loaded = Clock::now();
        RunUntilIdle(t0);
        Result result{Since(t0), Since(loaded), StatusKilobytes("VmHWM:"), empty,
                      window->edit().Length() == size};
        if (key) {
            vemlo::EditControl& edit = window->edit();
            edit.SetSelection(size, size);
            RunUntilIdle(Clock::now());
            double best = kMostSeconds;
            for (int k = 0; k < 5; ++k) {
                const auto k0 = Clock::now();
                edit.ReplaceSelection("b", true);
                RunUntilIdle(k0);
                best = std::min(best, Since(k0));
            }
            result.keySeconds = best;
            result.peakKilobytes = StatusKilobytes("VmHWM:");
        }
        if (std::getenv("VEMLO_BENCH_SHOTS")) {
            vemlo::EditControl& edit = window->edit();
            // A caret that does not blink: the same pictures whenever they are taken.
            vemlo::test::SciCall(edit, QsciScintillaBase::SCI_SETCARETPERIOD, 0);
            Shot(edit, shots, "idle");
            edit.SetSelection(size, size);
            RunUntilIdle(Clock::now());
            edit.ReplaceSelection("b", true);
            RunUntilIdle(Clock::now());
            Shot(edit, shots, "key");
            edit.Undo();
            RunUntilIdle(Clock::now());
            Shot(edit, shots, "undo");
        }
        return result;
    }
}

Result Load(const std::string& path, std::int64_t size, const std::string& shots) {
    return InChild([&] { return LoadHere(path, size, shots); });
}

void Print(const char* what, const Result& r) {
    std::printf(
        "  %-14s %8.3f s (idle after the load %.3f s)  peak %7.1f MB, empty editor %.1f MB%s\n",
        what, r.seconds, r.idleSeconds, r.peakKilobytes / 1024.0, r.emptyKilobytes / 1024.0,
        r.whole ? "" : "  NOT WHOLE");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--binary") {
        std::vector<std::size_t> sizes;
        for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
        if (sizes.empty()) sizes.push_back(50);
        const Scratch scratch;
        for (const std::size_t megabytes : sizes) {
            const std::size_t bytes = megabytes << 20;
            const std::string line = scratch.Path("binary.bin");
            MakeBinaryFile(line, bytes);
            std::printf("%zu MB of one line of bytes shown as representations:\n", megabytes);
            for (const int wrap : {0, 1}) {
                const Result r = InChild([&] {
                    return LoadHere(line, static_cast<std::int64_t>(bytes), "binary", wrap, true);
                });
                Print(wrap ? "wrap on" : "wrap off", r);
                std::printf(
                    "  %-14s key at the end %.1f ms (goal <= 16), peak above the empty editor / "
                    "text %.2f (goal <= 1.3)\n",
                    "", r.keySeconds * 1000,
                    static_cast<double>(r.peakKilobytes - r.emptyKilobytes) * 1024 /
                        static_cast<double>(bytes));
            }
            unlink(line.c_str());
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--in-process") {
        const std::size_t bytes = std::strtoul(argv[2], nullptr, 10) << 20;
        const Scratch scratch;
        const std::string line = scratch.Path("line.txt");
        MakeFile(line, bytes, 0);
        const Result r = LoadHere(line, static_cast<std::int64_t>(bytes), "line");
        unlink(line.c_str());
        Print("one line", r);
        return 0;
    }
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes.push_back(100);
    const Scratch scratch;
    for (const std::size_t megabytes : sizes) {
        const std::size_t bytes = megabytes << 20;
        const std::string lines = scratch.Path("lines.txt");
        const std::string line = scratch.Path("line.txt");
        MakeFile(lines, bytes, 1 << 20);
        const Result byLines =
            Load(lines, static_cast<std::int64_t>(bytes), "lines-" + std::to_string(megabytes));
        unlink(lines.c_str());
        MakeFile(line, bytes, 0);
        const Result oneLine =
            Load(line, static_cast<std::int64_t>(bytes), "line-" + std::to_string(megabytes));
        unlink(line.c_str());
        std::printf("%zu MB, load until idle (word wrap on):\n", megabytes);
        Print("lines of 1 MB", byLines);
        Print("one line", oneLine);
        std::printf("  ratio          %8.2f (goal <= 2)\n", oneLine.seconds / byLines.seconds);
        const auto above = [&](const Result& r) {
            return static_cast<double>(r.peakKilobytes - r.emptyKilobytes) * 1024 /
                   static_cast<double>(bytes);
        };
        std::printf(
            "  peak above the empty editor / text: lines %.2f, one line %.2f (goal <= 1.3)\n",
            above(byLines), above(oneLine));
    }
    return 0;
}
