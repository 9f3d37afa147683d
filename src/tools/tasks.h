// The Tasks window (Help menu): the running processes by name; double-click ends one, Enter
// writes every name into the document.
#pragma once

#include <vector>

#include "core/app_state.h"
#include "platform/ui.h"
#include "sys/process_list.h"

namespace vemlo {

inline constexpr std::string_view kTasksTitle = "Double-click to kill a task. Press Enter to save.";

class TasksDialog : public Dialog {
  public:
    explicit TasksDialog(AppContext& context) : context_(context) {}
    std::string_view Kind() const override { return "Tasks"; }
    bool Exec(QWidget* owner) override;

    // Takes the list again (at opening, and half a second after each ending).
    void Fill() { entries_ = SnapshotProcesses(); }
    const std::vector<ProcessEntry>& entries() const { return entries_; }
    // Double-click: ends the entry's process without asking; a refusal shows the last-error
    // box. True when the process was ended.
    bool EndTask(std::size_t index);
    // Enter: every name followed by CR LF replaces the selection, in list order, not recorded
    // for undo; a read-only document takes nothing.
    void WriteNames();

  private:
    AppContext& context_;
    std::vector<ProcessEntry> entries_;
};

// Command 10093. Returns 0.
int ShowTasks(AppContext& context);

}  // namespace vemlo
