// The printing dialogs: the printer kept for the run and the Qt views of the models.
#include "print/print_dialogs.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace vemlo {

PrinterSetup::PrinterSetup() = default;
PrinterSetup::~PrinterSetup() = default;

QPrinter& PrinterSetup::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

PrinterMetrics PrinterSetup::UsePrintableArea() {
    QPrinter& p = printer();
    p.setFullPage(false);
    QPageLayout layout = p.pageLayout();
    layout.setMargins(layout.minimumMargins());
    p.setPageLayout(layout);
    const int resolution = p.resolution();
    const QRect full = p.pageLayout().fullRectPixels(resolution);
    const QRect printable = p.pageLayout().paintRectPixels(resolution);
    PrinterMetrics m;
    m.dpiX = p.logicalDpiX();
    m.dpiY = p.logicalDpiY();
    m.offsetX = printable.left() - full.left();
    m.offsetY = printable.top() - full.top();
    m.width = full.width();
    m.height = full.height();
    return m;
}

namespace {
// The print dialog without any choice of pages: printing always gives every page (or the
// selection). Qt's own dialog enables its "Pages from" choice whatever the options say, so
// its page choices are switched off each time it shows.
class AllPagesPrintDialog : public QPrintDialog {
  public:
    using QPrintDialog::QPrintDialog;
    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (!visible) return;
        for (const char* name :
             {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit", "printCurrentPage"})
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(false);
    }
};
}  // namespace

bool PrintDialog::Exec(QWidget* owner) {
    QPrinter& p = printer();
    AllPagesPrintDialog dialog(&p, owner);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    p.setPrintRange(QPrinter::AllPages);
    if (dialog.exec() != QDialog::Accepted) return false;
    selection = p.printRange() == QPrinter::Selection;
    if (!selection) p.setPrintRange(QPrinter::AllPages);
    p.setPageRanges({});
    return true;
}

PageSetupDialog::PageSetupDialog(PrinterSetup& setup, const std::int32_t (&initial)[4])
    : setup_(setup) {
    std::copy(std::begin(initial), std::end(initial), margins);
}

bool PageSetupDialog::Exec(QWidget* owner) {
    QPrinter& p = printer();
    p.setFullPage(false);
    p.setPageMargins(
        QMarginsF(margins[0] / 100.0, margins[1] / 100.0, margins[2] / 100.0, margins[3] / 100.0),
        QPageLayout::Millimeter);
    QPageSetupDialog dialog(&p, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QMarginsF m = p.pageLayout().margins(QPageLayout::Millimeter);
    const auto hundredths = [](qreal mm) {
        return static_cast<std::int32_t>(std::lround(mm * 100));
    };
    margins[0] = hundredths(m.left());
    margins[1] = hundredths(m.top());
    margins[2] = hundredths(m.right());
    margins[3] = hundredths(m.bottom());
    return true;
}

PrintCancelBox::PrintCancelBox() = default;

PrintCancelBox::~PrintCancelBox() {
    Hide();
}

void PrintCancelBox::Show(QWidget*) {
    // No owner: the box stands on its own, in front, and holds back input to the window
    // while the job runs.
    box_ = new QMessageBox(QMessageBox::Question, DecodeText(kProgramTitle),
                           QStringLiteral("Cancel Printing..."), QMessageBox::Ok);
    box_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box_->setWindowModality(Qt::ApplicationModal);
    dismissed_ = QObject::connect(box_, &QMessageBox::finished, box_, [this] { Cancel(); });
    box_->show();
    box_->raise();
    box_->activateWindow();
}

void PrintCancelBox::Hide() {
    if (!box_) return;
    QMessageBox* box = box_;
    box_ = nullptr;
    QObject::disconnect(dismissed_);
    box->hide();
    box->deleteLater();
}

}  // namespace vemlo
