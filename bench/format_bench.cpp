// A large selection through Format commands in the Main window (from the command to the
// result selected and painted), beside the engine alone plus the editing component's own
// bulk replace of as many bytes, in one run; the peak memory each command needs above the
// loaded document, as a multiple of the selection; and the undo of each transformation.
// Every measurement runs in a child process of its own so that its peak memory is its own.
//
//   format_bench [MEGABYTES [COMMAND [RUNS]]]
//   (default 50 MB, every command, 3 runs; COMMAND: part of a name, "" for all). Each side's
//   best time of the runs is compared, so that a busy machine disturbs the ratio less.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/prompts.h"
#include "operations/operations.h"
#include "platform/edit_control.h"
#include "support/edit_access.h"

using vemlo::test::SciCall;

namespace {

using namespace vemlo::bench;

struct Result {
    double seconds = 0;
    double engine = 0;  // seconds of the engine alone
    double extra = 0;   // peak above the start, as a multiple of the selection
    double undo = 0;    // seconds
};

// The best of `runs` runs: the shortest time, and the figures of that run.
int runs = 3;
template <typename Fn>
Result BestInChild(Fn fn) {
    Result best = InChild(fn);
    for (int i = 1; i < runs; ++i) {
        const Result r = InChild(fn);
        if (r.seconds < best.seconds) best = r;
    }
    return best;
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
    *seconds = Since(t0);
    return std::string(o.result.begin(), o.result.end());
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    if (argc > 3) runs = std::max(1, std::atoi(argv[3]));
    const Scratch scratch;
    const std::string path = scratch.Path("big.txt");
    WriteFile(path, Words(megabytes << 20));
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
        const Result bulk = BestInChild([&] {
            Application a;
            const std::string text = ReadFile(path);
            double engine = 0;
            const std::string result = RunEngine(c, text, &engine);
            vemlo::EditControl edit;
            edit.Widget()->resize(800, 600);
            edit.Widget()->show();
            SciCall(edit, QsciScintillaBase::SCI_APPENDTEXT, text.size(),
                    reinterpret_cast<long>(text.data()));
            a.app.processEvents();
            const long before = StatusKilobytes("VmRSS:");
            ResetPeak();
            const auto t0 = Clock::now();
            SciCall(edit, QsciScintillaBase::SCI_SETTARGETRANGE, 0, static_cast<long>(text.size()));
            SciCall(edit, QsciScintillaBase::SCI_REPLACETARGET, result.size(),
                    reinterpret_cast<long>(result.data()));
            SciCall(edit, QsciScintillaBase::SCI_SETSEL, 0, static_cast<long>(result.size()));
            edit.Widget()->repaint();
            a.app.processEvents();
            return Result{Since(t0), engine, (StatusKilobytes("VmHWM:") - before) * 1024.0 / L, 0};
        });
        engineSeconds = bulk.engine;

        // Our command through the window: from the command to the result selected and painted.
        const Result ours = BestInChild([&] {
            Program p(path);
            auto& w = *p.window;
            w.Dispatch(vemlo::cmd::kWordWrap);  // off: no background wrapping meanwhile
            w.resize(800, 600);
            w.show();
            const char* passphrase = c.passphrase ? "benchmark passphrase" : nullptr;
            const auto run = p.RunOverAll(c.id, c.ctrl, passphrase, passphrase);
            const double s = run.seconds;
            const double extra = run.peakBytes / L;
            const auto u0 = Clock::now();
            w.edit().Undo();
            w.edit().Widget()->repaint();
            p.app.processEvents();
            const double undo = Since(u0);
            if (w.edit().Length() != static_cast<std::int64_t>(L)) std::fprintf(stderr, "undo?\n");
            w.state().modified = false;
            return Result{s, 0, extra, undo};
        });

        const double goal = engineSeconds + bulk.seconds;
        std::printf(
            "%-16s engine %6.3f s + bulk replace %6.3f s = %6.3f s; command %6.3f s  "
            "ratio %.2f (goal <= 1.5)\n",
            c.name, engineSeconds, bulk.seconds, goal, ours.seconds, ours.seconds / goal);
        std::printf(
            "%-16s peak %.2f x the selection above the loaded document (the component's "
            "own replace: %.2f x); undo %.3f s (goal < 2)\n",
            "", ours.extra, bulk.extra, ours.undo);
    }
    return 0;
}
