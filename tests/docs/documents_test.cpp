// Loading, saving and the file commands, through the real Main window.
#include "docs/documents.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <cstring>
#include <filesystem>

#include "app/menus.h"
#include "docs/document_io.h"
#include "docs/file_commands.h"
#include "support/app_fixture.h"
#include "support/edit_access.h"
#include "sys/paths.h"

namespace vemlo::test {
namespace {

// Returns 271 bytes: the 256 values in order, NUL included, then 15 bytes mixing lone CR, lone LF,
// CR LF and the awkward runs LF CR and CR CR LF. Code that guesses or normalises line ends, or
// stops at a NUL, changes the length or the content. The counter is an int because a char could
// not reach 256 to end the loop.
std::string AllBytesWithLineEnds() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "a\rb\nc\r\nd\n\re\r\r\n\n";
}

// Counts what the editing component does of its own accord while armed: its timer events
// (its idle work, the background wrap among it, and its ticks) and its paints.
class ComponentWork : public QObject {
  public:
    // The filter sits on the application, so it sees events before whichever object they are meant
    // for. Adding the bool armed to paints adds 1 while armed and 0 otherwise. Passing this as the
    // context ends the connection together with this object.
    explicit ComponentWork(EditControl& edit) {
        qApp->installEventFilter(this);
        connect(&test::Component(edit), &QsciScintillaBase::SCN_PAINTED, this,
                [this] { paints += armed; });
    }
    ~ComponentWork() override { qApp->removeEventFilter(this); }
    bool armed = false;
    int timers = 0;
    int paints = 0;

  protected:
    // Timers may belong to a helper object below the component, so the parents of the receiver are
    // climbed until one has the component's class name. The break counts an event once. Returning
    // false lets the event go on to its receiver, so watching does not hold back the work being
    // measured.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && event->type() == QEvent::Timer)
            for (QObject* o = watched; o; o = o->parent())
                if (std::strcmp(o->metaObject()->className(), "QsciScintillaQt") == 0) {
                    ++timers;
                    break;
                }
        return false;
    }
};

class DocumentsTest : public AppTest {
  protected:
    // Reads by length and not up to a terminator, so a document holding NUL bytes compares in
    // full.
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    std::string Title() { return w().windowTitle().toStdString(); }
};

// The two ways in (opening at the start and inserting into an empty document) and the two ways out
// (Save and Save As) are each compared byte for byte with the original.
TEST_F(DocumentsTest, EveryByteAndLineEndSurvivesOpenAndSave) {
    const std::string bytes = AllBytesWithLineEnds();
    const std::string path = env.WriteFile("all.bin", bytes);
    Start(path);
    EXPECT_EQ(Text(), bytes);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(TempEnv::ReadFile(path), bytes);

    // Insert into an empty document, then Save As.
    w().Dispatch(cmd::kNew);
    // The answer is queued before the command, because the dialog is opened and answered inside
    // Dispatch. The other tests here keep the same order.
    ui.AnswerFile(path);
    w().Dispatch(cmd::kInsertFile);
    EXPECT_EQ(Text(), bytes);
    const std::string copy = env.work() + "/copy.bin";
    ui.AnswerFile(copy);
    EXPECT_EQ(w().Dispatch(cmd::kSaveAs), 1);
    EXPECT_EQ(TempEnv::ReadFile(copy), bytes);
    EXPECT_EQ(state().currentFileName, copy);
    EXPECT_FALSE(state().modified);
    // The number in brackets is the size in bytes, 271 here. The missing star agrees with the
    // cleared modified flag.
    EXPECT_EQ(Title(), "VEMLO - " + copy + "  [" + std::to_string(bytes.size()) + "]");
}

// Checks both sides of each limit: exactly 8 MiB loads and one byte more does not, and an unwanted
// byte matters inside the first 256 bytes but not just after them.
TEST_F(DocumentsTest, SizeAndContentFilters) {
    // Short lines: the edge is the size, not the time a single 8 MB line takes to lay out.
    std::string lines;
    // 8388608 / 64 is 131072 lines of 63 letters and a line feed, which makes exactly 8388608
    // bytes.
    for (int i = 0; i < 8388608 / 64; ++i) lines += std::string(63, 'a') + "\n";
    const std::string exact = env.WriteFile("exact", lines);
    const std::string over = env.WriteFile("over", lines + "a");
    // The byte 0x80 stands at offset 256, the first one the content filter no longer looks at, so
    // the file loads.
    const std::string late = env.WriteFile("late", std::string(256, 'a') + "\x80");
    // Here the odd byte stands at offset 255, the last one looked at. 0x7F is refused although it
    // lies below 0x80, so the filter's idea of ASCII is narrower than seven bits.
    const std::string early = env.WriteFile("early", std::string(255, 'a') + "\x7F");
    const std::string empty = env.WriteFile("empty", "");
    Start();
    state().settings.rejectLargeFiles = 1;
    state().settings.rejectNonAscii = 1;
    struct Case {
        std::string path;
        bool loads;
        std::string message;
    } cases[] = {{exact, true, ""},
                 {over, false, "Too large file.\n\n" + over},
                 {late, true, ""},
                 {early, false, "Non-ASCII file.\n\n" + early},
                 {empty, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The log is emptied for each case, so that its size tells whether this very load showed a
        // box.
        ui.log.clear();
        EXPECT_EQ(LoadDocument(w().context(), c.path, false), c.loads);
        if (c.loads) {
            EXPECT_TRUE(ui.log.empty());
        } else {
            ASSERT_EQ(ui.log.size(), 1u);
            EXPECT_EQ(ui.log[0].text, c.message);
        }
    }
    // With errors suppressed the loads still return false; just the box is left out. This holds
    // for a refusal by a filter and for a file that does not exist.
    state().settings.suppressFileErrors = 1;
    ui.log.clear();
    EXPECT_FALSE(LoadDocument(w().context(), over, false));
    EXPECT_FALSE(LoadDocument(w().context(), env.work() + "/missing", false));
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(DocumentsTest, WhileARefusedFileIsReportedTheTitleNamesNoFile) {
    std::string lines;
    for (int i = 0; i < 8388608 / 64; ++i) lines += std::string(63, 'a') + "\n";
    const std::string large = env.WriteFile("large.txt", lines + "a");
    const std::string binary = env.WriteFile("binary.txt", "\x01\x02");
    const std::string missing = env.work() + "/missing.txt";
    const std::string letter = env.WriteFile("letter.txt", "Dear all");
    Start();
    state().settings.rejectLargeFiles = 1;
    state().settings.rejectNonAscii = 1;
    std::vector<std::string> titles;
    // The title is taken at the moment the box appears, since what it says after the command would
    // not show what the user read behind the message. File dialogs pass through the same hook and
    // are skipped by their kind.
    ui.onShow = [&](const ScriptedUi::Shown& shown) {
        if (shown.kind == ScriptedUi::Shown::Box) titles.push_back(Title());
    };
    for (const std::string& path : {large, binary, missing}) {
        SCOPED_TRACE(path);
        // Each round first opens a good file of 8 bytes, so there is a name in the title that the
        // failing load has to drop.
        ui.AnswerFile(letter);
        w().Dispatch(cmd::kOpen);
        ASSERT_EQ(Title(), "VEMLO - " + letter + "  [8]");
        titles.clear();
        ui.AnswerFile(path);
        w().Dispatch(cmd::kOpen);
        // Comparing with a list of one title also proves that exactly one box was shown for the
        // refused file.
        EXPECT_EQ(titles, std::vector<std::string>{"VEMLO - No file name  [0]"});
        EXPECT_EQ(Title(), "VEMLO - No file name  [0]");
        EXPECT_TRUE(state().currentFileName.empty());
    }
    // The hook holds a reference to the local titles, so it is taken off before that vector goes
    // out of scope.
    ui.onShow = nullptr;
    EXPECT_EQ(ui.BoxTexts().front(), "Too large file.\n\n" + large);
}

// A file that begins with .LOG gets the time appended on opening, with the caret behind it ready
// for a new entry. The marker is case-sensitive, and the stamp does not count as a change by the
// user.
TEST_F(DocumentsTest, LogFilesGetATimeStamp) {
    const std::string log = env.WriteFile("diary.txt", ".LOG\r\nfirst");
    const std::string lower = env.WriteFile("lower.txt", ".log\r\nfirst");
    Start(log);
    const std::string text = Text();
    // The stamp depends on the clock, so just its frame is checked: the old text with a line end
    // (13 bytes), something of unknown length, and a closing line end. More than 15 bytes in all
    // means the stamp is not empty.
    ASSERT_GT(text.size(), std::string(".LOG\r\nfirst\r\n\r\n").size());
    EXPECT_EQ(text.substr(0, 13), ".LOG\r\nfirst\r\n");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(edit().GetSelection().start, edit().Length());
    EXPECT_FALSE(state().modified);
    EXPECT_EQ(Title().find('*'), std::string::npos);
    w().Dispatch(cmd::kNew);
    ui.AnswerFile(lower);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(Text(), ".log\r\nfirst");
    // Inserting a .LOG file adds no stamp.
    w().Dispatch(cmd::kNew);
    ui.AnswerFile(log);
    w().Dispatch(cmd::kInsertFile);
    EXPECT_EQ(Text(), ".LOG\r\nfirst");
}

TEST_F(DocumentsTest, CancelledLoadKeepsThePartReadAndReports) {
    const std::string big = env.WriteFile("big", std::string(8 << 20, 'z'));
    Start();
    // Ends the load at the third progress step, early in the 8 MiB, so that part of the text is in
    // and part is not.
    ui.stopProgressAtStep = 3;
    state().currentFileName = big;
    // A stopped load returns false like a failed one, yet the text read so far stays in the
    // control and the file's folder has become the current one.
    EXPECT_FALSE(LoadDocument(w().context(), big, false));
    EXPECT_GT(edit().Length(), 0);
    EXPECT_LT(edit().Length(), 8 << 20);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidFunction) + "\n" + big);
    EXPECT_EQ(CurrentDirectory(), env.work()) << "the folder became current anyway";
}

// Progress steps run code in the middle of a load. A request to end is refused at that point,
// while a command is put off until the document is complete.
TEST_F(DocumentsTest, NothingRunsOnAHalfLoadedDocument) {
    const std::string big = env.WriteFile("big", std::string(4 << 20, 'z'));
    Start();
    Type("unsaved");
    bool asked = false;
    // Starts as true, so that false at the end can come from nothing but a refusal by
    // QueryEndSession.
    bool agreed = true;
    ui.onProgressStep = [&] {
        // Acts on the first step alone; later steps would otherwise repeat the request and the
        // command.
        if (asked) return;
        asked = true;
        // Another instance asks to end, and a command posted earlier comes due.
        agreed = w().QueryEndSession();
        w().Dispatch(cmd::kSelectAll);
    };
    state().currentFileName = big;
    EXPECT_TRUE(LoadDocument(w().context(), big, false));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(agreed);
    // LoadDocument has returned but the event loop has not run since, so the command is still
    // waiting and nothing is selected.
    EXPECT_EQ(edit().GetSelection().end - edit().GetSelection().start, 0);
    // Lets the event loop run, which is where the postponed command is carried out. A selection of
    // the full 4 MiB shows that it met the whole document and not the part present when it was
    // given.
    QTest::qWait(100);
    EXPECT_EQ(edit().GetSelection().end - edit().GetSelection().start, 4 << 20)
        << "the command ran once the load was done";
}

// What the control was kept from painting while a file streamed in is painted once it is in:
// a paint held back counts as done, and the lines below the first stayed unpainted (black).
TEST_F(DocumentsTest, TheWholeControlIsPaintedAfterAStream) {
    std::string text;
    while (text.size() < (4u << 20)) text += "a line of text to fill the window\r\n";
    const std::string file = env.WriteFile("lines", text);
    Start();
    // Running events at every step gives paint requests the chance to be delivered during the
    // stream, which is the situation this test needs.
    ui.onProgressStep = [] { QCoreApplication::processEvents(); };
    // Adds up the regions of the paint events that reach the viewport, and lets them pass on
    // unchanged.
    struct Paints : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } paints;
    // Works off the paints still due from the start, so that they are not mixed with those of the
    // load.
    edit().viewport()->update();
    QCoreApplication::processEvents();
    state().currentFileName = file;
    edit().viewport()->installEventFilter(&paints);
    EXPECT_TRUE(LoadDocument(w().context(), file, false));
    // Forgets what was painted during the load; from here on just the paints that come after it
    // are collected.
    paints.painted = QRegion();
    QTest::qWait(50);
    edit().viewport()->removeEventFilter(&paints);
    EXPECT_TRUE(paints.painted.contains(edit().viewport()->rect()))
        << "painted after the load: " << paints.painted.boundingRect().height() << " of "
        << edit().viewport()->height() << " rows";
}

// A file of one long line: the progress window runs events at every step, but the component
// neither wraps nor paints the growing line until the whole file is in (each pass would lay
// the line out again). Escape still stops the load at once.
TEST_F(DocumentsTest, TheComponentWaitsWhileAFileStreamsIn) {
    const std::string line = env.WriteFile("line", std::string(4 << 20, 'a'));
    Start();
    // Without word wrap there would be no background wrapping to hold back, and the zero counts
    // below would prove nothing.
    ASSERT_TRUE(edit().WordWrap());
    ComponentWork work(edit());
    ui.onProgressStep = [&] {
        // Armed from the first step on, so that work done before the streaming began is not
        // counted.
        work.armed = true;
        QCoreApplication::processEvents();
    };
    state().currentFileName = line;
    EXPECT_TRUE(LoadDocument(w().context(), line, false));
    work.armed = false;
    // 4 MiB in pieces of 64 KiB makes 64 pieces, hence at least 64 steps.
    EXPECT_GE(ui.progressSteps, 64) << "the progress is told at every piece";
    EXPECT_EQ(work.timers, 0) << "the component's idle work ran during the stream";
    EXPECT_EQ(work.paints, 0) << "the control painted during the stream";
    // The work held back runs afterwards.
    work.armed = true;
    QTest::qWait(50);
    // Shows that the counters do notice the component's work, so the zeros above are not due to a
    // blind filter, and that the work was postponed and not dropped.
    EXPECT_GT(work.timers + work.paints, 0);

    // Escape, typed while the file comes in, stops it: no piece (64 KiB here) is begun after
    // it, those being read are finished, and the whole pieces from the start stay.
    ui.progressSteps = 0;
    work.armed = false;
    work.timers = 0;
    ui.onProgressStep = [&] {
        work.armed = true;
        // The key is posted once, at the fifth step, and the processEvents call below delivers it
        // within that same step.
        if (ui.progressSteps == 5)
            QCoreApplication::postEvent(
                edit().Widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(LoadDocument(w().context(), line, false));
    work.armed = false;
    // No sixth step was told, so the stop took effect at the step in which the key arrived.
    EXPECT_EQ(ui.progressSteps, 5);
    const std::int64_t kept = edit().Length();
    // Five pieces are 327680 bytes. More may be kept, because pieces already being read when
    // Escape came are still added; the remainder check below shows that none is added in part.
    EXPECT_GE(kept, 5 * 64 * 1024) << "the pieces the progress was told of stay";
    EXPECT_LT(kept, 4 << 20) << "the reading went on to the end";
    EXPECT_EQ(kept % (64 * 1024), 0);
    EXPECT_EQ(work.timers, 0);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidFunction) + "\n" + line);
}

TEST_F(DocumentsTest, FailedSaveLeavesThePreviousFileIntact) {
    // The sizes lie on either side of the limit set below: 100000 bytes of old text fit under
    // 200000, 300000 bytes of new text do not.
    const std::string old(100000, 'o');
    const std::string path = env.WriteFile("keep.txt", old);
    Start(path);
    w().Dispatch(cmd::kSelectAll);
    Type(std::string(300000, 'n'));
    // A file-size limit makes the write fail part-way.
    signal(SIGXFSZ, SIG_IGN);
    // Ignoring SIGXFSZ above matters: its default action ends the process, while an ignored signal
    // turns the overrun into an ordinary error for the save to report.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Lowers the soft limit alone. The hard limit stays, so the old value can be restored without
    // privileges.
    limit.rlim_cur = 200000;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The result is kept and the limit lifted before anything is checked, because the limit holds
    // for the whole process and would also hit other files it writes.
    const int result = w().Dispatch(cmd::kSave);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(state().modified);
    // The room for the new text is taken before a byte is written: the limit is met there.
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorFileTooLarge) + "\n" + path);
    EXPECT_EQ(TempEnv::ReadFile(path), old);
    // No temporary file is left behind.
    int entries = 0;
    // Counts the regular files in the folder; the expected one is keep.txt itself.
    for (const auto& e : std::filesystem::directory_iterator(env.work()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// Saving through a symbolic link must change the file it points to, keep the link a link and keep
// the mode. With a second hard link the same inode has to be written, or the other name would go
// on showing the old text.
TEST_F(DocumentsTest, SaveKeepsPermissionsLinksAndHardLinks) {
    const std::string path = env.WriteFile("perm.txt", "old");
    chmod(path.c_str(), 0640);
    // This variable hides the library function of the same name, which is why the hard link below
    // is made with ::link.
    const std::string link = env.work() + "/link.txt";
    symlink("perm.txt", link.c_str());
    Start(link);
    Type("new ");
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    struct stat st;
    // lstat looks at the link itself. The stat further down follows it, and so reports the mode of
    // the file behind it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(TempEnv::ReadFile(path), "new old");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A file with a second hard link is rewritten in place, so both names see the text.
    const std::string hard = env.work() + "/hard.txt";
    ::link(path.c_str(), hard.c_str());
    // The caret still stands behind the "new " typed before, so the text becomes "new newer old".
    Type("newer ");
    EXPECT_EQ(w().Dispatch(cmd::kSave), 1);
    EXPECT_EQ(TempEnv::ReadFile(hard), "new newer old");
}

TEST_F(DocumentsTest, AFileWeMayNotWriteIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
    const std::string path = env.WriteFile("ro.txt", "old");
    // Putting a new file in place by renaming needs write permission on the folder, not on the
    // file. The read-only mode therefore protects the text just as long as the save respects it.
    chmod(path.c_str(), 0444);
    Start(path);
    Type("new ");
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorAccessDenied) + "\n" + path);
    EXPECT_EQ(TempEnv::ReadFile(path), "old");
}

TEST_F(DocumentsTest, AFileHeldByADirectOperationIsNotSaved) {
    const std::string path = env.WriteFile("held.txt", "old");
    Start(path);
    Type("new ");
    // flock belongs to the open file description, not to the process. The save opens the file anew
    // and so meets this lock although both run in the same process.
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    // Closes the one descriptor that holds the lock, which releases it.
    close(held);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorSharingViolation) + "\n" + path);
    EXPECT_EQ(TempEnv::ReadFile(path), "old");
}

TEST_F(DocumentsTest, ResetFileTimeGivesTheSavedFileItsCreationTime) {
    const std::string path = env.WriteFile("t.txt", "x");
    // The first entry is the access time, the second the modification time. Both lie far in the
    // past, so neither can be mistaken for the creation time of a file made just now.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), past, 0);
    struct statx before;
    // Read before the save, since a save that puts a new file in place would give it a creation
    // time of its own.
    ASSERT_EQ(statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &before), 0);
    Start(path);
    state().settings.resetFileTime = 1;
    Type("y");
    ASSERT_EQ(w().Dispatch(cmd::kSave), 1);
    struct stat st;
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, st.st_atim.tv_sec);
    // The mask tells whether the file system supplied a creation time at all; without the bit the
    // field has no meaning.
    if (before.stx_mask & STATX_BTIME) {
        EXPECT_EQ(st.st_mtim.tv_sec, before.stx_btime.tv_sec)
            << "the creation time of the file as it was, not its old modification time";
    } else {  // a file system without creation times: the modification time stands in
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    }
}

TEST_F(DocumentsTest, CommandResultsNamesAndFlags) {
    const std::string a = env.WriteFile("a.txt", "alpha");
    Start();
    // Save without a name falls into Save As; cancelling returns 0 and keeps the changes.
    Type("x");
    ui.AnswerFile(std::nullopt);
    EXPECT_EQ(w().Dispatch(cmd::kSave), 0);
    EXPECT_TRUE(state().modified);
    // With autoSave on, the same cancelled dialog makes Save As return 1 where it returned 0
    // above. The setting is put back before the prompts below are tried.
    state().settings.autoSave = 1;
    ui.AnswerFile(std::nullopt);
    EXPECT_EQ(w().Dispatch(cmd::kSaveAs), 1);
    state().settings.autoSave = 0;
    // New with a cancelled prompt keeps everything and returns 1.
    ui.Answer(kIdCancel);
    EXPECT_EQ(w().Dispatch(cmd::kNew), 1);
    EXPECT_EQ(Text(), "x");
    ui.Answer(kIdNo);
    // Answering No drops the text, and New returns 0 for a document that was really emptied,
    // against 1 when the prompt was cancelled.
    EXPECT_EQ(w().Dispatch(cmd::kNew), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Title(), "VEMLO - No file name  [0]");

    ui.AnswerFile(a);
    EXPECT_EQ(w().Dispatch(cmd::kOpen), 0);
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_FALSE(state().modified);
    // Reload of a file deleted meanwhile: reported, unnamed, 1.
    unlink(a.c_str());
    EXPECT_EQ(w().Dispatch(cmd::kReload), 1);
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorFileNotFound) + "\n" + a);
}

TEST_F(DocumentsTest, ReloadAsksBeforeDroppingChanges) {
    const std::string a = env.WriteFile("a.txt", "alpha");
    Start(a);
    Type("x");
    ui.Answer(kIdCancel);
    // Returns 0 whether the reload was cancelled or carried out, so the return value cannot tell
    // the two apart; the text does.
    EXPECT_EQ(w().Dispatch(cmd::kReload), 0);
    EXPECT_EQ(ui.log.back().text, "Changes will be lost");
    EXPECT_EQ(Text(), "xalpha");
    ui.Answer(kIdOk);
    EXPECT_EQ(w().Dispatch(cmd::kReload), 0);
    EXPECT_EQ(Text(), "alpha");
    EXPECT_FALSE(state().modified);
}

TEST_F(DocumentsTest, InsertSelectsExactlyTheInsertedText) {
    const std::string part = env.WriteFile("part.txt", "INSERTED");
    Start();
    Type("0123456789");
    // Selects "234", from offset 2 up to but not including 5. The inserted file replaces it,
    // leaving "01" before and "56789" after.
    edit().SetSelection(2, 5);
    ui.AnswerFile(part);
    w().Dispatch(cmd::kInsertFile);
    EXPECT_EQ(Text(), "01INSERTED56789");
    EXPECT_EQ(edit().SelectedText(), "INSERTED");
    EXPECT_TRUE(state().modified);
}

TEST_F(DocumentsTest, SaveSelectionWritesOnlyTheSelection) {
    Start();
    Type("keep THIS out");
    // Offsets 5 to 9 cover "THIS". Writing it out gives the document neither a name nor a clean
    // state, since the rest of the text is still unsaved.
    edit().SetSelection(5, 9);
    const std::string out = env.work() + "/sel.txt";
    ui.AnswerFile(out);
    EXPECT_EQ(w().Dispatch(cmd::kSaveSelection), 0);
    EXPECT_EQ(TempEnv::ReadFile(out), "THIS");
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_TRUE(state().modified);
}

TEST_F(DocumentsTest, FileSurfStepsThroughTheFolderInNameOrder) {
    // Created out of order, so the folder's own order is unlikely to be name order.
    const std::string c = env.WriteFile("c.txt", "C");
    const std::string a = env.WriteFile("a.txt", "A");
    const std::string b = env.WriteFile("b.txt", "B");
    // By name a-folder comes before a.txt, as '-' sorts before '.'. If folders counted, the step
    // from c.txt would land on it and not wrap round to a.txt.
    mkdir((env.work() + "/a-folder").c_str(), 0700);
    Start(b);
    w().Dispatch(cmd::kFileSurf);
    EXPECT_EQ(state().currentFileName, c);
    EXPECT_EQ(Text(), "C");
    w().Dispatch(cmd::kFileSurf);
    EXPECT_EQ(state().currentFileName, a);
    w().Dispatch(cmd::kFileSurf);
    EXPECT_EQ(state().currentFileName, b);
}

TEST_F(DocumentsTest, SurfNextFileNeedsTwoFiles) {
    const std::string only = env.WriteFile("only.txt", "1");
    std::string path = only;
    // With a single file there is nowhere to go: the call returns false and leaves the path as it
    // was.
    EXPECT_FALSE(SurfNextFile(path));
    EXPECT_EQ(path, only);
    env.WriteFile("Other.txt", "2");
    // A name that differs in case from every entry starts again at the first file.
    path = env.work() + "/ONLY.TXT";
    ASSERT_TRUE(SurfNextFile(path));
    // 'O' comes before 'o' in byte order, so Other.txt is the first file of the folder and
    // only.txt the second.
    EXPECT_EQ(path, env.work() + "/Other.txt");
}

TEST_F(DocumentsTest, DeleteOpensTheNextFileAndSecureDeleteOverwritesFirst) {
    const std::string a = env.WriteFile("a.txt", "secret data");
    const std::string b = env.WriteFile("b.txt", "next");
    // A second name for a's bytes shows what the deletion left in them.
    const std::string witness = env.root() + "/witness";
    // Deleting a file removes one name; its bytes stay reachable through this second hard link,
    // which must be made before the deletion.
    ASSERT_EQ(link(a.c_str(), witness.c_str()), 0);
    Start(a);
    state().settings.secureDelete = 1;
    state().settings.openNextAfterDelete = 1;
    ui.Answer(kIdOk);
    EXPECT_EQ(w().Dispatch(cmd::kDeleteFile), 0);
    EXPECT_FALSE(FileExists(a));
    // "secret data" is 11 bytes long, and each of them has become 0x55: overwritten in place, with
    // the length unchanged.
    EXPECT_EQ(TempEnv::ReadFile(witness), std::string(11, '\x55'));
    EXPECT_EQ(state().currentFileName, b);
    EXPECT_EQ(Text(), "next");
}

// There is nothing to overwrite in an empty file. Secure deletion reports this as an error and
// leaves the file where it is, even after the user agreed to the deletion.
TEST_F(DocumentsTest, SecureDeleteRefusesAnEmptyFile) {
    const std::string empty = env.WriteFile("empty.txt", "");
    Start(empty);
    state().settings.secureDelete = 1;
    ui.Answer(kIdOk);
    w().Dispatch(cmd::kDeleteFile);
    EXPECT_TRUE(FileExists(empty));
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidData) + "\n" + empty);
}

// The dialog never offers to replace a file, and a name that exists is refused with the
// reason and the name.
TEST_F(DocumentsTest, RenameNeverReplacesAndSaysWhy) {
    const std::string a = env.WriteFile("a.txt", "A");
    const std::string b = env.WriteFile("b.txt", "B");
    Start(a);
    ui.log.clear();
    ui.AnswerFile(b);
    w().Dispatch(cmd::kRename);
    // Two entries: the file dialog, then the box with the refusal.
    ASSERT_EQ(ui.log.size(), 2u);
    EXPECT_EQ(ui.log[0].text, "Rename");
    EXPECT_TRUE(ui.log[0].request.save);
    EXPECT_FALSE(ui.log[0].request.overwritePrompt);
    EXPECT_EQ(ui.BoxTexts(),
              std::vector<std::string>{SystemErrorText(kErrorFileExists) + "\n" + b});
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_EQ(TempEnv::ReadFile(b), "B");
    EXPECT_EQ(TempEnv::ReadFile(a), "A");
    const std::string c = env.work() + "/c.txt";
    ui.AnswerFile(c);
    w().Dispatch(cmd::kRename);
    EXPECT_EQ(state().currentFileName, c);
    EXPECT_EQ(TempEnv::ReadFile(c), "A");
    EXPECT_FALSE(FileExists(a));
    // The last entry is the dialog itself, so the successful rename was followed by no message.
    EXPECT_EQ(ui.log.back().text, "Rename");
}

// A plain rename cannot cross file systems, so the move has to copy the bytes and the mode and
// then remove the source. It must still refuse to replace an existing file.
TEST_F(DocumentsTest, RenameMovesOntoAnotherFileSystem) {
    struct stat work, shm;
    if (stat(env.work().c_str(), &work) != 0 || stat("/dev/shm", &shm) != 0 ||
        work.st_dev == shm.st_dev || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    const std::string a = env.WriteFile("a.txt", std::string(3 << 20, 'm'));
    chmod(a.c_str(), 0640);
    // The folder is shared by the whole machine; the process id keeps test runs going on at the
    // same time apart.
    const std::string there = "/dev/shm/vemlo-test-" + std::to_string(getpid()) + ".txt";
    EXPECT_TRUE(MoveNoReplace(a, there));
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(TempEnv::ReadFile(there), std::string(3 << 20, 'm'));
    struct stat st;
    stat(there.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Back again is refused where a file of that name exists, and nothing changes.
    env.WriteFile("a.txt", "other");
    EXPECT_FALSE(MoveNoReplace(there, a));
    EXPECT_EQ(TempEnv::ReadFile(a), "other");
    EXPECT_TRUE(FileExists(there));
    // This file lies outside the test's own folders, so it is removed by hand.
    unlink(there.c_str());
}

TEST_F(DocumentsTest, DialogsShareFiltersAndLeaveTheFolderWhereTheUserEnded) {
    const std::string sub = env.work() + "/sub";
    mkdir(sub.c_str(), 0700);
    const std::string f = env.WriteFile("sub/f.txt", "F");
    Start();
    ASSERT_TRUE(SetCurrentDirectory(env.home()));
    ui.AnswerFile(f);
    w().Dispatch(cmd::kOpen);
    // Refers to an entry inside the log, so it is read before the next dialog adds another one.
    const FileDialogRequest& r = ui.log.back().request;
    ASSERT_EQ(r.filters.size(), 3u);
    EXPECT_EQ(r.filters[0].first, "All Files");
    EXPECT_EQ(r.initialDirectory, env.home()) << "a start without a file is in the home folder";
    EXPECT_EQ(CurrentDirectory(), sub);
    state().settings.txtDefaultExtension = 1;
    // A cancelled dialog is logged with its request too, which is all that the checks below need.
    ui.AnswerFile(std::nullopt);
    w().Dispatch(cmd::kSaveAs);
    EXPECT_EQ(ui.log.back().request.defaultExtension, "txt");
    EXPECT_TRUE(ui.log.back().request.overwritePrompt);
}

TEST_F(DocumentsTest, PropertiesShowsNameSizeAndPermissions) {
    const std::string a = env.WriteFile("a.txt", "12345");
    chmod(a.c_str(), 0644);
    Start(a);
    w().Dispatch(cmd::kProperties);
    const std::string text = ui.log.back().text;
    EXPECT_NE(text.find("Name: " + a), std::string::npos);
    EXPECT_NE(text.find("Size: 5 bytes"), std::string::npos);
    EXPECT_NE(text.find("rw-r--r-- (0644)"), std::string::npos);
}

// Recent files, bookmarks, launch menu.

std::vector<std::string> MakeFiles(TempEnv& env, int count) {
    // Files f1.txt, f2.txt and so on, each holding its own number. The index is one lower than the
    // number: files[8] is f9.txt.
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i)
        files.push_back(env.WriteFile("f" + std::to_string(i) + ".txt", std::to_string(i)));
    return files;
}

TEST_F(DocumentsTest, NineFilesFillTheRecentSlotsInTurn) {
    const auto files = MakeFiles(env, 9);
    Start();
    for (const auto& f : files) {
        ui.AnswerFile(f);
        w().Dispatch(cmd::kOpen);
    }
    // There are eight slots, 30001 to 30008, used as a ring. The ninth file goes back to the first
    // slot and displaces f1.txt, while f2.txt to f8.txt keep theirs.
    EXPECT_EQ(StoredString("30001"), files[8]);
    EXPECT_EQ(StoredString("30002"), files[1]);
    EXPECT_EQ(StoredString("30008"), files[7]);
    QMenu* recent = w().menus().recentMenu();
    // The entries are filled in when the menu is about to open, so this has to come before the
    // texts and fonts are looked at. Bold marks the current file.
    w().InitMenuPopup(recent);
    EXPECT_TRUE(MenuSet::Find(recent, 30001)->font().bold());
    EXPECT_FALSE(MenuSet::Find(recent, 30008)->font().bold());
    EXPECT_EQ(MenuSet::Find(recent, 30002)->text().toStdString(), files[1]);
    // A file already listed keeps its slot and becomes the current one.
    ui.AnswerFile(files[3]);
    w().Dispatch(cmd::kOpen);
    // recentCurrent counts from 0, so 3 stands for slot 30004.
    EXPECT_EQ(state().settings.recentCurrent, 3);
    EXPECT_EQ(StoredString("30004"), files[3]);
}

TEST_F(DocumentsTest, RecentArrowsWrapAndEmptySlotsShowAsArrows) {
    const auto files = MakeFiles(env, 8);
    Start();
    for (const auto& f : files) {
        ui.AnswerFile(f);
        w().Dispatch(cmd::kOpen);
    }
    // Eight files end on index 7, the last slot. Next therefore wraps to 0, and Previous from
    // there wraps back to 7.
    EXPECT_EQ(state().settings.recentCurrent, 7);
    w().Dispatch(cmd::kRecentNext);
    EXPECT_EQ(state().settings.recentCurrent, 0);
    EXPECT_EQ(state().currentFileName, files[0]);
    w().Dispatch(cmd::kRecentPrevious);
    EXPECT_EQ(state().currentFileName, files[7]);
    // Ctrl+Disable disables the list and erases it.
    keys.held.ctrl = true;
    w().Dispatch(cmd::kRecentDisable);
    keys.held.ctrl = false;
    // A next slot of -1 is how a disabled list is stored; the same command given again sets it to
    // 0 and starts from the first slot.
    EXPECT_EQ(state().settings.recentNextSlot, -1);
    EXPECT_TRUE(StoredString("30001").empty());
    QMenu* recent = w().menus().recentMenu();
    w().InitMenuPopup(recent);
    EXPECT_EQ(MenuSet::Find(recent, 30003)->text().toStdString(), ">");
    EXPECT_TRUE(MenuSet::Find(recent, cmd::kRecentDisable)->isChecked());
    // Disabled: a load still makes its folder current and writes nothing.
    ASSERT_TRUE(SetCurrentDirectory("/"));
    ui.AnswerFile(files[2]);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(CurrentDirectory(), env.work());
    EXPECT_TRUE(StoredString("30001").empty());
    w().Dispatch(cmd::kRecentDisable);
    EXPECT_EQ(state().settings.recentNextSlot, 0);
}

TEST_F(DocumentsTest, ARecentFileThatFailsToLoadIsRemoved) {
    Start();
    // Plants an entry for a file that was never made. Dispatching the slot's number then tries to
    // load it, and the failure empties the slot.
    StoreString("30002", env.work() + "/gone.txt");
    w().Dispatch(30002);
    EXPECT_TRUE(StoredString("30002").empty());
    EXPECT_TRUE(state().currentFileName.empty());
}

TEST_F(DocumentsTest, Bookmarks) {
    const std::string a = env.WriteFile("a.txt", "A");
    Start();
    // With Ctrl held a bookmark command stores the current file in its slot, or clears the slot
    // when the document has no name. Without Ctrl it opens the stored file, as the end of this
    // test shows.
    keys.held.ctrl = true;
    StoreString("40003", "/somewhere");
    w().Dispatch(40003);  // no document: the bookmark goes
    EXPECT_TRUE(StoredString("40003").empty());
    ui.AnswerFile(a);
    w().Dispatch(cmd::kOpen);
    w().Dispatch(40003);
    keys.held.ctrl = false;
    EXPECT_EQ(StoredString("40003"), a);
    QMenu* bookmarks = w().menus().bookmarkMenu();
    w().InitMenuPopup(bookmarks);
    EXPECT_EQ(MenuSet::Find(bookmarks, 40003)->text().toStdString(), "Alt+&3  " + a);
    // An unset bookmark shows its key and nothing after it.
    EXPECT_EQ(MenuSet::Find(bookmarks, 40001)->text().toStdString(), "Alt+&1  ");
    w().Dispatch(cmd::kNew);
    w().Dispatch(40003, true);
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_EQ(Text(), "A");
}

TEST_F(DocumentsTest, LaunchMenu) {
    const std::string doc = env.WriteFile("doc.txt", "D");
    // The short name is the part after the last slash or backslash, without its extension and in
    // capitals, so Windows and Unix paths both work.
    EXPECT_EQ(LaunchShortName("C:\\Tools\\notepad.exe"), "NOTEPAD");
    EXPECT_EQ(LaunchShortName("/usr/bin/gedit"), "GEDIT");
    Start();
    StoreString("20001", "C:\\Tools\\notepad.exe");
    QMenu* launch = w().menus().launchMenu();
    w().InitMenuPopup(launch);
    EXPECT_EQ(MenuSet::Find(launch, 20001)->text().toStdString(), "&1  NOTEPAD");
    EXPECT_EQ(MenuSet::Find(launch, 20002)->text().toStdString(), "&2  ");
    EXPECT_FALSE(MenuSet::Find(launch, cmd::kDefaultLaunch)->isEnabled());
    w().Dispatch(cmd::kShowPath);
    w().InitMenuPopup(launch);
    EXPECT_EQ(MenuSet::Find(launch, 20001)->text().toStdString(), "&1  C:\\Tools\\notepad.exe");
    EXPECT_TRUE(MenuSet::Find(launch, cmd::kShowPath)->isChecked());

    ui.AnswerFile(doc);
    w().Dispatch(cmd::kOpen);
    Type("x");
    // The document has unsaved changes, so launching asks first. No goes on without saving, and
    // the program gets the path of the file as its argument.
    ui.Answer(kIdNo);
    w().Dispatch(20001);
    ASSERT_FALSE(shell.calls.empty());
    EXPECT_EQ(shell.calls.back().program, "C:\\Tools\\notepad.exe");
    EXPECT_EQ(shell.calls.back().args, std::vector<std::string>{doc});
    // With Shift the program starts without the document, so there is nothing to save first and
    // the argument list is empty.
    keys.held.shift = true;
    const std::size_t boxes = ui.log.size();
    w().Dispatch(20001);
    EXPECT_TRUE(shell.calls.back().args.empty());
    EXPECT_EQ(ui.log.size(), boxes) << "no save prompt with Shift";
    keys.held = {true, false, false};
    // Now the command opens a dialog for choosing the program instead of launching it, and
    // cancelling that dialog empties the slot.
    ui.AnswerFile(std::nullopt);
    w().Dispatch(20001);
    EXPECT_TRUE(StoredString("20001").empty());
    EXPECT_EQ(w().parts().documents().dialogs().filterIndex, 0);
    keys.held = {};
    w().Dispatch(20002);  // unset: explore the folder
    Pump();
    EXPECT_EQ(shell.calls.back().program, "open");
    EXPECT_EQ(shell.calls.back().args, std::vector<std::string>{CurrentDirectory()});
}

TEST_F(DocumentsTest, OpenLastFileAtStart) {
    const std::string a = env.WriteFile("a.txt", "A");
    Start(a);
    state().settings.openLastFile = 1;
    // The first window has to end properly before the second start. That start is given no path,
    // so the file it opens can come from nothing but what was remembered.
    ASSERT_TRUE(Exit());
    Start();
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_EQ(Text(), "A");
    EXPECT_FALSE(state().modified);
}

}  // namespace
}  // namespace vemlo::test
