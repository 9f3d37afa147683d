// Disk Use (Help menu): the folder-size tree of the current folder's file system, or of the
// current folder only (`diskUseFolderOnly`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/ui.h"
#include "sys/disk_scan.h"

namespace vemlo {

// The Disk Use dialog over a finished scan: one top-level item (the root, unless it could
// not be listed), each folder captioned "%04luMB - <full path>". A folder's children are
// put in order when it is expanded: by the size shown, smallest first, then by caption
// without case; the order then stays.
class DiskUseDialog : public Dialog {
  public:
    explicit DiskUseDialog(DiskTree tree);
    std::string_view Kind() const override { return "Disk Use"; }
    bool Exec(QWidget* owner) override;

    const DiskTree& tree() const { return tree_; }
    // The top-level items: the root, or none.
    std::vector<std::uint32_t> TopLevel() const;
    // The shown subfolders of a folder, sorted as on expansion.
    const std::vector<std::uint32_t>& Children(std::uint32_t folder);
    // The row of a shown folder under its parent (after its parent's children were asked).
    int RowOf(std::uint32_t folder) const { return rows_[folder]; }
    std::string Caption(std::uint32_t folder) const { return tree_.Caption(folder); }

  private:
    DiskTree tree_;
    std::vector<std::vector<std::uint32_t>> sorted_;
    std::vector<std::uint8_t> isSorted_;
    std::vector<int> rows_;
};

// Command 10097: scans (with the wait cursor and a progress window that can cancel it), then
// shows the dialog. Returns 0.
int ShowDiskUse(AppContext& context);

}  // namespace vemlo
