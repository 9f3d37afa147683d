// Disk Use: the dialog's captions and order, the root of the scan, and the command through
// the Main window.
#include "tools/disk_use.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "support/app_fixture.h"
#include "support/test_files.h"
#include "sys/paths.h"

namespace vemlo::test {
namespace {

namespace fs = std::filesystem;

// Scans real folders below a root made for the test and checks how the dialog turns the result
// into captions, order and tree rows. Tests first make folders and sized files, then scan, since
// the dialog works on a finished DiskScan result. Folders are known by number, with 0 as the root
// of the scan. The later tests go through the command, with the dialog answered by `ui`, and
// through the real window, driven from a timer.
class DiskUseTest : public AppTest {
  protected:
    DiskUseTest() : root(MakeScanRoot(env.root())) {}
    std::string Make(const std::string& folder) { return MakeScanFolder(root, folder); }
    std::string root;
};

TEST_F(DiskUseTest, CaptionsAndTheOrderOnExpansion) {
    // Sizes are shifted by 20 to give whole megabytes. The larger ones start as 64-bit values, as
    // 10000 << 20 doesn't fit in 32 bits.
    for (const auto& [name, size] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"b_middle", 3u << 20},
             {"B_one", 1u << 20},
             {"a_one", 1u << 20},
             {"c_tiny", 10},
             {"z_large", std::uint64_t{10000} << 20},
             {"e_larger", std::uint64_t{11508} << 20},
             {"y_mid", std::uint64_t{1561} << 20}})
        WriteSized(Make(name) + "/f", size);
    // This megabyte lies two levels down and must count in each folder above it: b_middle shows 3
    // + 1 = 4, and "deep", with no file of its own, shows 1.
    WriteSized(Make("b_middle/deep/er") + "/f", 1u << 20);
    DiskUseDialog dialog(DiskScan::Run(root));
    ASSERT_EQ(dialog.TopLevel(), std::vector<std::uint32_t>{0});
    // The root sums the whole tree: 4 + 1 + 1 + 10000 + 11508 + 1561 = 23075. The 10 bytes of
    // c_tiny don't make up a megabyte and show as 0000MB.
    EXPECT_EQ(dialog.Caption(0), "23075MB - " + root);
    std::vector<std::string> captions;
    for (std::uint32_t c : dialog.Children(0)) captions.push_back(dialog.Caption(c));
    // By size, also past four digits (as text 11508MB would come before 1561MB); equal sizes
    // in text order without case (a_one before B_one).
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "0000MB - " + root + "/c_tiny",
                            "0001MB - " + root + "/a_one",
                            "0001MB - " + root + "/B_one",
                            "0004MB - " + root + "/b_middle",
                            "1561MB - " + root + "/y_mid",
                            "10000MB - " + root + "/z_large",
                            "11508MB - " + root + "/e_larger",
                        }));
    // Row 3 is b_middle, after c_tiny and the two folders of 1 MB. RowOf() must lead back from the
    // folder's number to the same row.
    const std::uint32_t middle = dialog.Children(0)[3];
    EXPECT_EQ(dialog.RowOf(middle), 3);
    ASSERT_EQ(dialog.Children(middle).size(), 1u);
    const std::uint32_t deep = dialog.Children(middle)[0];
    EXPECT_EQ(dialog.Caption(deep), "0001MB - " + root + "/b_middle/deep");
    EXPECT_EQ(dialog.Caption(dialog.Children(deep)[0]), "0001MB - " + root + "/b_middle/deep/er");
}

TEST_F(DiskUseTest, RootOfTheScan) {
    Make("sub/folder");
    const std::string sub = root + "/sub/folder";
    EXPECT_EQ(DiskUseRoot(sub, true), sub);
    // The whole file system: the top folder of the same device.
    const std::string top = DiskUseRoot(sub, false);
    struct stat a {
    }, b{};
    // Both calls must succeed, or the device numbers compared below would still be the zeros the
    // structs start with.
    ASSERT_EQ(stat(sub.c_str(), &a), 0);
    ASSERT_EQ(stat(top.c_str(), &b), 0);
    EXPECT_EQ(a.st_dev, b.st_dev);
    EXPECT_TRUE(sub.starts_with(top));
    // Unless the climb ended at "/", the folder above the top must lie on another device;
    // otherwise it stopped too early. `b` is reused for that parent.
    if (top != "/") {
        ASSERT_EQ(stat(FolderOf(top).c_str(), &b), 0);
        EXPECT_NE(a.st_dev, b.st_dev);
    }
    // The top of a file system is scanned whole, folder only or not.
    EXPECT_EQ(DiskUseRoot(top, true), top);
    // A folder that cannot be listed leaves an empty tree.
    DiskUseDialog missing(DiskScan::Run(root + "/no such folder"));
    EXPECT_TRUE(missing.TopLevel().empty());
}

TEST_F(DiskUseTest, TheCommandScansTheCurrentFolderAndCanBeCancelled) {
    WriteSized(Make("x") + "/f", 2u << 20);
    Start();
    // Limits the scan to the current folder, which is therefore set to the test's root before the
    // command runs.
    state().settings.diskUseFolderOnly = 1;
    ASSERT_TRUE(SetCurrentDirectory(root));
    std::vector<std::string> captions;
    // The captions are copied out while the dialog is at hand, as the command owns it and the test
    // sees it only in this callback.
    ui.AnswerDialog<DiskUseDialog>([&](DiskUseDialog& d) {
        for (std::uint32_t f : d.TopLevel()) {
            captions.push_back(d.Caption(f));
            for (std::uint32_t c : d.Children(f)) captions.push_back(d.Caption(c));
        }
        return false;
    });
    EXPECT_EQ(w().Dispatch(cmd::kDiskUse), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"0002MB - " + root, "0002MB - " + root + "/x"}));
    // The wait state must be back at zero after a full run, and below after a cancelled one too.
    EXPECT_EQ(ui.waitDepth, 0);

    // Cancel in the progress window: no dialog.
    ui.log.clear();
    // The step count goes on from the first run, so the stop is set relative to it and falls on
    // the first step of this second scan.
    ui.stopProgressAtStep = ui.progressSteps + 1;
    EXPECT_EQ(w().Dispatch(cmd::kDiskUse), 0);
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST_F(DiskUseTest, TheWindowShowsTheRootExpandedWithItsFoldersInOrder) {
    WriteSized(Make("big") + "/f", 2u << 20);
    WriteSized(Make("small/inner") + "/f", 1u << 20);
    Start();
    DiskUseDialog d(DiskScan::Run(root));
    std::vector<std::string> rows;
    bool innerShown = false;
    // Exec() blocks until the dialog closes, so the checks are queued first and run inside its
    // event loop. Escape comes last because it ends that loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Disk Use");
        auto* tree = dialog->findChild<QTreeView*>("tree105");
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(dialog->focusWidget(), tree);
        const QModelIndex top = tree->model()->index(0, 0, {});
        EXPECT_TRUE(tree->isExpanded(top));
        rows.push_back(top.data().toString().toStdString());
        for (int r = 0; r < tree->model()->rowCount(top); ++r)
            rows.push_back(tree->model()->index(r, 0, top).data().toString().toStdString());
        // Expanding "small" shows its folder, whose parent is "small" again.
        const QModelIndex small = tree->model()->index(0, 0, top);
        tree->expand(small);
        const QModelIndex inner = tree->model()->index(0, 0, small);
        // The full path in the caption shows that the right folder was reached, and the parent
        // check that the model finds its way back up to the same index.
        innerShown = inner.data().toString().endsWith("/small/inner") &&
                     tree->model()->parent(inner) == small;
        QTest::keyClick(tree, Qt::Key_Escape);
    });
    // Escape makes Exec() return false. In the rows, "small" with 1 MB comes before "big" with 2
    // MB, so size and not name decides.
    EXPECT_FALSE(d.Exec(&w()));
    EXPECT_EQ(rows, (std::vector<std::string>{"0003MB - " + root, "0001MB - " + root + "/small",
                                              "0002MB - " + root + "/big"}));
    EXPECT_TRUE(innerShown);
}

}  // namespace
}  // namespace vemlo::test
