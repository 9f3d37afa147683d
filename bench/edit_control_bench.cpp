// Edit control speed and memory on large documents: typing at the end of 200 MB (also with
// a screen reader reading along), a 100 MB
// stream-in against Scintilla's own bulk take, its peak memory, and a 100 MB stream-out.
// Run by hand: build-*/bench/edit_control_bench; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench_program.h"
#include "platform/edit_control.h"
#include "support/edit_access.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;

// Seconds per iteration of each benchmark, for the ratios.
std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}
std::map<std::string, double>& Figures() {
    static std::map<std::string, double> figures;
    return figures;
}

// Text-like bytes: printable runs, CR LF line ends every 40 to 100 bytes, a few NULs and
// high bytes.
const std::string& Document(std::size_t size) {
    static std::map<std::size_t, std::string> made;
    std::string& s = made[size];
    if (s.size() == size) return s;
    s.assign(size, ' ');
    std::uint32_t x = 2463534242u;
    std::size_t next = 60;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if (i == next && i + 1 < size) {
            s[i] = '\r';
            s[++i] = '\n';
            next = i + 40 + x % 60;
        } else {
            const std::uint32_t r = x % 100;
            s[i] = r == 0   ? '\0'
                   : r == 1 ? static_cast<char>(0xE9)
                            : static_cast<char>(' ' + x % 95);
        }
    }
    return s;
}

int StreamFromMemory(EditControl& edit, const std::string& bytes, bool selectionOnly) {
    std::size_t offset = 0;
    return edit.StreamIn(
        [&](char* buffer, int wanted, int* got) {
            const std::size_t n = std::min(static_cast<std::size_t>(wanted), bytes.size() - offset);
            std::memcpy(buffer, bytes.data() + offset, n);
            offset += n;
            *got = static_cast<int>(n);
            return 0;
        },
        selectionOnly, static_cast<std::int64_t>(bytes.size()));
}

void Record(const std::string& name, Clock::duration total, benchmark::State& state) {
    Seconds()[name] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
}

// A shown main window holding the control, as the program has it.
struct Shown {
    Shown() {
        edit = new EditControl(&main);
        main.setCentralWidget(edit->Widget());
        main.resize(800, 600);
        main.show();
        QCoreApplication::processEvents();
        edit->setFocus();
    }
    QMainWindow main;
    EditControl* edit;
};

void TypeKey(EditControl& edit, char c) {
    const QString text(QChar::fromLatin1(c));
    const auto key = static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit.Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit.Widget(), &release);
    QCoreApplication::processEvents();  // the repaint and idle work belong to the key
}

// Real key events through the widget, caret at the end of a 200 MB document. With a
// reader, each key is followed by what a screen reader asks: the caret offset and the line
// at it, through QAccessible (the first question builds the document's character index).
void TypeAtEnd(benchmark::State& state, bool everyEditNotice, const char* name,
               bool reader = false) {
    Shown shown;
    EditControl& edit = *shown.edit;
    StreamFromMemory(edit, Document(200 * kMiB), false);
    edit.SetSelection(-1, -1);
    if (everyEditNotice) SciCall(edit, Sci::SCI_SETMODEVENTMASK, Sci::SC_MODEVENTMASKALL);
    QCoreApplication::processEvents();
    int changes = 0;
    QObject::connect(&edit, &EditControl::Changed, [&] { ++changes; });
    Clock::duration total{};
    int i = 0;
    QAccessibleTextInterface* text = nullptr;
    if (reader) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit.Widget());
        text = a ? a->textInterface() : nullptr;
        if (!text) {
            state.SkipWithError("the control offers no accessible text");
            return;
        }
        benchmark::DoNotOptimize(text->cursorPosition());
    }
    std::int64_t read = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        TypeKey(edit, static_cast<char>('a' + i++ % 26));
        if (text) {
            int from = 0, to = 0;
            read +=
                text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &from, &to)
                    .size();
        }
        total += Clock::now() - start;
    }
    if (reader && read == 0) state.SkipWithError("the reader read nothing");
    if (changes != i) state.SkipWithError("a key went without its change notice");
    Record(name, total, state);
    state.counters["ms_per_key"] =
        1000.0 * std::chrono::duration<double>(total).count() / static_cast<double>(i);
}

void BM_TypeAtEndOf200MB(benchmark::State& state) {
    TypeAtEnd(state, false, "type");
}
BENCHMARK(BM_TypeAtEndOf200MB)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same with a screen reader reading the line at the caret after each key.
void BM_TypeAtEndOf200MB_ReaderAsking(benchmark::State& state) {
    TypeAtEnd(state, false, "type with a reader", true);
}
BENCHMARK(BM_TypeAtEndOf200MB_ReaderAsking)->Iterations(200)->Unit(benchmark::kMillisecond);

// The same with Scintilla's after-change notices on, as the component comes: what the
// notice design avoids.
void BM_TypeAtEndOf200MB_EveryEditNotice(benchmark::State& state) {
    TypeAtEnd(state, true, "type with every edit notice");
}
BENCHMARK(BM_TypeAtEndOf200MB_EveryEditNotice)->Iterations(3)->Unit(benchmark::kMillisecond);

// Times one whole-text take of 100 MB into an emptied control, by our stream or by
// Scintilla's own bulk call.
void BulkTake(benchmark::State& state, bool ours, const char* name) {
    const std::string& bytes = Document(100 * kMiB);
    EditControl edit;
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        edit.ClearAll();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (ours)
            StreamFromMemory(edit, bytes, false);
        else
            SciCall(edit, Sci::SCI_APPENDTEXT, bytes.size(), reinterpret_cast<long>(bytes.data()));
        total += Clock::now() - start;
    }
    if (edit.Length() != static_cast<std::int64_t>(bytes.size()))
        state.SkipWithError("the text did not all go in");
    Record(name, total, state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_StreamIn100MB(benchmark::State& state) {
    BulkTake(state, true, "stream in");
}
BENCHMARK(BM_StreamIn100MB)->Iterations(5)->Unit(benchmark::kMillisecond);

// Scintilla's own bulk take: the whole buffer in one SCI_APPENDTEXT.
void BM_AppendText100MB(benchmark::State& state) {
    BulkTake(state, false, "append text");
}
BENCHMARK(BM_AppendText100MB)->Iterations(5)->Unit(benchmark::kMillisecond);

// Resident memory the text adds above the empty control, as a multiple of its size.
void PeakRss(benchmark::State& state, bool ours, const char* name) {
    const std::string& bytes = Document(100 * kMiB);
    EditControl edit;
    double ratio = 0;
    for (auto _ : state) {
        edit.ClearAll();
        bench::ResetPeak();
        const long before = bench::StatusKilobytes("VmRSS:");
        if (ours)
            StreamFromMemory(edit, bytes, false);
        else
            SciCall(edit, Sci::SCI_APPENDTEXT, bytes.size(), reinterpret_cast<long>(bytes.data()));
        const long peak = bench::StatusKilobytes("VmHWM:");
        ratio = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(bytes.size());
    }
    Figures()[name] = ratio;
    state.counters["peak_rss_over_size"] = ratio;
}

void BM_StreamIn100MB_PeakRss(benchmark::State& state) {
    PeakRss(state, true, "stream in rss");
}
BENCHMARK(BM_StreamIn100MB_PeakRss)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AppendText100MB_PeakRss(benchmark::State& state) {
    PeakRss(state, false, "append text rss");
}
BENCHMARK(BM_AppendText100MB_PeakRss)->Iterations(1)->Unit(benchmark::kMillisecond);

// Stream-out into a buffer, after an edit in the middle left Scintilla's gap there.
void BM_StreamOut100MB(benchmark::State& state) {
    const std::string& bytes = Document(100 * kMiB);
    EditControl edit;
    StreamFromMemory(edit, bytes, false);
    std::unique_ptr<char[]> out(new char[bytes.size() + kMiB]);
    std::memset(out.get(), 0, bytes.size() + kMiB);
    Clock::duration total{};
    std::size_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit.SetSelection(static_cast<std::int64_t>(bytes.size() / 2),
                          static_cast<std::int64_t>(bytes.size() / 2));
        edit.ReplaceSelection("x", false);
        state.ResumeTiming();
        const auto start = Clock::now();
        written = 0;
        edit.StreamOut(
            [&](const char* data, int count, int* taken) {
                std::memcpy(out.get() + written, data, static_cast<std::size_t>(count));
                written += static_cast<std::size_t>(count);
                *taken = count;
                return 0;
            },
            false);
        total += Clock::now() - start;
    }
    if (written != static_cast<std::size_t>(edit.Length()))
        state.SkipWithError("the text did not all come out");
    Record("stream out", total, state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamOut100MB)->Iterations(10)->Unit(benchmark::kMillisecond);

// Scintilla's own way to the whole text: SCI_GETCHARACTERPOINTER (which closes the gap by
// moving the text behind it) and one copy.
void BM_CharacterPointer100MB(benchmark::State& state) {
    const std::string& bytes = Document(100 * kMiB);
    EditControl edit;
    StreamFromMemory(edit, bytes, false);
    std::unique_ptr<char[]> out(new char[bytes.size() + kMiB]);
    std::memset(out.get(), 0, bytes.size() + kMiB);
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        edit.SetSelection(static_cast<std::int64_t>(bytes.size() / 2),
                          static_cast<std::int64_t>(bytes.size() / 2));
        edit.ReplaceSelection("x", false);
        state.ResumeTiming();
        const auto start = Clock::now();
        const auto* text =
            reinterpret_cast<const char*>(SciCall(edit, Sci::SCI_GETCHARACTERPOINTER));
        std::memcpy(out.get(), text, static_cast<std::size_t>(edit.Length()));
        total += Clock::now() - start;
    }
    Record("character pointer", total, state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CharacterPointer100MB)->Iterations(10)->Unit(benchmark::kMillisecond);

// The floor for any stream-out into memory: one plain copy of 100 MB.
void BM_Memcpy100MB(benchmark::State& state) {
    const std::string& bytes = Document(100 * kMiB);
    std::unique_ptr<char[]> out(new char[bytes.size()]);
    std::memset(out.get(), 0, bytes.size());
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memcpy(out.get(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.get());
        total += Clock::now() - start;
    }
    Record("memcpy", total, state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Memcpy100MB)->Iterations(10)->Unit(benchmark::kMillisecond);

void PrintRatios() {
    const auto& s = Seconds();
    const auto& f = Figures();
    const auto get = [](const auto& map, const char* key) {
        const auto it = map.find(key);
        return it == map.end() ? 0.0 : it->second;
    };
    const auto ratio = [&](const char* a, const char* b) {
        const double d = get(s, b);
        return d > 0 ? get(s, a) / d : 0.0;
    };
    std::printf("\nEdit control figures\n");
    std::printf("  typing at the end of 200 MB:          %8.2f ms a key (target under 20 ms)\n",
                1000 * get(s, "type"));
    if (get(s, "type with a reader") > 0)
        std::printf("  ... with a screen reader asking:      %8.2f ms a key\n",
                    1000 * get(s, "type with a reader"));
    if (get(s, "type with every edit notice") > 0)
        std::printf("  ... with every edit notice on:        %8.2f ms a key (%.0fx)\n",
                    1000 * get(s, "type with every edit notice"),
                    ratio("type with every edit notice", "type"));
    std::printf("  StreamIn 100 MB / SCI_APPENDTEXT:     %8.2f\n",
                ratio("stream in", "append text"));
    std::printf("  peak RSS of StreamIn / file size:     %8.2f (target at most 1.3)\n",
                get(f, "stream in rss"));
    std::printf("  peak RSS of SCI_APPENDTEXT / size:    %8.2f\n", get(f, "append text rss"));
    std::printf("  StreamOut 100 MB / memcpy:            %8.2f\n", ratio("stream out", "memcpy"));
    std::printf("  StreamOut / SCI_GETCHARACTERPOINTER:  %8.2f\n",
                ratio("stream out", "character pointer"));
}

}  // namespace
}  // namespace vemlo

int main(int argc, char** argv) {
    return vemlo::bench::RunQtBenchmarks(argc, argv, vemlo::PrintRatios);
}
