// What the benchmarks that drive the editor share: the program started as its start-up
// does, in this process, with scripted dialogs; and this process's memory figures.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/fake_keys.h"
#include "support/scripted_ui.h"

namespace vemlo::bench {

// A memory figure of this process from /proc/self/status, in kilobytes.
inline long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// The program as a start gives it, with the tail on its command line.
struct Program {
    explicit Program(const std::string& tail = {})
        : app(argc, argv), services{ui, keys, registry, shell, nullptr, "vemlo"} {
        int code = 0;
        window = StartMainWindow(services, tail, &code);
        app.processEvents();
    }
    int argc = 1;
    char name[6] = "bench";
    char* argv[2] = {name, nullptr};
    QApplication app;
    ScriptedUi ui;
    FakeKeys keys;
    Registry registry;
    QtShell shell;
    Services services;
    std::unique_ptr<MainWindow> window;
};

}  // namespace vemlo::bench
