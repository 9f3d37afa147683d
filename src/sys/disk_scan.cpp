// The folder scan of Disk Use: folders are listed by a few threads from one queue; each
// listing adds its subfolders as a contiguous block, so a folder always comes after its
// parent and the totals add up in one backward pass at the end.
#include "sys/disk_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "sys/paths.h"

namespace vemlo {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// Opens a folder by its full path; a path longer than the system's limit is opened a piece
// at a time, each piece relative to the folder before it.
int OpenFolder(const std::string& path) {
    const int fd = open(path.c_str(), kFolderFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    int at = AT_FDCWD;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.size();
        if (end - pos >= PATH_MAX) {
            end = path.rfind('/', pos + PATH_MAX - 2);
            if (end == std::string::npos || end <= pos) {
                if (at != AT_FDCWD) close(at);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        const std::string piece = path.substr(pos, end - pos);
        const int next = openat(at, piece.empty() ? "/" : piece.c_str(), kFolderFlags);
        if (at != AT_FDCWD) close(at);
        if (next < 0) return -1;
        at = next;
        pos = end + (end < path.size() ? 1 : 0);
    }
    return at;
}

}  // namespace

std::string DiskTree::Path(std::uint32_t folder) const {
    std::vector<std::uint32_t> chain;
    for (std::uint32_t f = folder; f != 0; f = folders[f].parent) chain.push_back(f);
    std::string path(Name(0));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path = Join(path, Name(*it));
    return path;
}

std::string DiskTree::Caption(std::uint32_t folder) const {
    char size[32];
    std::snprintf(size, sizeof size, "%04" PRIu64 "MB - ", folders[folder].units / 4096);
    return size + Path(folder);
}

std::size_t DiskTree::MemoryUsed() const {
    return folders.capacity() * sizeof(DiskFolder) + names.capacity();
}

std::string DiskUseRoot(const std::string& currentFolder, bool folderOnly) {
    struct stat here {};
    if (stat(currentFolder.c_str(), &here) != 0) return currentFolder;
    std::string top = currentFolder;
    bool isTop = true;
    while (top != "/") {
        const std::string parent = FolderOf(top);
        struct stat up {};
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != here.st_dev) break;
        top = parent;
        isTop = false;
    }
    // Only the folder, unless it is the top of its file system anyway.
    return folderOnly && !isTop ? currentFolder : top;
}

DiskScan::DiskScan(std::string root) : root_(std::move(root)) {
    DiskFolder rootFolder;
    rootFolder.nameLength = static_cast<std::uint16_t>(std::min<std::size_t>(root_.size(), 0xFFFF));
    tree_.names = root_.substr(0, rootFolder.nameLength);
    tree_.folders.push_back(rootFolder);
    struct stat st {};
    if (stat(root_.c_str(), &st) == 0) rootDevice_ = st.st_dev;
}

DiskScan::~DiskScan() {
    Cancel();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void DiskScan::Start(unsigned threads) {
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    queue_.push_back({0, root_});
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

bool DiskScan::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] { return done_; });
}

void DiskScan::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    workReady_.notify_all();
}

void DiskScan::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return cancelled_ || !queue_.empty() || busy_ == 0; });
        if (cancelled_ || queue_.empty()) break;
        // Deepest first: few folders wait at once, so few paths are held.
        Task task = std::move(queue_.back());
        queue_.pop_back();
        ++busy_;
        lock.unlock();
        ListFolder(task);
        foldersDone_.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        --busy_;
        if (busy_ == 0 && queue_.empty()) workReady_.notify_all();
    }
    // The last thread out marks the scan finished.
    if (busy_ == 0) {
        done_ = true;
        workReady_.notify_all();
        finished_.notify_all();
    }
}

void DiskScan::ListFolder(const Task& task) {
    const int fd = OpenFolder(task.path);
    struct stat st {};
    DIR* dir = nullptr;
    // A folder that cannot be listed, or that another file system is mounted on, vanishes.
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == rootDevice_) dir = fdopendir(fd);
    if (!dir) {
        if (fd >= 0) close(fd);
        std::lock_guard lock(mutex_);
        tree_.folders[task.folder].removed = true;
        return;
    }
    std::uint64_t units = 0;
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const unsigned char type = entry->d_type;
        // Dotted folders are neither listed nor counted; links, devices, pipes and sockets
        // hold no file data.
        if (type == DT_DIR && name[0] == '.') continue;
        if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) continue;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (name[0] != '.' && st.st_dev == rootDevice_) subfolders.emplace_back(name);
        } else if (S_ISREG(st.st_mode)) {
            units += UnitsOfSize(static_cast<std::uint64_t>(st.st_size));
        }
        if (cancelled_.load(std::memory_order_relaxed)) break;
    }
    closedir(dir);

    std::lock_guard lock(mutex_);
    DiskFolder& folder = tree_.folders[task.folder];
    folder.units = units;
    folder.firstChild = static_cast<std::uint32_t>(tree_.folders.size());
    folder.childCount = static_cast<std::uint32_t>(subfolders.size());
    for (const std::string& name : subfolders) {
        DiskFolder child;
        child.parent = task.folder;
        child.nameOffset = tree_.names.size();
        child.nameLength = static_cast<std::uint16_t>(name.size());
        tree_.names += name;
        const auto index = static_cast<std::uint32_t>(tree_.folders.size());
        tree_.folders.push_back(child);
        queue_.push_back({index, Join(task.path, name)});
    }
    if (!subfolders.empty()) workReady_.notify_all();
}

DiskTree DiskScan::TakeTree() {
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    DiskTree tree = std::move(tree_);
    // Children come after their parents: one backward pass adds every total up.
    for (std::size_t i = tree.folders.size(); i-- > 1;) {
        const DiskFolder& f = tree.folders[i];
        if (!f.removed) tree.folders[f.parent].units += f.units;
    }
    tree_ = {};
    return tree;
}

DiskTree DiskScan::Run(const std::string& root, unsigned threads) {
    DiskScan scan(root);
    scan.Start(threads);
    while (!scan.Wait(std::chrono::milliseconds(100))) {
    }
    return scan.TakeTree();
}

}  // namespace vemlo
