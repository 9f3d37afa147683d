// Last-error codes: errno mapping, texts, and the boxes built from them.
#include "sys/errors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "support/temp_env.h"

namespace vemlo {
namespace {

// What a user reads after the system calls that fail most often in practice.
TEST(Errors, FailedCallsGiveTheTextsUsersRead) {
    const test::TempEnv folder(test::TempEnv::Kind::kFolder);
    const std::string& dir = folder.root();
    // The tree is dir/sub/file. The name sub has to exist and be non-empty so that mkdir on it
    // fails with EEXIST and rmdir on it fails for its contents.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(close(open((dir + "/sub/file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    const struct {
        const char* what;
        // Returns true when the call failed and leaves errno set. The 300-byte name is past the
        // 255 bytes Linux file systems commonly allow for one name.
        std::function<bool()> fails;
        const char* text;
    } cases[] = {
        {"missing file", [&] { return open((dir + "/missing").c_str(), O_RDONLY) < 0; },
         "The file does not exist."},
        {"file as folder", [&] { return open((dir + "/sub/file/x").c_str(), O_RDONLY) < 0; },
         "The folder does not exist."},
        {"existing name", [&] { return mkdir((dir + "/sub").c_str(), 0700) != 0; },
         "A file of that name already exists."},
        {"full folder", [&] { return rmdir((dir + "/sub").c_str()) != 0; },
         "The folder is not empty."},
        {"long name",
         [&] { return open((dir + "/" + std::string(300, 'n')).c_str(), O_RDONLY) < 0; },
         "The file name is too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing errno keeps a value left by the previous case from standing in for this one.
        // The conversion follows the failing call directly, because a call in between could change
        // errno.
        errno = 0;
        ASSERT_TRUE(c.fails());
        SetLastErrorFromErrno();
        EXPECT_EQ(SystemErrorText(GetLastError()), c.text);
    }
}

TEST(Errors, UnmappedErrnoKeepsTheSystemsText) {
    // ELOOP has no code of its own here, so the errno number is kept with kErrnoFlag set, and the
    // text is strerror's with a full stop added.
    SetLastErrorFromErrno(ELOOP);
    EXPECT_EQ(GetLastError(), kErrnoFlag | ELOOP);
    EXPECT_EQ(SystemErrorText(GetLastError()), std::string(std::strerror(ELOOP)) + ".");
}

TEST(Errors, EveryCodeHasADefinedText) {
    EXPECT_EQ(SystemErrorText(kErrorSuccess), "The operation completed successfully.");
    // A number outside the table falls back to "Error N.", so the loop below takes the absence of
    // "Error " as proof of a real text.
    EXPECT_EQ(SystemErrorText(4242), "Error 4242.");
    for (std::uint32_t code : {1u, 2u, 5u, 8u, 13u, 32u, 87u, 111u, 112u})
        EXPECT_EQ(SystemErrorText(code).find("Error "), std::string::npos) << code;
}

TEST(Errors, TheLastErrorBelongsToItsThread) {
    SetLastError(kErrorInvalidData);
    std::thread([] {
        // The new thread starts at success although the outer thread has set a code. The join puts
        // the last check after the inner SetLastError.
        EXPECT_EQ(GetLastError(), kErrorSuccess);
        SetLastError(kErrorAccessDenied);
    }).join();
    EXPECT_EQ(GetLastError(), kErrorInvalidData);
}

class RecordingReporter : public ErrorReporter {
  public:
    void ShowInformationBox(std::string_view text) override { shown = text; }
    std::string shown;
};

TEST(Errors, BoxesShowTheTextAndTheNameOnItsOwnLine) {
    RecordingReporter r;
    // The code is set once for two boxes: showing the first must leave it in place for the second.
    SetLastError(kErrorFileNotFound);
    r.ShowLastErrorBox();
    EXPECT_EQ(r.shown, "The file does not exist.");
    r.ShowLastErrorBoxWithName("/home/u/a.txt");
    EXPECT_EQ(r.shown, "The file does not exist.\n/home/u/a.txt");
    SetLastError(kErrorSuccess);
    r.ShowLastErrorBox();
    EXPECT_EQ(r.shown, "The operation completed successfully.");
}

}  // namespace
}  // namespace vemlo
