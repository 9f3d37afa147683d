// Last-error code and texts.
#include "sys/errors.h"

#include <cerrno>
#include <cstring>

namespace vemlo {

namespace {
// Keeps one last-error code per thread and turns errno values and codes into the text a user sees.
// A failed call stores its code through SetLastError or, by way of ErrorCodeFromErrno, through
// SetLastErrorFromErrno; the reporter methods later read it back and pass it to SystemErrorText.
// The code stays until it is overwritten on the same thread, so a failure has to be reported from
// the thread that hit it, before another error is stored.
thread_local std::uint32_t lastError = kErrorSuccess;

struct CodeText {
    std::uint32_t code;
    const char* text;
};

// SystemErrorText searches this table from the top, so the order of the rows has no effect as long
// as a code appears once.
constexpr CodeText kTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "The operation was stopped before it completed."},
    {kErrorFileNotFound, "The file does not exist."},
    {kErrorPathNotFound, "The folder does not exist."},
    {kErrorTooManyOpenFiles, "Too many files are open."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorNotEnoughMemory, "There is not enough memory for this operation."},
    {kErrorInvalidData, "The data is not valid for this operation."},
    {kErrorNotSameDevice, "The file cannot be moved to another file system."},
    {kErrorNoMoreFiles, "There are no more files."},
    {kErrorSharingViolation, "The file is in use by another program."},
    {kErrorNotSupported, "This operation is not supported here."},
    {kErrorFileExists, "A file of that name already exists."},
    {kErrorInvalidParameter, "The value entered is not valid."},
    {kErrorBrokenPipe, "The connection was closed."},
    {kErrorBufferOverflow, "The text is too long for its buffer."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorInvalidName, "The file name is not valid."},
    {kErrorDirNotEmpty, "The folder is not empty."},
    {kErrorFilenameTooLong, "The file name is too long."},
    {kErrorFileTooLarge, "The file is too large."},
    {kErrorMoreData, "The value is larger than its buffer."},
    {kErrorDirectory, "The name is not a folder."},
    {kErrorFileInvalid, "The file was changed by another program during the operation."},
    {kErrorNoAssociation, "No print command is installed (lp was not found)."},
    {kErrorPrintCommandFailed, "The print command failed."},
    {kErrorCancelled, "The operation was cancelled."},
};
}  // namespace

std::uint32_t GetLastError() {
    return lastError;
}

void SetLastError(std::uint32_t code) {
    lastError = code;
}

std::uint32_t ErrorCodeFromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        // A read-only file system, or a folder opened for writing, gives the same text as missing
        // permission.
        case EROFS:
        case EISDIR:
            return kErrorAccessDenied;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EBUSY:
        // A refused non-blocking lock arrives as EWOULDBLOCK, so a locked file reads as in use by
        // another program.
        case EWOULDBLOCK:
            return kErrorSharingViolation;
        case EXDEV:
            return kErrorNotSameDevice;
        case EEXIST:
            return kErrorFileExists;
        case EINVAL:
            return kErrorInvalidParameter;
        case EPIPE:
            return kErrorBrokenPipe;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case EFBIG:
            return kErrorFileTooLarge;
        case EOPNOTSUPP:
            return kErrorNotSupported;
        default:
            // The flag keeps an unmapped errno apart from the Windows numbers: EIO, 5 on Linux,
            // becomes 0x20000005 and not 5, which would read as access denied.
            return kErrnoFlag | static_cast<std::uint32_t>(err);
    }
}

void SetLastErrorFromErrno(int err) {
    lastError = ErrorCodeFromErrno(err);
}
void SetLastErrorFromErrno() {
    // errno is read here, so this has to run before another library call can change it.
    SetLastErrorFromErrno(errno);
}

std::string SystemErrorText(std::uint32_t code) {
    for (const auto& t : kTexts)
        if (t.code == code) return t.text;
    // A flag with no errno under it, 0x20000000, skips this branch and gets the numeric text
    // below.
    if ((code & kErrnoFlag) && (code & ~kErrnoFlag) != 0) {
        std::string text = std::strerror(static_cast<int>(code & ~kErrnoFlag));
        return text + ".";
    }
    return "Error " + std::to_string(code) + ".";
}

void ErrorReporter::ShowLastErrorBox() {
    ShowInformationBox(SystemErrorText(GetLastError()));
}

void ErrorReporter::ShowLastErrorBoxWithName(std::string_view name) {
    std::string text = SystemErrorText(GetLastError());
    text += '\n';
    text += name;
    // Both boxes end in the virtual ShowInformationBox, so a reporter that defines just that one
    // gets them too.
    ShowInformationBox(text);
}

}  // namespace vemlo
