// Loading a file that is one long line through the Main window, beside the same number of
// bytes in lines of 1 MB: from the start of the load until the window has no idle work left
// (word wrap on, as at the first start, with the program's own progress window, which runs
// events while the file streams in). Each measurement runs in its own child process.
//
//   long_line_bench [MEGABYTES...]   (default 100; 1024 needs several GB of memory)
#include <QApplication>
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
#include "sys/registry.h"

namespace {

using namespace vemlo::bench;

// A run that has not settled after this long is reported as this long (it never would).
constexpr double kMostSeconds = 600;

struct Result {
    double seconds;
    double idleSeconds;  // of which after the load returned
    long peakKilobytes;
    bool whole;
};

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

Result Load(const std::string& path, std::int64_t size) {
    return InChild([&] {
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
        app.processEvents();
        const auto t0 = Clock::now();
        window->state().currentFileName = path;
        vemlo::LoadDocument(window->context(), path, false);
        const auto loaded = Clock::now();
        RunUntilIdle(t0);
        return Result{Since(t0), Since(loaded), StatusKilobytes("VmHWM:"),
                      window->edit().Length() == size};
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes.push_back(100);
    const Scratch scratch;
    for (const std::size_t megabytes : sizes) {
        const std::size_t bytes = megabytes << 20;
        const std::string lines = scratch.Path("lines.txt");
        const std::string line = scratch.Path("line.txt");
        MakeFile(lines, bytes, 1 << 20);
        const Result byLines = Load(lines, static_cast<std::int64_t>(bytes));
        unlink(lines.c_str());
        MakeFile(line, bytes, 0);
        const Result oneLine = Load(line, static_cast<std::int64_t>(bytes));
        unlink(line.c_str());
        std::printf("%zu MB, load until idle (word wrap on):\n", megabytes);
        std::printf("  lines of 1 MB  %8.3f s (idle after the load %.3f s)  peak %7.1f MB%s\n",
                    byLines.seconds, byLines.idleSeconds, byLines.peakKilobytes / 1024.0,
                    byLines.whole ? "" : "  NOT WHOLE");
        std::printf("  one line       %8.3f s (idle after the load %.3f s)  peak %7.1f MB%s\n",
                    oneLine.seconds, oneLine.idleSeconds, oneLine.peakKilobytes / 1024.0,
                    oneLine.whole ? "" : "  NOT WHOLE");
        std::printf("  ratio          %8.2f (goal <= 2)\n", oneLine.seconds / byLines.seconds);
    }
    return 0;
}
