// The Disk Use dialog's view: a tree over the model, built as folders are expanded.
#include <QAbstractItemModel>
#include <QDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/text.h"
#include "tools/disk_use.h"
#include "tools/tool_dialogs.h"

namespace vemlo {

namespace {
// Each index carries its folder's number.
class FolderModel : public QAbstractItemModel {
  public:
    explicit FolderModel(DiskUseDialog& dialog) : dialog_(dialog) {}

    // The folder's number goes into the index as its internal id. Asking for a child runs
    // Children, which sorts that folder the first time and records the row of each shown child.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0 || row < 0) return {};
        if (!parent.isValid()) {
            const auto top = dialog_.TopLevel();
            return row < static_cast<int>(top.size()) ? createIndex(row, 0, top[row])
                                                      : QModelIndex();
        }
        const auto& children = dialog_.Children(Folder(parent));
        return row < static_cast<int>(children.size()) ? createIndex(row, 0, children[row])
                                                       : QModelIndex();
    }
    // Folder 0 is the root and has no parent. For folder 7 inside folder 3 under the root, the
    // result is folder 3 at RowOf(3), a row filled in when the root's children were asked for,
    // which must happen before any index below folder 3 exists.
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid()) return {};
        const std::uint32_t folder = Folder(child);
        if (folder == 0) return {};
        const std::uint32_t up = dialog_.tree().folders[folder].parent;
        return createIndex(up == 0 ? 0 : dialog_.RowOf(up), 0, up);
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return static_cast<int>(dialog_.TopLevel().size());
        return static_cast<int>(dialog_.Children(Folder(parent)).size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return DecodeFileName(dialog_.Caption(Folder(index)));
    }

  private:
    // Call it for valid indexes only: an invalid one has id 0 and would pass for the root.
    static std::uint32_t Folder(const QModelIndex& index) {
        return static_cast<std::uint32_t>(index.internalId());
    }
    // Must outlive the model; Exec meets this by making the model a local of the dialog's own
    // method.
    DiskUseDialog& dialog_;
};
}  // namespace

// Runs until the window is closed. The result is false however it ends, since the tree is only
// looked at and there is no choice to report.
bool DiskUseDialog::Exec(QWidget* owner) {
    const QFont font = ToolDialogFont();
    QDialog dialog(owner, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    dialog.setObjectName("diskuse");
    dialog.setWindowTitle(QStringLiteral("Disk Use"));
    dialog.setFont(font);
    dialog.resize(DialogUnitsSize(font, 220, 220));
    FolderModel model(*this);
    auto* tree = new QTreeView(&dialog);
    tree->setObjectName("tree105");
    tree->setHeaderHidden(true);
    // Lets the view measure one row for all, which matters with many folders.
    tree->setUniformRowHeights(true);
    tree->setModel(&model);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree);
    // The column follows its contents and is not stretched, so long paths can be scrolled to.
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(false);
    // There is no top row when the root was removed from the tree; the window then opens empty.
    if (model.rowCount({}) > 0) tree->expand(model.index(0, 0, {}));
    tree->setFocus();
    CenterOnScreen(&dialog, owner);
    dialog.exec();
    return false;
}

}  // namespace vemlo
