// The vemlo program itself, started as a process offscreen: it opens its window, answers
// another instance, and stores its settings when it is closed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/instances.h"
#include "settings/settings_record.h"
#include "support/temp_env.h"
#include "sys/registry.h"

namespace vemlo::test {
namespace {

class BinaryTest : public ::testing::Test {
  protected:
    void StartProgram(QProcess& process, const QStringList& args = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(e);  // HOME and XDG folders are the test's (TempEnv)
        process.start(VEMLO_BINARY, args);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // The running instances, waiting until there are `count` of them.
    std::vector<Instances::Peer> WaitForInstances(Instances& self, std::size_t count) {
        QElapsedTimer t;
        t.start();
        std::vector<Instances::Peer> peers;
        while (t.elapsed() < 15000) {
            peers = self.Others();
            if (peers.size() >= count) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return peers;
    }
    // Waits for the program to end; it may have ended already, while an exchange with it ran
    // the event loop (QProcess::waitForFinished is false then).
    static bool Finished(QProcess& process, int timeoutMs) {
        return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
    }
    TempEnv env;
};

TEST_F(BinaryTest, StartsAnswersAndStoresItsSettingsWhenClosed) {
    const std::string file = env.WriteFile("a.txt", "hello");
    QProcess program;
    StartProgram(program, {QString::fromStdString(file)});
    Instances self;
    const auto peers = WaitForInstances(self, 1);
    ASSERT_EQ(peers.size(), 1u) << "the program never listened";
    EXPECT_EQ(peers[0].pid, program.processId());
    const std::optional<bool> agreed = self.QueryEndSession(peers[0]);
    ASSERT_TRUE(agreed.has_value());
    EXPECT_TRUE(*agreed) << "an unmodified document agrees to end";
    EXPECT_TRUE(self.Close(peers[0]));
    ASSERT_TRUE(Finished(program, 10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    char buffer[400];
    std::uint32_t size = sizeof buffer;
    ASSERT_TRUE(Registry().ReadValue(RegistryRoot::CurrentUser, kProgramKey, kSettingsValueName,
                                     buffer, &size));
    EXPECT_EQ(size, kSettingsStoredSize);
    std::string recent;
    EXPECT_TRUE(Registry().ReadString(RegistryRoot::CurrentUser, kProgramKey, "30001", recent));
    EXPECT_EQ(recent, file);
}

TEST_F(BinaryTest, ASingleInstanceStartReplacesTheRunningOne) {
    SettingsRecord record{};
    record.singleInstance = 1;
    record.f4Command = 10016;
    Registry registry;
    SaveSettings(registry, record);
    QProcess first;
    StartProgram(first);
    Instances self;
    ASSERT_EQ(WaitForInstances(self, 1).size(), 1u);
    QProcess second;
    StartProgram(second);
    // The first closes (unmodified, it agrees) and the second takes over.
    ASSERT_TRUE(Finished(first, 15000));
    EXPECT_EQ(first.exitCode(), 0);
    const auto peers = WaitForInstances(self, 1);
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].pid, second.processId());
    self.QueryEndSession(peers[0]);
    self.Close(peers[0]);
    ASSERT_TRUE(Finished(second, 10000));
    EXPECT_EQ(second.exitCode(), 0);
}

}  // namespace
}  // namespace vemlo::test
