// The Qt view of the Preferences list: a tool window of 200 × 90 dialog units with one list,
// placed at the pointer; Enter and double-click flip the selected row, Esc closes.
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/dialog_units.h"
#include "core/prompts.h"
#include "platform/text.h"
#include "prefs/preferences.h"

namespace vemlo {

namespace {
class PreferencesList : public QListWidget {
  public:
    PreferencesList(QWidget* parent, PreferencesDialog& model)
        : QListWidget(parent), model_(model) {
        for (const std::string& row : model_.rows()) addItem(DecodeText(row));
        setCurrentRow(model_.selected());
        // A vertical scroll bar always (greyed when all rows fit), no horizontal one.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(this, &QListWidget::currentRowChanged, this,
                [this](int row) { model_.Select(row); });
        connect(this, &QListWidget::itemDoubleClicked, this, [this] { Flip(); });
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Flip();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

  private:
    void Flip() {
        model_.Flip();
        const int row = model_.selected();
        if (row < 0) return;
        item(row)->setText(DecodeText(model_.rows()[static_cast<std::size_t>(row)]));
        setCurrentRow(row);
    }
    PreferencesDialog& model_;
};
}  // namespace

bool PreferencesDialog::Exec(QWidget* owner) {
    QDialog dialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(DecodeText(kPreferencesTitle));
    QFont font = dialog.font();
    font.setPointSize(8);
    dialog.setFont(font);
    auto* list = new PreferencesList(&dialog, *this);
    // 200 × 90 dialog units, wider where a row would be cut: every row is shown whole, with
    // either answer. "Keep recovery copies" takes a line of its own below the seventeen rows.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const PreferenceRow& row : kPreferenceRows)
        widest = std::max(widest, metrics.horizontalAdvance(DecodeText(row.label) + " : Yes"));
    const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() +
                      2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) +
                      metrics.averageCharWidth() * 2;
    QSize size = DialogUnits(font).Size(200, showsKeepRecoveryCopies() ? 102 : 90);
    size.setWidth(std::max(size.width(), widest + frame));
    dialog.setFixedSize(size);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    if (showsKeepRecoveryCopies()) {
        auto* keep = new QCheckBox(DecodeText(kKeepRecoveryCopiesLabel), &dialog);
        keep->setChecked(keepRecoveryCopies());
        QObject::connect(keep, &QCheckBox::toggled, &dialog, [this] { FlipKeepRecoveryCopies(); });
        layout->addWidget(keep);
    }
    list->setFocus(Qt::OtherFocusReason);
    dialog.setWindowModality(Qt::ApplicationModal);
    PlaceAtCursor(&dialog);
    dialog.exec();
    return false;
}

}  // namespace vemlo
