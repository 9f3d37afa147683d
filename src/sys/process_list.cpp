// Processes from /proc/<pid>/{stat,exe,cmdline}; termination through a process descriptor,
// so an id that was reused since the list was taken never ends a stranger.
#include "sys/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "sys/errors.h"

namespace vemlo {

namespace {

constexpr std::size_t kNameLimit = 259;

// The process-descriptor calls, straight to the kernel (the C library's declarations of
// them are not usable from C++ on every system we build on).
int OpenProcessDescriptor(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
int SignalThroughDescriptor(int fd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

std::string FileNamePart(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The fields of /proc/<pid>/stat we use; false when the process is gone.
struct StatFields {
    std::string comm;
    char state = 0;
    std::uint64_t flags = 0;
    std::uint64_t startTime = 0;
};

constexpr std::uint64_t kKernelThread = 0x00200000;  // PF_KTHREAD

bool ReadStat(std::uint32_t pid, StatFields* fields) {
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    // "pid (comm) state ppid ...": the short name may itself hold parentheses.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    fields->comm = stat.substr(open + 1, close - open - 1);
    std::size_t pos = close + 2;
    if (pos >= stat.size()) return false;
    fields->state = stat[pos];
    // The state is field 3, the flags field 9, starttime field 22.
    for (int field = 3; field < 22; ++field) {
        pos = stat.find(' ', pos);
        if (pos == std::string::npos) return false;
        ++pos;
        if (field + 1 == 9) fields->flags = std::strtoull(stat.c_str() + pos, nullptr, 10);
    }
    fields->startTime = std::strtoull(stat.c_str() + pos, nullptr, 10);
    return true;
}

std::string NameFor(std::uint32_t pid, const std::string& comm) {
    const std::string base = "/proc/" + std::to_string(pid);
    std::string name;
    char link[4096];
    const ssize_t n = readlink((base + "/exe").c_str(), link, sizeof link);
    if (n > 0) {
        std::string_view target(link, static_cast<std::size_t>(n));
        constexpr std::string_view kDeleted = " (deleted)";
        if (target.ends_with(kDeleted)) target.remove_suffix(kDeleted.size());
        name = FileNamePart(target);
    }
    if (name.empty()) {
        const std::string cmdline = ReadSmallFile(base + "/cmdline");
        const std::string first = FileNamePart(std::string_view(cmdline.c_str()));
        name = !comm.empty() && first.starts_with(comm) ? first : comm;
    }
    if (name.size() > kNameLimit) name.resize(kNameLimit);
    return name;
}

}  // namespace

std::string ProcessName(std::uint32_t pid) {
    StatFields fields;
    if (!ReadStat(pid, &fields)) return {};
    return NameFor(pid, fields.comm);
}

std::vector<ProcessEntry> SnapshotProcesses() {
    std::vector<ProcessEntry> list;
    DIR* proc = opendir("/proc");
    if (!proc) return list;
    std::vector<std::uint32_t> pids;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == 0 && pid > 0)
            pids.push_back(static_cast<std::uint32_t>(pid));
    }
    closedir(proc);
    std::sort(pids.begin(), pids.end());
    for (std::uint32_t pid : pids) {
        StatFields fields;
        if (!ReadStat(pid, &fields) || fields.state == 'Z' || fields.state == 'X') continue;
        // The kernel's own threads run no program: there is nothing to name or to end.
        if (fields.flags & kKernelThread) continue;
        list.push_back({NameFor(pid, fields.comm), pid, fields.startTime});
    }
    return list;
}

bool EndProcess(const ProcessEntry& entry) {
    const int fd = OpenProcessDescriptor(static_cast<pid_t>(entry.pid));
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // The descriptor holds this very process: if it is not the one listed, the id was reused.
    StatFields fields;
    if (!ReadStat(entry.pid, &fields) || fields.startTime != entry.startTime ||
        fields.state == 'Z') {
        close(fd);
        SetLastErrorFromErrno(ESRCH);
        return false;
    }
    const bool ended = SignalThroughDescriptor(fd, SIGKILL) == 0;
    if (!ended) SetLastErrorFromErrno();
    close(fd);
    return ended;
}

}  // namespace vemlo
