// The CLIPS dialog's Qt view: a tool window of 200 x 194 dialog units, centred over the
// window, filled by one list.
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "clip/clips_dialog.h"
#include "core/dialog_units.h"
#include "platform/text.h"

namespace vemlo {

namespace {

// Enter on the list chooses the line (the list would otherwise only activate it).
class ClipList : public QListWidget {
  public:
    using QListWidget::QListWidget;
    std::function<void()> onEnter;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

}  // namespace

bool ClipsDialog::Exec(QWidget* owner) {
    QDialog dialog(owner, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    dialog.setObjectName("clips");
    dialog.setWindowTitle("Press Enter, Double-click or Right-click");
    dialog.resize(DialogUnits(dialog.font()).Size(200, 194));

    auto* list = new ClipList(&dialog);
    list->setObjectName("list444");
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A line longer than the list is cut at its edge, as the list has no horizontal bar.
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int i = 0; i < count(); ++i) list->addItem(DecodeText(ListLine(i)));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);

    if (selected() >= 0) list->setCurrentRow(selected());
    // The line shown selected is the one Enter takes (the list's current line may be another).
    QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog, [this, list] {
        const QList<QListWidgetItem*> items = list->selectedItems();
        Select(items.isEmpty() ? -1 : list->row(items.front()));
    });
    auto choose = [this, &dialog] {
        if (Choose()) dialog.accept();
    };
    list->onEnter = choose;
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, choose);
    // A right-click anywhere in the dialog, the list included, copies the selected clip.
    dialog.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&dialog, &QWidget::customContextMenuRequested, &dialog,
                     [this] { RightClick(); });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, &dialog, [this] { RightClick(); });
    list->setFocus(Qt::OtherFocusReason);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vemlo
