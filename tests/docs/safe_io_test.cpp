// No byte lost: saves under a full file system, other programs' changes, FIFOs and devices,
// and loads that take a while, through the real Main window.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/menus.h"
#include "docs/document_io.h"
#include "docs/file_commands.h"
#include "support/app_fixture.h"
#include "support/fault_fs.h"
#include "sys/paths.h"
#include "sys/write_recovery.h"

namespace vemlo::test {
namespace {

class SafeIoTest : public AppTest {
  protected:
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    std::string Title() { return w().windowTitle().toStdString(); }
    void ReplaceText(const std::string& bytes) {
        w().Dispatch(cmd::kSelectAll);
        Type(bytes);
    }
    static std::set<std::string> Entries(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
};

// Runs `vemlo-tool rc4 FILE` with the passphrase on descriptor 3; its exit status.
int RunToolRc4(const std::string& file) {
    int pass[2];
    if (pipe(pass) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pass[0], 3);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(VEMLO_TOOL, VEMLO_TOOL, "rc4", file.c_str(), "--passphrase-fd", "3", nullptr);
        _exit(127);
    }
    close(pass[0]);
    (void)!write(pass[1], "secret\n", 7);
    close(pass[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How the file to save is placed, each a reason for one path of Save or a trap for it.
enum class Placement { kPlain, kHardLink, kUnwritableFolder, kNoInodes, kLongName };

TEST_F(SafeIoTest, SaveUnderAFullFileSystemKeepsTheOldFileOrWritesTheNewOneWhole) {
    const std::string old(100000, 'o');
    const std::string fresh(300000, 'n');
    struct Case {
        const char* what;
        Placement placement;
        bool full;   // no free byte left
        bool saves;  // else refused with the old file as it was
    } cases[] = {
        {"rename, full", Placement::kPlain, true, false},
        {"rename, room", Placement::kPlain, false, true},
        {"hard link, full", Placement::kHardLink, true, false},
        {"hard link, room", Placement::kHardLink, false, true},
        {"unwritable folder, full", Placement::kUnwritableFolder, true, false},
        {"unwritable folder, room", Placement::kUnwritableFolder, false, true},
        {"no inodes, full", Placement::kNoInodes, true, false},
        // No temporary file can be made, which is no reason to rewrite the file in place.
        {"no inodes, room", Placement::kNoInodes, false, false},
        {"long name, full", Placement::kLongName, true, false},
        {"long name, room", Placement::kLongName, false, true},
    };
    Start();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallFileSystem fs(env.root() + "/fs" + std::to_string(n++), 1 << 20, 64);
        if (!fs.mounted()) GTEST_SKIP() << "needs a tmpfs of our own (root)";
        const std::string folder = fs.folder() + "/doc";
        mkdir(folder.c_str(), 0755);
        const std::string name = c.placement == Placement::kLongName
                                     ? std::string(250, 'l') + ".txt"
                                     : std::string("doc.txt");
        const std::string path = folder + "/" + name;
        { std::ofstream(path, std::ios::binary) << old; }
        std::set<std::string> expected{name};
        if (c.placement == Placement::kHardLink) {
            ASSERT_EQ(link(path.c_str(), (folder + "/second.txt").c_str()), 0);
            expected.insert("second.txt");
        }
        state().modified = false;  // the previous case's refused text goes
        ui.AnswerFile(path);
        w().Dispatch(cmd::kOpen);
        ASSERT_EQ(state().currentFileName, path);
        ReplaceText(fresh);
        if (c.placement == Placement::kNoInodes) fs.FillInodes();
        if (c.full) fs.FillSpace();
        if (c.placement == Placement::kUnwritableFolder) chmod(folder.c_str(), 0555);
        int result;
        {
            NoPermissionOverride asUser;
            if (c.placement == Placement::kUnwritableFolder) {
                ASSERT_NE(faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS), 0)
                    << "the folder must be unwritable";
            }
            result = w().Dispatch(cmd::kSave);
        }
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(result, c.saves ? 1 : 0);
        EXPECT_EQ(state().modified, !c.saves);
        // Compared whole, reported briefly.
        EXPECT_TRUE(TempEnv::ReadFile(path) == (c.saves ? fresh : old))
            << (c.saves ? "the new text, complete" : "the old file, byte for byte");
        if (c.placement == Placement::kHardLink) {
            EXPECT_TRUE(TempEnv::ReadFile(folder + "/second.txt") == (c.saves ? fresh : old))
                << "both names see the same bytes";
        }
        EXPECT_EQ(Entries(folder), expected) << "nothing of ours is left behind";
        if (!c.saves) {
            EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorDiskFull) + "\n" + path);
        }
    }
}

TEST_F(SafeIoTest, AnInPlaceWriteStoppedWhileItsTextIsKeptLeavesTheFileAsItWas) {
    const std::string path = env.WriteFile("linked.txt", std::string(1000, 'o'));
    ASSERT_EQ(link(path.c_str(), (env.work() + "/second.txt").c_str()), 0);
    Start(path);
    ReplaceText(std::string(300000, 'n'));
    // The room is there when it is taken; then a file-size limit stops the writing.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    ui.onWaitCursor = [&] {
        rlimit limit = saved;
        limit.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const int result = w().Dispatch(cmd::kSave);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(state().modified) << "the text is still only in the editor";
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidFunction) + "\n" + path);
    EXPECT_EQ(TempEnv::ReadFile(path), std::string(1000, 'o')) << "not a byte changed";
    EXPECT_TRUE(FindInterruptedWrites().empty()) << "and nothing is left to finish";
}

TEST_F(SafeIoTest, AnInPlaceCommandStartedDuringASaveIsRefused) {
    const std::string path = env.WriteFile("shared.txt", "old text");
    Start(path);
    ReplaceText("the editor's text");
    int during = -2;
    ui.onWaitCursor = [&] { during = RunToolRc4(path); };  // while the text is written
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    ui.onWaitCursor = nullptr;
    EXPECT_EQ(during, 1) << "the tool is refused: the file is in use";
    EXPECT_EQ(TempEnv::ReadFile(path), "the editor's text");
    // Afterwards it works on what was saved, and Save then asks before writing over it.
    EXPECT_EQ(RunToolRc4(path), 0);
    const std::string encrypted = TempEnv::ReadFile(path);
    EXPECT_NE(encrypted, "the editor's text");
    EXPECT_EQ(encrypted.size(), std::string("the editor's text").size());
    Type("x");
    ui.Answer(kIdNo);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_EQ(TempEnv::ReadFile(path), encrypted);
}

TEST_F(SafeIoTest, ASaveKilledPartWayLeavesNothingAndOurStaleFilesGo) {
    const std::string path = env.WriteFile("doc.txt", "old");
    // A save killed while it writes: nothing but the old file is left.
    const pid_t killed = fork();
    if (killed == 0) {
        (void)ReplaceFileContents(path, 6, [](int fd) {
            (void)!write(fd, "new", 3);
            raise(SIGKILL);
            return true;
        });
        _exit(0);
    }
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Entries(env.work()), std::set<std::string>{"doc.txt"});
    EXPECT_EQ(TempEnv::ReadFile(path), "old");

    // Named temporary files of ours: a dead process's go at the next save into the folder,
    // a running one's (the test's parent) and another program's stay.
    const std::string dead = std::string(kTemporaryPrefix) + std::to_string(killed) + "-0a1b2c";
    const std::string running =
        std::string(kTemporaryPrefix) + std::to_string(getppid()) + "-0a1b2c";
    const std::string other = ".vemlo-notes";
    for (const auto& name : {dead, running, other}) env.WriteFile(name, "partial");
    Start(path);
    Type("x");
    ASSERT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(Entries(env.work()), (std::set<std::string>{"doc.txt", running, other}));
    EXPECT_EQ(TempEnv::ReadFile(path), "xold");
}

TEST_F(SafeIoTest, FifosAndDevicesAreWrittenAsAStream) {
    Start();
    Type("to the pipe");
    const std::string fifo = env.work() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads: refused at once instead of hanging.
    ui.AnswerFile(fifo);
    EXPECT_EQ(w().Dispatch(cmd::kSaveSelection), 0);
    EXPECT_EQ(ui.log.back().text.substr(ui.log.back().text.size() - fifo.size()), fifo);

    const std::string received = env.work() + "/received";
    const pid_t reader = fork();
    if (reader == 0) {
        const int in = open(fifo.c_str(), O_RDONLY);
        const int out = open(received.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char buffer[256];
        ssize_t r;
        while ((r = read(in, buffer, sizeof buffer)) > 0) (void)!write(out, buffer, r);
        _exit(0);
    }
    // Opening for writing needs the reader's open first. The probe stays open until the save
    // is done: its close alone would give the reader an end of file before the text came.
    int probe = -1;
    for (int i = 0; i < 200 && probe < 0; ++i) {
        probe = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (probe < 0) usleep(10000);
    }
    ASSERT_GE(probe, 0) << "the reader never opened the FIFO";
    ui.AnswerFile(fifo);
    EXPECT_EQ(w().Dispatch(cmd::kSaveAs), 1);
    close(probe);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_EQ(TempEnv::ReadFile(received), "to the pipe");
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still a FIFO";

    ui.AnswerFile("/dev/null");
    EXPECT_EQ(w().Dispatch(cmd::kSaveAs), 1);
}

TEST_F(SafeIoTest, SaveAsksBeforeWritingOverAnotherProgramsChanges) {
    const std::string path = env.WriteFile("shared.txt", "ours");
    Start(path);
    Type("edited ");
    // Another program rewrites the file: No leaves its bytes, Yes writes ours.
    env.WriteFile("shared.txt", "theirs");
    ui.Answer(kIdNo);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_EQ(ui.log.back().text, kChangedSinceOpenedText);
    EXPECT_EQ(ui.log.back().buttons, Buttons::YesNoDefaultNo) << "Enter keeps their bytes";
    EXPECT_EQ(TempEnv::ReadFile(path), "theirs");
    EXPECT_TRUE(state().modified);
    ui.Answer(kIdYes);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(TempEnv::ReadFile(path), "edited ours");
    // Our own save is no change by another program: no question now.
    Type("again ");
    const std::size_t boxes = ui.log.size();
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(ui.log.size(), boxes);

    // A deleted file is written again only after Yes; the save prompt follows the same rule.
    Type("more ");
    unlink(path.c_str());
    ui.Answer(kIdNo);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_FALSE(FileExists(path));
    ui.Answer(kIdYes);  // "Save changes?"
    ui.Answer(kIdNo);   // "changed by another program"
    EXPECT_EQ(w().Dispatch(cmd::kNew), 1) << "a cancelled save cancels New";
    EXPECT_FALSE(FileExists(path));
    ui.Answer(kIdYes);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(TempEnv::ReadFile(path), "edited again more ours");

    // Rename is our own change too.
    const std::string moved = env.work() + "/moved.txt";
    ui.AnswerFile(moved);
    w().Dispatch(cmd::kRename);
    Type("m");
    const std::size_t before = ui.log.size();
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(ui.log.size(), before);
}

TEST_F(SafeIoTest, ActivationOffersToReloadAnUnmodifiedDocumentOncePerChange) {
    const std::string path = env.WriteFile("watched.txt", "first version");
    Start(path);
    edit().SetSelection(6, 6);
    CheckFileOnActivation(w().context());  // unchanged: nothing asked
    env.WriteFile("watched.txt", "second version, longer");
    ui.Answer(kIdNo);
    CheckFileOnActivation(w().context());
    EXPECT_EQ(ui.log.back().text, kChangedReloadText);
    const std::size_t boxes = ui.log.size();
    CheckFileOnActivation(w().context());
    EXPECT_EQ(ui.log.size(), boxes) << "asked once for one change";
    env.WriteFile("watched.txt", "third version");
    ui.Answer(kIdYes);
    CheckFileOnActivation(w().context());
    EXPECT_EQ(Text(), "third version");
    EXPECT_FALSE(state().modified);
    EXPECT_EQ(edit().GetSelection().start, 6) << "the caret stays where it was";
    // While the document is modified only the save question applies.
    Type("x");
    env.WriteFile("watched.txt", "fourth");
    CheckFileOnActivation(w().context());
    EXPECT_EQ(ui.log.size(), boxes + 1);
}

TEST_F(SafeIoTest, NoInputReachesALoadingDocumentAndEscapeCancelsTheLoad) {
    const std::string big = env.WriteFile("big.txt", std::string(4 << 20, 'z'));
    Start();
    edit().setFocus();
    ui.onProgressStep = [&] {
        if (ui.progressSteps == 1) QTest::keyClicks(edit().Widget(), "typed");
    };
    ui.AnswerFile(big);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(Text(), std::string(4 << 20, 'z'));
    EXPECT_FALSE(state().modified);
    EXPECT_EQ(Title().find('*'), std::string::npos);

    // Escape while it loads, with the focus anywhere, stops the load and nothing more.
    ui.onProgressStep = [&] {
        if (ui.progressSteps == 3) QTest::keyClick(&w(), Qt::Key_Escape);
    };
    ui.progressSteps = 0;
    ui.AnswerFile(big);
    w().Dispatch(cmd::kOpen);
    EXPECT_LT(edit().Length(), 4 << 20);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidFunction) + "\n" + big);
    Pump();
    EXPECT_TRUE(w().isVisible()) << "the program did not exit";
}

TEST_F(SafeIoTest, AFifoLoadsThroughTheProgressWindow) {
    const std::string fifo = env.work() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int out = open(fifo.c_str(), O_WRONLY);
        (void)!write(out, "from the pipe", 13);
        _exit(0);
    }
    Start(fifo);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(Text(), "from the pipe");
    EXPECT_FALSE(state().modified);
    EXPECT_EQ(Title().find('*'), std::string::npos);

    // Nobody writes: the load waits in the progress window, which can stop it.
    ui.stopProgressAtStep = ui.progressSteps + 5;
    ui.AnswerFile(fifo);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidFunction) + "\n" + fifo);
}

TEST_F(SafeIoTest, TheLineCountFollowsEveryLoad) {
    const std::string three = env.WriteFile("three.txt", "1\r\n2\r\n3");
    const std::string five = env.WriteFile("five.txt", "1\n2\n3\n4\n5");
    Start(three);
    const auto status = [&] {
        return w().menus().FindAnywhere(cmd::kStatusItem)->text().toStdString();
    };
    EXPECT_EQ(status(), "0  0x0  1/3");
    ui.AnswerFile(five);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(status(), "0  0x0  1/5");
    w().Dispatch(cmd::kReload);
    EXPECT_EQ(status(), "0  0x0  1/5");
}

}  // namespace
}  // namespace vemlo::test
