// Tests under a real X server: Xvfb started for one test, and the test run again in a child
// process on it (its failures are the test's).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <initializer_list>
#include <string>

namespace vemlo::test {

// An X server of our own for one test; it goes (and every client with it) with the object.
class Xvfb {
  public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display number it took once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        display_ = ":" + number;
        return pid_ > 0 && !number.empty();
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

inline bool OnX() {
    return QGuiApplication::platformName() == "xcb";
}

inline bool Installed(const char* program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Runs the current test again on a fresh X server, where the programs named are needed too.
inline void RunThisTestOnX(std::initializer_list<const char*> programs = {}) {
    if (!Installed("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    for (const char* program : programs)
        if (!Installed(program)) GTEST_SKIP() << "needs " << program;
    Xvfb server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("DISPLAY", QString::fromStdString(server.display()));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace vemlo::test
