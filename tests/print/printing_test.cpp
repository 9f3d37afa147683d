// Printing through the real Main window to PDF files, read back with pdftotext and pdfinfo.
#include <signal.h>
#include <sys/resource.h>

#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <sstream>

#include "fonts/fonts.h"
#include "print/print_commands.h"
#include "print/print_dialogs.h"
#include "support/app_fixture.h"
#include "support/edit_access.h"
#include "vemlo_measure.h"

using vemlo::test::SciCall;

namespace vemlo::test {
namespace {

using Base = QsciScintillaBase;

// The result is empty when the program cannot be started or takes more than a minute. The exit
// status is not looked at, so a tool that fails shows up as missing text in the checks of the
// caller.
std::string RunProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return {};
    return p.readAllStandardOutput().toStdString();
}

// "line 0000\r\n" ... : numbered lines, so a lost or repeated line shows.
std::string NumberedLines(int count) {
    // Each line is 11 bytes long, nine characters and CR LF, as long as the number has four
    // digits. The selection test computes its byte positions from this length.
    std::string text;
    char line[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "line %04d\r\n", i);
        text += line;
    }
    return text;
}

// The lines of a text, without empty ones (pdftotext ends pages with a form feed).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        // The LF of a CR LF pair finds the line already empty and adds nothing, so a pair counts
        // as one line end.
        if (c == '\r' || c == '\n' || c == '\f') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A test queues an answer for the print dialog, dispatches the command as the menu would, and then
// judges the job by the PDF file or by the boxes the scripted ui logged. The answer must be queued
// before the dispatch.
class PrintingTest : public AppTest {
  protected:
    std::string Pdf() { return env.work() + "/out.pdf"; }

    // Answers the print dialog with the PDF printer writing to `path`.
    void AnswerPrintDialog(const std::string& path, bool selection = false) {
        // The path is captured by value because the answer runs later, when the command opens its
        // dialog. Returning true accepts the dialog.
        ui.AnswerDialog<PrintDialog>([path, selection](PrintDialog& d) {
            d.printer().setOutputFormat(QPrinter::PdfFormat);
            d.printer().setOutputFileName(QString::fromStdString(path));
            // A fixed paper size makes page counts and line widths independent of the machine's
            // default; the Print view test relies on the width of A4.
            d.printer().setPageSize(QPageSize(QPageSize::A4));
            d.selection = selection;
            return true;
        });
    }
    void Print(bool selection = false) {
        AnswerPrintDialog(Pdf(), selection);
        w().Dispatch(cmd::kPrint);
    }
    int Pages(const std::string& pdf) {
        std::istringstream info(RunProgram("pdfinfo", {QString::fromStdString(pdf)}));
        // Finding the label at position 0 makes this a prefix test, and stoi skips the blanks
        // after it. Without such a line, for instance when there is no PDF, the count is 0.
        for (std::string line; std::getline(info, line);)
            if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
        return 0;
    }
    std::string PdfText(const std::string& pdf, int page = 0) {
        QStringList args{"-layout"};
        // Page 0 stands for the whole document. Any other number is given as both first and last
        // page, and the final dash sends the text to standard output.
        if (page) args << "-f" << QString::number(page) << "-l" << QString::number(page);
        args << QString::fromStdString(pdf) << "-";
        return RunProgram("pdftotext", args);
    }
    void SetText(const std::string& text) {
        edit().ClearAll();
        Type(text);
        edit().SetSelection(0, 0);
    }
};

TEST_F(PrintingTest, PagesHoldTheWholeTextInOrder) {
    Start();
    // How many lines a page takes, from a long document's first page.
    SetText(NumberedLines(400));
    Print();
    // The lines per page depend on the fonts of the machine, so they are measured here and the
    // expectations below are built from them.
    const std::size_t perPage = Lines(PdfText(Pdf(), 1)).size();
    ASSERT_GT(perPage, 10u);
    EXPECT_EQ(Lines(PdfText(Pdf(), 1)).front(), "line 0000");

    // Two pages and a half: three pages, every line once, in order.
    const std::string text = NumberedLines(static_cast<int>(perPage * 5 / 2));
    // With 61 lines to a page, for example, 61 * 5 / 2 gives 152 lines: two full pages and 30
    // lines on the third.
    SetText(text);
    // Setting the text may mark the document as changed. The flag is cleared so that the check
    // after the job shows whether printing itself touched it.
    state().modified = false;
    Print();
    EXPECT_EQ(Pages(Pdf()), 3);
    EXPECT_EQ(Lines(PdfText(Pdf())), Lines(text));
    EXPECT_EQ(
        Lines(PdfText(Pdf(), 2)).front(),
        "line " + std::string(4 - std::to_string(perPage).size(), '0') + std::to_string(perPage));
    EXPECT_TRUE(ui.BoxTexts().empty());
    EXPECT_FALSE(state().modified);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), text);
}

// Each page realises the print fonts again; their advance tables are built once a job, not
// once a page (a thousand-page job spent nearly all its time rebuilding them).
TEST_F(PrintingTest, AdvanceTablesAreBuiltOncePerFontNotOncePerPage) {
    Start();
    SetText(NumberedLines(1500));
    state().modified = false;
    // The counter is compared by difference, so tables built earlier for the screen or by other
    // tests do not count.
    const long before = vemlo::qsci::Counts().tablesBuilt;
    Print();
    ASSERT_GE(Pages(Pdf()), 8);
    // With at least eight pages, building even one table per page would exceed the limit of four
    // below.
    const long firstJob = vemlo::qsci::Counts().tablesBuilt - before;
    EXPECT_GE(firstJob, 1);
    EXPECT_LE(firstJob, 4);  // the two fonts (and their bold forms) on the printer
    Print();
    // The difference is still taken from before the first job, so it stays equal only if the
    // second job added nothing.
    EXPECT_EQ(vemlo::qsci::Counts().tablesBuilt - before, firstJob);  // the second job builds none
    EXPECT_EQ(Lines(PdfText(Pdf())).size(), 1500u);
}

TEST_F(PrintingTest, SelectionSpanningPagesPrintsExactlyIt) {
    Start();
    SetText(NumberedLines(400));
    Print();
    const std::int64_t perPage = static_cast<std::int64_t>(Lines(PdfText(Pdf(), 1)).size());
    // From inside line 10 to inside the line 10 lines into the second page.
    const std::int64_t start = 10 * 11 + 3, end = (perPage + 10) * 11 + 7;
    edit().SetSelection(start, end);
    const std::string selected = edit().SelectedText();
    Print(true);
    EXPECT_EQ(Pages(Pdf()), 2);
    EXPECT_EQ(Lines(PdfText(Pdf())), Lines(selected));
    EXPECT_EQ(Lines(PdfText(Pdf(), 1)).front(), "e 0010");

    // Nothing to print: no job, no message.
    std::filesystem::remove(Pdf());
    // An empty selection is tried first and then an empty document, with the PDF of the earlier
    // job removed so that any new file is noticed.
    edit().SetSelection(5, 5);
    Print(true);
    SetText("");
    Print();
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(PrintingTest, JobIsNamedAfterTheFile) {
    const std::string file = env.WriteFile("report.txt", "one page\r\n");
    Start(file);
    Print();
    std::istringstream info(RunProgram("pdfinfo", {QString::fromStdString(Pdf())}));
    std::string title;
    for (std::string line; std::getline(info, line);)
        if (line.rfind("Title:", 0) == 0) title = line.substr(line.find_first_not_of(' ', 6));
    EXPECT_EQ(title, file);
}

TEST_F(PrintingTest, LeftMarginIsLaidOutInTwipsOfTwoThousandFiveHundred) {
    // 2540 → 1463 twips (73.15 points); 1000 → 576 twips (28.8 points); the PDF printer has no
    // unprintable border.
    const struct {
        std::int32_t margin;
        // A margin is multiplied by 1440 and divided by 2500, so 2540 gives 1463.04, cut to 1463.
        // Dividing by 2540, the hundredths of a millimetre in an inch, would give 1440 and miss
        // the half-point tolerance below. A point is 20 twips.
        double points;
    } cases[] = {{2540, 1463 / 20.0}, {1000, 576 / 20.0}};
    Start();
    SetText("Margin\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        state().settings.pageMargins[0] = c.margin;
        state().settings.pageMargins[1] = c.margin;
        Print();
        const std::string box =
            RunProgram("pdftotext", {"-bbox", QString::fromStdString(Pdf()), "-"});
        const auto at = box.find("<word xMin=\"");
        ASSERT_NE(at, std::string::npos) << box;
        // The 12 skips the text searched for, up to the first digit. The yMin lookup starts from
        // the same word, so both coordinates belong to "Margin".
        const double x = std::stod(box.substr(at + 12));
        EXPECT_NEAR(x, c.points, 0.5);
        const double y = std::stod(box.substr(box.find("yMin=\"", at) + 6));
        // The top of the word may lie a little below the margin because of the room above the
        // letters in a line, so up to 4 points are allowed there.
        EXPECT_GE(y, c.points - 0.5);
        EXPECT_LT(y, c.points + 4);
    }
}

TEST_F(PrintingTest, PageWithoutRoomStopsTheJobWithAReport) {
    // Each case leaves no room on A4 in its own way. The font is 1638 points high on a page of
    // about 842, the side margins take 300 mm of 210, and the top and bottom margins take 320 mm
    // of 297.
    struct Case {
        const char* what;
        std::int32_t margins[4];
        std::int32_t height;  // twips of Font 1
    } cases[] = {{"a line taller than the page", {1000, 1000, 1000, 1000}, 1638 * 20},
                 {"margins wider than the page", {15000, 1000, 15000, 1000}, 200},
                 {"margins taller than the page", {1000, 16000, 1000, 16000}, 200}};
    Start();
    SetText(NumberedLines(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes of the case before are dropped, so exactly one report must come from this job.
        ui.log.clear();
        std::copy(std::begin(c.margins), std::end(c.margins), state().settings.pageMargins);
        state().settings.font1.height = c.height;
        state().settings.font1.textColor = 0x0000FF;
        state().settings.activeFont = 0;
        // The settings are only a record. Applying the font brings its colour to the edit control,
        // which the style check at the end needs.
        ApplyFont(w().context());
        Print();
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{std::string(kNothingFitsText)});
        EXPECT_FALSE(std::filesystem::exists(Pdf()));
        // The chosen colour is back on the screen.
        EXPECT_EQ(state().settings.font1.effects & kCfeAutoColor, 0u);
        // The job prints with automatic colour, so it has to clear that flag again on both fonts
        // even when it stops before the first line.
        EXPECT_EQ(state().settings.font2.effects & kCfeAutoColor, 0u);
        EXPECT_EQ(SciCall(edit(), Base::SCI_STYLEGETFORE, 0), 0x0000FF);
    }
}

TEST_F(PrintingTest, CancelledJobIsAbortedWithoutAMessage) {
    Start();
    SetText(NumberedLines(600));
    state().settings.font1.textColor = 0x00FF00;
    ApplyFont(w().context());
    bool shown = false;
    ui.onShow = [this, &shown](const ScriptedUi::Shown& s) {
        // Other windows are shown through the same hook, the print dialog among them, so all but
        // the cancel box are passed over.
        if (s.text != "Cancel box") return;
        shown = true;
        // The user dismisses the box while the first page renders.
        QTimer::singleShot(0, [this] {
            // This runs only when the job lets events through, so the test also depends on the job
            // doing that before it finishes. Exactly one dialog may be open then, which makes the
            // cast below hold.
            ASSERT_EQ(ui.openDialogs.size(), 1u);
            static_cast<PrintCancelBox*>(ui.openDialogs.front())->Cancel();
        });
    };
    Print();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ui.openDialogs.empty());  // the box is gone
    EXPECT_TRUE(ui.BoxTexts().empty());
    // An aborted job must not leave a partly written PDF behind.
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    EXPECT_EQ(SciCall(edit(), Base::SCI_STYLEGETFORE, 0), 0x00FF00);
}

TEST_F(PrintingTest, ScreenColourDuringTheJobIsAutomatic) {
    Start();
    SetText("text\r\n");
    state().settings.font1.textColor = 0x0000FF;
    ApplyFont(w().context());
    // The start value is no colour, so if the box never appears the check for 0 fails instead of
    // passing by chance.
    long during = -1;
    ui.onShow = [&](const ScriptedUi::Shown& s) {
        if (s.text == "Cancel box") during = SciCall(edit(), Base::SCI_STYLEGETFORE, 0);
    };
    Print();
    EXPECT_EQ(during, 0);
    EXPECT_EQ(SciCall(edit(), Base::SCI_STYLEGETFORE, 0), 0x0000FF);
    EXPECT_TRUE(std::filesystem::exists(Pdf()));
}

TEST_F(PrintingTest, JobThatCannotStartShowsTheLastError) {
    Start();
    SetText("text\r\n");
    // The directory does not exist, so the printer cannot open its output and the job fails at its
    // start.
    AnswerPrintDialog(env.work() + "/missing/out.pdf");
    w().Dispatch(cmd::kPrint);
    const auto texts = ui.BoxTexts();
    // The wording depends on the system error, so the test asks only for one box whose text is not
    // the one for success.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0], SystemErrorText(kErrorSuccess));
}

TEST_F(PrintingTest, JobThatCannotBeWrittenReportsAndLeavesNoFile) {
    Start();
    SetText(NumberedLines(3000));
    // A file-size limit makes the output fail part-way.
    signal(SIGXFSZ, SIG_IGN);
    // Ignoring the signal turns a write beyond the limit into an error the program can handle; by
    // default the signal would end the process.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Only the soft limit is lowered, because an unprivileged process may raise that one again up
    // to the hard limit.
    limit.rlim_cur = 20000;
    setrlimit(RLIMIT_FSIZE, &limit);
    Print();
    // The limit holds for every file the process writes, so it is lifted straight after the job,
    // before anything else is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    const auto texts = ui.BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0], SystemErrorText(kErrorSuccess));
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
}

TEST_F(PrintingTest, PrinterAndMarginsOfPageSetup) {
    Start();
    const std::int32_t defaults[4] = {1000, 1000, 1000, 1000};
    EXPECT_TRUE(std::equal(std::begin(defaults), std::end(defaults), state().settings.pageMargins));
    const std::string chosen = env.work() + "/chosen.pdf";
    ui.AnswerDialog<PageSetupDialog>([&](PageSetupDialog& d) {
        EXPECT_TRUE(std::equal(std::begin(defaults), std::end(defaults), d.margins));
        d.printer().setOutputFormat(QPrinter::PdfFormat);
        d.printer().setOutputFileName(QString::fromStdString(chosen));
        // Only two of the four margins are changed, so the comparison after the command also shows
        // that the other two pass through untouched.
        d.margins[0] = 2540;
        d.margins[3] = 500;
        return true;
    });
    w().Dispatch(cmd::kPageSetup);
    const std::int32_t set[4] = {2540, 1000, 1000, 500};
    EXPECT_TRUE(std::equal(std::begin(set), std::end(set), state().settings.pageMargins));
    // Cancelled: nothing changes.
    ui.AnswerDialog<PageSetupDialog>([](PageSetupDialog& d) {
        // The dialog works on its own copy of the margins, so a cancelled change must never reach
        // the settings.
        d.margins[0] = 1;
        return false;
    });
    w().Dispatch(cmd::kPageSetup);
    EXPECT_EQ(state().settings.pageMargins[0], 2540);
    // The printer chosen there is the one Print and Print view start with.
    for (cmd::Id id : {cmd::kPrint, cmd::kPrintView}) {
        ui.AnswerDialog<PrintDialog>([&](PrintDialog& d) {
            // Returning false after this look cancels the dialog, so neither command goes on to
            // print.
            EXPECT_EQ(d.printer().outputFileName().toStdString(), chosen);
            return false;
        });
        w().Dispatch(id);
    }
    // The margins survive a restart; the printer does not.
    ASSERT_TRUE(Exit());
    Start();
    EXPECT_TRUE(std::equal(std::begin(set), std::end(set), state().settings.pageMargins));
    ui.AnswerDialog<PrintDialog>([&](PrintDialog& d) {
        EXPECT_NE(d.printer().outputFileName().toStdString(), chosen);
        return false;
    });
    w().Dispatch(cmd::kPrint);
}

TEST_F(PrintingTest, PrintViewWrapsAtThePrinterLineAndRestores) {
    for (std::uint8_t wordWrapOff : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(wordWrapOff));
        Start();
        // The window must be wider than the printed line. Otherwise the width measured below would
        // be set by the window and not by the printer.
        w().resize(1200, 700);
        Pump();
        state().settings.wordWrapOff = wordWrapOff;
        w().ApplyWordWrap();
        SetText(std::string(400, 'x') + "\r\n");
        state().modified = false;
        const long rightMargin = SciCall(edit(), Base::SCI_GETMARGINRIGHT);
        AnswerPrintDialog(Pdf());
        long wrap = -1, width = -1;
        ui.onShow = [&](const ScriptedUi::Shown& s) {
            // The box keeps Print view open, so wrapping and width are read while the view is in
            // force. Both variables start at -1, so a box that never appears fails the checks.
            if (s.kind != ScriptedUi::Shown::Box) return;
            EXPECT_EQ(s.text, "");
            EXPECT_EQ(s.caption, "VEMLO");
            wrap = SciCall(edit(), Base::SCI_GETWRAPMODE);
            // The viewport includes both text margins, so they are taken off to get the width the
            // text really has.
            width = edit().viewport()->width() - SciCall(edit(), Base::SCI_GETMARGINLEFT) -
                    SciCall(edit(), Base::SCI_GETMARGINRIGHT);
        };
        w().Dispatch(cmd::kPrintView);
        // A4 less two margins of 576 twips, in the screen's pixels.
        const long line = (11905 - 2 * 576) * edit().logicalDpiX() / 1440;
        EXPECT_EQ(wrap, Base::SC_WRAP_WORD);
        // At 96 dots per inch the line is 10753 * 96 / 1440, which is 716 pixels in whole numbers.
        // Two pixels are allowed for rounding along the way.
        EXPECT_NEAR(width, line, 2);
        // Print view wraps whatever the setting says, so the run with word wrap off is the one
        // that shows the mode being put back.
        EXPECT_EQ(SciCall(edit(), Base::SCI_GETWRAPMODE),
                  wordWrapOff ? Base::SC_WRAP_NONE : Base::SC_WRAP_WORD);
        EXPECT_EQ(SciCall(edit(), Base::SCI_GETMARGINRIGHT), rightMargin);
        // The hook refers to variables of this round, so it is removed before they go out of scope
        // and before Exit can show anything.
        ui.onShow = nullptr;
        ASSERT_TRUE(Exit());
    }
}

TEST_F(PrintingTest, SystemPrintHandsTheSavedFileToThePrintCommand) {
    const std::string file = env.WriteFile("letter.txt", "old");
    Start();
    // No file name: nothing happens.
    w().Dispatch(cmd::kSystemPrint);
    EXPECT_TRUE(shell.calls.empty());

    w().Dispatch(cmd::kNew);
    ui.AnswerFile(file);
    w().Dispatch(cmd::kOpen);
    // The text goes in at the start of the opened file, giving "new old", and leaves the document
    // changed so that the command has to ask about saving.
    Type("new ");
    // The prompt's answer decides only whether the file is saved first.
    ui.Answer(kIdNo);
    w().Dispatch(cmd::kSystemPrint);
    // After No the file on disk keeps its old text, yet it is still handed to the print command,
    // as the count of two calls below confirms.
    EXPECT_EQ(TempEnv::ReadFile(file), "old");
    ui.Answer(kIdYes);
    w().Dispatch(cmd::kSystemPrint);
    EXPECT_EQ(TempEnv::ReadFile(file), "new old");
    ASSERT_EQ(shell.calls.size(), 2u);
    for (const auto& call : shell.calls) {
        EXPECT_EQ(call.program, "print");
        EXPECT_EQ(call.args, std::vector<std::string>{file});
    }
    // No print command: the report says so.
    shell.succeed = false;
    // The answer Yes saved the document, so no question comes up this time and the report is the
    // only box in the log.
    ui.log.clear();
    w().Dispatch(cmd::kSystemPrint);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{SystemErrorText(kErrorNoAssociation)});
    // A print command that fails: what it said and its status.
    shell.printFailure = "lp: Error - No default destination.\nlp exit status 1";
    ui.log.clear();
    w().Dispatch(cmd::kSystemPrint);
    // The report is a fixed first line followed by the failure text unchanged, with its own line
    // break kept.
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"The print command failed.\nlp: Error - No "
                                                      "default destination.\nlp exit status 1"});
}

}  // namespace
}  // namespace vemlo::test
