// The Qt views of the printing dialogs, offscreen: what each offers, and what comes back.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>

#include "print/print_dialogs.h"
#include "support/app_fixture.h"
#include "support/dialog_views.h"

namespace vemlo::test {
namespace {

class PrintViewsTest : public AppTest {
  protected:
    // The models built on this setup work on the same printer, so what a dialog accepts can be
    // read back from it afterwards.
    PrinterSetup setup;
    // PDF output spares the dialogs an installed printer. Call it before a view is opened.
    void UsePdf() {
        setup.printer().setOutputFormat(QPrinter::PdfFormat);
        setup.printer().setOutputFileName(QString::fromStdString(env.work() + "/view.pdf"));
    }
};

TEST_F(PrintViewsTest, PrintDialogOffersTheSelectionAndNoPageRange) {
    UsePdf();
    // Both answers are tried, each with a new model, so a selection flag stuck at either value
    // fails one of the rounds.
    for (bool chooseSelection : {false, true}) {
        SCOPED_TRACE(chooseSelection);
        PrintDialog model(setup);
        WhenShown<QPrintDialog>([chooseSelection](QPrintDialog& d) {
            EXPECT_TRUE(d.testOption(QAbstractPrintDialog::PrintSelection));
            EXPECT_FALSE(d.testOption(QAbstractPrintDialog::PrintPageRange));
            QRadioButton* selection = nullptr;
            // The button is found by its label, with the ampersand that marks the keyboard
            // shortcut removed.
            for (QRadioButton* b : d.findChildren<QRadioButton*>())
                if (b->text().remove('&') == "Selection") selection = b;
            ASSERT_NE(selection, nullptr);
            EXPECT_TRUE(selection->isEnabled());
            // No choice of pages: neither "Pages from ... to" nor a list of pages.
            for (const char* name :
                 {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit"}) {
                // These are object names inside Qt's own dialog. A name that is not found fails
                // the test, so a renamed widget cannot pass for a disabled one.
                auto* choice = d.findChild<QWidget*>(name);
                ASSERT_NE(choice, nullptr) << name;
                EXPECT_FALSE(choice->isEnabled()) << name;
            }
            if (chooseSelection) selection->setChecked(true);
            d.accept();
        });
        EXPECT_TRUE(model.Exec(nullptr));
        EXPECT_EQ(model.selection, chooseSelection);
    }
    PrintDialog cancelled(setup);
    WhenShown<QPrintDialog>([](QPrintDialog& d) { d.reject(); });
    EXPECT_FALSE(cancelled.Exec(nullptr));
}

TEST_F(PrintViewsTest, PageSetupKeepsTheMarginsInHundredthsOfAMillimetre) {
    UsePdf();
    // Index 0 is the left margin and index 2 the right, so 2540 must show as 25.4 mm and 1234 as
    // 12.34 mm. The value 1234 would expose rounding to whole or tenth millimetres.
    const std::int32_t margins[4] = {2540, 1000, 1234, 500};
    PageSetupDialog model(setup, margins);
    WhenShown<QPageSetupDialog>([](QPageSetupDialog& d) { d.accept(); });
    EXPECT_TRUE(model.Exec(nullptr));
    // Accepting without a change must return the same integers, although the page layout holds the
    // margins as floating-point millimetres in between.
    EXPECT_TRUE(std::equal(std::begin(margins), std::end(margins), model.margins));
    const QMarginsF shown = setup.printer().pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_DOUBLE_EQ(shown.left(), 25.4);
    EXPECT_DOUBLE_EQ(shown.right(), 12.34);
}

TEST_F(PrintViewsTest, CancelBoxSetsTheFlagOnlyWhenTheUserDismissesIt) {
    PrintCancelBox box;
    // Show returns while the box stays open, which is what lets a job go on behind it and lets the
    // test look at it here.
    box.Show(nullptr);
    auto* shown = VisibleTopLevel<QMessageBox>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(), "Cancel Printing...");
    EXPECT_EQ(shown->windowTitle().toStdString(), "VEMLO");
    EXPECT_EQ(shown->icon(), QMessageBox::Question);
    EXPECT_EQ(shown->standardButtons(), QMessageBox::Ok);
    EXPECT_FALSE(box.cancelled());
    shown->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(box.cancelled());
    box.Hide();

    // Taken down by the job: the closing counts for nothing.
    PrintCancelBox second;
    second.Show(nullptr);
    second.Hide();
    // Events left over from the closing are delivered before the flag is read, so a late one that
    // set it would be seen.
    Pump();
    EXPECT_EQ(VisibleTopLevel<QMessageBox>(), nullptr);
    EXPECT_FALSE(second.cancelled());
}

}  // namespace
}  // namespace vemlo::test
