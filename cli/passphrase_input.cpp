// Reading the passphrase. The terminal's echo is switched off while it is typed and
// restored on every way out, a terminating signal included.
#include "passphrase_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "sys/errors.h"
#include "sys/files.h"
#include "tool_io.h"
#include "transform/passphrase.h"
#include "transform/wipe.h"

namespace vemlo::tool {

namespace {

// A line longer than this is refused without being kept.
constexpr std::size_t kLineMax = 1024;

// Reads up to the first LF (or the end) into line, one byte at a time so that nothing
// after the line is consumed. Drops the LF and a CR before it. False on a read error.
bool ReadLine(int fd, std::uint8_t (&line)[kLineMax], std::size_t* length, bool* tooLong) {
    std::size_t n = 0;
    *tooLong = false;
    for (;;) {
        std::uint8_t c;
        const ssize_t r = ::read(fd, &c, 1);
        if (r < 0) {
            if (errno == EINTR) continue;
            SetLastErrorFromErrno();
            return false;
        }
        if (r == 0 || c == '\n') break;
        if (n < kLineMax)
            line[n++] = c;
        else
            *tooLong = true;
    }
    if (n > 0 && line[n - 1] == '\r') --n;
    *length = n;
    WipeBytes(line + n, kLineMax - n);
    return true;
}

int terminalFd = -1;
struct termios savedTerminal;

void RestoreTerminal() {
    if (terminalFd >= 0) ::tcsetattr(terminalFd, TCSAFLUSH, &savedTerminal);
}

void OnSignal(int sig) {
    RestoreTerminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void Say(int fd, std::string_view text) {
    (void)WriteFully(fd, text.data(), text.size());
}

// Reads one line from the terminal without echo.
bool ReadHidden(int tty, std::string_view prompt, std::uint8_t (&line)[kLineMax], std::size_t* n,
                bool* tooLong) {
    Say(tty, prompt);
    const bool ok = ReadLine(tty, line, n, tooLong);
    Say(tty, "\n");
    return ok;
}

}  // namespace

Passphrase::~Passphrase() {
    Wipe();
}

void Passphrase::Set(const std::uint8_t* bytes, std::size_t n) {
    Wipe();
    std::memcpy(bytes_, bytes, n);
    size_ = n;
}

void Passphrase::Wipe() {
    WipeBytes(bytes_, sizeof bytes_);
    size_ = 0;
}

int GetPassphrase(int fd, Passphrase& passphrase) {
    std::uint8_t first[kLineMax], second[kLineMax];
    std::size_t n1 = 0, n2 = 0;
    bool long1 = false, long2 = false;
    int status = kExitOk;

    if (fd >= 0) {
        if (!ReadLine(fd, first, &n1, &long1)) {
            StderrReporter().ShowLastErrorBoxWithName("(passphrase descriptor)");
            status = kExitFileError;
        } else {
            std::memcpy(second, first, n1);
            n2 = n1;
            long2 = long1;
        }
    } else {
        const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty < 0) {
            Say(STDERR_FILENO,
                "vemlo-tool: no terminal to ask for the passphrase; use --passphrase-fd N\n");
            return kExitRefused;
        }
        const bool isTerminal = ::tcgetattr(tty, &savedTerminal) == 0;
        if (isTerminal) {
            terminalFd = tty;
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) ::signal(sig, OnSignal);
            struct termios quiet = savedTerminal;
            quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
            quiet.c_lflag |= ICANON;
            ::tcsetattr(tty, TCSAFLUSH, &quiet);
        }
        const bool ok = ReadHidden(tty, "Passphrase: ", first, &n1, &long1) &&
                        ReadHidden(tty, "Passphrase again: ", second, &n2, &long2);
        if (isTerminal) {
            RestoreTerminal();
            terminalFd = -1;
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) ::signal(sig, SIG_DFL);
        }
        ::close(tty);
        if (!ok) {
            StderrReporter().ShowLastErrorBoxWithName("/dev/tty");
            status = kExitFileError;
        }
    }

    if (status == kExitOk) {
        const std::string_view a(reinterpret_cast<const char*>(first), n1);
        const std::string_view b(reinterpret_cast<const char*>(second), n2);
        if (long1 || long2 || n1 > Passphrase::kLimit || !PassphraseAccepted(a, b))
            status = Refuse(kErrorInvalidParameter);
        else
            passphrase.Set(first, n1);
    }
    WipeBytes(first, sizeof first);
    WipeBytes(second, sizeof second);
    return status;
}

}  // namespace vemlo::tool
