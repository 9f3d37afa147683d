// Whole files read or mapped through POSIX.
#include "sys/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "sys/files.h"

namespace vemlo {

namespace {

// Whether the size can be held in the address space (it always can on 64-bit systems).
bool Addressable(std::uint64_t size) {
    // Passing this test makes the later casts to size_t lossless; where size_t has 32 bits, a
    // length of 4294967296 is refused instead of becoming 0.
    return size <= static_cast<std::uint64_t>(SIZE_MAX);
}

// The views open now, for the SIGBUS handler: a view whose file was truncated behind it faults
// on the pages past the new end. The handler puts zero pages of our own there (the access
// then goes on) and marks the view cut. Several threads may map at once, hence the slots.
struct GuardSlot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<int> fd{-1};
    std::atomic<bool> cut{false};
    std::atomic<bool> faulted{false};
    std::atomic<bool> diskFull{false};
    std::atomic<bool> taken{false};
};
// One slot per open view across the process; with 16 taken, MapWholeFile fails for the next.
GuardSlot g_slots[16];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previousBusAction {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load();
        const std::uintptr_t end = slot.end.load();
        if (begin == 0 || address < begin || address >= end) continue;
        // Rounds down to the page start, as MAP_FIXED needs an aligned address: with 4096-byte
        // pages 0x7005123 becomes 0x7005000.
        const std::uintptr_t page = address & ~(g_pageSize - 1);
        // Only a page past the file's present end means another program cut it short; a
        // page within it is the disk failing us (no block for a hole, a read error).
        struct stat st;
        const int fd = slot.fd.load();
        // If a file mapped at 10000 bytes is cut to 5000, a touch at offset 8192 faults and counts
        // as past, since 8192 >= 5000. A descriptor that cannot be asked for its size counts as
        // past too.
        const bool past = fd < 0 || ::fstat(fd, &st) != 0 ||
                          address - begin >= static_cast<std::uintptr_t>(st.st_size);
        if (!past) {
            struct statvfs vfs;
            // With no free blocks left, a hole in the file could not get its block; FlushMapping
            // then picks the disk-full text over the read-fault one.
            slot.diskFull.store(::fstatvfs(fd, &vfs) == 0 && vfs.f_bavail == 0);
        }
        // Replaces everything from the faulting page to the view's end in one go, so the later
        // pages do not fault one by one. The pages are private, so what is written to them stays
        // out of the file.
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ | PROT_WRITE,
                             MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (zeros != MAP_FAILED) {
            (past ? slot.cut : slot.faulted).store(true);
            return;
        }
    }
    // Not one of our views: what would have happened without us.
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        if (g_previousBusAction.sa_sigaction) {
            g_previousBusAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previousBusAction.sa_handler != SIG_DFL &&
               g_previousBusAction.sa_handler != SIG_IGN) {
        g_previousBusAction.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

int TakeGuardSlot(std::uint8_t* view, std::uint64_t size, int fd) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // SA_NODEFER leaves SIGBUS unblocked while the handler runs, so the raise at its end takes
        // effect there at once.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusAction);
    });
    for (int i = 0; i < static_cast<int>(std::size(g_slots)); ++i) {
        bool expected = false;
        // The exchange lets one thread win a free slot; a loser moves on to the next.
        if (!g_slots[i].taken.compare_exchange_strong(expected, true)) continue;
        g_slots[i].cut.store(false);
        g_slots[i].faulted.store(false);
        g_slots[i].diskFull.store(false);
        g_slots[i].fd.store(fd);
        g_slots[i].end.store(reinterpret_cast<std::uintptr_t>(view) + size);
        // begin goes in last: the handler skips a slot whose begin is 0, so it does not see a
        // half-filled one.
        g_slots[i].begin.store(reinterpret_cast<std::uintptr_t>(view));
        return i;
    }
    return -1;
}

void ReleaseGuardSlot(int index) {
    if (index < 0) return;
    // The reverse order: begin is cleared first to hide the slot from the handler, and taken last
    // so that no other thread claims it while it is being emptied.
    g_slots[index].begin.store(0);
    g_slots[index].end.store(0);
    g_slots[index].fd.store(-1);
    g_slots[index].taken.store(false);
}

}  // namespace

FileMapping::~FileMapping() {
    UnmapWholeFile(*this);
}

// Opens, measures, maps and guards in that order, and undoes the earlier steps when a later one
// fails. *size is set before the mapping is tried, so it may hold the length even when nullptr is
// returned.
std::uint8_t* MapWholeFile(FileMapping& mapping, const std::string& path, std::uint64_t* size,
                           bool writable, ErrorReporter& reporter) {
    if (mapping.IsOpen()) {  // one mapping at a time
        SetLastError(kErrorInvalidFunction);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    const int fd = OpenExclusive(path, writable);
    if (fd < 0) {
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    std::uint64_t length = 0;
    if (!FileSize(fd, &length)) {
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    if (length == 0 || !Addressable(length)) {
        // mmap refuses a length of 0, so an empty file gets its own error here.
        SetLastError(length == 0 ? kErrorInvalidData : kErrorFileTooLarge);
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    *size = length;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view = ::mmap(nullptr, static_cast<std::size_t>(length), protection, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        SetLastErrorFromErrno();
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    ::madvise(view, static_cast<std::size_t>(length), MADV_SEQUENTIAL);
    mapping.guard_ = TakeGuardSlot(static_cast<std::uint8_t*>(view), length, fd);
    if (mapping.guard_ < 0) {  // more views than slots: refused rather than unguarded
        ::munmap(view, static_cast<std::size_t>(length));
        SetLastError(kErrorTooManyOpenFiles);
        CloseFile(fd);
        reporter.ShowLastErrorBoxWithName(path);
        return nullptr;
    }
    // mapping takes ownership of the descriptor and the view here, once nothing can fail any more.
    mapping.fd_ = fd;
    mapping.view_ = static_cast<std::uint8_t*>(view);
    mapping.size_ = length;
    mapping.writable_ = writable;
    return mapping.view_;
}

// Resets guard_, and with it the answers of MappingWasCut and MappingFaulted, so ask those, or
// call FlushMapping, before unmapping.
void UnmapWholeFile(FileMapping& mapping) {
    if (mapping.view_) ::munmap(mapping.view_, static_cast<std::size_t>(mapping.size_));
    ReleaseGuardSlot(mapping.guard_);
    mapping.guard_ = -1;
    CloseFile(mapping.fd_);
    mapping.fd_ = -1;
    mapping.view_ = nullptr;
    mapping.size_ = 0;
    mapping.writable_ = false;
}

bool MappingWasCut(const FileMapping& mapping) {
    return mapping.guard_ >= 0 && g_slots[mapping.guard_].cut.load();
}

bool MappingFaulted(const FileMapping& mapping) {
    return mapping.guard_ >= 0 && g_slots[mapping.guard_].faulted.load();
}

bool FlushMapping(const FileMapping& mapping) {
    if (!mapping.IsOpen()) return true;
    const bool flushed =
        ::msync(mapping.view(), static_cast<std::size_t>(mapping.size()), MS_SYNC) == 0;
    // Checked whatever msync returned: it can succeed on the zero pages that replaced part of the
    // view. A cut is tested first and so wins when both flags are set.
    if (MappingWasCut(mapping)) {
        SetLastError(kErrorFileInvalid);
        return false;
    }
    if (MappingFaulted(mapping)) {
        if (g_slots[mapping.guard_].diskFull.load())
            SetLastError(kErrorDiskFull);
        else
            SetLastErrorFromErrno(EIO);
        return false;
    }
    if (!flushed) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

FileBytes::~FileBytes() {
    if (data_) ::munmap(data_, allocated_);
}

// Leaves other empty, so that its destructor does not unmap the pages now owned here.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      allocated_(std::exchange(other.allocated_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        // The old pages go before the new ones are taken over; the check above keeps a self-move
        // from unmapping its own data.
        if (data_) ::munmap(data_, allocated_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        allocated_ = std::exchange(other.allocated_, 0);
    }
    return *this;
}

FileBytes ReadWholeFile(const std::string& path, ErrorReporter& reporter) {
    FileBytes result;
    const int fd = OpenExclusive(path, false);
    if (fd < 0) {
        reporter.ShowLastErrorBoxWithName(path);
        return result;
    }
    std::uint64_t length = 0;
    bool ok = FileSize(fd, &length);
    if (ok && (length == 0 || !Addressable(length))) {
        SetLastError(length == 0 ? kErrorInvalidData : kErrorFileTooLarge);
        ok = false;
    }
    if (ok) {
        // Anonymous pages: page-granular and zero-filled.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            SetLastErrorFromErrno();
            ok = false;
        } else {
            // result owns the pages before the read starts, so a failed read can free them by
            // assigning an empty FileBytes.
            result.data_ = static_cast<std::uint8_t*>(p);
            result.allocated_ = static_cast<std::size_t>(length);
            result.size_ = length;
            // A file that ends before length bytes counts as a failure with kErrorInvalidData.
            if (!ReadFully(fd, result.data_, result.allocated_)) {
                result = FileBytes();
                ok = false;
            }
        }
    }
    CloseFile(fd);
    if (!ok) reporter.ShowLastErrorBox();
    return result;
}

}  // namespace vemlo
