// An ErrorReporter that keeps the texts of the boxes it was asked to show, for tests of code
// below the Ui.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/errors.h"

namespace vemlo::test {

class RecordingReporter : public ErrorReporter {
  public:
    void ShowInformationBox(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

}  // namespace vemlo::test
