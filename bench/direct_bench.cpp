// The Direct menu's operations through the editor's code path (the Main window's dispatch,
// the dialogs answered by script) beside vemlo-tool's in-place commands on the same file,
// alternately, and Current over many selected files beside one touch of the same files.
// The extra anonymous memory the editor uses during an operation shows that the file is not
// copied (the mapping's pages are the page cache's).
//
//   direct_bench [MEGABYTES [FILES]]   (default 1024 and 10000; RUNS=3 alternations)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "core/prompts.h"

namespace {

using Clock = std::chrono::steady_clock;

using vemlo::bench::Program;
using vemlo::bench::StatusKilobytes;

// Runs a program to its end (standard input from /dev/null, the passphrase on descriptor 3
// when given); true when it exited with 0.
bool RunProgram(const std::vector<std::string>& args, const std::string& passFile = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (!passFile.empty()) dup2(open(passFile.c_str(), O_RDONLY), 3);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

template <typename Fn>
double Seconds(Fn fn) {
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t fileCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000;
    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 3;
    char folder[] = "/tmp/vemlo-direct-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::string path = std::string(folder) + "/big.bin";
    const std::string passFile = std::string(folder) + "/pass";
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
                                if (!RunProgram(args, passFile))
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
    const std::string files = std::string(folder) + "/many";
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

    std::filesystem::remove_all(folder);
    return 0;
}
