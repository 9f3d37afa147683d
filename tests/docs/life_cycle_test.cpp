// The document's life cycle: the save prompt, opening a path, and which of the program's own
// steps pass through dispatch (what F2 repeats and a waiting Assign F4 takes) and which do not.
#include "docs/documents.h"
#include "docs/file_commands.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

class LifeCycleTest : public AppTest {
  protected:
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    FileCommands& files() { return w().parts().documents().files(); }
    void WaitForAssignF4() {
        ui.Answer(kIdYes);
        w().Dispatch(cmd::kAssignF4);
        ASSERT_TRUE(w().f4Capture());
    }
};

TEST_F(LifeCycleTest, SaveIfUnsureSaysWhatBecameOfTheText) {
    const std::string path = env.WriteFile("a.txt", "old");
    Start(path);
    const std::size_t boxes = ui.log.size();
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::saved) << "unmodified: nothing to ask";
    EXPECT_EQ(ui.log.size(), boxes);
    Type("new ");
    ui.Answer(kIdNo);
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::discarded);
    EXPECT_TRUE(state().modified) << "the caller decides what becomes of the changes";
    ui.Answer(kIdCancel);
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::cancelled);
    ui.Answer(kIdYes);
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::saved);
    EXPECT_EQ(TempEnv::ReadFile(path), "new old");
    EXPECT_FALSE(state().modified);
    // A save that does not happen (the Save As dialog cancelled) cancels.
    w().Dispatch(cmd::kNew);
    Type("x");
    ui.Answer(kIdYes);
    ui.AnswerFile(std::nullopt);
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::cancelled);
    EXPECT_TRUE(state().modified);
    state().settings.autoSave = 1;  // answers Yes at once; its cancelled Save As goes on
    ui.AnswerFile(std::nullopt);
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::saved);
    ui.Answer(kIdNo);
    state().settings.autoSave = 0;
    EXPECT_EQ(files().SaveIfUnsure(), SaveAnswer::discarded);
    MarkDiscarded(w().context());
}

TEST_F(LifeCycleTest, OpenPathOpensCancelsOrFails) {
    const std::string a = env.WriteFile("a.txt", "alpha");
    Start();
    EXPECT_EQ(files().OpenPath(a), OpenResult::opened);
    EXPECT_EQ(state().currentFileName, a);
    EXPECT_EQ(Text(), "alpha");
    EXPECT_FALSE(state().modified);
    Type("!");
    ui.Answer(kIdCancel);
    EXPECT_EQ(files().OpenPath(env.work() + "/other.txt"), OpenResult::cancelled);
    EXPECT_EQ(Text(), "!alpha") << "nothing changed";
    EXPECT_EQ(state().currentFileName, a);
    ui.Answer(kIdNo);
    EXPECT_EQ(files().OpenPath(env.work() + "/gone.txt"), OpenResult::failed);
    EXPECT_EQ(ui.log.back().text,
              SystemErrorText(kErrorFileNotFound) + "\n" + env.work() + "/gone.txt");
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_EQ(Text(), "");
    // An empty path: a new, empty document.
    ui.AnswerFile(a);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(files().OpenPath(""), OpenResult::opened);
    EXPECT_TRUE(state().currentFileName.empty());
    EXPECT_EQ(Text(), "");
}

// A reload offered on activation is no command: while Assign F4 waits it reloads, and the
// next menu command is still the one taken.
TEST_F(LifeCycleTest, AReloadOnActivationIsNotTakenByAssignF4) {
    const std::string path = env.WriteFile("watched.txt", "first");
    Start(path);
    WaitForAssignF4();
    const std::uint32_t f4 = state().settings.f4Command;
    env.WriteFile("watched.txt", "second");
    ui.Answer(kIdYes);
    CheckFileOnActivation(w().context());
    EXPECT_EQ(ui.log.back().text, kChangedReloadText);
    EXPECT_EQ(Text(), "second");
    EXPECT_EQ(state().settings.f4Command, f4);
    EXPECT_TRUE(w().f4Capture());
    EXPECT_EQ(w().lastCommand(), cmd::kAssignF4);
    w().Dispatch(cmd::kWordWrap);
    EXPECT_EQ(state().settings.f4Command, cmd::kWordWrap);
}

// Closing the window while Assign F4 waits: Yes to "Save changes..." saves and closes.
TEST_F(LifeCycleTest, SavingOnCloseIsNotTakenByAssignF4) {
    const std::string path = env.WriteFile("a.txt", "text");
    Start(path);
    Type("more ");
    WaitForAssignF4();
    ui.Answer(kIdYes);
    w().close();
    EXPECT_EQ(ui.log.back().text, "Save changes...");
    EXPECT_TRUE(w().destroyed());
    EXPECT_EQ(TempEnv::ReadFile(path), "more text");
}

// The last step a command takes is what F2 repeats, as if it had been a command of its own:
// Reload after File Surf, Save after a save prompt answered Yes, Date/Time after a ".LOG"
// stamp; a drop is no command, and leaves F2 as it was.
TEST_F(LifeCycleTest, TheLastStepOfACommandIsWhatF2Repeats) {
    env.WriteFile("a.txt", "A");
    const std::string b = env.WriteFile("b.txt", "B");
    env.WriteFile("c.txt", "C");
    Start(env.work() + "/a.txt");
    w().Dispatch(cmd::kFileSurf);
    EXPECT_EQ(state().currentFileName, b);
    EXPECT_EQ(w().lastCommand(), cmd::kReload);
    env.WriteFile("b.txt", "B again");
    w().Dispatch(cmd::kRepeat, true);
    Pump();
    EXPECT_EQ(state().currentFileName, b) << "F2 reloads";
    EXPECT_EQ(Text(), "B again");
    Type("x");
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kNew);
    EXPECT_EQ(TempEnv::ReadFile(b), "xB again");
    EXPECT_EQ(w().lastCommand(), cmd::kSave);
    const std::string log = env.WriteFile("diary.txt", ".LOG\r\nfirst");
    ui.AnswerFile(log);
    w().Dispatch(cmd::kOpen);
    EXPECT_EQ(w().lastCommand(), cmd::kDateTime);
    w().DropFiles({b});
    EXPECT_EQ(state().currentFileName, b);
    EXPECT_EQ(w().lastCommand(), cmd::kDateTime) << "a drop is no command";
}

// The ".LOG" stamp is a step of the load, also while Assign F4 waits (a reload on activation
// stamps); an unset launch item posts Explore, a command of its own that F2 repeats.
TEST_F(LifeCycleTest, TheLogStampIsAStepAndAnUnsetLaunchItemACommand) {
    const std::string log = env.WriteFile("diary.txt", ".LOG\r\nfirst");
    Start(log);
    EXPECT_EQ(w().lastCommand(), cmd::kDateTime) << "the stamp is what F2 repeats";
    WaitForAssignF4();
    const std::uint32_t f4 = state().settings.f4Command;
    env.WriteFile("diary.txt", ".LOG\r\nsecond");
    ui.Answer(kIdYes);
    CheckFileOnActivation(w().context());
    EXPECT_EQ(Text().substr(0, 14), ".LOG\r\nsecond\r\n");
    EXPECT_GT(Text().size(), std::string(".LOG\r\nsecond\r\n\r\n").size()) << "stamped";
    EXPECT_EQ(state().settings.f4Command, f4);
    EXPECT_TRUE(w().f4Capture());
    w().Dispatch(cmd::kWordWrap);  // taken: the capture ends

    w().Dispatch(cmd::kLaunchFirst + 1);
    Pump();
    EXPECT_EQ(w().lastCommand(), cmd::kExplore);
    ASSERT_FALSE(shell.calls.empty());
    const std::size_t calls = shell.calls.size();
    w().Dispatch(cmd::kRepeat, true);
    Pump();
    EXPECT_EQ(shell.calls.size(), calls + 1);
    EXPECT_EQ(shell.calls.back().program, "open");
}

// Ctrl+A and Ctrl+V are posted as commands: a waiting Assign F4 takes them.
TEST_F(LifeCycleTest, PostedKeysAreTakenByAssignF4) {
    Start();
    Type("abc");
    WaitForAssignF4();
    EditKeyNotice a{EditKeyNotice::A, true, false, false};
    EXPECT_TRUE(edit().keyFilter(a));
    Pump();
    EXPECT_EQ(state().settings.f4Command, cmd::kSelectAll);
    EXPECT_EQ(edit().GetSelection().end - edit().GetSelection().start, 0) << "taken, not run";
    MarkDiscarded(w().context());
}

}  // namespace
}  // namespace vemlo::test
