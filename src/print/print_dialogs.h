// The printer kept for the run and the dialogs of printing behind their models: the print
// dialog, the page-setup dialog and the cancel box shown while a job runs.
#pragma once

#include <QMetaObject>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ui.h"
#include "transform/page_layout.h"

class QPrinter;
class QMessageBox;

namespace vemlo {

// The printer setup: the printer, paper and orientation chosen in any of the dialogs hold
// for the others until the program ends. Made at the first dialog; never stored.
class PrinterSetup {
  public:
    PrinterSetup();
    ~PrinterSetup();
    PrinterSetup(const PrinterSetup&) = delete;
    PrinterSetup& operator=(const PrinterSetup&) = delete;

    QPrinter& printer();
    // The printable area made as large as the printer allows (its own minimum margins), and
    // the printer's metrics for that area.
    PrinterMetrics UsePrintableArea();

  private:
    std::unique_ptr<QPrinter> printer_;
};

// The print dialog: no page range, the Selection choice offered, copies and collation left to
// the printer. On confirm, `selection` tells whether the Selection choice was taken.
class PrintDialog : public Dialog {
  public:
    explicit PrintDialog(PrinterSetup& setup) : setup_(setup) {}
    std::string_view Kind() const override { return "Print dialog"; }
    bool Exec(QWidget* owner) override;

    QPrinter& printer() { return setup_.printer(); }
    bool selection = false;

  private:
    PrinterSetup& setup_;
};

// The page-setup dialog over the four margins (left, top, right, bottom, hundredths of a
// millimetre); on confirm they hold the user's margins.
class PageSetupDialog : public Dialog {
  public:
    PageSetupDialog(PrinterSetup& setup, const std::int32_t (&margins)[4]);
    std::string_view Kind() const override { return "Page setup"; }
    bool Exec(QWidget* owner) override;

    QPrinter& printer() { return setup_.printer(); }
    std::int32_t margins[4];

  private:
    PrinterSetup& setup_;
};

// "Cancel Printing...": a box beside the job; dismissing it in any way sets the cancel flag,
// which the job reads before each page.
class PrintCancelBox : public ModelessDialog {
  public:
    PrintCancelBox();
    ~PrintCancelBox() override;
    std::string_view Kind() const override { return "Cancel box"; }
    void Show(QWidget* owner) override;
    // Takes the box down; a closing that comes of it counts for nothing.
    void Hide() override;

    // The user dismissed the box.
    void Cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

  private:
    std::atomic<bool> cancelled_{false};
    QMessageBox* box_ = nullptr;
    QMetaObject::Connection dismissed_;
};

}  // namespace vemlo
