// A change this program makes to a file on disk (a Direct operation, new file times) while a
// document holds that file: the document's record of the file follows it, so Save does not
// take our own change for another program's. A file another program had already changed
// stays changed in the record.
#pragma once

#include <string>

#include "core/app_state.h"
#include "sys/files.h"

namespace vemlo {

class OwnChange {
  public:
    OwnChange(AppState& state, std::string path)
        : state_(state),
          path_(std::move(path)),
          ours_(state.fileIdentity.exists && IdentityOf(path_) == state.fileIdentity) {}
    ~OwnChange() {
        if (ours_) state_.fileIdentity = IdentityOf(path_);
    }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

  private:
    AppState& state_;
    std::string path_;
    bool ours_;
};

}  // namespace vemlo
