// Help Topics: the help document as the window shows it, and the library-size warning.
#include <QDialog>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>

#include "res/help_document.h"
#include "support/app_fixture.h"
#include "sys/paths.h"
#include "tools/help_window.h"

namespace vemlo::test {
namespace {

// Checks the help text at two stages, as the document ReadRtf() makes of it and as the QTextEdit
// in the help window shows it. The last test sends the Help Topics command with riched32.dll at
// different sizes and reads the log of `ui` to see whether a warning came before the window.
class HelpTest : public AppTest {};

TEST_F(HelpTest, TheDocumentHasItsTitleSectionsAndLook) {
    const RtfResult rtf = ReadRtf(HelpDocument());
    ASSERT_TRUE(rtf.ok) << rtf.error;
    const RtfDocument& d = rtf.document;
    ASSERT_NE(d.Font(0), nullptr);
    EXPECT_EQ(d.Font(0)->name, "Arial");
    EXPECT_EQ(d.Font(0)->family, "swiss");
    // Entry 0 is passed over, as the first entry of an RTF colour table usually stands for the
    // automatic colour. Entries 1 to 4 are compared, so at least five are needed.
    ASSERT_GE(d.colors.size(), 5u);
    const std::tuple<int, int, int> colors[] = {
        {128, 0, 0}, {0, 0, 128}, {128, 0, 128}, {0, 0, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::make_tuple(int(d.colors[i + 1].red), int(d.colors[i + 1].green),
                                  int(d.colors[i + 1].blue)),
                  colors[i]);
    const RtfParagraph& title = d.paragraphs.at(0);
    // The indents and tabs are in twips, twentieths of a point. The extra parentheses keep the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::tuple{title.leftIndent, title.rightIndent, title.tabs}),
              (std::tuple{284, 546, std::vector<int>{5538, 7810}}));
    // Every section, in order, as a bold heading.
    const char* sections[] = {"FORMAT FUNCTIONS", "CLIPBOARD", "MENU BAR",  "NOTES", "TIPS",
                              "INSTALL/REMOVE",   "UPDATE",    "DISCLAIMER"};
    // Counts the headings found so far and points to the one awaited. Only that one can match, so
    // a missing or misplaced heading holds the count back and the final comparison fails. The
    // bound is tested first, so sections[next] is never read past its end.
    std::size_t next = 0;
    for (const RtfParagraph& p : d.paragraphs)
        if (next < std::size(sections) && p.Text() == sections[next]) {
            EXPECT_TRUE(p.runs.front().format.bold) << sections[next];
            ++next;
        }
    EXPECT_EQ(next, std::size(sections));
    // Every Format command has its line.
    std::string all;
    // Each paragraph ends with a line feed, so a name can't be matched across two paragraphs. The
    // search minds case.
    for (const RtfParagraph& p : d.paragraphs) all += p.Text() + "\n";
    for (const char* command : {"Lower Case",     "Upper Case",   "Fill",
                                "Trim Spaces",    "Unwrap Lines", "Tabs to Spaces",
                                "Wipe Non-ASCII", "UNIX/MAC-DOS", "Delete Blank Lines",
                                "Sort Lines",     "Reverse",      "Shuffle",
                                "Rot13",          "Flip",         "Xor",
                                "Mask",           "Rc4",          "Halvane",
                                "Bin/Hex",        "Base64",       "Sha1",
                                "Compare"})
        EXPECT_NE(all.find(command), std::string::npos) << command;
}

TEST_F(HelpTest, TheWindowShowsTheTitleInDarkRedAt12PointsOnPaleYellow) {
    Start();
    HelpWindow help(HelpDocument());
    // The view is built without being run, so it can be examined without an event loop. The test
    // owns it.
    const std::unique_ptr<QDialog> view = help.MakeView(&w());
    auto* text = view->findChild<QTextEdit*>("help103");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    // No selection can be made, so none is shown.
    EXPECT_EQ(text->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 255, 204));
    const QTextBlock title = text->document()->firstBlock();
    EXPECT_TRUE(title.text().startsWith("Vemlo"));
    // The first fragment of the block carries the format of the title's opening characters.
    const QTextCharFormat format = title.begin().fragment().charFormat();
    EXPECT_EQ(format.foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(format.fontPointSize(), 12.0);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    // At 96 pixels to the inch, 1440 twips make 15 per pixel, so the title's indent of 284 twips
    // becomes about 18.93 pixels.
    EXPECT_NEAR(title.blockFormat().leftMargin(), 284 / 15.0, 0.01);
    // Body text is 10 points; the symbol font's sign is shown as the bullet it stands for.
    const QTextBlock body = title.next();
    EXPECT_EQ(body.begin().fragment().charFormat().fontPointSize(), 10.0);
    EXPECT_TRUE(text->document()->toPlainText().contains(QChar(0x2022)));
}

TEST_F(HelpTest, ASmallRichEditLibraryIsWarnedAboutFirst) {
    Start();
    // The current folder is one of the folders searched.
    const std::string library = CurrentDirectory() + "/riched32.dll";
    // The limit lies between the first two cases: 98303 bytes are too few, 98304 are enough. An
    // empty file counts as too small, but a missing one brings no warning.
    struct Case {
        long size;  // -1: no file
        bool warns;
    } cases[] = {{98303, true}, {98304, false}, {-1, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Takes away the file of the round before, so that the case of -1 really has none.
        std::remove(library.c_str());
        if (c.size >= 0) {
            std::FILE* f = std::fopen(library.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(std::string(static_cast<std::size_t>(c.size), 'x').data(), 1,
                        static_cast<std::size_t>(c.size), f);
            // Closing flushes the data, so the command sees the full size.
            std::fclose(f);
        }
        ui.log.clear();
        ui.AnswerDialog<HelpWindow>([](HelpWindow&) { return false; });
        EXPECT_EQ(w().Dispatch(cmd::kHelpTopics), 0);
        // The window is logged each time, and the warning adds one entry before it. This is why
        // the warning is looked for at the front of the log and the window at the back.
        ASSERT_EQ(ui.log.size(), c.warns ? 2u : 1u);
        if (c.warns) {
            EXPECT_EQ(ui.log[0].text, kFaultyLibraryWarning);
            EXPECT_EQ(ui.log[0].caption, "VEMLO");
            EXPECT_EQ(ui.log[0].icon, Icon::None);
        }
        EXPECT_EQ(ui.log.back().text, "Help window");
    }
}

}  // namespace
}  // namespace vemlo::test
