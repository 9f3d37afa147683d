// Loading and saving documents, and the memory streams.
//
// Saving goes through ReplaceFileContents: the previous file stays whole until the new text
// is complete (or, where the file must be rewritten in place, until its room is reserved).
#include "docs/document_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

#include "core/date_time.h"
#include "docs/interrupted_writes.h"
#include "docs/recent_lists.h"
#include "platform/background_hold.h"
#include "platform/edit_control.h"
#include "platform/input_hold.h"
#include "platform/ui.h"
#include "sys/errors.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace vemlo {

namespace {

constexpr std::int64_t kLargeFileLimit = 8388608;  // 8 MiB

void Report(AppContext& context, const std::string& path, bool suppressible) {
    if (suppressible && context.state.settings.suppressFileErrors) return;
    context.services.ui.ShowLastErrorBoxWithName(path);
}

void StampLogFile(AppContext& context) {
    EditControl& edit = context.edit;
    edit.SetSelection(-1, -1);
    edit.ReplaceSelection("\r\n", false);
    // What Date/Time inserts, as a step of the load: F2 repeats it afterwards, but a waiting
    // Assign F4 does not take it (a reload on activation may stamp).
    context.host.RememberStep(cmd::kDateTime);
    InsertDateTime(edit);
    edit.ReplaceSelection("\r\n", false);
}

// The creation time of a file where the file system keeps one, else its modification time.
bool CreationTime(const std::string& path, timespec* out) {
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return false;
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

// Reads what a FIFO or device has (its descriptor is non-blocking), waiting in short steps
// and asking `stop` between them; a FIFO nobody has opened for writing yet is waited for
// (poll reports no hang-up before its first writer). The count read (0 at its end), or -1
// when stopped or on a read error.
template <typename Stop>
int ReadFromStream(int fd, char* buffer, int wanted, const Stop& stop) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        if (ready > 0) {
            const ssize_t n = read(fd, buffer, static_cast<std::size_t>(wanted));
            if (n >= 0) return static_cast<int>(n);
            if (errno != EINTR && errno != EAGAIN) {
                SetLastErrorFromErrno();
                return -1;
            }
        }
        if (stop()) return -1;
    }
}

}  // namespace

namespace {
// A file refused before any of it was read: a full load leaves no file open, so while the
// report is up the title names none (and an empty document is not modified). `path` is
// copied first, as it may be the current file name itself.
void RefuseLoad(AppContext& context, const std::string& path, bool insert,
                const std::function<void(const std::string&)>& report) {
    const std::string name = path;
    if (!insert) {
        context.state.currentFileName.clear();
        if (context.edit.Length() == 0) context.state.modified = false;
        context.host.RefreshTitle();
    }
    report(name);
}
}  // namespace

bool LoadDocument(AppContext& context, const std::string& path, bool insert) {
    const SettingsRecord& s = context.state.settings;
    Ui& ui = context.services.ui;
    if (!insert) context.state.fileIdentity = {};
    // A save of this file that a kill stopped half-way is finished first, if the user wants.
    if (!insert) OfferInterruptedWrites(context, path);
    // Without blocking: a FIFO with no writer yet must not hang the program in open().
    FileHandle fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
        SetLastErrorFromErrno();
        RefuseLoad(context, path, insert,
                   [&](const std::string& name) { Report(context, name, true); });
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(kErrorAccessDenied);
        RefuseLoad(context, path, insert,
                   [&](const std::string& name) { Report(context, name, true); });
        return false;
    }
    const bool stream = !S_ISREG(st.st_mode);
    if (!stream) {
        const int status = fcntl(fd.get(), F_GETFL);
        if (status >= 0) fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    }
    if (!insert) context.state.fileIdentity = IdentityOfOpenFile(fd.get());
    if (s.rejectNonAscii && !stream) {
        unsigned char head[256];
        std::size_t got = 0;
        bool refused = false;
        if (ReadUpTo(fd.get(), head, sizeof head, &got))
            for (std::size_t i = 0; i < got; ++i)
                if (head[i] > 0x7E || head[i] < 0x09) refused = true;
        lseek(fd.get(), 0, SEEK_SET);
        if (refused) {
            RefuseLoad(context, path, insert, [&](const std::string& name) {
                if (!s.suppressFileErrors) ui.ShowInformationBox("Non-ASCII file.\n\n" + name);
            });
            return false;
        }
    }
    if (s.rejectLargeFiles && st.st_size > kLargeFileLimit) {
        RefuseLoad(context, path, insert, [&](const std::string& name) {
            if (!s.suppressFileErrors) ui.ShowInformationBox("Too large file.\n\n" + name);
        });
        return false;
    }

    int error;
    {
        WaitCursor wait(ui);
        // Nothing typed or clicked reaches the document before the load is done; Escape
        // pressed meanwhile, wherever the focus is, stops it.
        InputHold hold(context.edit.Widget());
        // The progress window runs events; the component's idle work and paints wait.
        BackgroundHold background(context.edit);
        std::unique_ptr<Progress> progress = ui.StartProgress("Loading " + path);
        const std::int64_t total = stream ? -1 : st.st_size;
        std::int64_t done = 0;
        const EditControl::RedrawOff still(context.edit);
        const ModeHold streaming(context.state.streaming);
        // Escape or Cancel stops the load; what was read so far stays.
        const auto stopped = [&] { return progress->Step(done, total) || hold.EscapePressed(); };
        const EditControl::ReadChunk read = [&](char* buffer, int wanted, int* got) {
            if (stopped()) return 1;
            std::size_t n = 0;
            if (stream) {
                const int r = ReadFromStream(fd.get(), buffer, wanted, stopped);
                if (r < 0) return 1;
                n = static_cast<std::size_t>(r);
            } else if (!ReadUpTo(fd.get(), buffer, static_cast<std::size_t>(wanted), &n)) {
                return 1;
            }
            *got = static_cast<int>(n);
            done += static_cast<std::int64_t>(n);
            return 0;
        };
        // A whole regular file is read straight into the control's memory, in pieces on
        // several threads; an insertion and a FIFO or device come through the stream.
        if (!insert && !stream) {
            error = context.edit.LoadFile(
                fd.get(), st.st_size,
                [&](std::int64_t bytes) {
                    done = bytes;
                    return stopped();
                },
                read);
        } else {
            error = context.edit.StreamIn(read, insert, total);
        }
    }

    char head[4];
    if (!insert && !stream && pread(fd.get(), head, 4, 0) == 4 && std::memcmp(head, ".LOG", 4) == 0)
        StampLogFile(context);
    fd.Close();
    if (!insert) NoteRecentFile(context);
    context.host.RefreshStatus();
    if (error == 0) return true;
    SetLastError(kErrorInvalidFunction);
    Report(context, path, true);
    return false;
}

bool SaveDocument(AppContext& context, const std::string& path, bool selectionOnly) {
    EditControl& edit = context.edit;
    const auto selection = edit.GetSelection();
    const std::int64_t length = selectionOnly ? selection.end - selection.start : edit.Length();
    // The creation time is kept only for "Reset file time", read before the save replaces it.
    timespec created{};
    bool haveCreated = context.state.settings.resetFileTime && CreationTime(path, &created);

    bool streamFailed = false;
    const ReplaceResult result =
        ReplaceFileContents(path, static_cast<std::uint64_t>(length), [&](int fd) {
            if (StreamToFile(context, fd, selectionOnly) == 0) return true;
            streamFailed = true;
            return false;
        });
    if (result != ReplaceResult::kWritten) {
        // A failure while the text streamed out is the stream's error; one before (no room,
        // a lock held elsewhere, a file we may not write) keeps its own.
        if (streamFailed) SetLastError(kErrorInvalidFunction);
        if (result == ReplaceResult::kDamaged) {
            context.services.ui.ShowInformationBox(SystemErrorText(GetLastError()) + "\n" + path +
                                                   "\n\n" + kDamagedFileText);
        } else {
            Report(context, path, false);
        }
        return false;
    }
    if (context.state.settings.resetFileTime) {
        if (!haveCreated) haveCreated = CreationTime(path, &created);
        if (haveCreated) {
            // Linux cannot set a creation time: access and modification times take it.
            const timespec times[2] = {created, created};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
    if (path == context.state.currentFileName) context.state.fileIdentity = IdentityOf(path);
    return true;
}
}  // namespace vemlo
