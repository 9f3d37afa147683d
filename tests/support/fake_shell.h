// A Shell for tests: records what would have been started.
#pragma once

#include <string>
#include <vector>

#include "platform/shell.h"
#include "sys/errors.h"

namespace vemlo::test {

class FakeShell : public Shell {
  public:
    struct Call {
        std::string program;  // "open" for Open, "print" for Print
        std::vector<std::string> args;
    };
    bool Open(const std::string& target) override {
        calls.push_back({"open", {target}});
        if (!succeed) SetLastError(kErrorFileNotFound);
        return succeed;
    }
    bool Run(const std::string& program, const std::vector<std::string>& args) override {
        calls.push_back({program, args});
        if (!succeed) SetLastError(kErrorFileNotFound);
        return succeed;
    }
    bool Print(const std::string& file, std::string* failure = nullptr) override {
        calls.push_back({"print", {file}});
        if (!succeed) {
            SetLastError(printFailure.empty() ? kErrorNoAssociation : kErrorPrintCommandFailed);
            if (failure) *failure = printFailure;
        }
        return succeed;
    }
    // What a failing print command said (empty: there is none).
    std::string printFailure;
    std::vector<Call> calls;
    bool succeed = true;
};

}  // namespace vemlo::test
