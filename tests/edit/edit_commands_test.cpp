// The small commands through the real Main window: the Edit control's own edits, Date/Time,
// Open URL, the website, New Vemlo and Calculator.
#include <sys/stat.h>

#include <cstdlib>

#include "support/app_fixture.h"

namespace vemlo::test {
namespace {

using EditCommandsTest = AppTest;

TEST_F(EditCommandsTest, SmallCommands) {
    Start();
    Type("0123456789");
    w().Dispatch(cmd::kSelectAll);
    EXPECT_EQ(edit().GetSelection().end, 10);
    w().Dispatch(cmd::kDn);
    w().Dispatch(cmd::kDateTime);
    EXPECT_GT(edit().Length(), 12);
    EXPECT_EQ(edit().TextRange(10, 11).size(), 1u);
    w().Dispatch(cmd::kUndo);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), "0123456789");
    // Open URL: the selection goes to the desktop's opener; 260 bytes or more are refused.
    edit().SetSelection(0, 4);
    w().Dispatch(cmd::kOpenUrl);
    ASSERT_FALSE(shell.calls.empty());
    EXPECT_EQ(shell.calls.back().args, std::vector<std::string>{"0123"});
    Type(std::string(300, 'u'));
    edit().SetSelection(0, 290);
    w().Dispatch(cmd::kOpenUrl);
    EXPECT_EQ(ui.log.back().text, SystemErrorText(kErrorInvalidFunction));
    w().Dispatch(cmd::kWebsite);
    EXPECT_EQ(shell.calls.back().args, std::vector<std::string>{"https://vemlo.org/"});
    w().Dispatch(cmd::kNewVemlo);
    EXPECT_EQ(shell.calls.back().program, "/opt/vemlo/bin/vemlo");
    EXPECT_TRUE(shell.calls.back().args.empty());
}

TEST_F(EditCommandsTest, CalculatorIsUnavailableWithoutAProgram) {
    Start();
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", env.work().c_str(), 1);
    w().Dispatch(cmd::kCalculator);
    EXPECT_NE(ui.log.back().text.find("Calculator is unavailable"), std::string::npos);
    const std::string fake = env.WriteFile("xcalc", "#!/bin/sh\n");
    chmod(fake.c_str(), 0755);
    w().Dispatch(cmd::kCalculator);
    EXPECT_EQ(shell.calls.back().program, fake);
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace vemlo::test
