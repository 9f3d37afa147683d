// What a screen reader reads from the Edit control through QAccessible: the caret offset,
// the selection, the line at the caret and ranges of text, in UTF-16 offsets of the text
// as shown, with multi-byte characters, characters beyond the BMP, NUL and stray bytes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QMainWindow>
#include <QTest>
#include <string>

#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "support/edit_window.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;
using namespace std::string_literals;

// The text a reader is given for bytes shown as UTF-8: stray bytes each stand for one
// replacement character, as the control counts them.
QString ShownUtf8(const std::string& bytes) {
    QString shown;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC2 ? 2
                                             : 0;
        const QString one =
            n ? QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(n)) : QString();
        if (n == 0 || i + n > bytes.size() || one.contains(QChar::ReplacementCharacter)) {
            shown += QChar(QChar::ReplacementCharacter);
            ++i;
        } else {
            shown += one;
            i += n;
        }
    }
    return shown;
}

int Utf16Offset(const std::string& bytes, std::size_t byte) {
    return static_cast<int>(ShownUtf8(bytes.substr(0, byte)).size());
}

struct Window : test::EditWindow {
    Window() : EditWindow(QSize(700, 300)) {}
    QAccessibleTextInterface* Text() {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit->Widget());
        EXPECT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        return a ? a->textInterface() : nullptr;
    }
};

void Load(EditControl& edit, int codePage, const std::string& bytes) {
    edit.ClearAll();
    SciCall(edit, Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
    edit.ReplaceSelection(bytes, false);
}

TEST(EditControlAccessible, CaretSelectionAndLineReadInUtf16OffsetsOfTheShownText) {
    const std::string text =
        "first line\r\n"
        "na\xC3\xAFve \xE2\x82\xAC \xF0\x9D\x84\x9E clef \xE9 and\0nul\r\n"
        "third \xCE\xB1\xCE\xB2 end"s;
    const std::string::size_type second = text.find("na");
    const std::string::size_type third = text.find("third");
    Window w;
    Load(*w.edit, Sci::SC_CP_UTF8, text);
    QAccessibleTextInterface* t = w.Text();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->characterCount(), ShownUtf8(text).size());

    // The caret inside the second line, after the clef (two UTF-16 units).
    const std::size_t caret = text.find(" clef");
    w.edit->SetSelection(static_cast<std::int64_t>(caret), static_cast<std::int64_t>(caret));
    EXPECT_EQ(t->cursorPosition(), Utf16Offset(text, caret));
    int start = -2, end = -2;
    EXPECT_EQ(t->textAtOffset(t->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              ShownUtf8(text.substr(second, third - second)));
    EXPECT_EQ(start, Utf16Offset(text, second));
    EXPECT_EQ(end, Utf16Offset(text, third));
    EXPECT_EQ(t->textBeforeOffset(t->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              "first line\r\n");
    EXPECT_EQ(t->textAfterOffset(t->cursorPosition(), QAccessible::LineBoundary, &start, &end),
              ShownUtf8(text.substr(third)));
    EXPECT_EQ(end, t->characterCount());
    EXPECT_EQ(t->selectionCount(), 0);

    // A selection from the euro sign to the stray byte, made backwards.
    const std::size_t from = text.find("\xE2\x82\xAC"), to = text.find("\xE9") + 1;
    SciCall(*w.edit, Sci::SCI_SETSEL, to, static_cast<long>(from));
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(start, Utf16Offset(text, from));
    EXPECT_EQ(end, Utf16Offset(text, to));
    EXPECT_EQ(t->text(start, end), ShownUtf8(text.substr(from, to - from)));
    EXPECT_EQ(t->cursorPosition(), start);

    // Characters and words at offsets on either side of the characters beyond ASCII.
    const struct {
        const char* at;
        QAccessible::TextBoundaryType type;
        QString expected;
    } units[] = {
        {"\xC3\xAF", QAccessible::CharBoundary, QString::fromUtf8("\xC3\xAF")},
        {"\xF0\x9D\x84\x9E", QAccessible::CharBoundary, QString::fromUtf8("\xF0\x9D\x84\x9E")},
        {"\xE9", QAccessible::CharBoundary, QString(QChar(QChar::ReplacementCharacter))},
        {"nul", QAccessible::WordBoundary, "nul"},
        {"\xCE\xB2", QAccessible::WordBoundary, QString::fromUtf8("\xCE\xB1\xCE\xB2")},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.at);
        const std::size_t byte = text.find(u.at);
        EXPECT_EQ(t->textAtOffset(Utf16Offset(text, byte), u.type, &start, &end), u.expected);
        EXPECT_EQ(t->text(start, end), u.expected);
    }

    // Setting the caret and the selection through the interface lands on bytes.
    t->setCursorPosition(Utf16Offset(text, third));
    EXPECT_EQ(w.edit->GetSelection().start, static_cast<std::int64_t>(third));
    t->setSelection(0, Utf16Offset(text, from), Utf16Offset(text, to));
    EXPECT_EQ(w.edit->GetSelection().start, static_cast<std::int64_t>(from));
    EXPECT_EQ(w.edit->GetSelection().end, static_cast<std::int64_t>(to));
}

TEST(EditControlAccessible, SingleByteTextCountsEveryByteAsOneCharacter) {
    const std::string text("caf\xE9\r\n\x01\0\xFF end", 12);
    Window w;
    Load(*w.edit, 0, text);
    QAccessibleTextInterface* t = w.Text();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->characterCount(), static_cast<int>(text.size()));
    EXPECT_EQ(t->text(0, t->characterCount()),
              QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    w.edit->SetSelection(7, 9);
    EXPECT_EQ(t->cursorPosition(), 9);
    int start, end;
    t->selection(0, &start, &end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(t->textAtOffset(9, QAccessible::LineBoundary, &start, &end),
              QString::fromLatin1(text.data() + 6, 6));
    EXPECT_EQ(start, 6);
}

}  // namespace
}  // namespace vemlo
