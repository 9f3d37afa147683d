// The editing component alone, set up as the Edit control sets it up (no styles, no
// margins, UTF-8 display, the system's fixed font, a shown 800x600 window), on the cases where
// drawing and wrapping cost the most: 100 MB of 40 to 120-character lines with word wrap on, a 20
// MB single line with wrap on and off, and 22 MB of shared-library-like bytes.
//
// Built twice: component_bench against our QScintilla and component_bench_debian against
// the same source without our patches; bench/compare_component.sh runs both and prints the
// figures side by side. Sizes scale with VEMLO_BENCH_SCALE (1 = the sizes above). A wait
// for idle gives up after a minute: a figure of 60 s or more means it never settled.
// VEMLO_BENCH_FACE=<family> measures with that face instead of the system's fixed font.
// VEMLO_BENCH_SHOTS=<folder> saves what the window shows after each case, to compare the
// drawing of the two builds.
#include <Qsci/qsciscintillabase.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMainWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench_basics.h"

namespace {

using Sci = QsciScintillaBase;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMB = 1000 * 1000;

double Scale() {
    const char* s = std::getenv("VEMLO_BENCH_SCALE");
    const double v = s ? std::atof(s) : 1.0;
    return v > 0 ? v : 1.0;
}

std::size_t Scaled(std::size_t bytes) {
    return static_cast<std::size_t>(static_cast<double>(bytes) * Scale());
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The figures, in the order measured, printed at the end as "name<TAB>value".
std::vector<std::pair<std::string, double>>& Figures() {
    static std::vector<std::pair<std::string, double>> figures;
    return figures;
}
void Figure(benchmark::State& state, const std::string& name, double value) {
    Figures().emplace_back(name, value);
    state.counters[name] = value;
}

struct Rng {
    std::uint32_t x = 2463534242u;
    std::uint32_t Next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

// Prose-like ASCII: words of 1 to 10 letters, lines of 40 to 120 characters, CR LF.
std::string Lines(std::size_t size) {
    std::string s;
    s.reserve(size + 256);
    Rng r;
    while (s.size() < size) {
        const std::size_t width = 40 + r.Next() % 81;
        std::size_t line = 0;
        while (line < width) {
            const std::size_t word = 1 + r.Next() % 10;
            for (std::size_t i = 0; i < word; ++i) s += static_cast<char>('a' + r.Next() % 26);
            s += r.Next() % 12 == 0 ? ", " : " ";
            line += word + 1;
        }
        s += "\r\n";
    }
    s.resize(size);
    return s;
}

// One line of base64 characters.
std::string OneLine(std::size_t size) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s(size, 'A');
    Rng r;
    for (char& c : s) c = kAlphabet[r.Next() % 64];
    return s;
}

// Bytes as a shared library has them: runs of NULs, machine code (any byte), and tables
// of NUL-ended identifiers.
std::string LibraryBytes(std::size_t size) {
    std::string s;
    s.reserve(size + 256);
    Rng r;
    while (s.size() < size) {
        const std::uint32_t kind = r.Next() % 10;
        const std::size_t n = 16 + r.Next() % 240;
        if (kind < 3) {
            s.append(n, '\0');
        } else if (kind < 7) {
            for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(r.Next() & 0xFF);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                s += i % 24 == 23 ? '\0'
                                  : static_cast<char>(r.Next() % 3 ? 'a' + r.Next() % 26 : '_');
        }
    }
    s.resize(size);
    return s;
}

// A shown window with the component set up as the Edit control has it.
struct Shown {
    explicit Shown(bool wrap) {
        sci = new Sci(&main);
        main.setCentralWidget(sci);
        main.resize(800, 600);
        Call(Sci::SCI_SETDOCPOINTER, 0, 0);
        const long doc = Call(Sci::SCI_CREATEDOCUMENT, 0, Sci::SC_DOCUMENTOPTION_STYLES_NONE);
        Call(Sci::SCI_SETDOCPOINTER, 0, doc);
        Call(Sci::SCI_RELEASEDOCUMENT, 0, doc);
        Call(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
        Call(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
        Call(Sci::SCI_SETTABWIDTH, 8);
        for (long m = 0, n = Call(Sci::SCI_GETMARGINS); m < n; ++m)
            Call(Sci::SCI_SETMARGINWIDTHN, static_cast<unsigned long>(m), 0);
        Call(Sci::SCI_SETMODEVENTMASK, Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE);
        Call(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
        Call(Sci::SCI_SETSCROLLWIDTH, 1);
        Call(Sci::SCI_SETWRAPMODE, wrap ? Sci::SC_WRAP_WORD : Sci::SC_WRAP_NONE);
        // The program's default: the system's fixed font; VEMLO_BENCH_FACE names another
        // face (at the same size).
        const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        const char* chosen = std::getenv("VEMLO_BENCH_FACE");
        const QByteArray face = chosen && *chosen ? QByteArray(chosen) : font.family().toUtf8();
        for (unsigned long style : {static_cast<unsigned long>(Sci::STYLE_DEFAULT), 0ul}) {
            Call(Sci::SCI_STYLESETFONT, style, reinterpret_cast<long>(face.constData()));
            Call(Sci::SCI_STYLESETSIZEFRACTIONAL, style,
                 static_cast<long>(font.pointSizeF() * 100));
        }
        main.show();
        QCoreApplication::processEvents();
        sci->setFocus();
    }
    long Call(unsigned int m, unsigned long w = 0, long l = 0) {
        return sci->SendScintilla(m, w, l);
    }
    void Load(const std::string& bytes) {
        Call(Sci::SCI_ALLOCATE, bytes.size() + bytes.size() / 32 + 4096);
        Call(Sci::SCI_APPENDTEXT, bytes.size(), reinterpret_cast<long>(bytes.data()));
        Call(Sci::SCI_EMPTYUNDOBUFFER);
        sci->viewport()->repaint();
    }
    // With VEMLO_BENCH_SHOTS set to a folder, saves what the window shows there as
    // <name>.png, for comparing the drawing of two builds pixel by pixel.
    void Shot(const char* name) {
        const char* folder = std::getenv("VEMLO_BENCH_SHOTS");
        if (!folder) return;
        sci->viewport()->repaint();
        const QString file = QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                             QLatin1String(name) + QStringLiteral(".png");
        if (!sci->viewport()->grab().save(file))
            std::fprintf(stderr, "could not save %s\n", qPrintable(file));
    }
    QMainWindow main;
    Sci* sci;
};

// Runs the event loop until the component has no idle work left (a few passes in a row
// that each take next to nothing), or for at most kMostIdleSeconds (a component that keeps
// repainting never settles); returns the longest pass, in seconds.
constexpr double kMostIdleSeconds = 60;
double RunUntilIdle() {
    double longest = 0;
    int quiet = 0;
    const auto begin = Clock::now();
    while (quiet < 5 && Seconds(Clock::now() - begin) < kMostIdleSeconds) {
        const auto start = Clock::now();
        QCoreApplication::processEvents();
        const double pass = Seconds(Clock::now() - start);
        longest = std::max(longest, pass);
        quiet = pass < 0.0002 ? quiet + 1 : 0;
    }
    return longest;
}

// A key through the widget with its repaint and the idle step that follows; seconds.
double Key(Sci& sci, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&sci, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&sci, &release);
    sci.viewport()->repaint();
    QCoreApplication::processEvents();
    return Seconds(Clock::now() - start);
}
double Type(Sci& sci) {
    return Key(sci, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
}
double CtrlEndAndType(Sci& sci) {
    return Key(sci, Qt::Key_End, Qt::ControlModifier, QString()) + Type(sci);
}

// 100 MB of lines with word wrap on: Ctrl+End and a key at once after the load, the
// background wrap's total, its longest hold of the window and the memory it all takes, and
// Ctrl+End and a key after it.
void BM_WrappedLines(benchmark::State& state) {
    const std::string text = Lines(Scaled(100 * kMB));
    for (auto _ : state) {
        {
            Shown shown(true);
            const auto start = Clock::now();
            shown.Load(text);
            Figure(state, "wrap: load, s", Seconds(Clock::now() - start));
            Figure(state, "wrap: Ctrl+End and a key at once, s", CtrlEndAndType(*shown.sci));
        }
        Shown shown(true);
        const long before = vemlo::bench::StatusKilobytes("VmRSS:");
        const auto start = Clock::now();
        shown.Load(text);
        const double longest = RunUntilIdle();
        const long after = vemlo::bench::StatusKilobytes("VmRSS:");
        Figure(state, "wrap: memory above the empty component / text",
               static_cast<double>(after - before) * 1024 / static_cast<double>(text.size()));
        Figure(state, "wrap: load and background wrap, s", Seconds(Clock::now() - start));
        Figure(state, "wrap: longest hold of the window, ms", 1000 * longest);
        Figure(state, "wrap: Ctrl+End and a key after it, ms", 1000 * CtrlEndAndType(*shown.sci));
        Figure(state, "wrap: PgDn, ms",
               1000 * Key(*shown.sci, Qt::Key_PageDown, Qt::NoModifier, {}));
        shown.Shot("lines-wrapped-end");
    }
}
BENCHMARK(BM_WrappedLines)->Iterations(1)->Unit(benchmark::kSecond);

void SingleLine(benchmark::State& state, bool wrap) {
    const std::string text = OneLine(Scaled(20 * kMB));
    const std::string tag = wrap ? "line, wrap: " : "line, no wrap: ";
    for (auto _ : state) {
        Shown shown(wrap);
        const auto start = Clock::now();
        shown.Load(text);
        RunUntilIdle();
        Figure(state, tag + "load until idle, s", Seconds(Clock::now() - start));
        shown.Call(Sci::SCI_GOTOPOS, 0);
        RunUntilIdle();
        Figure(state, tag + "key at the start, ms", 1000 * Type(*shown.sci));
        shown.Shot(wrap ? "line-wrapped-start" : "line-start");
        shown.Call(Sci::SCI_DOCUMENTEND);
        RunUntilIdle();
        Figure(state, tag + "key at the end, ms", 1000 * Type(*shown.sci));
        shown.Shot(wrap ? "line-wrapped-end" : "line-end");
    }
}
void BM_SingleLineWrapped(benchmark::State& state) {
    SingleLine(state, true);
}
BENCHMARK(BM_SingleLineWrapped)->Iterations(1)->Unit(benchmark::kSecond);
void BM_SingleLine(benchmark::State& state) {
    SingleLine(state, false);
}
BENCHMARK(BM_SingleLine)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SharedLibrary(benchmark::State& state) {
    const std::string bytes = LibraryBytes(Scaled(22 * kMB));
    for (auto _ : state) {
        Shown shown(true);
        const auto start = Clock::now();
        shown.Load(bytes);
        RunUntilIdle();
        Figure(state, "library: load until idle, s", Seconds(Clock::now() - start));
        shown.Call(Sci::SCI_GOTOPOS, 0);
        RunUntilIdle();
        Figure(state, "library: key, ms", 1000 * Type(*shown.sci));
        shown.Shot("library-start");
        if (std::getenv("VEMLO_BENCH_SHOTS")) {
            for (int page = 0; page < 40; ++page)
                Key(*shown.sci, Qt::Key_PageDown, Qt::NoModifier, {});
            shown.Shot("library-pages-on");
        }
    }
}
BENCHMARK(BM_SharedLibrary)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return vemlo::bench::RunQtBenchmarks(argc, argv, [] {
        std::printf("\nfigures (scale %g)\n", Scale());
        for (const auto& [name, value] : Figures()) std::printf("%s\t%.3f\n", name.c_str(), value);
    });
}
