// The Clipfile: its splitting rule, and Add, Open, Insert and the CLIPS dialog through the
// real Main window.
#include "clip/clipfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/menus.h"
#include "clip/clips_dialog.h"
#include "platform/clipboard.h"
#include "support/app_fixture.h"
#include "sys/paths.h"

namespace vemlo::test {
namespace {

// Checks the Clipfile at three levels: the splitting rule on raw bytes, the CLIPS dialog as a
// model without a window, and the commands dispatched to a started Main window. In the window
// tests the Clipfile on disk is the shared state: helpers add clips through the document, and
// tests read the file back or rewrite it between commands. A dialog's answer has to be queued
// before the command that opens it, and message boxes collect in ui.log in the order shown. Split
// passes the length along with the pointer, so clips with NUL bytes reach SplitClips whole.
std::vector<std::string> Split(const std::string& bytes) {
    return SplitClips({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// A clip ends at CR LF CR; all CR and LF bytes that follow are then skipped, and text after the
// last such end is dropped. In "ab\r\n\rcd\r\n\r\n" the first clip ends at byte 2, the next starts
// at byte 5 with "c" and ends at byte 7.
TEST(SplitClips, ClipsEndAtCrLfCrAndTheBreaksAfterAreSkipped) {
    using V = std::vector<std::string>;
    // The limits show in pairs. An end mark at byte 1 counts in a file of five bytes but not in
    // one of four. Breaks are skipped only after a clip, so a file that begins with them keeps
    // them in its first clip, and the mark at byte 0 does not produce an empty clip.
    struct Case {
        std::string file;
        V clips;
    } cases[] = {
        {"abc\r\n\r\nde\r\n\r\n", V{"abc", "de"}},
        {"one\r\n\r\ntwo\r\n\r\n", V{"one", "two"}},      // a clip holding an empty line
        {"abc\r\n\r\nlast", V{"abc"}},                    // no separator after the last
        {"a\nb\r\nc\r\n\r\n", V{"a\nb\r\nc"}},            // single line breaks stay in the clip
        {"a\r\n\r\n\r\n\r\n\n\rb\r\n\r\n", V{"a", "b"}},  // a run of breaks is one gap
        {"ab\r\n\rcd\r\n\r\n", V{"ab", "cd"}},            // CR LF CR is enough to end a clip
        {"a\r\n\rb", V{"a"}},                             // the shortest file with a clip
        {"a\r\n\r", V{}},                                 // the scan stops three bytes early
        {"\r\n\r\nab\r\n\r\n", V{"\r\n\r\nab"}},          // the first clip starts at byte 0
        {std::string("\0\xFF\r\n\r\n", 6), V{std::string("\0\xFF", 2)}},
        {"x", V{}},
        {"\r\n", V{}},
        {"", V{}},
    };
    for (const Case& c : cases) {
        // PrintToString escapes control bytes, so a failing case can be told from its neighbours,
        // which often differ only in line breaks.
        SCOPED_TRACE(::testing::PrintToString(c.file));
        EXPECT_EQ(Split(c.file), c.clips);
    }
}

TEST(ClipsDialogModel, EnterAndRightClickNeedASelectedLine) {
    std::vector<std::string> copied;
    // Stands in for the clipboard. The view is copied into an owned string, so the list stays
    // valid whatever the dialog does with its clips later.
    auto copy = [&copied](std::string_view clip) { copied.emplace_back(clip); };
    // Index 2 is one past the end of two clips. The model selects nothing instead of moving to the
    // nearest line, and it still reports 2 as its last index after the refused actions.
    ClipsDialog beyond({"a", "b"}, 2, copy);
    EXPECT_EQ(beyond.selected(), -1);
    EXPECT_FALSE(beyond.Choose());
    beyond.RightClick();
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(beyond.lastIndex(), 2);

    // With an empty list even index 0 is out of range, so the default first position must not
    // count as a selection.
    ClipsDialog empty({}, 0, copy);
    EXPECT_EQ(empty.selected(), -1);
    EXPECT_FALSE(empty.Choose());

    ClipsDialog dialog({"a", "b", "c"}, 1, copy);
    EXPECT_EQ(dialog.selected(), 1);
    dialog.Select(2);
    dialog.RightClick();
    EXPECT_EQ(copied, std::vector<std::string>{"c"});
    EXPECT_EQ(dialog.lastIndex(), 2);
    dialog.Select(0);
    EXPECT_TRUE(dialog.Choose());
    EXPECT_EQ(dialog.chosen(), "a");
    EXPECT_EQ(dialog.lastIndex(), 0);
}

TEST(ClipsDialogModel, AListLineShowsTheClipsBeginningOnOneLine) {
    // CR, LF and tab each turn into one space, so "line one" and "line two" end up three spaces
    // apart. The clip has 1020 bytes, and its list line is cut to kListLineBytes.
    const std::string longClip = "line one\r\n\tline two " + std::string(1000, 'z');
    ClipsDialog dialog({longClip}, 0, nullptr);
    const std::string line = dialog.ListLine(0);
    EXPECT_EQ(line.size(), ClipsDialog::kListLineBytes);
    EXPECT_EQ(line.substr(0, 21), "line one   line two z");
    // Shortening affects only the line shown; the clip that would be inserted or copied stays
    // whole.
    EXPECT_EQ(dialog.clip(0), longClip);
}

// Runs the commands against a started window. Text and SetText work on the document, while Add,
// Select and the helpers built on them go through the same commands a user would.
class ClipfileTest : public AppTest {
  protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    std::string Path() { return state().clipfilePath; }
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    // The text goes in as an edit, so the document counts as modified afterwards. Tests that open
    // the Clipfile without being asked about saving must clear state().modified first.
    void SetText(const std::string& bytes) {
        edit().ClearAll();
        Type(bytes);
    }
    // Selects [start, end) and presses F7.
    void Add(std::int64_t start, std::int64_t end) {
        edit().SetSelection(start, end);
        w().Dispatch(cmd::kClipAdd, true);
    }
    // Adds the whole text as a clip; an end of -1 stands for the end of the text. It replaces
    // whatever the document held, so tests set up their document after adding clips.
    void AddText(const std::string& bytes) {
        SetText(bytes);
        Add(0, -1);
    }
    // Opens the CLIPS dialog; the answer sees the model as the user would.
    void Select(std::function<bool(ClipsDialog&)> answer) {
        // Queued first because the dialog runs while the command is being dispatched. The answer
        // returns true to insert the chosen clip and false to leave as with Esc.
        ui.AnswerDialog<ClipsDialog>(std::move(answer));
        w().Dispatch(cmd::kClipSelect, true);
    }
    // Collects whole clips rather than the shortened list lines. Returning false means that
    // looking at the list does not insert anything, and the dialog has finished before lines is
    // returned.
    std::vector<std::string> Listed() {
        std::vector<std::string> lines;
        Select([&lines](ClipsDialog& d) {
            for (int i = 0; i < d.count(); ++i) lines.push_back(d.clip(i));
            return false;
        });
        return lines;
    }
};

// The selections [1, 4) and [5, 7) of "xabcxde" are "abc" and "de". Each is followed by two line
// breaks of two bytes, so the file has 3 + 4 + 2 + 4 = 13 bytes.
TEST_F(ClipfileTest, TwoClipsInAMissingClipfileMakeThirteenBytesAndTwoLines) {
    ASSERT_FALSE(FileExists(Path()));
    EXPECT_EQ(Path(), env.dataHome() + "/vemlo/vemlo.clf");
    SetText("xabcxde");
    Add(1, 4);
    Add(5, 7);
    EXPECT_EQ(TempEnv::ReadFile(Path()), "abc\r\n\r\nde\r\n\r\n");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"abc", "de"}));
    EXPECT_EQ(Text(), "xabcxde") << "Add leaves the document alone";

    struct stat st {};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    // The mask drops the file type bits. Clips may hold private text, so the file and the folder
    // that Add creates give no access to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(FolderOf(Path()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ClipfileTest, AddWithoutASelectionWritesNothing) {
    SetText("text");
    Add(2, 2);
    EXPECT_FALSE(FileExists(Path()));
    // An empty selection is not reported as an error either: no box appears and the file is not
    // created.
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(ClipfileTest, AddIsGrayedWithoutASelection) {
    QMenu* direct = w().menus().barMenu(4);
    SetText("text");
    // Going back to no selection shows that the item is worked out anew each time the menu opens.
    // The ranges are [1, 2) for a selection and [2, 2) for a bare caret.
    for (const bool selected : {false, true, false}) {
        edit().SetSelection(selected ? 1 : 2, 2);
        w().InitMenuPopup(direct);
        QAction* add = MenuSet::Find(direct, cmd::kClipAdd);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->isEnabled(), selected);
    }
}

TEST_F(ClipfileTest, WhatTheListShows) {
    // Add stores the text as it is, and the division into two clips happens when the file is read.
    AddText("first\r\n\r\nsecond");  // an empty line inside: two clips
    EXPECT_EQ(Listed(), (std::vector<std::string>{"first", "second"}));

    // Edited by hand so that the last clip has no separator: it is not listed.
    int fd = open(Path().c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    // The bytes follow a complete separator, so they would be a third clip if they had an end mark
    // of their own.
    ASSERT_EQ(write(fd, "unfinished", 10), 10);
    close(fd);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"first", "second"}));

    // One or two bytes: an empty list.
    for (const std::string tiny : {"x", "\r\n"}) {
        fd = open(Path().c_str(), O_WRONLY | O_TRUNC);
        ASSERT_EQ(write(fd, tiny.data(), tiny.size()), static_cast<ssize_t>(tiny.size()));
        close(fd);
        // A file too short to hold a clip is still a valid Clipfile, so the dialog opens with no
        // lines. A file of zero bytes is treated differently and reported as invalid data.
        EXPECT_TRUE(Listed().empty());
    }
}

TEST_F(ClipfileTest, AMissingOrEmptyClipfileIsReportedAndTheDialogCloses) {
    w().Dispatch(cmd::kClipSelect, true);
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    EXPECT_EQ(ui.BoxTexts()[0], SystemErrorText(kErrorFileNotFound) + "\n" + Path());

    MakeFolders(FolderOf(Path()), 0700);
    // Nothing has been added in this test, so the folder and the empty file are made by hand.
    close(open(Path().c_str(), O_WRONLY | O_CREAT, 0600));
    w().Dispatch(cmd::kClipSelect, true);
    ASSERT_EQ(ui.BoxTexts().size(), 2u);
    EXPECT_EQ(ui.BoxTexts()[1], SystemErrorText(kErrorInvalidData));
    // Only message boxes may be in the log: the error is reported without the dialog having been
    // shown.
    for (const auto& shown : ui.log) EXPECT_NE(shown.kind, ScriptedUi::Shown::Modal);
}

TEST_F(ClipfileTest, EnterInsertsTheClipAndTheNextOpeningPreselectsIt) {
    // The length is explicit because the clip contains a NUL; the seven bytes must come back
    // unchanged, including the final 0xFF.
    const std::string bytes("nul\0ff\xFF", 7);
    const std::string longClip(5000, 'L');
    AddText("one");
    AddText(bytes);
    AddText(longClip);
    SetText("[old]");
    edit().SetSelection(0, -1);
    Select([](ClipsDialog& d) {
        EXPECT_EQ(d.selected(), 0) << "the first line at the first opening";
        d.Select(1);
        return d.Choose();
    });
    EXPECT_EQ(Text(), bytes) << "exactly the clip, no separator, in place of the selection";

    SetText("<>");
    edit().SetSelection(1, 1);
    Select([](ClipsDialog& d) {
        EXPECT_EQ(d.selected(), 1);
        d.Select(2);
        return d.Choose();
    });
    EXPECT_EQ(Text(), "<" + longClip + ">") << "a long clip goes in whole";

    // Esc inserts nothing; the position stays.
    Select([](ClipsDialog& d) {
        EXPECT_EQ(d.selected(), 2);
        return false;
    });
    EXPECT_EQ(Text(), "<" + longClip + ">");
}

TEST_F(ClipfileTest, RightClickCopiesAndKeepsTheDialogOpen) {
    AddText("alpha");
    AddText("beta");
    SetText("doc");
    SetClipboardBytes("before");
    Select([](ClipsDialog& d) {
        d.Select(1);
        d.RightClick();
        // The clipboard is read while the dialog is still open, which shows that the copy happens
        // at the click and does not wait for the dialog to close.
        EXPECT_EQ(ClipboardBytes(), "beta");
        d.Select(0);
        d.RightClick();
        EXPECT_EQ(ClipboardBytes(), "alpha");
        return false;
    });
    EXPECT_EQ(Text(), "doc");

    // A remembered position the list no longer has: nothing selected, Enter and right-click
    // do nothing.
    Select([](ClipsDialog& d) {
        d.Select(1);
        d.RightClick();
        return false;
    });
    // Position 1 is remembered from the opening before, and the file is rewritten to hold a single
    // clip. Index 1 is then past the end, and the dialog has to start without a selection.
    int fd = open(Path().c_str(), O_WRONLY | O_TRUNC);
    ASSERT_EQ(write(fd, "only\r\n\r\n", 8), 8);
    close(fd);
    // A known value on the clipboard makes an unwanted copy visible.
    SetClipboardBytes("kept");
    Select([](ClipsDialog& d) {
        EXPECT_EQ(d.count(), 1);
        EXPECT_EQ(d.selected(), -1);
        d.RightClick();
        return d.Choose();
    });
    EXPECT_EQ(ClipboardBytes(), "kept");
    EXPECT_EQ(Text(), "doc");
}

TEST_F(ClipfileTest, AFailedWriteReportsAndKeepsTheEarlierClips) {
    AddText("abc");
    const std::string before = TempEnv::ReadFile(Path());
    // A file-size limit just past the file makes the next write stop part-way.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // The file has 7 bytes, so the limit is 12 and only 5 of the new clip's 104 bytes fit. With
    // SIGXFSZ ignored the write fails with EFBIG instead of ending the process. Only the soft
    // limit is lowered, so it can be raised again.
    limit.rlim_cur = before.size() + 5;
    setrlimit(RLIMIT_FSIZE, &limit);
    AddText(std::string(100, 'x'));
    // The limit covers the whole process, so it is lifted before anything else might need to write
    // a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    // The part that was written has to be taken off again; otherwise five stray bytes would run
    // into the next clip.
    EXPECT_EQ(TempEnv::ReadFile(Path()), before);
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    EXPECT_EQ(ui.BoxTexts()[0], SystemErrorText(ErrorCodeFromErrno(EFBIG)));

    // The next clip follows the earlier ones as if nothing had happened.
    AddText("de");
    EXPECT_EQ(TempEnv::ReadFile(Path()), "abc\r\n\r\nde\r\n\r\n");
}

TEST_F(ClipfileTest, AClipfileThatCannotBeOpenedIsReportedWithItsPath) {
    AddText("abc");
    // Held unshared by another program.
    const int holder = open(Path().c_str(), O_RDONLY);
    // The lock belongs to this open of the file, so it stops the window's own open even though
    // both are in the same process.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    AddText("held");
    close(holder);
    // Its folder is a file.
    state().clipfilePath = env.WriteFile("plain", "x") + "/vemlo.clf";
    AddText("nowhere");
    // The boxes are expected in the order of the two attempts. The first path is spelled out
    // because state().clipfilePath already names the second one here.
    const std::vector<std::string> expected = {
        SystemErrorText(kErrorSharingViolation) + "\n" + env.dataHome() + "/vemlo/vemlo.clf",
        SystemErrorText(kErrorPathNotFound) + "\n" + state().clipfilePath};
    EXPECT_EQ(ui.BoxTexts(), expected);
    EXPECT_EQ(TempEnv::ReadFile(env.dataHome() + "/vemlo/vemlo.clf"), "abc\r\n\r\n");
}

// A Clipfile name that holds a FIFO (with or without a reader), a folder or a device is
// refused by every command, with the name; nothing waits for the FIFO's other end.
TEST_F(ClipfileTest, AClipfileThatIsNotARegularFileIsRefusedWithItsName) {
    // No clip has been added yet, so the folder must exist before the cases can put something at
    // the Clipfile's path.
    ASSERT_TRUE(MakeFolders(FolderOf(Path()), 0700));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::uint32_t error;
    };
    // A folder is reported as access denied, while the FIFO and the device are reported as invalid
    // data. The device is a link to /dev/null, so the check has to look at what the name leads to.
    const std::vector<Case> cases = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         kErrorInvalidData},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); },
         kErrorAccessDenied},
        {"device", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); },
         kErrorInvalidData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears a folder as well as a FIFO, and it removes the link itself rather than
        // /dev/null.
        std::filesystem::remove_all(Path());
        c.make(Path());
        ui.log.clear();
        SetText("[sel]");
        // Setting the text marked the document as modified. Without this reset Open would first
        // ask about saving, and that question would appear among the expected boxes.
        state().modified = false;
        const std::string expected = SystemErrorText(c.error) + "\n" + Path();
        Add(1, 4);
        w().Dispatch(cmd::kClipOpen, true);
        edit().SetSelection(1, 4);
        w().Dispatch(cmd::kClipInsert, true);
        w().Dispatch(cmd::kClipSelect, true);
        // Add, Open, Insert and Select each report once, which makes four identical boxes.
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>(4, expected));
        EXPECT_EQ(Text(), "[sel]") << "the document is left alone";
        EXPECT_TRUE(state().currentFileName.empty());
    }
    // A FIFO that has a reader is refused all the same, and gets nothing.
    std::filesystem::remove_all(Path());
    ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
    // O_NONBLOCK lets the open return at once although the FIFO has no writer.
    const int reader = open(Path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ui.log.clear();
    Add(1, 4);
    EXPECT_EQ(ui.BoxTexts(),
              std::vector<std::string>{SystemErrorText(kErrorInvalidData) + "\n" + Path()});
    char byte;
    // A result of 0 means no data and no writer left; if the command still held the FIFO open for
    // writing, the read would fail instead.
    EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing was written to the FIFO";
    close(reader);
}

TEST_F(ClipfileTest, OpenMakesTheClipfileTheDocument) {
    AddText("abc");
    AddText("de");
    // A modified document asks first; Cancel keeps it.
    SetText("unsaved");
    // The answer is queued before the command, because the question comes up while it is being
    // dispatched.
    ui.Answer(kIdCancel);
    w().Dispatch(cmd::kClipOpen, true);
    EXPECT_EQ(Text(), "unsaved");
    EXPECT_TRUE(state().currentFileName.empty());

    // With the flag cleared the command goes straight to loading, and no second answer is needed.
    state().modified = false;
    w().Dispatch(cmd::kClipOpen, true);
    EXPECT_EQ(state().currentFileName, Path());
    EXPECT_EQ(Text(), "abc\r\n\r\nde\r\n\r\n");
    EXPECT_FALSE(state().modified);
}

TEST_F(ClipfileTest, OpenOfAMissingClipfileLeavesAnUnnamedDocument) {
    w().Dispatch(cmd::kClipOpen, true);
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_EQ(edit().Length(), 0);
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    // Only the end of the message is compared, so the test requires the path to be named and
    // leaves the wording before it open.
    EXPECT_EQ(ui.BoxTexts()[0].substr(ui.BoxTexts()[0].size() - Path().size()), Path());
}

// Unlike choosing a clip in the dialog, Insert takes the file as it is. The three selected bytes
// are replaced by seven, "abc" and its separator.
TEST_F(ClipfileTest, InsertPutsTheWholeClipfileInPlaceOfTheSelection) {
    AddText("abc");
    SetText("[sel]");
    edit().SetSelection(1, 4);
    w().Dispatch(cmd::kClipInsert, true);
    EXPECT_EQ(Text(), "[abc\r\n\r\n]");
}

}  // namespace
}  // namespace vemlo::test
