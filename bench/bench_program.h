// What the benchmarks that drive the editor share, beyond bench_basics.h: the program
// started as its start-up does, in this process, with scripted dialogs and its settings in
// the scratch folder.
#pragma once

#include <QApplication>
#include <QFontDatabase>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench_basics.h"
#include "core/prompts.h"
#include "fonts/fonts.h"
#include "platform/shell.h"
#include "settings/settings_record.h"
#include "support/fake_keys.h"
#include "support/scripted_ui.h"
#include "sys/registry.h"

namespace vemlo::bench {

// A QApplication of this process, for the measurements of the Edit control alone.
struct Application {
    int argc = 1;
    char name[6] = "bench";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// VEMLO_BENCH_FACE=<family> stores that face as both fonts of the settings, so that the
// program starts with it (sized as the system's fixed font when the record gives no size).
inline void UseBenchFace(Registry& registry) {
    const char* face = std::getenv("VEMLO_BENCH_FACE");
    if (!face || !*face) return;
    SettingsRecord record{};
    LoadSettings(registry, record);
    const double points = QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF();
    for (CharFormat* f : {&record.font1, &record.font2}) {
        SetFaceName(*f, face);
        if (f->height <= 0) f->height = static_cast<std::int32_t>(points * 20 + 0.5);
    }
    SaveSettings(registry, record);
}

// The program as a start gives it, with the tail on its command line.
struct Program : Application {
    explicit Program(const std::string& tail = {})
        : services{ui, keys, registry, shell, nullptr, "vemlo"} {
        UseBenchFace(registry);
        int code = 0;
        window = StartMainWindow(services, tail, &code);
        app.processEvents();
    }
    ScriptedUi ui;
    FakeKeys keys;
    Registry registry;
    QtShell shell;
    Services services;
    std::unique_ptr<MainWindow> window;

    // Runs command `id` over the whole text selected, Ctrl held when `ctrl`, the Argument box
    // (when given `first`) answered with first and second: its time, to the result painted,
    // and the peak memory it took above the resident memory before it, in bytes.
    struct CommandRun {
        double seconds;
        double peakBytes;
    };
    CommandRun RunOverAll(int id, bool ctrl, const char* first = nullptr,
                          const char* second = nullptr) {
        MainWindow& w = *window;
        w.edit().SetSelection(0, -1);
        app.processEvents();
        if (first)
            ui.AnswerDialog<ArgumentBox>([first, second](ArgumentBox& box) {
                box.SetField(0, first);
                if (second) box.SetField(1, second);
                box.Confirm();
                return true;
            });
        keys.held.ctrl = ctrl;
        const long before = StatusKilobytes("VmRSS:");
        ResetPeak();
        const auto t0 = Clock::now();
        w.Dispatch(id);
        w.edit().Widget()->repaint();
        app.processEvents();
        const CommandRun run{Since(t0), (StatusKilobytes("VmHWM:") - before) * 1024.0};
        keys.held.ctrl = false;
        return run;
    }
};

}  // namespace vemlo::bench
