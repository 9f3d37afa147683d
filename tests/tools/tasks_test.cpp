// The Tasks window: the list from /proc, ending a process, writing the names.
#include "tools/tasks.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "platform/edit_control.h"
#include "support/app_fixture.h"
#include "support/sleeping_child.h"
#include "sys/errors.h"

namespace vemlo::test {
namespace {

// Tests the task list against the live process table, with a sleeping child as the process that
// may be ended. Tests fill a TasksDialog, find the child by its id and turn its place in the list
// into the index that EndTask() takes. Others write the names into the editor or work the real
// window from a timer.
class TasksTest : public AppTest {
  protected:
    // Ends the child when a test stops early. A test that has already waited for the child sets
    // `child` to -1, because the system may give the old id to another process.
    ~TasksTest() override { EndChild(child); }
    void StartChild() { child = StartSleepingChild(); }
    static const ProcessEntry* Find(const std::vector<ProcessEntry>& list, pid_t pid) {
        return FindProcess(list, pid);
    }
    std::string Text() { return edit().TextRange(0, edit().Length()); }
    pid_t child = -1;
};

TEST_F(TasksTest, ListsThisProcessAndAChildThenEndsTheChild) {
    StartChild();
    Start();
    ui.AnswerDialog<TasksDialog>([&](TasksDialog& d) {
        const auto& list = d.entries();
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                                   [](const auto& a, const auto& b) { return a.pid < b.pid; }));
        // The test's own process must be listed under the name of its program, "test_tools".
        const ProcessEntry* self = Find(list, getpid());
        const ProcessEntry* sleeper = Find(list, child);
        EXPECT_TRUE(self && self->name == "test_tools");
        if (!sleeper) {
            ADD_FAILURE() << "the child is not listed";
            return false;
        }
        EXPECT_EQ(sleeper->name, "sleep");
        // The kernel's threads are not programs: kthreadd (id 2, where we can see it) is not
        // listed.
        if (ProcessName(2) == "kthreadd") {
            EXPECT_EQ(Find(list, 2), nullptr);
        }
        // Find() returns a pointer into the list, so its distance from the start is the row.
        const auto index = static_cast<std::size_t>(sleeper - list.data());
        EXPECT_TRUE(d.EndTask(index));
        int status = 0;
        // A killed child stays in /proc as a zombie until its parent waits for it. Without this
        // call the Fill() below could still find it.
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        child = -1;
        d.Fill();
        EXPECT_EQ(Find(d.entries(), sleeper->pid), nullptr);
        return false;
    });
    EXPECT_EQ(w().Dispatch(cmd::kTasks), 0);
    EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(TasksTest, AnEndedOrReusedProcessIsRefusedWithTheErrorText) {
    StartChild();
    Start();
    TasksDialog d(w().context());
    d.Fill();
    const ProcessEntry* listed = Find(d.entries(), child);
    ASSERT_NE(listed, nullptr);
    const auto index = static_cast<std::size_t>(listed - d.entries().data());

    // The same id with another start time is another process: it is left alone.
    ProcessEntry stranger = *listed;
    // An id alone doesn't identify a process, as ids are reused; the start time tells two owners
    // of one id apart.
    stranger.startTime += 1;
    EXPECT_FALSE(EndProcess(stranger));
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(kill(child, 0), 0);

    // The listed process ended meanwhile.
    kill(child, SIGKILL);
    // Waiting removes the zombie, so the id no longer exists when EndTask() uses the entry from
    // the earlier Fill().
    waitpid(child, nullptr, 0);
    child = -1;
    EXPECT_FALSE(d.EndTask(index));
    const std::string text = SystemErrorText(ErrorCodeFromErrno(ESRCH));
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{text});
}

TEST_F(TasksTest, EnterWritesEveryNameWithCrLfOverTheSelection) {
    Start();
    Type("keep [old] keep");
    // Characters 5 up to 10 are "[old]", the part the names must replace. The spaces on both sides
    // stay.
    edit().SetSelection(5, 10);
    TasksDialog d(w().context());
    d.Fill();
    ASSERT_FALSE(d.entries().empty());
    std::string names;
    for (const ProcessEntry& e : d.entries()) names += e.name + "\r\n";
    // Cleared after the typing, so that the flag checked below can only come from WriteNames().
    state().modified = false;
    d.WriteNames();
    EXPECT_EQ(Text(), "keep " + names + " keep");
    EXPECT_TRUE(state().modified);
    // Not recorded for undo.
    EXPECT_FALSE(edit().CanUndo());

    // A read-only document takes nothing.
    const std::string before = Text();
    // The command switches the state, so the result is asserted before the write is tried.
    w().Dispatch(cmd::kReadOnly);
    ASSERT_TRUE(edit().IsReadOnly());
    d.WriteNames();
    EXPECT_EQ(Text(), before);
}

TEST_F(TasksTest, TheWindowEndsADoubleClickedTaskAndWritesTheNamesOnEnter) {
    StartChild();
    Start();
    TasksDialog d(w().context());
    d.Fill();
    bool ended = false;
    int shown = -1;
    // Queued before Exec(), which blocks; the lambda runs once the dialog has its event loop, and
    // its Escape at the end lets Exec() return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), kTasksTitle);
        auto* list = dialog->findChild<QListWidget*>("list104");
        ASSERT_NE(list, nullptr);
        shown = list->count();
        EXPECT_EQ(shown, static_cast<int>(d.entries().size()));
        const ProcessEntry* sleeper = Find(d.entries(), child);
        ASSERT_NE(sleeper, nullptr);
        const int row = static_cast<int>(sleeper - d.entries().data());
        EXPECT_EQ(list->item(row)->text(), "sleep");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The row may be out of sight in a long list. It is scrolled into view first, as the
        // clicks go to the viewport at the item's position there.
        list->scrollToItem(list->item(row));
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        int status = 0;
        // Polls for up to 200 x 10 ms, about two seconds, without blocking. A successful waitpid()
        // also reaps the child, so it can drop out of the list.
        for (int i = 0; i < 200 && !ended; ++i, usleep(10000))
            ended = waitpid(child, &status, WNOHANG) == child && WIFSIGNALED(status);
        if (ended) child = -1;
        // The list is taken again half a second later (waited for, as a busy machine may
        // run the timer late).
        const auto listed = [&] {
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole).toUInt() == sleeper->pid) return true;
            return false;
        };
        // Unlike the usleep() loop above, qWaitFor() processes events, which the dialog's timer
        // needs in order to fire.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(); }, 10000));
        // Return writes the names and leaves the window open, so Escape is needed to close it.
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    d.Exec(&w());
    EXPECT_GT(shown, 1);
    EXPECT_TRUE(ended);
    std::string names;
    for (const ProcessEntry& e : d.entries()) names += e.name + "\r\n";
    EXPECT_EQ(Text(), names);
}

}  // namespace
}  // namespace vemlo::test
