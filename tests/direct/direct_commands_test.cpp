// The Direct menu's operations through the real Main window: what each does to the file
// and reports, the refusals, cancelling, the progress window, and the same results as
// vemlo-tool's in-place commands.
#include "direct/direct_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "core/prompts.h"
#include "docs/file_commands.h"
#include "platform/clipboard.h"
#include "support/app_fixture.h"
#include "sys/file_mapping.h"
#include "transform/sha1.h"

namespace vemlo::test {
namespace {

const std::string kSuccess = "The operation completed successfully.";

// The text of a refusal box: the system's message for the code, then the path on a line of its
// own.
std::string Report(std::uint32_t code, const std::string& path) {
    return SystemErrorText(code) + "\n" + path;
}

// What Flip should leave in the file: every bit inverted, so 0x01 becomes 0xFE and 0x7F becomes
// 0x80. Doing it twice gives the input back.
std::string Complemented(std::string s) {
    for (auto& c : s) c = static_cast<char>(~c);
    return s;
}

// While it lives, the process acts as an ordinary user (root may write any file).
class AsOrdinaryUser {
  public:
    explicit AsOrdinaryUser(const TempEnv& env) {
        // An ordinary user is already refused by the file's mode. For root, both directories are
        // first opened to others, so that the later refusal comes from the file and not from the
        // path to it.
        if (::geteuid() != 0) return;
        ::chmod(env.root().c_str(), 0755);
        ::chmod(env.work().c_str(), 0755);
        // The group goes first, because once the effective user is no longer root the group could
        // not be changed. Only effective ids change, so root can be taken back.
        dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsOrdinaryUser() {
        // The reverse order: the user first, since regaining the group needs root. If that fails
        // the process stops, as later tests would otherwise run under the wrong user.
        if (dropped_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
    }

  private:
    bool dropped_ = false;
};

class DirectCommandsTest : public AppTest {
  protected:
    void SetUp() override { Start(); }

    void AnswerPassphrase(const std::string& first, const std::string& second) {
        // The reply is only queued here and runs when the command opens its box, so it keeps its
        // own copies of both strings.
        ui.AnswerDialog<ArgumentBox>([first, second](ArgumentBox& box) {
            box.SetField(0, first);
            box.SetField(1, second);
            box.Confirm();
            return true;
        });
    }
    void AnswerPatch(const std::string& find, const std::string& replace) {
        ui.AnswerDialog<ArgumentBox>([find, replace](ArgumentBox& box) {
            // These checks run on every asking, so a second round after a refusal must again show
            // the caption and both hints, not the refused entries.
            EXPECT_EQ(box.record().caption, "Arguments must be equal in length [Esc,Tab,Ent]");
            EXPECT_EQ(box.field(0), "Hex to find, eg. 0D0A");
            EXPECT_EQ(box.field(1), "Hex to replace with, eg. 2020");
            box.SetField(0, find);
            box.SetField(1, replace);
            box.Confirm();
            return true;
        });
    }
    // Runs a Direct command on the file chosen in its Open dialog, the dialogs after that
    // answered by answers; returns the texts of the boxes it showed.
    std::vector<std::string> Run(cmd::Id id, const std::string& path,
                                 const std::function<void()>& answers = {}) {
        // Clearing the log makes the returned texts those of this command alone. The list of
        // progress windows is not cleared and grows over a whole test.
        ui.log.clear();
        // The file reply is queued ahead of the others because the Open dialog is the first thing
        // the command shows.
        ui.AnswerFile(path);
        if (answers) answers();
        // Dispatch gives 0 for success, refusal and cancelling alike, so tests read the outcome
        // from the boxes and the file.
        EXPECT_EQ(w().Dispatch(id), 0);
        return ui.BoxTexts();
    }
};

TEST_F(DirectCommandsTest, EachChangeTwiceRestoresTheFileAndEndsWithTheSuccessText) {
    std::string initial;
    // As 7 is odd, i * 7 runs through all 256 byte values in the first 256 bytes, zero and the
    // high ones included.
    for (int i = 0; i < 600; ++i) initial += static_cast<char>(i * 7);
    const std::string path = env.WriteFile("data.bin", initial);
    Type("the document");
    const struct {
        cmd::Id id;
        bool passphrase;
    } cases[] = {{cmd::kDirectFlip, false}, {cmd::kDirectRc4, true}, {cmd::kDirectHalvane, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        for (int run = 0; run < 2; ++run) {
            const auto answers = [&] {
                // Flip asks for no passphrase, so none is queued for it.
                if (c.passphrase) AnswerPassphrase("Pass Phrase", "Pass Phrase");
            };
            EXPECT_EQ(Run(c.id, path, answers), std::vector<std::string>{kSuccess});
            const std::string now = TempEnv::ReadFile(path);
            // The first run must change the file and the second must bring it back, so equality is
            // expected only when run is 1.
            EXPECT_EQ(now == initial, run == 1);
        }
    }
    EXPECT_TRUE(TempEnv::ReadFile(path) == initial);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "the document")
        << "the document is not touched";
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST_F(DirectCommandsTest, FlipIsTheComplementAndTheDialogIsTheDefaultOpenDialog) {
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    const std::string path = env.WriteFile("f.bin", std::string("\x00\x01\x7f\xff", 4));
    Run(cmd::kDirectFlip, path);
    EXPECT_EQ(TempEnv::ReadFile(path), Complemented(std::string("\x00\x01\x7f\xff", 4)));
    // The Open dialog is the first thing logged. An empty title and file name mean the command
    // asked for nothing special.
    ASSERT_EQ(ui.log.front().kind, ScriptedUi::Shown::File);
    EXPECT_EQ(ui.log.front().request.title, "");
    EXPECT_FALSE(ui.log.front().request.save);
    EXPECT_EQ(ui.log.front().request.fileName, "");
}

TEST_F(DirectCommandsTest, Sha1ShowsTheDigestAsTheCaptionOffersToCopyItAndChangesNothing) {
    const std::string path = env.WriteFile("abc.txt", "abc");
    // The standard SHA-1 result for "abc", written as five groups of eight digits.
    const std::string digest = "A9993E36 4706816A BA3E2571 7850C26C 9CD0D89D";
    // Cancel must leave "before" on the clipboard and OK must replace it. The clipboard is set
    // again each round, so one round cannot hide the other's result.
    for (const int answer : {kIdCancel, kIdOk}) {
        SetClipboardBytes("before");
        EXPECT_EQ(Run(cmd::kDirectSha1, path, [&] { ui.Answer(answer); }),
                  std::vector<std::string>{"Copy to clipboard..."});
        const auto& box = ui.log.back();
        // The digest is the box's caption, while its text is only the offer to copy.
        EXPECT_EQ(box.caption, digest);
        EXPECT_EQ(box.buttons, Buttons::OkCancel);
        EXPECT_EQ(box.icon, Icon::Question);
        EXPECT_EQ(ClipboardBytes(), answer == kIdOk ? digest : "before");
    }
    EXPECT_EQ(TempEnv::ReadFile(path), "abc");
    // One window from each of the two runs, as Run clears the log but not this list.
    ASSERT_EQ(ui.progressWindows.size(), 2u);
    EXPECT_NE(ui.progressWindows[0].text.find(path), std::string::npos) << "names the file";
    EXPECT_TRUE(ui.progressWindows[0].cancellable);
}

// A file that reports no size but gives bytes when read (/proc, /sys, some FUSE files) has
// the digest of those bytes; a file that is really empty is still refused.
TEST_F(DirectCommandsTest, Sha1OfAFileThatReportsNoSizeIsOfWhatItGives) {
    const std::string comm = "/proc/self/comm";
    struct stat st {};
    ASSERT_EQ(::stat(comm.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, 0) << "the fixture is a file that reports no size";
    // The content is the name of the running process, so the expected digest is worked out from
    // these bytes and not written down as a constant.
    const std::string bytes = TempEnv::ReadFile(comm);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Run(cmd::kDirectSha1, comm, [&] { ui.Answer(kIdCancel); }),
              std::vector<std::string>{"Copy to clipboard..."});
    EXPECT_EQ(ui.log.back().caption,
              Sha1DigestText(
                  Sha1Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})));
    const std::string empty = env.WriteFile("empty", "");
    // Size 0 and no bytes on reading either: the command refuses with the invalid data code. No
    // reply is queued, since the digest box must not come.
    EXPECT_EQ(Run(cmd::kDirectSha1, empty),
              std::vector<std::string>{Report(kErrorInvalidData, empty)});
}

TEST_F(DirectCommandsTest, CancellingSha1ShowsNothingWhileAChangeCannotBeCancelled) {
    const std::string path = env.WriteFile("data.bin", "abcdef");
    // Stops the progress at its first step. Sha1 then ends without a box, not even one saying that
    // it was cancelled.
    ui.stopProgressAtStep = 1;
    EXPECT_TRUE(Run(cmd::kDirectSha1, path).empty());
    EXPECT_EQ(TempEnv::ReadFile(path), "abcdef");

    // The step count starts again while the stop at step 1 stays set, so Flip meets the same
    // request. Its window is not cancellable, and the change still runs to its end.
    ui.progressSteps = 0;
    EXPECT_EQ(Run(cmd::kDirectFlip, path), std::vector<std::string>{kSuccess});
    EXPECT_EQ(TempEnv::ReadFile(path), Complemented("abcdef"));
    ASSERT_EQ(ui.progressWindows.size(), 2u);
    EXPECT_FALSE(ui.progressWindows[1].cancellable);
    EXPECT_NE(ui.progressWindows[1].text.find(path), std::string::npos);
    EXPECT_NE(ui.progressWindows[1].text.find("cannot be cancelled"), std::string::npos);
}

TEST_F(DirectCommandsTest, PatchAsksUntilTheArgumentsAreValidThenShowsItsCountAfterTheFlush) {
    const std::string path = env.WriteFile("lines.txt", "a\r\nb\r\nc");
    std::string onDisk;
    // The hook reads the file at the moment the count box is shown. Reading it after Run could not
    // tell whether the change was there before the message.
    ui.onShow = [&](const ScriptedUi::Shown& s) {
        if (s.kind == ScriptedUi::Shown::Box && s.text.starts_with("Patched"))
            onDisk = TempEnv::ReadFile(path);
    };
    // The first pair is two bytes against one and is refused with a message. The second is two
    // against two and is accepted.
    const auto answers = [&] {
        AnswerPatch("0D0A", "20");  // different lengths
        AnswerPatch("0D0A", "2020");
    };
    EXPECT_EQ(Run(cmd::kDirectPatch, path, answers),
              (std::vector<std::string>{SystemErrorText(kErrorInvalidParameter),
                                        "Patched 2 occurrence(s)"}));
    // Each of the two line breaks became two spaces, so the length is unchanged and the count is
    // 2.
    EXPECT_EQ(onDisk, "a  b  c") << "the count comes once the file holds the change";
    EXPECT_EQ(ui.log.back().icon, Icon::Information);
    // Nothing found still shows its count.
    EXPECT_EQ(Run(cmd::kDirectPatch, path, [&] { AnswerPatch("0D0A", "2020"); }),
              std::vector<std::string>{"Patched 0 occurrence(s)"});
}

// A Direct change of the open document's own file leaves the document as it was, which then
// no longer holds what its file holds: as after another program's change, an unmodified
// document is offered the reload, and Save of a modified one asks before writing over the
// change. Sha1, a Patch that found nothing and other files change nothing of the document's.
TEST_F(DirectCommandsTest, AChangeOfTheOpenDocumentsFileIsTreatedAsAnotherProgramsChange) {
    const std::string path = env.WriteFile("open.txt", "on disk");
    const std::string other = env.WriteFile("other.txt", "other");
    ui.AnswerFile(path);
    w().Dispatch(cmd::kOpen);

    // Unmodified: the reload is offered; Yes shows the file's new bytes.
    EXPECT_EQ(Run(cmd::kDirectFlip, path, [&] { ui.Answer(kIdYes); }),
              (std::vector<std::string>{kSuccess, kChangedReloadText}));
    // The reloaded document holds the complement. The next Flip turns the file back to "on disk",
    // so document and file differ once No is answered.
    EXPECT_EQ(edit().TextRange(0, edit().Length()), Complemented("on disk"));
    EXPECT_FALSE(state().modified);
    // No keeps the document; Save then asks, and No leaves the file alone.
    EXPECT_EQ(Run(cmd::kDirectFlip, path, [&] { ui.Answer(kIdNo); }),
              (std::vector<std::string>{kSuccess, kChangedReloadText}));
    EXPECT_EQ(TempEnv::ReadFile(path), "on disk");
    ui.log.clear();
    // No at Save's question makes Dispatch return 0 and leaves the file's bytes as Flip wrote
    // them.
    ui.Answer(kIdNo);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{kChangedSinceOpenedText});
    EXPECT_EQ(TempEnv::ReadFile(path), "on disk");

    // Modified: nothing is offered; Save asks, and Yes writes the document.
    w().Dispatch(cmd::kReload);
    // Typing makes the document modified, so the Flip below must not offer a reload, which would
    // lose the typed text.
    Type("typed ");
    EXPECT_EQ(Run(cmd::kDirectFlip, path), std::vector<std::string>{kSuccess});
    ui.log.clear();
    ui.Answer(kIdNo);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{kChangedSinceOpenedText});
    EXPECT_EQ(TempEnv::ReadFile(path), Complemented("on disk"));
    ui.log.clear();
    // Yes writes the document over the flipped bytes, and Dispatch returns 1 for a save that was
    // done.
    ui.Answer(kIdYes);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{kChangedSinceOpenedText});
    EXPECT_EQ(TempEnv::ReadFile(path), "typed on disk");

    // What changes nothing in the file asks nothing.
    Type("x");
    EXPECT_EQ(Run(cmd::kDirectSha1, path, [&] { ui.Answer(kIdCancel); }),
              std::vector<std::string>{"Copy to clipboard..."});
    // 5A5A is "ZZ", which the file does not contain, so the Patch runs through and writes nothing.
    EXPECT_EQ(Run(cmd::kDirectPatch, path, [&] { AnswerPatch("5A5A", "5B5B"); }),
              std::vector<std::string>{"Patched 0 occurrence(s)"});
    EXPECT_EQ(Run(cmd::kDirectFlip, other), std::vector<std::string>{kSuccess});
    ui.log.clear();
    // The document is modified again by the "x", so this is a real save. It succeeds without a
    // question because none of the three commands changed this document's file.
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(TempEnv::ReadFile(path), "typed xon disk");
}

TEST_F(DirectCommandsTest, CancelledPromptsLeaveTheFileUnchangedWithoutAMessage) {
    const std::string path = env.WriteFile("data.bin", "plain text");
    // These three commands open an Argument box after the file is chosen. Flip has no such prompt
    // and is cancelled at the Open dialog below.
    for (const cmd::Id id : {cmd::kDirectRc4, cmd::kDirectHalvane, cmd::kDirectPatch}) {
        EXPECT_TRUE(Run(id, path, [&] { ui.CancelDialog<ArgumentBox>(); }).empty()) << id;
        EXPECT_EQ(TempEnv::ReadFile(path), "plain text");
    }
    // The Open dialog cancelled: nothing at all.
    ui.AnswerFile(std::nullopt);
    w().Dispatch(cmd::kDirectFlip);
    EXPECT_EQ(TempEnv::ReadFile(path), "plain text");
    // The list covers the whole test, so the three cancelled prompts opened no progress window
    // either.
    EXPECT_TRUE(ui.progressWindows.empty());
}

TEST_F(DirectCommandsTest, FilesThatCannotBeHadAreRefusedWithTheirName) {
    const std::string empty = env.WriteFile("empty", "");
    const std::string missing = env.work() + "/missing";
    const std::string readOnly = env.WriteFile("readonly.txt", "data");
    ::chmod(readOnly.c_str(), 0444);
    const std::string busy = env.WriteFile("busy.txt", "in use");
    // Stays in scope until the end of the test, so the busy file is still taken while each command
    // tries to get it.
    FileMapping held;  // another Direct operation has it
    std::uint64_t size = 0;
    ASSERT_NE(MapWholeFile(held, busy, &size, true, ui), nullptr);
    const struct {
        std::string path;
        std::uint32_t code;
    } cases[] = {{empty, kErrorInvalidData},
                 {missing, kErrorFileNotFound},
                 {readOnly, kErrorAccessDenied},
                 {busy, kErrorSharingViolation}};
    for (const auto& c : cases) {
        // Sha1 too needs write access and the file to itself.
        for (const cmd::Id id : {cmd::kDirectSha1, cmd::kDirectFlip, cmd::kDirectRc4}) {
            // Made anew in each pass and destroyed at its end, so only the read-only case runs as
            // an ordinary user and root is back before the next command.
            std::optional<AsOrdinaryUser> user;
            if (c.path == readOnly) user.emplace(env);
            // No passphrase is queued for Rc4, so the refusal has to come before its prompt.
            EXPECT_EQ(Run(id, c.path), std::vector<std::string>{Report(c.code, c.path)}) << id;
        }
    }
    EXPECT_EQ(TempEnv::ReadFile(readOnly), "data");
    EXPECT_EQ(TempEnv::ReadFile(busy), "in use");
}

TEST_F(DirectCommandsTest, TheEditorAndVemloToolRunTheSameOperations) {
    std::string initial;
    // 13 * 256 is a multiple of 256, so i * 13 alone would repeat every 256 bytes. Adding i / 256
    // shifts each block by one: byte 0 is 0 and byte 256 is 1.
    for (int i = 0; i < 5000; ++i) initial += static_cast<char>(i * 13 + i / 256);
    const std::string path = env.WriteFile("shared.bin", initial);
    // vemlo-tool COMMAND FILE --passphrase-fd 3, the passphrase on descriptor 3; its exit
    // status.
    const std::string pass = env.WriteFile("pass", "Same key\n");
    const auto tool = [&](const char* command) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(pass.c_str(), O_RDONLY);
            const int null = ::open("/dev/null", O_WRONLY);
            // Descriptors made by dup2 stay open across exec, which is how the tool finds the
            // passphrase on 3. Its output goes to /dev/null and stays out of the test's own.
            if (fd < 0 || null < 0 || ::dup2(fd, 3) < 0 || ::dup2(null, 1) < 0 ||
                ::dup2(null, 2) < 0)
                _exit(126);
            ::execl(VEMLO_TOOL, VEMLO_TOOL, command, path.c_str(), "--passphrase-fd", "3",
                    static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit ends the child without running the exit handlers
            // or flushing the buffers it inherited from the test.
            _exit(127);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        // A tool ended by a signal gives -1, so it cannot pass for exit status 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const auto& [command, id] :
         {std::pair{"rc4", cmd::kDirectRc4}, std::pair{"halvane", cmd::kDirectHalvane},
          std::pair{"flip", cmd::kDirectFlip}}) {
        SCOPED_TRACE(command);
        // The test stops here if the tool failed, because the editor's run could then restore
        // nothing.
        ASSERT_EQ(tool(command), 0);
        EXPECT_NE(TempEnv::ReadFile(path), initial);
        const auto answers = [&] {
            // The tool's passphrase file ends in a line break and this entry does not. The file
            // comes back only if the tool leaves that break out of the key.
            if (id != cmd::kDirectFlip) AnswerPassphrase("Same key", "Same key");
        };
        EXPECT_EQ(Run(id, path, answers), std::vector<std::string>{kSuccess});
        // Each operation undoes itself, so running it in the editor on the tool's result gives the
        // first bytes back only when both transform the file alike.
        EXPECT_TRUE(TempEnv::ReadFile(path) == initial) << "the editor undoes the tool's run";
    }
}

}  // namespace
}  // namespace vemlo::test
