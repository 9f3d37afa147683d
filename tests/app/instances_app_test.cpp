// Two Main windows with their own instance sockets: the single-instance rule and the
// secondary instance that stores nothing.
#include <QElapsedTimer>
#include <QProcess>

#include "app/startup.h"
#include "platform/instances.h"
#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

// Runs two Main windows in one process to test what a second start does while a first is running.
// Both share the registry, user interface and shell of the fixture, but each has its own
// Instances, through which they find and question each other. A test stores the record, attaches
// the first socket, calls Start and then StartSecond, whose exit code and window show the outcome.
// One test starts the real binary as the second program instead.
class InstanceAppTest : public AppTest {
  protected:
    void StoreRecord(bool singleInstance) {
        SettingsRecord r{};
        r.f4Command = cmd::kHelpTopics;
        r.singleInstance = singleInstance;
        SaveSettings(*registry, r);
    }
    // Starts a second program in this process, with its own instance socket.
    std::unique_ptr<MainWindow> StartSecond(int* code) {
        // The services hold only a plain pointer to the socket, so the fixture owns both and keeps
        // them for as long as the window may use them.
        secondInstances = std::make_unique<Instances>();
        secondServices = std::make_unique<Services>(
            Services{ui, keys, *registry, shell, secondInstances.get(), "vemlo"});
        auto second = StartMainWindow(*secondServices, "", code);
        Pump();
        return second;
    }
    void TearDown() override {
        // The window is null when its start was refused, and already destroyed when the test
        // closed it. Clearing the modified mark keeps the close from asking about unsaved text.
        if (second && !second->destroyed()) {
            second->state().modified = false;
            second->close();
        }
    }

    Instances firstInstances;
    // Members are destroyed in reverse order: the window first, then its services, then the socket
    // they point to.
    std::unique_ptr<Instances> secondInstances;
    std::unique_ptr<Services> secondServices;
    std::unique_ptr<MainWindow> second;
};

TEST_F(InstanceAppTest, CancelAtTheRunningInstancesPromptEndsTheNewStart) {
    StoreRecord(true);
    services->instances = &firstInstances;
    ASSERT_TRUE(Start());
    Type("unsaved");
    ui.Answer(kIdCancel);
    // Starts at a value neither outcome uses, so the 1 expected below must have been written by
    // the start.
    int code = -1;
    second = StartSecond(&code);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(w().destroyed());
    EXPECT_TRUE(state().modified);
    ASSERT_FALSE(ui.log.empty());
    EXPECT_EQ(ui.log.back().text, "Save changes...");
}

TEST_F(InstanceAppTest, TheProgramStartedAgainEndsWithOneWhenThePromptIsCancelled) {
    StoreRecord(true);
    services->instances = &firstInstances;
    ASSERT_TRUE(Start());
    Type("unsaved");
    ui.Answer(kIdCancel);
    QProcess program;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(e);
    program.start(VEMLO_BINARY, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // This window answers while the new start waits for it.
    QElapsedTimer t;
    t.start();
    // Events have to run here while waiting: a plain blocking wait would leave the new program's
    // question unanswered, as this same thread must reply to it.
    while (program.state() != QProcess::NotRunning && t.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(program.state(), QProcess::NotRunning);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_FALSE(w().destroyed());
    ASSERT_FALSE(ui.log.empty());
    EXPECT_EQ(ui.log.back().text, "Save changes...");
}

TEST_F(InstanceAppTest, TheNewStartTakesOverWithTheSettingsJustSaved) {
    StoreRecord(true);
    services->instances = &firstInstances;
    ASSERT_TRUE(Start());
    w().Dispatch(cmd::kWordWrap);  // only in the running instance's memory so far
    int code = -1;
    second = StartSecond(&code);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(w().destroyed()) << "the running instance was closed";
    EXPECT_FALSE(second->state().secondaryInstance);
    // The value can only arrive through the registry, so the first window must store it on closing
    // before the second loads its settings.
    EXPECT_EQ(second->state().settings.wordWrapOff, 1);
}

TEST_F(InstanceAppTest, WithoutSingleInstanceTheSecondStoresNothing) {
    StoreRecord(false);
    services->instances = &firstInstances;
    ASSERT_TRUE(Start());
    int code = -1;
    second = StartSecond(&code);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->state().secondaryInstance);
    // Taken before the second window changes word wrap, so anything it stored on exit would show
    // as a difference.
    const std::string before = StoredSettings();
    second->Dispatch(cmd::kWordWrap);
    second->Dispatch(cmd::kExit);
    Pump();
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(StoredSettings(), before);
    EXPECT_FALSE(w().destroyed());
}

}  // namespace
}  // namespace vemlo::test
