// Loading and saving a large document through the Main window, beside the editing
// component's own bulk take of the same bytes and beside cp. Each measurement runs in its
// own child process so that peak memory (VmHWM) is its own.
//
//   document_bench [MEGABYTES]   (default 100)
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_program.h"
#include "docs/document_io.h"
#include "docs/documents.h"
#include "docs/file_commands.h"
#include "docs/recovery.h"
#include "platform/edit_control.h"
#include "support/edit_access.h"

using vemlo::test::SciCall;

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
    long extraKilobytes;      // peak above the empty editor
    double worstSeconds = 0;  // the slowest key; for the store, when its copy began
    int keysDuringCopy = 0;
    double secondSeconds = 0;  // for the store: a change right after a copy
};

// Runs the loop until `done` holds or 60 s pass.
template <typename Done>
void RunUntil(QApplication& app, const Done& done) {
    const auto t0 = Clock::now();
    while (!done() && Since(t0) < 60) app.processEvents(QEventLoop::WaitForMoreEvents, 5);
}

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
        SciCall(edit, QsciScintillaBase::SCI_APPENDTEXT, bytes.size(),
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

    // The same load until the window has no idle work left (with word wrap on, until the
    // component has wrapped the whole text), with word wrap on (the first start's setting) and
    // off: the best of two alternated runs of each.
    auto loadUntilIdle = [&](bool wrap) {
        return InChild([&] {
            Program p("");
            auto& w = p.window;
            if (!wrap) w->Dispatch(vemlo::cmd::kWordWrap);
            p.app.processEvents();
            const auto t0 = Clock::now();
            w->state().currentFileName = path;
            vemlo::LoadDocument(w->context(), path, false);
            // As Open does: a loaded document is unmodified, with no recovery copy to make.
            vemlo::MarkLoaded(w->context());
            int quiet = 0;  // passes in a row that took next to nothing
            while (quiet < 5 && Since(t0) < 600) {
                const auto pass = Clock::now();
                p.app.processEvents();
                quiet = Since(pass) < 0.0002 ? quiet + 1 : 0;
            }
            return Result{Since(t0), 0};
        });
    };
    double idleWrapped = 1e9, idleUnwrapped = 1e9;
    for (int run = 0; run < 2; ++run) {
        idleWrapped = std::min(idleWrapped, loadUntilIdle(true).seconds);
        idleUnwrapped = std::min(idleUnwrapped, loadUntilIdle(false).seconds);
    }

    // Typing at the end of the loaded document, through the window (title, status and all).
    // With word wrap on (the first start's setting) each key also waits for a slice of the
    // component's background wrapping, which goes on until the whole text is wrapped.
    // With `store` false the preference "Keep recovery copies" is off; with `duringCopy` the
    // keys are typed while the recovery store's copy of the document is being written.
    auto typingAtEnd = [&](bool wrap, bool store = true, bool duringCopy = false) {
        return InChild([&] {
            Program p(path);
            auto& w = p.window;
            vemlo::SetKeepRecoveryCopies(p.registry, store);
            vemlo::RecoveryKeeper& keeper = w->parts().documents().recovery();
            w->edit().setFocus();
            if (!wrap) w->Dispatch(vemlo::cmd::kWordWrap);
            w->Dispatch(vemlo::cmd::kDn);
            p.app.processEvents();
            if (duringCopy) {
                QTest::keyClick(w->edit().Widget(), Qt::Key_Z);
                RunUntil(p.app, [&] { return keeper.copying(); });
            }
            constexpr int kKeys = 100;
            double worst = 0;
            int copyingAfter = 0;
            const auto t0 = Clock::now();
            for (int i = 0; i < kKeys; ++i) {
                const auto k0 = Clock::now();
                QTest::keyClick(w->edit().Widget(), static_cast<Qt::Key>(Qt::Key_A + i % 26));
                p.app.processEvents();
                worst = std::max(worst, Since(k0));
                copyingAfter += keeper.copying() ? 1 : 0;
            }
            const double s = Since(t0);
            if (duringCopy && copyingAfter == 0) std::fprintf(stderr, "no copy ran\n");
            return Result{s / kKeys, 0, worst, copyingAfter};
        });
    };
    // A key at the end of a 100 MB document, then the time until its store holds it.
    const std::string hundred = scratch.Path("hundred.txt");
    WriteFile(hundred, MakeText(100u << 20));
    const Result storeTime = InChild([&] {
        Program p(hundred);
        auto& w = p.window;
        vemlo::RecoveryKeeper& keeper = w->parts().documents().recovery();
        bool stored = false;
        keeper.onStored = [&] { stored = true; };
        w->edit().setFocus();
        w->Dispatch(vemlo::cmd::kDn);
        p.app.processEvents();
        const auto t0 = Clock::now();
        QTest::keyClick(w->edit().Widget(), Qt::Key_A);
        double copyStarted = 0;
        RunUntil(p.app, [&] {
            if (copyStarted == 0 && keeper.copying()) copyStarted = Since(t0);
            return stored;
        });
        if (!stored) std::fprintf(stderr, "the store was never up to date\n");
        const double first = Since(t0);
        // A change right after a copy reached the disk waits for the copies' rest as well.
        stored = false;
        const auto t1 = Clock::now();
        QTest::keyClick(w->edit().Widget(), Qt::Key_B);
        RunUntil(p.app, [&] { return stored; });
        if (!stored) std::fprintf(stderr, "the store was never up to date\n");
        return Result{first, 0, copyStarted, 0, Since(t1)};
    });
    unlink(hundred.c_str());
    const Result typingWrapped = typingAtEnd(true);
    const Result typing = typingAtEnd(false);
    const Result typingNoStore = typingAtEnd(false, false);
    const Result typingDuringCopy = typingAtEnd(false, true, true);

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
    std::printf(
        "load until idle, word wrap on / off  %7.3f s / %.3f s   ratio %.2f (goal <= 1.3)\n",
        idleWrapped, idleUnwrapped, idleWrapped / idleUnwrapped);
    std::printf("typing at its end     %7.3f ms a key, through the window (goal < 20)\n",
                typing.seconds * 1000);
    std::printf("  ... with word wrap  %7.3f ms a key, while the text is still being wrapped\n",
                typingWrapped.seconds * 1000);
    std::printf(
        "  ... without the recovery store  %7.3f ms a key, worst %.3f ms (with it: worst %.3f "
        "ms)\n",
        typingNoStore.seconds * 1000, typingNoStore.worstSeconds * 1000,
        typing.worstSeconds * 1000);
    std::printf(
        "  ... while the store's copy is written  %7.3f ms a key, worst %.3f ms (goal < 2; %d "
        "keys with the copy under way)\n",
        typingDuringCopy.seconds * 1000, typingDuringCopy.worstSeconds * 1000,
        typingDuringCopy.keysDuringCopy);
    std::printf(
        "recovery store of 100 MB up to date %7.3f s after the last change (goal <= 2; the copy "
        "began after %.3f s)\n",
        storeTime.seconds, storeTime.worstSeconds);
    std::printf("  ... for a change made just as a copy reached the disk %7.3f s (goal <= 2)\n",
                storeTime.secondSeconds);
    std::printf("SaveDocument          %7.3f s\n", save.seconds);
    std::printf("cp + sync             %7.3f s   ratio %.2f (goal <= 1.5)\n", cp,
                save.seconds / cp);
    return 0;
}
