// What the benchmarks that drive the editor share, beyond bench_basics.h: the program
// started as its start-up does, in this process, with scripted dialogs and its settings in
// the scratch folder.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench_basics.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/fake_keys.h"
#include "support/scripted_ui.h"

namespace vemlo::bench {

// A QApplication of this process, for the measurements of the Edit control alone.
struct Application {
    int argc = 1;
    char name[6] = "bench";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// The program as a start gives it, with the tail on its command line.
struct Program : Application {
    explicit Program(const std::string& tail = {})
        : services{ui, keys, registry, shell, nullptr, "vemlo"} {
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
};

}  // namespace vemlo::bench
