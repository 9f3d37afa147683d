// What every benchmark shares, the editing component's alone included (it links none of the
// program): clocks, this process's memory figures, a scratch folder, files, measurements in
// child processes, other programs run for comparison, and a main for Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "support/temp_env.h"

namespace vemlo::bench {

using Clock = std::chrono::steady_clock;

// Lines of eight words (one capitalised) and a number, CR LF ended, cut at `bytes`: the same
// text for every benchmark that transforms words.
inline std::string Words(std::size_t bytes) {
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

inline double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A memory figure of this process from /proc/self/status, in kilobytes.
inline long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

// Starts the peak-memory count (VmHWM) again from the memory in use now.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The benchmark's temporary folder: a private environment of its own (support/temp_env.h:
// HOME and the program's settings, data, runtime and state folders), so that a run leaves
// the user's own alone; Path(name) is a file in it. The display is offscreen unless one is
// chosen. The folder goes, with all in it, when this does.
struct Scratch : test::TempEnv {
    Scratch() : TempEnv(Kind::kEnvironment, "vemlo-bench") {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs fn in a child process, so that the child's peak memory is that measurement's own,
// and hands back the plain record of numbers it returned, through a pipe.
template <typename Fn>
auto InChild(Fn fn) -> decltype(fn()) {
    using Result = decltype(fn());
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A state folder of the child's own: a child ended while its document was unsaved
        // leaves a recovery copy behind, which the next child's start would offer (and wait).
        if (const char* state = std::getenv("XDG_STATE_HOME")) {
            const std::string own = std::string(state) + "/child-" + std::to_string(getpid());
            if (mkdir(own.c_str(), 0700) == 0) setenv("XDG_STATE_HOME", own.c_str(), 1);
        }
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

// Runs a program to its end, standard input from /dev/null and standard output to `output`
// (/dev/null when empty); `fd3`, when given, is a file opened on descriptor 3. True when it
// exited with 0.
inline bool RunProgram(const std::vector<std::string>& args, const std::string& output = {},
                       const std::string& fd3 = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(output.empty() ? null : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        if (!fd3.empty()) dup2(open(fd3.c_str(), O_RDONLY), 3);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A benchmark program's main: a QApplication (offscreen unless a display is chosen), the
// benchmarks the command line names, then `report` (when given) before Google Benchmark ends.
inline int RunQtBenchmarks(int argc, char** argv, void (*report)() = nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (report) report();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vemlo::bench
