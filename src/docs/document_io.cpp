// Loading and saving documents, and the memory streams.
//
// Saving never destroys the previous file: the text goes to a temporary file in the target's
// folder, which is flushed and renamed over the target. Only where a rename would break
// something (other hard links, a special file, an owner we cannot keep, a folder we cannot
// write) is the file rewritten in place, each write checked and any failure reported.
#include "docs/document_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "docs/recent_lists.h"
#include "platform/edit_control.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui.h"

namespace vemlo {

namespace {

constexpr std::int64_t kLargeFileLimit = 8388608;  // 8 MiB

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        const int r = close(fd_);
        fd_ = -1;
        return r == 0;
    }

  private:
    int fd_;
};

bool ReadAll(int fd, char* buffer, std::size_t wanted, std::size_t* got) {
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = read(fd, buffer + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    *got = done;
    return true;
}

void Report(AppContext& context, const std::string& path, bool suppressible) {
    if (suppressible && context.state.settings.suppressFileErrors) return;
    context.services.ui.ShowLastErrorBoxWithName(path);
}

void StampLogFile(AppContext& context) {
    EditControl& edit = context.edit;
    edit.SetSelection(-1, -1);
    edit.ReplaceSelection("\r\n", false);
    context.host.SendCommand(cmd::kDateTime);
    edit.ReplaceSelection("\r\n", false);
}

// The file a name finally stands for: symbolic links followed (a dangling link names the file
// to create); the name itself when it is no link.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0) return current;
        target.resize(static_cast<std::size_t>(n));
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    return current;
}

// The creation time of a file where the file system keeps one, else its modification time.
bool CreationTime(int fd, timespec* out) {
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &sx) != 0) return false;
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    out->tv_sec = t.tv_sec;
    out->tv_nsec = t.tv_nsec;
    return true;
}

int StreamToFile(AppContext& context, int fd, bool selectionOnly) {
    WaitCursor wait(context.services.ui);
    return context.edit.StreamOut(
        [fd](const char* data, int count, int* written) {
            if (!WriteFully(fd, data, static_cast<std::size_t>(count))) {
                *written = 0;
                return 1;
            }
            *written = count;
            return 0;
        },
        selectionOnly);
}

// Holding the file open without sharing elsewhere (a Direct operation, say) keeps us out.
bool HeldElsewhere(const std::string& target) {
    Fd fd(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    flock(fd.get(), LOCK_UN);
    return false;
}

}  // namespace

bool LoadDocument(AppContext& context, const std::string& path, bool insert) {
    const SettingsRecord& s = context.state.settings;
    Ui& ui = context.services.ui;
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
        SetLastErrorFromErrno();
        Report(context, path, true);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(kErrorAccessDenied);
        Report(context, path, true);
        return false;
    }
    if (s.rejectNonAscii) {
        unsigned char head[256];
        std::size_t got = 0;
        bool refused = false;
        if (ReadAll(fd.get(), reinterpret_cast<char*>(head), sizeof head, &got))
            for (std::size_t i = 0; i < got; ++i)
                if (head[i] > 0x7E || head[i] < 0x09) refused = true;
        lseek(fd.get(), 0, SEEK_SET);
        if (refused) {
            if (!s.suppressFileErrors) ui.ShowInformationBox("Non-ASCII file.\n\n" + path);
            return false;
        }
    }
    if (s.rejectLargeFiles && st.st_size > kLargeFileLimit) {
        if (!s.suppressFileErrors) ui.ShowInformationBox("Too large file.\n\n" + path);
        return false;
    }

    int error;
    {
        WaitCursor wait(ui);
        std::unique_ptr<Progress> progress = ui.StartProgress("Loading " + path);
        const std::int64_t total = S_ISREG(st.st_mode) ? st.st_size : -1;
        std::int64_t done = 0;
        context.edit.SetRedraw(false);
        ++context.state.streaming;
        error = context.edit.StreamIn(
            [&](char* buffer, int wanted, int* got) {
                // Escape or Cancel stops the load; what was read so far stays.
                if (progress->Step(done, total)) return 1;
                std::size_t n = 0;
                if (!ReadAll(fd.get(), buffer, static_cast<std::size_t>(wanted), &n)) return 1;
                *got = static_cast<int>(n);
                done += static_cast<std::int64_t>(n);
                return 0;
            },
            insert, total);
        --context.state.streaming;
        context.edit.SetRedraw(true);
    }

    char head[4];
    if (!insert && pread(fd.get(), head, 4, 0) == 4 && std::memcmp(head, ".LOG", 4) == 0)
        StampLogFile(context);
    fd.Close();
    if (!insert) NoteRecentFile(context);
    if (error == 0) return true;
    SetLastError(kErrorInvalidFunction);
    Report(context, path, true);
    return false;
}

bool SaveDocument(AppContext& context, const std::string& path, bool selectionOnly) {
    const std::string target = FollowLinks(path);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && HeldElsewhere(target)) {
        SetLastError(kErrorSharingViolation);
        Report(context, path, false);
        return false;
    }
    // A file we may not write stays as it is, though a rename could replace it.
    if (exists && access(target.c_str(), W_OK) != 0) {
        SetLastErrorFromErrno();
        Report(context, path, false);
        return false;
    }
    timespec created{};
    bool haveCreated = false;
    if (exists) {
        Fd probe(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        haveCreated = probe.get() >= 0 && CreationTime(probe.get(), &created);
    }

    // The rename path: a new file beside the target, then renamed over it.
    bool inPlace = exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1);
    std::string temp;
    Fd out;
    if (!inPlace) {
        temp = FolderOf(target) + "/." + NamePart(target) + ".vemlo-XXXXXX";
        out = Fd(mkostemp(temp.data(), O_CLOEXEC));
        if (out.get() < 0) {
            inPlace = true;
        } else {
            const mode_t mode = exists ? (old.st_mode & 07777) : [] {
                const mode_t mask = umask(0);
                umask(mask);
                return static_cast<mode_t>(0666 & ~mask);
            }();
            bool kept = fchmod(out.get(), mode) == 0;
            if (exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
                kept = kept && fchown(out.get(), old.st_uid, old.st_gid) == 0;
            if (!kept) {
                out.Close();
                unlink(temp.c_str());
                inPlace = true;
            }
        }
    }
    if (inPlace) {
        out = Fd(open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        if (out.get() < 0 || flock(out.get(), LOCK_EX | LOCK_NB) != 0 ||
            ftruncate(out.get(), 0) != 0) {
            SetLastError(errno == EWOULDBLOCK ? kErrorSharingViolation : ErrorCodeFromErrno(errno));
            Report(context, path, false);
            return false;
        }
    }

    const int error = StreamToFile(context, out.get(), selectionOnly);
    bool ok = error == 0 && fsync(out.get()) == 0;
    ok = out.Close() && ok;
    if (ok && !inPlace) {
        if (rename(temp.c_str(), target.c_str()) != 0) {
            SetLastErrorFromErrno();
            unlink(temp.c_str());
            Report(context, path, false);
            return false;
        }
        Fd folder(open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0) fsync(folder.get());
    }
    if (!ok) {
        if (!inPlace) unlink(temp.c_str());
        SetLastError(kErrorInvalidFunction);
        Report(context, path, false);
        return false;
    }
    if (context.state.settings.resetFileTime) {
        if (!haveCreated) {
            Fd probe(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
            haveCreated = probe.get() >= 0 && CreationTime(probe.get(), &created);
        }
        if (haveCreated) {
            // Linux cannot set a creation time: access and modification times take it.
            const timespec times[2] = {created, created};
            utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
    }
    return true;
}

int StreamInFromMemory(MemoryStreamState& state, const std::uint8_t* base, char* destination,
                       int wanted, int* got) {
    if (state.remaining == 0) {
        *got = 0;
    } else if (wanted < state.remaining) {
        std::memcpy(destination, base + state.offset, static_cast<std::size_t>(wanted));
        state.remaining -= wanted;
        state.offset += wanted;
        *got = wanted;
    } else {
        std::memcpy(destination, base + state.offset, static_cast<std::size_t>(state.remaining));
        *got = static_cast<int>(state.remaining);
        state.remaining = 0;
    }
    return 0;
}

int StreamOutToMemory(MemoryStreamState& state, std::uint8_t* base, const char* source, int count,
                      int* written) {
    const std::int64_t n = count < state.remaining ? count : state.remaining;
    if (n > 0) std::memcpy(base + state.offset, source, static_cast<std::size_t>(n));
    state.remaining -= n;
    state.offset += n;
    *written = static_cast<int>(n);
    return 0;
}

void StreamBytesIn(AppContext& context, std::span<const std::uint8_t> bytes, bool selectionOnly) {
    MemoryStreamState state{static_cast<std::int64_t>(bytes.size()), 0};
    context.edit.StreamIn(
        [&](char* destination, int wanted, int* got) {
            return StreamInFromMemory(state, bytes.data(), destination, wanted, got);
        },
        selectionOnly, static_cast<std::int64_t>(bytes.size()));
}

std::int64_t StreamBytesOut(AppContext& context, std::span<std::uint8_t> buffer,
                            bool selectionOnly) {
    MemoryStreamState state{static_cast<std::int64_t>(buffer.size()), 0};
    context.edit.StreamOut(
        [&](const char* source, int count, int* written) {
            return StreamOutToMemory(state, buffer.data(), source, count, written);
        },
        selectionOnly);
    return state.offset;
}

}  // namespace vemlo
