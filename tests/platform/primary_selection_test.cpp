// The primary selection's mime data: no text is made until its formats or data are asked
// for, and then it is exactly what a copy of the selection gives at that moment, byte for
// byte (NUL, 0xFF, CR LF, rectangular selections). Qt's offscreen platform has no primary
// selection, so the mime data the component would put there is checked directly.
#include <Qsci/qsciscintillabase.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>
#include <algorithm>
#include <memory>
#include <string>

#include "platform/clipboard.h"
#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "vemlo_selection.h"

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;
using namespace std::string_literals;

// The component on its own, counting the copies it makes of its selection.
class CountingEditor : public QsciScintillaBase {
  public:
    mutable int copies = 0;
    // What the primary selection held before: a copy of the selection, cut at its first
    // NUL as the component hands it over.
    QMimeData* OldSelectionCopy() const {
        const long n = const_cast<CountingEditor*>(this)->SendScintilla(
            Sci::SCI_GETSELTEXT, 0ul, static_cast<void*>(nullptr));
        std::string bytes(static_cast<std::size_t>(n) + 1, '\0');
        const_cast<CountingEditor*>(this)->SendScintilla(Sci::SCI_GETSELTEXT, 0ul, bytes.data());
        const bool rectangular =
            const_cast<CountingEditor*>(this)->SendScintilla(Sci::SCI_SELECTIONISRECTANGLE) != 0;
        return QsciScintillaBase::toMimeData(QByteArray(bytes.c_str()), rectangular);
    }

  protected:
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override {
        ++copies;
        return QsciScintillaBase::toMimeData(text, rectangular);
    }
};

void SetBytes(Sci& sci, const std::string& bytes) {
    sci.SendScintilla(Sci::SCI_CLEARALL);
    sci.SendScintilla(Sci::SCI_ADDTEXT, bytes.size(), bytes.data());
}

// Formats, and the data of each format, equal.
void ExpectSame(const QMimeData& got, const QMimeData& want) {
    ASSERT_EQ(got.formats(), want.formats());
    for (const QString& format : want.formats()) {
        EXPECT_EQ(got.data(format), want.data(format)) << format.toStdString();
    }
    EXPECT_EQ(got.text(), want.text());
}

const std::string kCases[] = {"plain ascii text"s, "a\0b\0"s, "\xff\xfe\x80 x"s, "one\r\ntwo\r\n"s,
                              "caf\xc3\xa9"s};

TEST(PrimarySelection, EditControlSelectionGivesTheBytesOfACopy) {
    EditControl edit;
    for (const std::string& bytes : kCases) {
        SCOPED_TRACE(bytes);
        SetBytes(test::Component(edit), "<" + bytes + ">");
        edit.SetSelection(1, static_cast<std::int64_t>(bytes.size()) + 1);
        ASSERT_EQ(edit.SelectedText(), bytes);
        const std::unique_ptr<QMimeData> primary(qsci::SelectionMimeData(&test::Component(edit)));
        // The component hands over its selection with each NUL made a space, as it has
        // always put it in the primary selection.
        std::string handed = bytes;
        std::replace(handed.begin(), handed.end(), '\0', ' ');
        const std::unique_ptr<QMimeData> copy(MimeDataForBytes(handed));
        ExpectSame(*primary, *copy);
    }
}

TEST(PrimarySelection, ComponentSelectionGivesWhatItsCopyGaveIncludingRectangles) {
    CountingEditor editor;
    for (const std::string& bytes : kCases) {
        SCOPED_TRACE(bytes);
        SetBytes(editor, bytes);
        editor.SendScintilla(Sci::SCI_SELECTALL);
        const std::unique_ptr<QMimeData> primary(qsci::SelectionMimeData(&editor));
        const std::unique_ptr<QMimeData> old(editor.OldSelectionCopy());
        ExpectSame(*primary, *old);
    }
    SetBytes(editor, "abcd\nefgh\nijkl\n");
    editor.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONANCHOR, 1);
    editor.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONCARET, 13);
    ASSERT_TRUE(editor.SendScintilla(Sci::SCI_SELECTIONISRECTANGLE));
    const std::unique_ptr<QMimeData> primary(qsci::SelectionMimeData(&editor));
    const std::unique_ptr<QMimeData> old(editor.OldSelectionCopy());
    EXPECT_TRUE(old->hasFormat("text/x-qscintilla-rectangular"));
    ExpectSame(*primary, *old);
}

TEST(PrimarySelection, NothingIsCopiedUntilAskedAndThenTheSelectionOfThatMoment) {
    CountingEditor editor;
    SetBytes(editor, "first second");
    editor.SendScintilla(Sci::SCI_SETSEL, 0, 5);
    const std::unique_ptr<QMimeData> primary(qsci::SelectionMimeData(&editor));
    editor.SendScintilla(Sci::SCI_SETSEL, 6, 12);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.copies, 0);
    // One request: its formats, then its data, from one copy.
    EXPECT_TRUE(primary->hasFormat("text/plain"));
    EXPECT_EQ(primary->data("text/plain"), QByteArray("second"));
    EXPECT_EQ(editor.copies, 1);
    QCoreApplication::processEvents();
    editor.SendScintilla(Sci::SCI_SETSEL, 0, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(primary->text(), QString("first"));
    EXPECT_EQ(editor.copies, 2);
}

TEST(PrimarySelection, AGoneEditorGivesNoDataAndCopiesNothing) {
    auto* editor = new CountingEditor;
    SetBytes(*editor, "gone");
    editor->SendScintilla(Sci::SCI_SELECTALL);
    const std::unique_ptr<QMimeData> asked(qsci::SelectionMimeData(editor));
    const std::unique_ptr<QMimeData> unasked(qsci::SelectionMimeData(editor));
    ASSERT_EQ(asked->data("text/plain"), QByteArray("gone"));
    QCoreApplication::processEvents();
    delete editor;
    EXPECT_TRUE(asked->data("text/plain").isEmpty());
    EXPECT_TRUE(asked->text().isEmpty());
    EXPECT_TRUE(unasked->formats().isEmpty());
    EXPECT_TRUE(unasked->data("text/plain").isEmpty());
}

}  // namespace
}  // namespace vemlo
