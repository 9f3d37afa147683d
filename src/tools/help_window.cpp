// Help Topics: the library check, the rich text built from the help document, the window.
#include "tools/help_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>

#include "platform/edit_control.h"
#include "platform/window_caption.h"
#include "res/help_document.h"
#include "sys/paths.h"
#include "tools/tool_dialogs.h"

namespace vemlo {

namespace {

// Checks the size of one library file, turns the parsed help document into a QTextDocument and
// shows it in a modal dialog. ShowHelp is the way in: it asks RichEditLibrarySize first, warns
// when the size is too small, then runs a HelpWindow whether or not it warned. Exec calls
// MakeView, which parses the RTF and hands the result to BuildRichText. That function makes a text
// block of each paragraph and takes the characters and format of each run from RunText and
// CharFormatOf, which must agree on what counts as a symbol font.
constexpr std::string_view kLibraryName = "riched32.dll";

// Twips (1/1440 inch) to pixels at 96 dots an inch.
qreal Pixels(int twips) {
    // 1440 / 96 = 15 twips to a pixel, so an indent of 720 twips (half an inch) becomes 48 pixels.
    return twips / 15.0;
}

// The few signs the symbol font gives, in Unicode.
char32_t SymbolToUnicode(unsigned char byte) {
    // A byte without a case of its own keeps its number as the code point, so ASCII letters,
    // digits and spaces set in the symbol font come through unchanged.
    switch (byte) {
        case 0xB7:
            return 0x2022;  // bullet
        case 0xD3:
        case 0xE3:
            return 0x00A9;  // copyright
        case 0xD2:
        case 0xE2:
            return 0x00AE;  // registered
        case 0xAE:
            return 0x2192;  // arrow right
        case 0xB4:
            return 0x00D7;  // multiplication sign
        default:
            return byte;
    }
}

QString RunText(const RtfDocument& rtf, const RtfRun& run) {
    const RtfFont* font = rtf.Font(run.format.font);
    // Charset 2 is RTF's symbol character set. A run whose font is not found is read as ordinary
    // Windows-1252 text.
    const bool symbol = font && font->charset == 2;
    QString text;
    for (char c : run.text) {
        const auto b = static_cast<unsigned char>(c);
        // QTextCursor::insertText starts a new block at a plain newline, which would split the
        // paragraph and its indents. U+2028 breaks the line within the block.
        const char32_t u = c == '\n' ? char32_t(0x2028)  // a line break inside the paragraph
                           : symbol  ? SymbolToUnicode(b)
                                     : Cp1252ToUnicode(b);
        text += QString::fromUcs4(&u, 1);
    }
    return text;
}

QTextCharFormat CharFormatOf(const RtfDocument& rtf, const RtfCharFormat& f) {
    QTextCharFormat format;
    // A symbol font's signs are mapped to Unicode (RunText) and shown in the text's font.
    const RtfFont* font = rtf.Font(f.font);
    // RunText has already replaced the symbol bytes by Unicode signs, which a symbol font would
    // draw as something else, so font number 0 stands in for it.
    if (font && font->charset == 2) font = rtf.Font(0);
    if (font) {
        QFont qfont(QString::fromLatin1(font->name.c_str()));
        qfont.setStyleHint(font->family == "swiss"    ? QFont::SansSerif
                           : font->family == "roman"  ? QFont::Serif
                           : font->family == "modern" ? QFont::TypeWriter
                                                      : QFont::AnyStyle);
        // Only properties set on qfont are copied, so the application font's other defaults stay
        // out of the format. The family and style hint are then set outright, and the hint guides
        // the substitution when the family is not installed.
        format.setFont(qfont, QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setFontFamilies({qfont.family()});
        format.setFontStyleHint(qfont.styleHint());
    }
    // RTF gives sizes in half points: 17 becomes 8.5 points.
    format.setFontPointSize(f.halfPoints / 2.0);
    format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(f.italic);
    // Colour 0, an index beyond the colour table and an entry marked automatic all give black. It
    // is set outright so that the palette's text colour is not used on the fixed pale background.
    if (f.color > 0 && f.color < static_cast<int>(rtf.colors.size()) &&
        !rtf.colors[f.color].automatic) {
        const RtfColor& c = rtf.colors[f.color];
        format.setForeground(QColor(c.red, c.green, c.blue));
    } else {
        format.setForeground(QColor(Qt::black));
    }
    return format;
}

}  // namespace

std::uint64_t RichEditLibrarySize(const std::string& programFolder) {
    // The order decides which copy counts: the program's folder, then the current folder, then
    // those of PATH from left to right.
    std::vector<std::string> folders = {programFolder, CurrentDirectory()};
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        // Splits PATH at its colons. "/a::/b" gives "/a", an empty entry and "/b"; the search
        // below skips the empty one, which would otherwise look in the root folder.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            folders.emplace_back(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string name = folder + "/" + std::string(kLibraryName);
        struct stat st {};
        // A missing file, or a directory of that name, does not end the search; the next folder is
        // tried.
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Found: its size, or none when it cannot be opened.
        const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        // The first regular file settles the answer even when it cannot be opened; later folders
        // are not tried.
        if (fd < 0) return ~std::uint64_t{0};
        // Asks again through the open descriptor, so the size is that of the file actually opened,
        // even if the name has come to mean another since stat.
        const bool ok = fstat(fd, &st) == 0;
        close(fd);
        return ok ? static_cast<std::uint64_t>(st.st_size) : ~std::uint64_t{0};
    }
    return ~std::uint64_t{0};
}

std::unique_ptr<QTextDocument> BuildRichText(const RtfDocument& rtf) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    bool first = true;
    for (const RtfParagraph& p : rtf.paragraphs) {
        QTextBlockFormat block;
        block.setLeftMargin(Pixels(p.leftIndent));
        block.setRightMargin(Pixels(p.rightIndent));
        block.setTextIndent(Pixels(p.firstIndent));
        QList<QTextOption::Tab> tabs;
        for (int t : p.tabs) tabs.append(QTextOption::Tab(Pixels(t), QTextOption::LeftTab));
        block.setTabPositions(tabs);
        // An empty paragraph has no run to take a format from, so the default one sets the height
        // of its blank line.
        const QTextCharFormat blockChars =
            CharFormatOf(rtf, p.runs.empty() ? RtfCharFormat{} : p.runs.front().format);
        // A new QTextDocument already holds one empty block. The first paragraph fills it;
        // inserting a block there would leave a blank line at the top.
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(blockChars);
            first = false;
        } else {
            cursor.insertBlock(block, blockChars);
        }
        for (const RtfRun& run : p.runs)
            cursor.insertText(RunText(rtf, run), CharFormatOf(rtf, run.format));
    }
    return document;
}

std::unique_ptr<QDialog> HelpWindow::MakeView(QWidget* owner) const {
    auto dialog =
        std::make_unique<QDialog>(owner, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setObjectName("helpwindow");
    ShowNoCaption(dialog.get());
    const QFont font = ToolDialogFont();
    dialog->resize(DialogUnitsSize(font, 300, 200));
    auto* text = new QTextEdit(dialog.get());
    text->setObjectName("help103");
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Read-only and without a selection: the text can be scrolled, not marked.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = text->palette();
    // Red is in the low byte: 0xCCFFFF gives red 255, green 255 and blue 204.
    palette.setColor(QPalette::Base, QColor(kHelpBackground & 0xFF, (kHelpBackground >> 8) & 0xFF,
                                            (kHelpBackground >> 16) & 0xFF));
    text->setPalette(palette);
    // rtf_ is only a view, so the help text must outlive the window. The parsed result may go when
    // this method ends, since BuildRichText has copied its text and formats into the document.
    const RtfResult rtf = ReadRtf(rtf_);
    std::unique_ptr<QTextDocument> document = BuildRichText(rtf.document);
    // QTextEdit does not take ownership in setDocument. The parent set here deletes the document
    // with the text box, which is why the unique_ptr can let go of it.
    document->setParent(text);
    text->setDocument(document.release());
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    text->setFocus();
    // At the top-left corner of the Main window's client area.
    if (owner) {
        QWidget* client = EditControl::FindIn(*owner);
        // Without an edit control in the owner, the corner of the owner itself is used.
        dialog->move(client ? client->mapToGlobal(QPoint(0, 0)) : owner->geometry().topLeft());
    }
    return dialog;
}

bool HelpWindow::Exec(QWidget* owner) {
    const std::unique_ptr<QDialog> dialog = MakeView(owner);
    // Blocks until the window is closed. The dialog is then deleted here, before its owner.
    dialog->exec();
    return false;
}

int ShowHelp(AppContext& context) {
    Ui& ui = context.services.ui;
    // A size that cannot be read is all ones, so only a file found too small warns.
    if (RichEditLibrarySize(FolderOf(context.services.programPath)) < kSmallestSoundLibrary)
        ui.MessageBox(kFaultyLibraryWarning, kProgramTitle, Buttons::Ok, Icon::None);
    HelpWindow window(HelpDocument());
    ui.Run(window);
    return 0;
}

}  // namespace vemlo
