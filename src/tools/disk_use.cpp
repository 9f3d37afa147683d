// The Disk Use dialog's model and the scan behind command 10097.
#include "tools/disk_use.h"

#include <algorithm>
#include <cctype>

#include "sys/paths.h"

namespace vemlo {

namespace {
// The tree's text comparison: byte order with ASCII letters compared without case.
bool CaptionLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}
}  // namespace

DiskUseDialog::DiskUseDialog(DiskTree tree)
    : tree_(std::move(tree)),
      sorted_(tree_.folders.size()),
      isSorted_(tree_.folders.size(), 0),
      rows_(tree_.folders.size(), 0) {}

std::vector<std::uint32_t> DiskUseDialog::TopLevel() const {
    if (tree_.folders.empty() || tree_.folders[0].removed) return {};
    return {0};
}

const std::vector<std::uint32_t>& DiskUseDialog::Children(std::uint32_t folder) {
    std::vector<std::uint32_t>& children = sorted_[folder];
    if (isSorted_[folder]) return children;
    isSorted_[folder] = 1;
    const DiskFolder& f = tree_.folders[folder];
    // By the size the caption shows, then by the caption: the order of the captions' text
    // while sizes have four digits, and still by size once they have five or more.
    struct Keyed {
        std::uint64_t megabytes;
        std::string caption;
        std::uint32_t folder;
    };
    std::vector<Keyed> keyed;
    for (std::uint32_t c = f.firstChild; c < f.firstChild + f.childCount; ++c)
        if (!tree_.folders[c].removed)
            keyed.push_back({tree_.folders[c].units / 4096, tree_.Caption(c), c});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.megabytes != b.megabytes) return a.megabytes < b.megabytes;
        return CaptionLess(a.caption, b.caption);
    });
    children.reserve(keyed.size());
    for (const auto& [megabytes, caption, c] : keyed) {
        rows_[c] = static_cast<int>(children.size());
        children.push_back(c);
    }
    return children;
}

int ShowDiskUse(AppContext& context) {
    Ui& ui = context.services.ui;
    const std::string root =
        DiskUseRoot(CurrentDirectory(), context.state.settings.diskUseFolderOnly != 0);
    DiskTree tree;
    {
        WaitCursor wait(ui);
        DiskScan scan(root);
        scan.Start();
        const auto progress = ui.StartProgress("Disk Use");
        do {
            if (progress->Step(static_cast<std::int64_t>(scan.FoldersDone()), 0)) scan.Cancel();
        } while (!scan.Wait(std::chrono::milliseconds(20)));
        if (scan.Cancelled()) return 0;
        tree = scan.TakeTree();
    }
    DiskUseDialog dialog(std::move(tree));
    ui.Run(dialog);
    return 0;
}

}  // namespace vemlo
