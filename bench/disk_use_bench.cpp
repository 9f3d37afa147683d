// Disk Use's scan against `du -s` over the same tree of 200,000 files in 5,000 folders
// (warm cache), side by side in one run, and the tree's memory per folder.
//   build/bench/disk_use_bench [--benchmark_repetitions=5]
// The tree is made once under $TMPDIR (or /tmp) and removed when the program ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_env.h"
#include "sys/disk_scan.h"

extern char** environ;

namespace {

constexpr int kTopFolders = 50, kSubfolders = 99, kFilesPerFolder = 40;  // 5,000 folders

void MakeTree(const std::string& root) {
    auto fill = [](const std::string& folder) {
        for (int f = 0; f < kFilesPerFolder; ++f) {
            const std::string name = folder + "/file" + std::to_string(f) + ".txt";
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0 || ftruncate(fd, 1000 + f * 37) != 0) std::abort();
            close(fd);
        }
    };
    for (int t = 0; t < kTopFolders; ++t) {
        const std::string top = root + "/top" + std::to_string(t);
        std::filesystem::create_directory(top);
        fill(top);
        for (int s = 0; s < kSubfolders; ++s) {
            const std::string sub = top + "/sub" + std::to_string(s);
            std::filesystem::create_directory(sub);
            fill(sub);
        }
    }
}

// Made at the first use, removed when the program ends.
const std::string& Tree() {
    static const vemlo::test::TempEnv folder(vemlo::test::TempEnv::Kind::kFolder, "vemlo-disk-use");
    static const bool made = (MakeTree(folder.root()), true);
    (void)made;
    return folder.root();
}

double SecondsOfDu(const std::string& root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char du[] = "du", s[] = "-s", x[] = "-x";
    std::string path = root;
    char* argv[] = {du, s, x, path.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "du", &actions, nullptr, argv, environ) != 0) std::abort();
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs du -s and then the scan over the same warm tree; the time measured is
// the scan's; the counters give du's time and the ratio scan / du.
void BM_DiskUseAgainstDu(benchmark::State& state) {
    const std::string& root = Tree();
    vemlo::DiskScan::Run(root);  // warm the cache
    double du = 0, scan = 0;
    std::size_t perFolder = 0;
    for (auto _ : state) {
        du += SecondsOfDu(root);
        const auto start = std::chrono::steady_clock::now();
        vemlo::DiskTree tree = vemlo::DiskScan::Run(root, static_cast<unsigned>(state.range(0)));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scan += seconds;
        state.SetIterationTime(seconds);
        if (tree.folders.size() != 1 + kTopFolders * (1 + kSubfolders)) state.SkipWithError("tree");
        perFolder = (tree.MemoryUsed() - tree.names.size()) / tree.folders.size();
        benchmark::DoNotOptimize(tree);
    }
    state.counters["du_ms"] = benchmark::Counter(du * 1000 / state.iterations());
    state.counters["ratio_to_du"] = benchmark::Counter(scan / du);
    state.counters["bytes_per_folder_without_names"] = benchmark::Counter(double(perFolder));
}
// 0: the number of threads the program uses; 1: one thread, as du.
BENCHMARK(BM_DiskUseAgainstDu)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
