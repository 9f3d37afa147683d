// vemlo-tool input and output.
#include "tool_io.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "sys/files.h"

namespace vemlo::tool {

void StderrReporter::ShowInformationBox(std::string_view text) {
    // The message is put together first and handed over in one write call, not piece by piece.
    std::string line(kProgramName);
    line += ": ";
    line += text;
    line += '\n';
    (void)WriteFully(STDERR_FILENO, line.data(), line.size());
}

// The last error is read here, so a caller must report a failure before making another call that
// could change it.
void StderrReporter::ShowLastErrorBoxWithName(std::string_view name) {
    std::string text(name);
    text += ": ";
    text += SystemErrorText(GetLastError());
    ShowInformationBox(text);
}

int Refuse(std::uint32_t code) {
    // The report call takes no code, so the code is handed over as the last error.
    SetLastError(code);
    StderrReporter().ShowLastErrorBox();
    return kExitRefused;
}

// The memory comes from realloc, so it goes back with free.
Buffer::~Buffer() {
    std::free(data_);
}

bool Buffer::Reserve(std::size_t n) {
    constexpr std::size_t kSpare = 3;
    // Without this test n + kSpare could wrap round to a small number and pass as already
    // reserved.
    if (n > SIZE_MAX - kSpare) {
        SetLastError(kErrorNotEnoughMemory);
        return false;
    }
    // capacity_ includes the spare bytes, so they are counted on both sides.
    if (n + kSpare <= capacity_) return true;
    // The result goes into p first: when realloc fails, data_ still owns the old block and its
    // contents stay usable.
    void* p = std::realloc(data_, n + kSpare);
    if (!p) {
        SetLastError(kErrorNotEnoughMemory);
        return false;
    }
    data_ = static_cast<std::uint8_t*>(p);
    // The count cannot go below zero: this point is reached only when the new capacity exceeds the
    // old one, which covers size_.
    std::memset(data_ + size_, 0, n + kSpare - size_);
    capacity_ = n + kSpare;
    return true;
}

bool ReadAll(int fd, Buffer& buffer) {
    struct stat st;
    // A start of 64 KiB for input whose size is not known, such as a pipe.
    std::size_t want = 1 << 16;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        want = static_cast<std::size_t>(st.st_size) + 1;  // +1: the read that sees the end
    if (!buffer.Reserve(want)) return false;
    for (;;) {
        // Full means that only the three spare bytes are left. A file that grew while being read
        // lands here too, and the room doubles.
        if (buffer.capacity() - 3 == buffer.size() && !buffer.Reserve(buffer.size() * 2))
            return false;
        const std::size_t room = buffer.capacity() - 3 - buffer.size();
        const ssize_t n = ::read(fd, buffer.data() + buffer.size(), room);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        if (n == 0) break;
        buffer.Resize(buffer.size() + static_cast<std::size_t>(n));
    }
    std::memset(buffer.data() + buffer.size(), 0, 3);
    return true;
}

bool ReadUpTo(int fd, Buffer& buffer, std::size_t n, bool* ended) {
    *ended = false;
    // Emptied before Reserve, so the old piece does not count as content while the memory is kept
    // for the next one.
    buffer.Resize(0);
    if (!buffer.Reserve(n)) return false;
    // A pipe may deliver fewer bytes than asked for, so reading goes on until the piece is whole.
    // Only the end of the input may leave it short.
    while (buffer.size() < n) {
        const ssize_t got = ::read(fd, buffer.data() + buffer.size(), n - buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        if (got == 0) {
            *ended = true;
            break;
        }
        buffer.Resize(buffer.size() + static_cast<std::size_t>(got));
    }
    // A reused buffer still holds the previous piece after a shorter one, so the three zero bytes
    // must be written again.
    std::memset(buffer.data() + buffer.size(), 0, 3);
    return true;
}

bool WriteOutput(const void* bytes, std::size_t count, ErrorReporter& reporter) {
    if (WriteFully(STDOUT_FILENO, bytes, count)) return true;
    reporter.ShowLastErrorBoxWithName(kStandardOutput);
    return false;
}

bool LocaleIsUtf8() {
    // A program starts in the "C" locale; without this call nl_langinfo would not describe the
    // user's setting. It changes the character type locale of the whole process.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace vemlo::tool
