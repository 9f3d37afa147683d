// Disk Use's scan: the folder tree under one folder with the sizes of the files in each
// folder, in 256-byte units. No Qt: several threads list folders at once, the caller waits
// and may cancel. Names are bytes, as the file system keeps them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vemlo {

// One folder of the tree. Children of a folder are contiguous, in the file system's order.
struct DiskFolder {
    std::uint64_t units = 0;       // 256-byte units of its files, then of everything below
    std::uint64_t nameOffset = 0;  // into DiskTree::names
    std::uint32_t parent = 0;      // the root is its own parent
    std::uint32_t firstChild = 0;
    std::uint32_t childCount = 0;
    std::uint16_t nameLength = 0;
    bool removed = false;  // could not be listed: not shown, counts 0
};

// The result of a scan. Folder 0 is the root, named by the scanned path itself.
struct DiskTree {
    std::vector<DiskFolder> folders;
    std::string names;

    std::string_view Name(std::uint32_t folder) const {
        const DiskFolder& f = folders[folder];
        return std::string_view(names).substr(f.nameOffset, f.nameLength);
    }
    // The folder's full path: its parent's path, a slash and its name; the root's own text.
    std::string Path(std::uint32_t folder) const;
    // "%04luMB - %s": the total in whole MiB (4096 units) and the full path.
    std::string Caption(std::uint32_t folder) const;
    // Bytes the tree holds in memory.
    std::size_t MemoryUsed() const;
};

// A file's size in 256-byte units: the high 32 bits count 2^24 units each, the low bits
// their 256-byte units, so every byte of a file of 4 GiB or more counts.
constexpr std::uint64_t UnitsOfSize(std::uint64_t size) {
    return (size >> 32) * (std::uint64_t{1} << 24) + (size & 0xFFFFFFFFu) / 256;
}

// The folder Disk Use starts from: the current folder itself when only that folder is
// wanted, otherwise the top of the file system holding it (its mount point).
std::string DiskUseRoot(const std::string& currentFolder, bool folderOnly);

// Runs one scan. Start it, then Wait (with a timeout, to keep a window alive) until Done;
// Cancel stops the threads soon. The scan never leaves the root's file system, follows no
// symbolic link, and skips folders whose names begin with a dot.
class DiskScan {
  public:
    explicit DiskScan(std::string root);
    ~DiskScan();
    DiskScan(const DiskScan&) = delete;
    DiskScan& operator=(const DiskScan&) = delete;

    // threads 0: a few, by the number of processors.
    void Start(unsigned threads = 0);
    // True when the scan has finished (or was cancelled) within the timeout.
    bool Wait(std::chrono::milliseconds timeout);
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }
    // Folders listed so far.
    std::uint64_t FoldersDone() const { return foldersDone_.load(std::memory_order_relaxed); }
    // After Done: the tree with every folder's total. Leaves the scan empty.
    DiskTree TakeTree();

    // Scans in the calling thread's company and returns the tree (tests, the benchmark).
    static DiskTree Run(const std::string& root, unsigned threads = 0);

  private:
    struct Task {
        std::uint32_t folder;
        std::string path;
    };
    void Work();
    void ListFolder(const Task& task);

    std::string root_;
    std::uint64_t rootDevice_ = 0;
    DiskTree tree_;
    std::mutex mutex_;
    std::condition_variable workReady_, finished_;
    std::vector<Task> queue_;  // folders waiting to be listed
    unsigned busy_ = 0;
    bool done_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> foldersDone_{0};
    std::vector<std::thread> threads_;
};

}  // namespace vemlo
