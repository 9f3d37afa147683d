// Loading and saving a large document through the Main window, beside the editing
// component's own bulk take of the same bytes and beside cp. Each measurement runs in its
// own child process so that peak memory (VmHWM) is its own.
//
//   document_bench [MEGABYTES]   (default 100)
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_program.h"
#include "docs/document_io.h"
#include "platform/edit_control.h"

namespace {

using namespace vemlo::bench;

long PeakKilobytes() {
    return StatusKilobytes("VmHWM:");
}
long CurrentKilobytes() {
    return StatusKilobytes("VmRSS:");
}

struct Result {
    double seconds;
    long extraKilobytes;  // peak above the empty editor
};

std::string MakeText(std::size_t bytes) {
    std::string line = "The quick brown fox jumps over the lazy dog 0123456789 abcdefghij\r\n";
    std::string text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes) text += line;
    text.append(bytes - text.size(), 'x');
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const Scratch scratch;
    const std::string path = scratch.Path("big.txt");
    const std::string copy = scratch.Path("copy.txt");
    WriteFile(path, MakeText(megabytes << 20));

    // The component's own bulk take: the whole file in memory, appended in one call.
    const Result bulk = InChild([&] {
        Application a;
        vemlo::EditControl edit;
        const std::string bytes = ReadFile(path);
        const long before = CurrentKilobytes();
        const auto t0 = Clock::now();
        edit.Call(QsciScintillaBase::SCI_APPENDTEXT, bytes.size(),
                  reinterpret_cast<long>(bytes.data()));
        a.app.processEvents();
        return Result{Since(t0), PeakKilobytes() - before - static_cast<long>(bytes.size() >> 10)};
    });

    // Our load: the Open path of the Main window, to a window ready for input.
    const Result load = InChild([&] {
        Program p("");
        auto& w = p.window;
        const long before = CurrentKilobytes();
        const auto t0 = Clock::now();
        w->state().currentFileName = path;
        vemlo::LoadDocument(w->context(), path, false);
        p.app.processEvents();
        const double s = Since(t0);
        if (w->edit().Length() != static_cast<std::int64_t>(megabytes << 20))
            std::fprintf(stderr, "short load\n");
        return Result{s, PeakKilobytes() - before};
    });

    // Typing at the end of the loaded document, through the window (title, status and all).
    // With word wrap on (the first start's setting) each key also waits for a slice of the
    // component's background wrapping, which goes on until the whole text is wrapped.
    auto typingAtEnd = [&](bool wrap) {
        return InChild([&] {
            Program p(path);
            auto& w = p.window;
            w->edit().setFocus();
            if (!wrap) w->Dispatch(vemlo::cmd::kWordWrap);
            w->Dispatch(vemlo::cmd::kDn);
            p.app.processEvents();
            constexpr int kKeys = 100;
            const auto t0 = Clock::now();
            for (int i = 0; i < kKeys; ++i) {
                QTest::keyClick(&w->edit(), static_cast<Qt::Key>(Qt::Key_A + i % 26));
                p.app.processEvents();
            }
            return Result{Since(t0) / kKeys, 0};
        });
    };
    const Result typingWrapped = typingAtEnd(true);
    const Result typing = typingAtEnd(false);

    // Saving it back, against cp of the same file.
    const Result save = InChild([&] {
        Program p(path);
        auto& w = p.window;
        const auto t0 = Clock::now();
        vemlo::SaveDocument(w->context(), copy, false);
        return Result{Since(t0), 0};
    });
    unlink(copy.c_str());
    const auto c0 = Clock::now();
    if (!RunProgram({"cp", path, copy}) || !RunProgram({"sync", copy})) return 1;
    const double cp = Since(c0);

    const double mb = static_cast<double>(megabytes);
    std::printf("document of %zu MB\n", megabytes);
    std::printf("component bulk take   %7.3f s\n", bulk.seconds);
    std::printf("LoadDocument          %7.3f s   ratio %.2f (goal <= 1.3)\n", load.seconds,
                load.seconds / bulk.seconds);
    std::printf(
        "load peak memory      %7.1f MB above the empty editor  ratio %.2f of the file (goal <= "
        "1.3)\n",
        load.extraKilobytes / 1024.0, load.extraKilobytes / 1024.0 / mb);
    std::printf("typing at its end     %7.3f ms a key, through the window (goal < 20)\n",
                typing.seconds * 1000);
    std::printf("  ... with word wrap  %7.3f ms a key, while the text is still being wrapped\n",
                typingWrapped.seconds * 1000);
    std::printf("SaveDocument          %7.3f s\n", save.seconds);
    std::printf("cp + sync             %7.3f s   ratio %.2f (goal <= 1.5)\n", cp,
                save.seconds / cp);
    return 0;
}
