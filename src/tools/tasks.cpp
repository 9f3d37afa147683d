// The Tasks window's model and command 10093.
#include "tools/tasks.h"

#include "platform/edit_control.h"

namespace vemlo {

// Ends a listed process, writes the names into the document and runs the window, all from the one
// snapshot in entries_.
bool TasksDialog::EndTask(std::size_t index) {
    if (index >= entries_.size()) return false;
    if (EndProcess(entries_[index])) return true;
    context_.services.ui.ShowLastErrorBox();
    return false;
}

void TasksDialog::WriteNames() {
    if (context_.edit.IsReadOnly()) return;
    std::string lines;
    for (const ProcessEntry& e : entries_) lines += e.name + "\r\n";
    context_.edit.ReplaceSelection(lines, false);
}

int ShowTasks(AppContext& context) {
    TasksDialog dialog(context);
    // Exec first shows entries_ as it finds it, so the list is filled beforehand.
    dialog.Fill();
    context.services.ui.Run(dialog);
    return 0;
}

}  // namespace vemlo
