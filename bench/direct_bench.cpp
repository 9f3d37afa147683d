// The Direct menu's operations through the editor's code path (the Main window's dispatch,
// the dialogs answered by script) beside vemlo-tool's in-place commands on the same file,
// alternately, and Current over many selected files beside one touch of the same files.
// The extra anonymous memory the editor uses during an operation shows that the file is not
// copied (the mapping's pages are the page cache's).
//
//   direct_bench [MEGABYTES [FILES]]   (default 1024 and 10000; RUNS=3 alternations)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/prompts.h"

namespace {

using namespace vemlo::bench;

template <typename Fn>
double Seconds(Fn fn) {
    const auto t0 = Clock::now();
    fn();
    return Since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t fileCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 3;
    const Scratch scratch;
    const std::string path = scratch.Path("big.bin");
    const std::string passFile = scratch.Path("pass");
    std::ofstream(passFile) << "passphrase\n";
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<std::uint64_t> block(1 << 17);
        std::mt19937_64 rng(1);
        for (std::size_t done = 0; done < megabytes; ++done) {
            for (auto& w : block) w = rng();
            out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
    }

    Program p;
    vemlo::ScriptedUi& ui = p.ui;
    long anonBefore = 0, anonPeak = 0;
    ui.onProgressStep = [&] { anonPeak = std::max(anonPeak, StatusKilobytes("RssAnon:")); };

    const struct {
        const char* name;
        vemlo::cmd::Id id;
        const char* tool;
    } ops[] = {{"Sha1", vemlo::cmd::kDirectSha1, "sha1"},
               {"Flip", vemlo::cmd::kDirectFlip, "flip"},
               {"Rc4", vemlo::cmd::kDirectRc4, "rc4"}};
    std::printf("file of %zu MiB, best of %d alternating runs\n", megabytes, runs);
    for (const auto& op : ops) {
        double editor = 1e9, tool = 1e9;
        long extra = 0;
        for (int r = 0; r < runs; ++r) {
            ui.AnswerFile(path);
            if (op.id == vemlo::cmd::kDirectRc4) {
                ui.AnswerDialog<vemlo::ArgumentBox>([](vemlo::ArgumentBox& box) {
                    box.SetField(0, "passphrase");
                    box.SetField(1, "passphrase");
                    box.Confirm();
                    return true;
                });
            }
            if (op.id == vemlo::cmd::kDirectSha1) ui.Answer(vemlo::kIdCancel);  // no copy
            anonBefore = anonPeak = StatusKilobytes("RssAnon:");
            editor = std::min(editor, Seconds([&] { p.window->Dispatch(op.id); }));
            extra = std::max(extra, anonPeak - anonBefore);
            std::vector<std::string> args = {VEMLO_TOOL, op.tool, path};
            if (op.id == vemlo::cmd::kDirectRc4) args.insert(args.end(), {"--passphrase-fd", "3"});
            tool = std::min(tool, Seconds([&] {
                                if (!RunProgram(args, {}, passFile))
                                    std::fprintf(stderr, "tool failed\n");
                            }));
        }
        std::printf(
            "Direct %-5s editor %7.3f s   vemlo-tool %7.3f s   ratio %.2f (goal <= 1.2)"
            "   extra anonymous memory %ld KiB\n",
            op.name, editor, tool, editor / tool, extra);
    }
    if (!ui.unanswered.empty() || !ui.Idle()) std::fprintf(stderr, "dialogs out of step\n");

    // Current over many files, against one touch of all of them.
    const std::string files = scratch.Path("many");
    std::filesystem::create_directory(files);
    std::vector<std::string> names;
    for (std::size_t n = 0; n < fileCount; ++n) {
        names.push_back(files + "/file" + std::to_string(n) + ".txt");
        std::ofstream(names.back()) << "x";
    }
    double current = 1e9, touch = 1e9;
    for (int r = 0; r < runs; ++r) {
        ui.AnswerFiles(names);
        current = std::min(current, Seconds([&] { p.window->Dispatch(vemlo::cmd::kTimeCurrent); }));
        std::vector<std::string> args = {"touch"};
        args.insert(args.end(), names.begin(), names.end());
        touch = std::min(touch, Seconds([&] { RunProgram(args); }));
    }
    std::printf("Current on %zu files %7.3f s   touch %7.3f s   ratio %.2f (goal <= 2)\n",
                fileCount, current, touch, current / touch);
    return 0;
}
