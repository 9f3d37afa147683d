// Printing a long document to a PDF file through the Main window, as Print does it: the
// print dialog answered with the PDF printer, the page loop with its cancel box. Reports the
// pages printed and the longest stretch without event processing (how long the cancel box
// could wait for a repaint).
//
//   print_bench [--text=FILE] [--pdf=FILE] [google benchmark flags]
//   (--pdf keeps the printed PDF there, to compare the pages of two builds)
//   (without --text: about 3 MB of generated lines, about 1,000 pages)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "print/print_dialogs.h"
#include "support/fake_keys.h"
#include "support/fake_shell.h"
#include "support/scripted_ui.h"
#include "support/temp_env.h"
#include "sys/registry.h"

namespace vemlo {
namespace {

std::string g_text;
std::string g_pdf;  // where to keep the PDF; empty: in the scratch folder

std::string GeneratedText() {
    // 66,000 lines of 44 characters and CR LF: 3.04 MB.
    std::string text;
    char line[64];
    for (int i = 0; i < 66000; ++i) {
        std::snprintf(line, sizeof line, "%06d the quick brown fox jumps over a dog\r\n", i);
        text += line;
    }
    return text;
}

int PdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return 0;
}

void BM_PrintToPdf(benchmark::State& state) {
    test::TempEnv env;
    ScriptedUi ui;
    FakeKeys keys;
    test::FakeShell shell;
    Registry registry;
    Services services{ui, keys, registry, shell, nullptr, "/opt/vemlo/bin/vemlo"};
    int exitCode = 0;
    std::unique_ptr<MainWindow> window = StartMainWindow(services, "", &exitCode);
    window->edit().ReplaceSelection(g_text, false);
    window->state().modified = false;
    // The window finishes laying out (wrapping) the new text first, as it would have long
    // before a user prints.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString pdf = QString::fromStdString(g_pdf.empty() ? env.work() + "/bench.pdf" : g_pdf);

    qint64 longestGap = 0;
    for (auto _ : state) {
        ui.AnswerDialog<PrintDialog>([&pdf](PrintDialog& d) {
            d.printer().setOutputFormat(QPrinter::PdfFormat);
            d.printer().setOutputFileName(pdf);
            d.printer().setPageSize(QPageSize(QPageSize::A4));
            return true;
        });
        // A timer that runs whenever events are processed: the gaps between its ticks are
        // the times the cancel box could not repaint.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(0);
        window->Dispatch(cmd::kPrint);
        tick.stop();
        longestGap = std::max(longestGap, clock.elapsed() - last);
    }
    state.counters["pages"] = PdfPages(pdf);
    state.counters["MB"] = static_cast<double>(g_text.size()) / 1e6;
    state.counters["longest_gap_ms"] = static_cast<double>(longestGap);
    window->state().modified = false;
    window->close();
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace vemlo

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    for (int i = 1; i < argc;) {
        std::string* value = nullptr;
        int skip = 0;
        if (std::strncmp(argv[i], "--text=", 7) == 0) {
            vemlo::g_text = vemlo::test::TempEnv::ReadFile(argv[i] + 7);
            value = &vemlo::g_text;
        } else if (std::strncmp(argv[i], "--pdf=", 6) == 0) {
            vemlo::g_pdf = argv[i] + 6;
            value = &vemlo::g_pdf;
        }
        if (!value) {
            ++i;
            continue;
        }
        skip = 1;
        for (int j = i; j + skip < argc; ++j) argv[j] = argv[j + skip];
        argc -= skip;
    }
    if (vemlo::g_text.empty()) vemlo::g_text = vemlo::GeneratedText();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
