// The parts of the program for one Main window, and the table of who runs each command.
#pragma once

#include <memory>

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

class ClipboardTools;
class Documents;
class FindReplace;

// Every part, built for one window; each adds the commands it owns to the table.
class Parts {
  public:
    explicit Parts(AppContext& context);
    ~Parts();
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    void AddCommands(CommandTable& table);
    Documents& documents() { return *documents_; }
    FindReplace& findReplace() { return *findReplace_; }

  private:
    AppContext& context_;
    std::unique_ptr<Documents> documents_;
    std::unique_ptr<ClipboardTools> clipboard_;
    std::unique_ptr<FindReplace> findReplace_;
};

}  // namespace vemlo
