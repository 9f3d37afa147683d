// Starting programs: argument vectors, failures as last errors, the PATH search.
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "support/temp_env.h"
#include "sys/errors.h"

namespace vemlo {
namespace {

TEST(Shell, RunPassesEachArgumentAsItIs) {
    test::TempEnv env;
    // The script writes each argument followed by a bar into a file beside itself, so the recorded
    // text shows where one argument ends and the next begins.
    const std::string script =
        env.WriteFile("record.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out\"\n");
    chmod(script.c_str(), 0755);
    QtShell shell;
    // Blanks, quotes and shell characters stay inside their argument.
    ASSERT_TRUE(shell.Run(script, {"a b", "\"q\"", "$(touch pwned)", ";"}));
    QElapsedTimer t;
    t.start();
    // The program may still be running when Run returns, so the test polls for the bar after the
    // last argument, for five seconds at most. Waiting only for the file to exist could catch it
    // half written.
    while (!test::TempEnv::ReadFile(script + ".out").ends_with(";|") && t.elapsed() < 5000)
        usleep(10000);
    EXPECT_EQ(test::TempEnv::ReadFile(script + ".out"), "a b|\"q\"|$(touch pwned)|;|");
    // A shell expanding the third argument would have run touch instead of passing the text on.
    EXPECT_FALSE(access((env.work() + "/pwned").c_str(), F_OK) == 0);
}

TEST(Shell, FailuresLeaveTheirErrorCode) {
    test::TempEnv env;
    QtShell shell;
    EXPECT_FALSE(shell.Run(env.work() + "/missing", {}));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    // This file exists but has no execute permission, which must be told apart from the missing
    // file above.
    const std::string plain = env.WriteFile("plain", "not a program");
    chmod(plain.c_str(), 0644);
    EXPECT_FALSE(shell.Run(plain, {}));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(Shell, FindProgramOnPathTakesTheFirstFound) {
    test::TempEnv env;
    const std::string second = env.WriteFile("second", "");
    chmod(second.c_str(), 0755);
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The root directory is searched first and holds neither name, so the search has to go on to
    // the work directory. PATH belongs to the whole process, so the old value is put back at the
    // end.
    setenv("PATH", (env.root() + ":" + env.work()).c_str(), 1);
    EXPECT_EQ(FindProgramOnPath({"first", "second"}), second);
    EXPECT_EQ(FindProgramOnPath({"none"}), "");
    setenv("PATH", saved.c_str(), 1);
}

TEST(Shell, PrintRunsLpWithTheFileOrSaysThereIsNone) {
    test::TempEnv env;
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    QtShell shell;
    // With PATH reduced to a directory that has no lp, an lp installed on the machine cannot be
    // found.
    setenv("PATH", env.root().c_str(), 1);
    EXPECT_FALSE(shell.Print("/tmp/some file.txt"));
    EXPECT_EQ(GetLastError(), kErrorNoAssociation);

    const std::string lp = env.WriteFile("lp", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out\"\n");
    chmod(lp.c_str(), 0755);
    setenv("PATH", env.work().c_str(), 1);
    // The blanks, the semicolon and the $(x) in the name must reach lp as one argument, so exactly
    // one bar is expected in the record.
    const std::string file = env.WriteFile("a letter; $(x).txt", "text");
    EXPECT_TRUE(shell.Print(file));
    setenv("PATH", saved.c_str(), 1);
    QElapsedTimer t;
    t.start();
    while (!test::TempEnv::ReadFile(lp + ".out").ends_with("|") && t.elapsed() < 5000)
        usleep(10000);
    EXPECT_EQ(test::TempEnv::ReadFile(lp + ".out"), file + "|");
}

TEST(Shell, AFailingLpIsReportedWithWhatItSaidAndItsStatus) {
    test::TempEnv env;
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    QtShell shell;
    // The report is what lp wrote, on either output, followed by a line with its exit status. With
    // no output the status line stands alone, and a process killed by a signal has no exit status
    // to give.
    const struct {
        const char* script;
        const char* report;
    } cases[] = {
        {"#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n",
         "lp: Error - No default destination.\nlp exit status 1"},
        {"#!/bin/sh\necho 'said on the output'\nexit 3\n", "said on the output\nlp exit status 3"},
        {"#!/bin/sh\nexit 2\n", "lp exit status 2"},
        {"#!/bin/sh\nkill -9 $$\n", "lp ended abnormally"},
    };
    setenv("PATH", env.work().c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string lp = env.WriteFile("lp", c.script);
        chmod(lp.c_str(), 0755);
        std::string failure;
        // Reset for each case, so that the code read below cannot be left over from the case
        // before.
        SetLastError(kErrorSuccess);
        EXPECT_FALSE(shell.Print(env.work() + "/a.txt", &failure));
        EXPECT_EQ(GetLastError(), kErrorPrintCommandFailed);
        EXPECT_EQ(failure, c.report);
    }
    // Output from an lp that exits with 0 is no failure, so the string must stay empty. The last
    // case left kErrorPrintCommandFailed as the last error, so the success code below has to have
    // been set since.
    const std::string lp = env.WriteFile("lp", "#!/bin/sh\necho 'request id is x-1 (1 file(s))'\n");
    chmod(lp.c_str(), 0755);
    std::string failure;
    EXPECT_TRUE(shell.Print(env.work() + "/a.txt", &failure));
    EXPECT_EQ(failure, "");
    EXPECT_EQ(GetLastError(), kErrorSuccess);
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace vemlo
