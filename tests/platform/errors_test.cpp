// Last-error codes: errno mapping, texts, and the boxes built from them.
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vemlo {
namespace {

// Several errno values may share one code: EACCES, EPERM and EROFS all give kErrorAccessDenied, so
// the errno cannot be had back from the code.
TEST(Errors, ErrnoMapsToTheProgramsCodes) {
    const struct {
        int err;
        std::uint32_t code;
    } cases[] = {{0, kErrorSuccess},
                 {ENOENT, kErrorFileNotFound},
                 {EACCES, kErrorAccessDenied},
                 {EPERM, kErrorAccessDenied},
                 {EROFS, kErrorAccessDenied},
                 {EBUSY, kErrorSharingViolation},
                 {EWOULDBLOCK, kErrorSharingViolation},
                 {EEXIST, kErrorFileExists},
                 {ENOSPC, kErrorDiskFull},
                 {ENOMEM, kErrorNotEnoughMemory},
                 {ENAMETOOLONG, kErrorFilenameTooLong},
                 {EFBIG, kErrorFileTooLarge}};
    for (const auto& c : cases) {
        SetLastErrorFromErrno(c.err);
        EXPECT_EQ(GetLastError(), c.code) << std::strerror(c.err);
    }
}

TEST(Errors, UnmappedErrnoKeepsTheSystemsText) {
    SetLastErrorFromErrno(ELOOP);
    // An errno without a code of its own keeps its number beside kErrnoFlag, which is how the text
    // below can still be strerror's, with a full stop added.
    EXPECT_EQ(GetLastError(), kErrnoFlag | ELOOP);
    EXPECT_EQ(SystemErrorText(GetLastError()), std::string(std::strerror(ELOOP)) + ".");
}

TEST(Errors, EveryCodeHasADefinedText) {
    EXPECT_EQ(SystemErrorText(kErrorSuccess), "The operation completed successfully.");
    EXPECT_EQ(SystemErrorText(4242), "Error 4242.");
    // "Error " is how the fallback for an unknown number begins, as with 4242 above, so finding it
    // here means the code has lost its own text.
    for (std::uint32_t code : {1u, 2u, 5u, 8u, 13u, 32u, 87u, 111u, 112u})
        EXPECT_EQ(SystemErrorText(code).find("Error "), std::string::npos) << code;
}

TEST(Errors, TheLastErrorBelongsToItsThread) {
    SetLastError(kErrorInvalidData);
    std::thread([] {
        // A new thread starts at success, whatever its creator has set.
        EXPECT_EQ(GetLastError(), kErrorSuccess);
        SetLastError(kErrorAccessDenied);
    }).join();
    // The join comes first, so the other thread's kErrorAccessDenied has been set by now and would
    // show if the value were shared.
    EXPECT_EQ(GetLastError(), kErrorInvalidData);
}

class RecordingReporter : public ErrorReporter {
  public:
    // Copies the text, as a string_view does not keep its characters alive.
    void ShowInformationBox(std::string_view text) override { shown = text; }
    std::string shown;
};

TEST(Errors, BoxesShowTheTextAndTheNameOnItsOwnLine) {
    RecordingReporter r;
    SetLastError(kErrorFileNotFound);
    r.ShowLastErrorBox();
    EXPECT_EQ(r.shown, "The file does not exist.");
    // No error is set again here: the box before must leave the last error as it was.
    r.ShowLastErrorBoxWithName("/home/u/a.txt");
    EXPECT_EQ(r.shown, "The file does not exist.\n/home/u/a.txt");
    SetLastError(kErrorSuccess);
    r.ShowLastErrorBox();
    EXPECT_EQ(r.shown, "The operation completed successfully.");
}

}  // namespace
}  // namespace vemlo
