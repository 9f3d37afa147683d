// A large selection through Format commands in the Main window (from the command to the
// result selected and painted), beside the engine alone plus the editing component's own
// bulk replace of as many bytes, in one run; the peak memory each command needs above the
// loaded document, as a multiple of the selection; and the undo of each transformation.
// Every measurement runs in a child process of its own so that its peak memory is its own.
//
//   format_bench [MEGABYTES [COMMAND [RUNS]]]
//   (default 50 MB, every command, 3 runs; COMMAND: part of a name, "" for all). Each side's
//   best time of the runs is compared, so that a busy machine disturbs the ratio less.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/prompts.h"
#include "format/operations.h"
#include "platform/edit_control.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/fake_keys.h"
#include "support/scripted_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}
// Starts the peak-memory count again from the memory in use now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Result {
    double seconds = 0;
    double engine = 0;  // seconds of the engine alone
    double extra = 0;   // peak above the start, as a multiple of the selection
    double undo = 0;    // seconds
};

template <typename Fn>
Result InChildOnce(Fn fn) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Result r = fn();
        if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Result r{};
    if (read(fds[0], &r, sizeof r) != sizeof r) std::fprintf(stderr, "child failed\n");
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

// The best of `runs` runs: the shortest time, and the figures of that run.
int runs = 3;
template <typename Fn>
Result InChild(Fn fn) {
    Result best = InChildOnce(fn);
    for (int i = 1; i < runs; ++i) {
        const Result r = InChildOnce(fn);
        if (r.seconds < best.seconds) best = r;
    }
    return best;
}

std::string MakeText(std::size_t bytes) {
    const std::string words[] = {"quick", "Brown", "fox", "jumps", "over", "the", "lazy", "dog"};
    std::string text;
    text.reserve(bytes + 80);
    unsigned n = 12345;
    while (text.size() < bytes) {
        for (int w = 0; w < 8; ++w) {
            n = n * 1103515245 + 12345;
            text += words[(n >> 16) % 8];
            text += ' ';
        }
        text += std::to_string(n % 100000);
        text += "\r\n";
    }
    text.resize(bytes);
    return text;
}

struct Command {
    const char* name;
    vemlo::cmd::Id id;
    bool ctrl;
    bool passphrase;
};

// The engine alone over the bytes, as the table runs it; the result's bytes.
std::string RunEngine(const Command& c, const std::string& text, double* seconds) {
    using namespace vemlo::ops;
    const Operation& op = *FindOperation(c.id);
    std::vector<std::uint8_t> working(text.begin(), text.end());
    working.resize(text.size() + 3);
    std::string key = "benchmark passphrase";
    const auto t0 = Clock::now();
    Input in;
    in.working = working;
    in.length = text.size();
    in.keys = {c.ctrl, false};
    in.passphrase = {reinterpret_cast<std::uint8_t*>(key.data()), key.size()};
    const Plan plan = op.plan(text.size(), in.keys);
    std::vector<std::uint8_t> output(plan.output.value_or(0));
    in.output = output;
    const Outcome o = op.run(in);
    *seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return std::string(o.result.begin(), o.result.end());
}

struct Program {
    explicit Program(const std::string& tail)
        : app(argc, argv), services{ui, keys, registry, shell, nullptr, "vemlo"} {
        int code = 0;
        window = vemlo::StartMainWindow(services, tail, &code);
        app.processEvents();
    }
    int argc = 1;
    char name[6] = "bench";
    char* argv[2] = {name, nullptr};
    QApplication app;
    vemlo::ScriptedUi ui;
    vemlo::FakeKeys keys;
    vemlo::Registry registry;
    vemlo::QtShell shell;
    vemlo::Services services;
    std::unique_ptr<vemlo::MainWindow> window;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    if (argc > 3) runs = std::max(1, std::atoi(argv[3]));
    char folder[] = "/tmp/vemlo-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string path = std::string(folder) + "/big.txt";
    {
        const std::string text = MakeText(megabytes << 20);
        std::ofstream(path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const double L = static_cast<double>(megabytes << 20);

    const Command commands[] = {
        {"Upper Case", vemlo::cmd::kUpperCase, false, false},
        {"Base64 encoding", vemlo::cmd::kBase64, false, false},
        {"Sort Lines", vemlo::cmd::kSortLines, false, false},
        {"Rc4", vemlo::cmd::kRc4, false, true},
    };
    std::printf("selection of %zu MB, best of %d runs\n", megabytes, runs);
    for (const Command& c : commands) {
        if (argc > 2 && *argv[2] && !std::strstr(c.name, argv[2])) continue;
        // The engine alone, then the component replacing the whole text by its result.
        double engineSeconds = 0;
        const Result bulk = InChild([&] {
            int n = 1;
            char name[] = "bench";
            char* v[] = {name};
            QApplication app(n, v);
            std::string text;
            {
                std::ifstream in(path, std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            double engine = 0;
            const std::string result = RunEngine(c, text, &engine);
            vemlo::EditControl edit;
            edit.resize(800, 600);
            edit.show();
            edit.Call(QsciScintillaBase::SCI_APPENDTEXT, text.size(),
                      reinterpret_cast<long>(text.data()));
            app.processEvents();
            const long before = StatusKilobytes("VmRSS:");
            ResetPeak();
            const auto t0 = Clock::now();
            edit.Call(QsciScintillaBase::SCI_SETTARGETRANGE, 0, static_cast<long>(text.size()));
            edit.Call(QsciScintillaBase::SCI_REPLACETARGET, result.size(),
                      reinterpret_cast<long>(result.data()));
            edit.Call(QsciScintillaBase::SCI_SETSEL, 0, static_cast<long>(result.size()));
            edit.repaint();
            app.processEvents();
            const double replace = std::chrono::duration<double>(Clock::now() - t0).count();
            return Result{replace, engine, (StatusKilobytes("VmHWM:") - before) * 1024.0 / L, 0};
        });
        engineSeconds = bulk.engine;

        // Our command through the window: from the command to the result selected and painted.
        const Result ours = InChild([&] {
            Program p(path);
            auto& w = *p.window;
            w.Dispatch(vemlo::cmd::kWordWrap);  // off: no background wrapping meanwhile
            w.resize(800, 600);
            w.show();
            w.edit().SetSelection(0, -1);
            p.app.processEvents();
            if (c.passphrase)
                p.ui.AnswerDialog<vemlo::ArgumentBox>([](vemlo::ArgumentBox& box) {
                    box.SetField(0, "benchmark passphrase");
                    box.SetField(1, "benchmark passphrase");
                    box.Confirm();
                    return true;
                });
            p.keys.held.ctrl = c.ctrl;
            const long before = StatusKilobytes("VmRSS:");
            ResetPeak();
            const auto t0 = Clock::now();
            w.Dispatch(c.id);
            w.edit().repaint();
            p.app.processEvents();
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            const double extra = (StatusKilobytes("VmHWM:") - before) * 1024.0 / L;
            const auto u0 = Clock::now();
            w.edit().Undo();
            w.edit().repaint();
            p.app.processEvents();
            const double undo = std::chrono::duration<double>(Clock::now() - u0).count();
            if (w.edit().Length() != static_cast<std::int64_t>(L)) std::fprintf(stderr, "undo?\n");
            w.state().modified = false;
            return Result{s, 0, extra, undo};
        });

        const double goal = engineSeconds + bulk.seconds;
        std::printf("%-16s engine %6.3f s + bulk replace %6.3f s = %6.3f s; command %6.3f s  "
                    "ratio %.2f (goal <= 1.5)\n",
                    c.name, engineSeconds, bulk.seconds, goal, ours.seconds, ours.seconds / goal);
        std::printf("%-16s peak %.2f x the selection above the loaded document (the component's "
                    "own replace: %.2f x); undo %.3f s (goal < 2)\n",
                    "", ours.extra, bulk.extra, ours.undo);
    }
    unlink(path.c_str());
    rmdir(folder);
    return 0;
}
