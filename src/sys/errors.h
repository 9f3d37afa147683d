// The thread's last-error code, with the Windows numbers the program reports, and the
// short texts we show for them. Failed system calls map errno onto those numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vemlo {

// Error codes the program sets or shows (the Windows numbers, so stored data and
// user-visible behaviour stay the same).
enum ErrorCode : std::uint32_t {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidData = 13,
    kErrorNotSameDevice = 17,
    kErrorNoMoreFiles = 18,
    kErrorSharingViolation = 32,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorBrokenPipe = 109,
    kErrorBufferOverflow = 111,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorDirNotEmpty = 145,
    kErrorFilenameTooLong = 206,
    kErrorFileTooLarge = 223,
    kErrorMoreData = 234,
    kErrorDirectory = 267,
    kErrorFileInvalid = 1006,  // a mapped file cut short by another program meanwhile
    kErrorNoAssociation = 1155,
    kErrorPrintCommandFailed = 1156,  // the print command ran and reported a failure
    kErrorCancelled = 1223,
};

// An errno without a Windows number is kept as this bit plus the errno, and shown with
// strerror's text.
inline constexpr std::uint32_t kErrnoFlag = 0x20000000u;

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// Maps errno (or the given value) onto the program's codes and makes it the last error.
void SetLastErrorFromErrno(int err);
void SetLastErrorFromErrno();
std::uint32_t ErrorCodeFromErrno(int err);

// The text shown for a code; a code without a text of ours reads "Error <decimal>."
std::string SystemErrorText(std::uint32_t code);

// Where failures are reported. The program's Ui is one; vemlo-tool prints to stderr.
class ErrorReporter {
  public:
    virtual ~ErrorReporter() = default;
    // The information box: the text, title "VEMLO", an OK button.
    virtual void ShowInformationBox(std::string_view text) = 0;

    // The last-error box: the text of the last error.
    void ShowLastErrorBox();
    // The last-error box with a name: the text of the last error, a line break, the name.
    virtual void ShowLastErrorBoxWithName(std::string_view name);
};

}  // namespace vemlo
