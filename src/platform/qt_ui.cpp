// Qt dialogs behind the Ui interface.
#include "platform/qt_ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/file_dialog.h"
#include "platform/text.h"

namespace vemlo {

namespace {
QWidget* BoxOwner() {
    if (QWidget* f = QApplication::focusWidget()) return f->window();
    return QApplication::activeWindow();
}

// The width a box needs for the window manager to show its whole caption: the text, the
// frame's buttons and a margin (the caption of the Sha1 box is the digest itself).
int CaptionWidth(const QWidget& box, const QString& caption) {
    return box.fontMetrics().horizontalAdvance(caption) * 5 / 4 + 160;
}

// "*.*" is the Windows spelling of "every name"; on Linux names need no dot.
QString FilterPattern(const std::string& pattern) {
    return pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern);
}
}  // namespace

QWidget* FocusHolder() {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    if (QWidget* active = QApplication::activeWindow())
        return active->focusWidget() ? active->focusWidget() : active;
    return nullptr;
}

FocusReturn::FocusReturn() : widget_(FocusHolder()) {}

FocusReturn::~FocusReturn() {
    ReturnFocus(widget_);
}

// Without a window manager nothing gives the keyboard back to the window under a box that
// closed, and the keys go nowhere; so the window is activated again here, with the focus
// where it was (in the Main window, the Edit control).
void ReturnFocus(QWidget* widget) {
    if (!widget || !widget->window()->isVisible()) return;
    QWidget* window = widget->window();
    if (QApplication::activeWindow() != window) window->activateWindow();
    widget->setFocus(Qt::ActiveWindowFocusReason);
}

int QtUi::MessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) {
    FocusReturn focusBack;
    QMessageBox box(BoxOwner());
    box.setWindowTitle(DecodeText(caption));
    box.setText(DecodeText(text));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Warning:
        case Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
    }
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            break;
        case Buttons::YesNoLater:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setEscapeButton(box.addButton("Later", QMessageBox::RejectRole));
            break;
    }
    // A box is never narrower than its caption.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.raise();
    box.activateWindow();
    switch (box.exec()) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        default:
            return buttons == Buttons::Ok ? kIdOk : kIdCancel;
    }
}

bool QtUi::Run(Dialog& dialog) {
    FocusReturn focusBack;
    return dialog.Exec(BoxOwner());
}

void QtUi::Open(ModelessDialog& dialog) {
    modelessFocus_[&dialog] = FocusHolder();
    dialog.Show(BoxOwner());
}

void QtUi::Close(ModelessDialog& dialog) {
    dialog.Hide();
    const auto it = modelessFocus_.find(&dialog);
    if (it == modelessFocus_.end()) return;
    const QPointer<QWidget> widget = it->second;
    modelessFocus_.erase(it);
    ReturnFocus(widget);
}

bool QtUi::ChooseFile(FileDialogRequest& request) {
    FocusReturn focusBack;
    FileDialog dialog(BoxOwner(), request.multiple);
    dialog.setWindowTitle(request.title.empty()
                              ? (request.save ? QStringLiteral("Save As") : QStringLiteral("Open"))
                              : DecodeText(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save       ? QFileDialog::AnyFile
                       : request.multiple ? QFileDialog::ExistingFiles
                                          : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    QStringList filters;
    for (const auto& [label, pattern] : request.filters)
        filters << DecodeText(label) + " (" + FilterPattern(pattern) + ")";
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        int index = request.filterIndex > 0 ? request.filterIndex - 1 : 0;
        if (index >= filters.size()) index = 0;
        dialog.selectNameFilter(filters[index]);
    }
    dialog.setDirectory(DecodeFileName(request.initialDirectory));
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.fileName.empty()) dialog.selectFile(DecodeFileName(request.fileName));
    const bool ok = dialog.exec() == QDialog::Accepted &&
                    !(request.multiple ? dialog.chosen() : dialog.selectedFiles()).isEmpty();
    request.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    request.endDirectory = EncodeFileName(dialog.directory().absolutePath());
    if (!ok) return false;
    if (!request.multiple) {
        request.fileName = EncodeFileName(dialog.selectedFiles().front());
        return true;
    }
    // Names are bytes: one that does not show as itself is found again by its bytes, or
    // refused with a report, never changed. A name that is not there is passed on as typed,
    // for the command to report.
    request.fileNames.clear();
    for (const QString& shown : dialog.chosen()) {
        std::string bytes;
        if (ExistingFileNameBytes(shown, &bytes)) {
            request.fileNames.push_back(std::move(bytes));
        } else if (!shown.contains(QChar::ReplacementCharacter)) {
            request.fileNames.push_back(EncodeFileName(shown));
        } else {
            SetLastError(kErrorInvalidName);
            ShowLastErrorBoxWithName(EncodeText(shown));
        }
    }
    if (request.fileNames.empty()) return false;
    request.fileName = request.fileNames.front();
    return true;
}

namespace {
// A progress dialog that Escape and the window's close button cannot stop when the work
// must not be stopped part-way.
class ProgressDialog : public QProgressDialog {
  public:
    ProgressDialog(const QString& text, bool cancellable, QWidget* owner)
        : QProgressDialog(text, QStringLiteral("Cancel"), 0, 1000, owner),
          cancellable_(cancellable) {
        if (!cancellable) setCancelButton(nullptr);
    }
    void reject() override {
        if (cancellable_) QProgressDialog::reject();
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (cancellable_)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

  private:
    bool cancellable_;
};

// A modal progress dialog that stays hidden for the first half second of the work.
class QtProgress : public Progress {
  public:
    QtProgress(std::string_view text, bool cancellable)
        : dialog_(DecodeText(text), cancellable, BoxOwner()), cancellable_(cancellable) {
        dialog_.setWindowTitle(DecodeText(kProgramTitle));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        timer_.start();
    }
    bool Step(std::int64_t done, std::int64_t total) override {
        // Polled often: look at the dialog only a few times a second.
        if (timer_.elapsed() < next_) return false;
        next_ = timer_.elapsed() + 50;
        const int value = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
        dialog_.setValue(value < 1000 ? value : 999);
        if (timer_.elapsed() >= 500 && !dialog_.isVisible()) dialog_.show();
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return cancellable_ && (cancelled_ || dialog_.wasCanceled());
    }

  private:
    ProgressDialog dialog_;
    QElapsedTimer timer_;
    qint64 next_ = 0;
    bool cancellable_;
    bool cancelled_ = false;
};
}  // namespace

std::unique_ptr<Progress> QtUi::StartProgress(std::string_view text, bool cancellable) {
    return std::make_unique<QtProgress>(text, cancellable);
}

void QtUi::PushWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
void QtUi::PopWaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace vemlo
