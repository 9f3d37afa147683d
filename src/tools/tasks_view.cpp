// The Tasks window's view: one list covering the dialog.
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/text.h"
#include "tools/tasks.h"
#include "tools/tool_dialogs.h"

namespace vemlo {

namespace {
// Shows the model's entries_ in a list and turns input on it into calls of the model. A
// double-click passes the row number to EndTask and takes a new snapshot half a second later;
// Enter is caught by an event filter and goes to WriteNames. Row n must stay entry n, so whoever
// refills entries_ has to call ShowEntries straight after.
void ShowEntries(QListWidget* list, const std::vector<ProcessEntry>& entries) {
    list->clear();
    for (const ProcessEntry& e : entries) {
        auto* item = new QListWidgetItem(DecodeFileName(e.name), list);
        item->setData(Qt::UserRole, e.pid);
    }
}

// Enter in the list writes the names; the dialog stays open.
class EnterFilter : public QObject {
  public:
    EnterFilter(QObject* parent, TasksDialog& model) : QObject(parent), model_(model) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                model_.WriteNames();
                // The key stops here; passed on, it could reach the dialog as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    TasksDialog& model_;
};
}  // namespace

bool TasksDialog::Exec(QWidget* owner) {
    const QFont font = ToolDialogFont();
    QDialog dialog(owner, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    dialog.setObjectName("tasks");
    dialog.setWindowTitle(QString::fromLatin1(kTasksTitle.data(), kTasksTitle.size()));
    dialog.setFont(font);
    dialog.resize(DialogUnitsSize(font, 220, 194));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("list104");
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Sorting would move the rows away from their places in entries_, and a double-click would end
    // the wrong process.
    list->setSortingEnabled(false);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    // The dialog is the filter's parent and deletes it.
    list->installEventFilter(new EnterFilter(&dialog, *this));
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog,
                     [this, list, &dialog](QListWidgetItem* item) {
                         EndTask(static_cast<std::size_t>(list->row(item)));
                         // The list is taken again once the ended process has had time to go.
                         QTimer::singleShot(500, &dialog, [this, list] {
                             Fill();
                             ShowEntries(list, entries_);
                         });
                     });
    ShowEntries(list, entries_);
    list->setFocus();
    CenterOnScreen(&dialog, owner);
    dialog.exec();
    return false;
}

}  // namespace vemlo
