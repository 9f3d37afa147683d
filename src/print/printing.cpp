// Print document: the print dialog, the job, and the page loop through the Edit control's
// page formatter with a cancel box beside it.
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <cerrno>
#include <memory>

#include "fonts/fonts.h"
#include "platform/edit_control.h"
#include "platform/text.h"
#include "print/print_commands.h"
#include "print/print_dialogs.h"

namespace vemlo {

namespace {

// While a job renders, both fonts are in the automatic text colour; the chosen colour comes
// back (and is applied again) on every path out.
class AutoColorWhilePrinting {
  public:
    explicit AutoColorWhilePrinting(AppContext& context) : context_(context) { Set(true); }
    ~AutoColorWhilePrinting() { Set(false); }
    AutoColorWhilePrinting(const AutoColorWhilePrinting&) = delete;
    AutoColorWhilePrinting& operator=(const AutoColorWhilePrinting&) = delete;

  private:
    void Set(bool on) {
        SettingsRecord& s = context_.state.settings;
        for (CharFormat* f : {&s.font1, &s.font2}) {
            if (on)
                f->effects |= kCfeAutoColor;
            else
                f->effects &= ~kCfeAutoColor;
        }
        ApplyFont(context_);
    }
    AppContext& context_;
};

// The last error of a failed job step: the system's code when it left one, else a code of
// our own, so the box never reads as a success.
void NoteJobFailure(int err) {
    SetLastErrorFromErrno(err);
    if (GetLastError() == kErrorSuccess) SetLastError(kErrorInvalidFunction);
}

// Stops a job that will not end well: the printer is asked to abort it, and output meant
// for a file leaves no file behind.
void AbortJob(QPainter& painter, QPrinter& printer) {
    printer.abort();
    if (painter.isActive()) painter.end();
    const QString file = printer.outputFileName();
    if (!file.isEmpty()) QFile::remove(file);
}

QRect DeviceRect(const TwipsRect& rc, const PrinterMetrics& m) {
    const int left = TwipsToDevice(rc.left, m.dpiX), top = TwipsToDevice(rc.top, m.dpiY);
    return QRect(QPoint(left, top),
                 QPoint(TwipsToDevice(rc.right, m.dpiX) - 1, TwipsToDevice(rc.bottom, m.dpiY) - 1));
}

// Whether the printer's font engine gives the text font a height. At the largest sizes and
// the highest resolutions some fonts come back with a negative ascent, which the formatter
// would take for a line that fits anywhere.
bool MeasurableOn(QPrinter& printer, const SettingsRecord& s) {
    const QFontMetricsF m(FontFromCharFormat(s.activeFont ? s.font2 : s.font1), &printer);
    return m.ascent() > 0 && m.descent() >= 0;
}

}  // namespace

bool PrintDocument(AppContext& context, PrinterSetup& setup) {
    Ui& ui = context.services.ui;
    EditControl& edit = context.edit;
    PrintDialog dialog(setup);
    if (!ui.Run(dialog)) return false;

    long cpMin = 0, cpMax = 0;
    if (dialog.selection) {
        const EditControl::Range sel = edit.GetSelection();
        cpMin = static_cast<long>(sel.start);
        cpMax = static_cast<long>(sel.end);
    } else {
        cpMax = static_cast<long>(edit.Length());
    }
    if (cpMax <= cpMin) return false;

    QPrinter& printer = setup.printer();
    printer.setDocName(DecodeFileName(context.state.currentFileName));
    const PrinterMetrics metrics = setup.UsePrintableArea();
    QPainter painter;
    errno = 0;
    if (!painter.begin(&printer)) {
        const int err = errno;
        SetLastErrorFromErrno(err);
        if (GetLastError() != kErrorSuccess) ui.ShowLastErrorBox();
        return false;
    }
    const PageLayout layout = LayOutPage(metrics, context.state.settings.pageMargins);
    const QRect area = DeviceRect(layout.rc, metrics);

    AutoColorWhilePrinting autoColor(context);
    // The formatter prints whole lines: a selection is printed from a copy of its bytes, so
    // that it starts and ends where the selection does.
    std::unique_ptr<EditControl> copy;
    if (dialog.selection) {
        copy = std::make_unique<EditControl>();
        copy->ReplaceSelection(edit.TextRange(cpMin, cpMax), false);
        const SettingsRecord& s = context.state.settings;
        ApplyCharFormat(*copy, s.activeFont ? s.font2 : s.font1);
        cpMax -= cpMin;
        cpMin = 0;
    }
    EditControl& source = copy ? *copy : edit;
    // Text on the paper's own colour, whatever background the window shows.
    source.PrepareForPrinting();

    PrintCancelBox box;
    ui.Open(box);
    enum { Printing, Done, Failed, Cancelled, NothingFits } outcome = Printing;
    if (layout.rc.Empty() || !MeasurableOn(printer, context.state.settings)) outcome = NothingFits;
    bool firstPage = true;
    while (outcome == Printing) {
        if (box.cancelled()) {
            outcome = Cancelled;
            break;
        }
        errno = 0;
        if (!firstPage && !printer.newPage()) {
            NoteJobFailure(errno);
            outcome = Failed;
            break;
        }
        firstPage = false;
        const long next = static_cast<long>(source.FormatPage(painter, area, cpMin, cpMax));
        // The formatter places nothing on a page too small for the first line: it would
        // return the same position for ever.
        if (next <= cpMin) {
            outcome = NothingFits;
            break;
        }
        cpMin = next;
        // The cancel box is answered between pages.
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        if (cpMin >= cpMax) {
            errno = 0;
            if (painter.end() && printer.printerState() != QPrinter::Error) {
                outcome = Done;
            } else {
                NoteJobFailure(errno);
                outcome = Failed;
            }
        }
    }
    ui.Close(box);
    if (outcome == Failed) ui.ShowLastErrorBox();
    if (outcome == NothingFits) ui.ShowInformationBox(kNothingFitsText);
    if (outcome != Done) AbortJob(painter, printer);
    return outcome == Done;
}

}  // namespace vemlo
