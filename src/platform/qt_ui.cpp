// Qt dialogs behind the Ui interface.
#include "platform/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/text.h"

namespace vemlo {

namespace {
QWidget* BoxOwner() {
    if (QWidget* f = QApplication::focusWidget()) return f->window();
    return QApplication::activeWindow();
}

// "*.*" is the Windows spelling of "every name"; on Linux names need no dot.
QString FilterPattern(const std::string& pattern) {
    return pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern);
}
}  // namespace

int QtUi::MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                     Icon icon) {
    QMessageBox box(BoxOwner());
    box.setWindowTitle(DecodeText(caption));
    box.setText(DecodeText(text));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Warning:
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    }
    switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    box.raise();
    box.activateWindow();
    switch (box.exec()) {
        case QMessageBox::Ok: return kIdOk;
        case QMessageBox::Yes: return kIdYes;
        case QMessageBox::No: return kIdNo;
        default: return buttons == Buttons::Ok ? kIdOk : kIdCancel;
    }
}

bool QtUi::ChooseFile(FileDialogRequest& request) {
    QFileDialog dialog(BoxOwner());
    dialog.setWindowTitle(request.title.empty() ? (request.save ? QStringLiteral("Save As")
                                                                : QStringLiteral("Open"))
                                                : DecodeText(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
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
    const bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    request.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    request.endDirectory = EncodeFileName(dialog.directory().absolutePath());
    if (!ok) return false;
    request.fileName = EncodeFileName(dialog.selectedFiles().front());
    return true;
}

void QtUi::PushWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void QtUi::PopWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace vemlo
