// The component's accessible text, answered from byte positions and the document's line
// index: a character offset is the UTF-16 count of the lines before (kept by the document's
// line character index, allocated when a screen reader first asks) plus the count within
// the line, so nothing walks the text from its start. In a single-byte code page offsets
// are byte positions. Events are sent only while accessibility is active, and they are
// taken from the before-change notices too, for owners that ask for no others.
//
// This file takes the place of QScintilla's SciAccessibility.cpp: it defines the hooks
// that ScintillaQt and QsciScintillaBase call.
#include <qglobal.h>

#if !defined(QT_NO_ACCESSIBILITY)

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "Qsci/qsciscintillabase.h"
#include "SciAccessibility.h"
#include "UniConversion.h"
#include "vemlo_accessible.h"

namespace vemlo::qsci {

namespace {

using Sci = QsciScintillaBase;

// Picks the SendScintilla overload that takes two numbers. Messages that carry a pointer, such as
// SCI_GETTEXTRANGE or SCI_INSERTTEXT, call sb->SendScintilla directly instead.
long Send(QsciScintillaBase* sb, unsigned int message, unsigned long w = 0, long l = 0) {
    return sb->SendScintilla(message, w, l);
}

// Asked afresh at each conversion, so a change of code page takes effect at once. Anything other
// than UTF-8 is treated as one byte per character.
bool IsUtf8(QsciScintillaBase* sb) {
    return Send(sb, Sci::SCI_GETCODEPAGE) == Sci::SC_CP_UTF8;
}

// The document's UTF-16 line index, allocated the first time it is needed (once per
// document: the component gives each document its own).
void EnsureIndex(QsciScintillaBase* sb) {
    // The answer is a set of flags, so only the UTF-16 bit is tested; an index of another kind
    // does not count.
    if ((Send(sb, Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16) == 0)
        Send(sb, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

// Text laid out as the line index counts it: each well-formed UTF-8 character as its
// UTF-16 units, each byte of anything else as one unit (U+FFFD).
QString Utf8AsCountedText(const char* bytes, std::size_t length) {
    QString text;
    // The byte count is an upper bound: UTF-8 never takes fewer bytes than UTF-16 takes units (C3
    // A9 is one unit, F0 9F 98 80 is two), so the text does not have to grow.
    text.reserve(static_cast<qsizetype>(length));
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length;) {
        if (u[i] < 0x80) {
            text += QChar(u[i++]);
            continue;
        }
        const int kind = Scintilla::UTF8Classify(u + i, length - i);
        // Only one byte is passed over, and the next is classified afresh. Decoding a bad sequence
        // in one go could give a different number of replacement characters, and the offsets
        // within the text would then drift from those of the line index.
        if (kind & Scintilla::UTF8MaskInvalid) {
            text += QChar(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        const int n = kind & Scintilla::UTF8MaskWidth;
        text += QString::fromUtf8(bytes + i, n);
        i += static_cast<std::size_t>(n);
    }
    return text;
}

// Both branches keep the text's length in step with the offsets: UTF-8 through the counted form, a
// single-byte page as one QChar per byte, whatever character the page itself gives that byte.
QString BytesAsText(QsciScintillaBase* sb, const char* bytes, std::size_t length) {
    if (IsUtf8(sb)) return Utf8AsCountedText(bytes, length);
    return QString::fromLatin1(bytes, static_cast<qsizetype>(length));
}

// The way back for text handed in by a screen reader. In a single-byte code page, characters
// outside Latin-1 cannot be kept.
QByteArray TextAsBytes(QsciScintillaBase* sb, const QString& text) {
    return IsUtf8(sb) ? text.toUtf8() : text.toLatin1();
}

QString TextRange(QsciScintillaBase* sb, long start, long end) {
    if (end <= start) return QString();
    // One byte more than the range, for the NUL that SCI_GETTEXTRANGE writes after the text.
    // Positions 4 to 7 need a buffer of 4 bytes, of which the first 3 are returned.
    std::string bytes(static_cast<std::size_t>(end - start + 1), '\0');
    sb->SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, bytes.data());
    return BytesAsText(sb, bytes.data(), static_cast<std::size_t>(end - start));
}

}  // namespace

long OffsetFromPosition(QsciScintillaBase* sb, long position) {
    position = std::clamp(position, 0L, Send(sb, Sci::SCI_GETLENGTH));
    if (!IsUtf8(sb)) return position;
    EnsureIndex(sb);
    const long line = Send(sb, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = Send(sb, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return Send(sb, Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                Sci::SC_LINECHARACTERINDEX_UTF16) +
           Send(sb, Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), position);
}

long PositionFromOffset(QsciScintillaBase* sb, long offset) {
    const long length = Send(sb, Sci::SCI_GETLENGTH);
    if (!IsUtf8(sb)) return std::clamp(offset, 0L, length);
    EnsureIndex(sb);
    // The upper limit is the length in UTF-16 units, not in bytes. Without it, an offset past the
    // end would ask the last message to walk over units that do not exist.
    offset = std::clamp(offset, 0L, OffsetFromPosition(sb, length));
    const long line =
        Send(sb, Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
             Sci::SC_LINECHARACTERINDEX_UTF16);
    const long lineStart = Send(sb, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long before = Send(sb, Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                             Sci::SC_LINECHARACTERINDEX_UTF16);
    return Send(sb, Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart),
                offset - before);
}

namespace {

// The accessible of one component: every answer converts at the edges and works in bytes.
class Accessible : public QAccessibleWidget,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface {
  public:
    explicit Accessible(QsciScintillaBase* sb) : QAccessibleWidget(sb, QAccessible::EditableText) {}

    // The cast holds because Factory makes an Accessible only for an object it was asked about as
    // a QsciScintillaBase.
    QsciScintillaBase* sb() const { return static_cast<QsciScintillaBase*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // With several base classes, each interface lies at its own address inside the object. The
        // cast has to come before the conversion to void*, or the caller would use the wrong part
        // of it.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.selectableText = true;
        st.multiLine = true;
        // Read at each call, so that a switch to read-only shows at once. Just one of the two
        // flags is set here.
        if (Send(sb(), Sci::SCI_GETREADONLY))
            st.readOnly = true;
        else
            st.editable = true;
        return st;
    }

    // --- selection and caret ---
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const long start = Send(sb(), Sci::SCI_GETSELECTIONSTART);
        const long end = Send(sb(), Sci::SCI_GETSELECTIONEND);
        // Only index 0 exists, and an empty selection is reported as 0, 0, in agreement with
        // selectionCount.
        if (index != 0 || start == end) return;
        *startOffset = Offset(start);
        *endOffset = Offset(end);
    }
    int selectionCount() const override {
        return Send(sb(), Sci::SCI_GETSELECTIONSTART) != Send(sb(), Sci::SCI_GETSELECTIONEND) ? 1 : 0;
    }
    // There is room for one selection, so adding one replaces the present one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override {
        if (index != 0) return;
        // The selection collapses onto the caret, so the caret stays where it is and no text is
        // touched.
        const long caret = Send(sb(), Sci::SCI_GETCURRENTPOS);
        Send(sb(), Sci::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        if (index != 0) return;
        // The start becomes the anchor and the end the caret. Position clamps both, so a negative
        // offset means the start of the text and never reaches SCI_SETSEL, which gives negative
        // values a meaning of their own.
        Send(sb(), Sci::SCI_SETSEL, static_cast<unsigned long>(Position(startOffset)),
             Position(endOffset));
    }
    int cursorPosition() const override { return Offset(Send(sb(), Sci::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int offset) override {
        Send(sb(), Sci::SCI_GOTOPOS, static_cast<unsigned long>(Position(offset)));
    }

    // --- text ---
    QString text(int startOffset, int endOffset) const override {
        // Offsets out of range are clamped, and a reversed or empty range gives an empty string
        // through TextRange.
        return TextRange(sb(), Position(startOffset), Position(endOffset));
    }
    int characterCount() const override { return Offset(Send(sb(), Sci::SCI_GETLENGTH)); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        *startOffset = *endOffset = -1;
        // Byte positions go into locals because Boundaries may write to them and still return
        // false. The caller's offsets then stay at -1, which goes with the empty string as the
        // answer for no text.
        long start, end;
        if (!Valid(offset) || !Boundaries(PositionOrEnd(offset), type, &start, &end)) return QString();
        return Answer(start, end, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        *startOffset = *endOffset = -1;
        long start, end;
        if (!Valid(offset) || !Boundaries(PositionOrEnd(offset), type, &start, &end) || start == 0)
            return QString();
        // One character back from the start of the current unit lies in, or just after, the unit
        // before it. In "ab cd" with offset 4, the word is 3 to 5; position 2 touches "ab", so 0
        // to 2 is the answer.
        const long before = Send(sb(), Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(start));
        if (!Boundaries(before, type, &start, &end)) return QString();
        return Answer(start, end, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        *startOffset = *endOffset = -1;
        long start, end;
        if (!Valid(offset) || !Boundaries(PositionOrEnd(offset), type, &start, &end) ||
            end >= Send(sb(), Sci::SCI_GETLENGTH))
            return QString();
        if (!Boundaries(end, type, &start, &end)) return QString();
        return Answer(start, end, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override {
        const long position = Position(offset);
        const int x = static_cast<int>(Send(sb(), Sci::SCI_POINTXFROMPOSITION, 0, position));
        const int y = static_cast<int>(Send(sb(), Sci::SCI_POINTYFROMPOSITION, 0, position));
        // The width is the distance to the next character's left edge. At a line end the next
        // position is on the following line, further left, so the difference can be zero or
        // negative; the minimum of 1 below keeps the rectangle from being empty.
        const long after = Send(sb(), Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
        const int xAfter = static_cast<int>(Send(sb(), Sci::SCI_POINTXFROMPOSITION, 0, after));
        const int height = static_cast<int>(
            Send(sb(), Sci::SCI_TEXTHEIGHT,
                 static_cast<unsigned long>(Send(sb(), Sci::SCI_LINEFROMPOSITION,
                                                 static_cast<unsigned long>(position)))));
        QRect rect(x, y, std::max(1, xAfter - x), height);
        // The positions are relative to the viewport, while accessibility clients expect screen
        // coordinates.
        rect.moveTo(sb()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint p = sb()->viewport()->mapFromGlobal(point);
        const long position = Send(sb(), Sci::SCI_POSITIONFROMPOINTCLOSE,
                                   static_cast<unsigned long>(p.x()), p.y());
        // SCI_POSITIONFROMPOINTCLOSE gives -1 where no text is near. That must not go through
        // Offset, whose clamp would turn it into 0, the first character.
        return position >= 0 ? Offset(position) : -1;
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The order is deliberate: SCI_SCROLLRANGE takes the secondary position first and the
        // primary one second. The start is the primary, so it is the one kept in view when the
        // range does not fit.
        Send(sb(), Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(Position(endIndex)),
             Position(startIndex));
    }
    // The component shows every character alike: one run of no attributes, the line it is on.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const long position = Position(offset);
        // The run ends before the line-end characters, unlike LineBoundary in Boundaries, which
        // takes them in.
        const long line = Send(sb(), Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        *startOffset = Offset(Send(sb(), Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
        *endOffset = Offset(Send(sb(), Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
        return QString();
    }

    // --- editing ---
    void deleteText(int startOffset, int endOffset) override {
        const long start = Position(startOffset), end = Position(endOffset);
        // SCI_DELETERANGE wants a start and a length, not two positions: bytes 3 to 8 are sent as
        // 3 and 5. A reversed range does nothing.
        if (end > start) Send(sb(), Sci::SCI_DELETERANGE, static_cast<unsigned long>(start), end - start);
    }
    void insertText(int offset, const QString& text) override {
        // The named array must outlive the call below, which gets only a pointer into it. No
        // length goes with it, so a NUL inside the text ends the insertion.
        const QByteArray bytes = TextAsBytes(sb(), text);
        sb()->SendScintilla(Sci::SCI_INSERTTEXT, Position(offset), bytes.constData());
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        // The replacement goes through the selection, so the user's own selection is lost. With
        // equal offsets nothing is selected and the text is simply inserted there.
        setSelection(0, startOffset, endOffset);
        const QByteArray bytes = TextAsBytes(sb(), text);
        sb()->SendScintilla(Sci::SCI_REPLACESEL, bytes.constData());
    }

  private:
    // Offsets of the accessible text are ints: past them the last one stands.
    int Offset(long position) const {
        // The limit is applied before the cast: an offset of 3,000,000,000 becomes 2,147,483,647
        // and not a negative number.
        return static_cast<int>(std::min<long>(OffsetFromPosition(sb(), position), INT_MAX));
    }
    long Position(int offset) const { return PositionFromOffset(sb(), offset); }
    // -1 stands for the end of the text.
    long PositionOrEnd(int offset) const {
        return offset == -1 ? Send(sb(), Sci::SCI_GETLENGTH) : Position(offset);
    }
    bool Valid(int offset) const {
        // An offset equal to the character count is allowed, since the caret can stand after the
        // last character. An empty text has no unit of any kind, so every offset is refused there.
        return offset >= -1 && Send(sb(), Sci::SCI_GETLENGTH) > 0 && offset <= characterCount();
    }
    QString Answer(long start, long end, int* startOffset, int* endOffset) const {
        *startOffset = Offset(start);
        *endOffset = Offset(end);
        // The text is read by the byte positions, not by the offsets just stored, so the limit on
        // offsets cannot shorten it.
        return TextRange(sb(), start, end);
    }

    // The unit of the given kind around a byte position, as Qt's own text widgets count
    // them: a word is current when the caret touches it, else the word before.
    bool Boundaries(long position, QAccessible::TextBoundaryType type, long* start, long* end) const {
        QsciScintillaBase* s = sb();
        const long length = Send(s, Sci::SCI_GETLENGTH);
        switch (type) {
            case QAccessible::CharBoundary:
                // No character begins at the end of the text.
                if (position >= length) return false;
                *start = position;
                *end = Send(s, Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
                return true;
            case QAccessible::WordBoundary:
                *start = Send(s, Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 1);
                *end = Send(s, Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(position), 1);
                // Equal ends mean that no word touches the position. The search with 0 then goes
                // back over the run of like characters before it, to where the word before may
                // end. In "ab" followed by two spaces and "cd", position 3 goes back to 2, and the
                // word start from there is 0, giving "ab".
                if (*start == *end) {
                    *end = Send(s, Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(position), 0);
                    // The run reached the start of the text, as at position 1 of two spaces and
                    // "ab", so there is no word before.
                    if (*end == 0) return false;
                    *start = Send(s, Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(*end), 1);
                }
                return true;
            case QAccessible::LineBoundary: {
                // A line includes its line-end characters, since it goes up to the start of the
                // next one. For the last line, the start of line + 1 is the end of the text.
                const long line = Send(s, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
                *start = Send(s, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
                *end = Send(s, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
                // Only an empty last line has equal ends, as after a final line break.
                return *start != *end;
            }
            // The whole text is the one unit, so textBeforeOffset (start is 0) and textAfterOffset
            // (end is the length) find nothing beyond it.
            case QAccessible::NoBoundary:
                *start = 0;
                *end = length;
                return true;
            default:  // sentences and paragraphs mean nothing here
                return false;
        }
    }
};

// The caret offset last announced, per component (most programs have one or two).
struct Announced {
    // Becomes null when the component is destroyed, so a new component at the same address does
    // not match the old entry and inherit its offset.
    QPointer<QsciScintillaBase> sb;
    long offset;
};
std::vector<Announced>& AnnouncedCarets() {
    static std::vector<Announced> carets;
    // Entries of destroyed components are dropped at each call, so nothing has to be deregistered.
    // This can move the elements: an iterator from an earlier call must not be used after another
    // one.
    std::erase_if(carets, [](const Announced& a) { return a.sb.isNull(); });
    return carets;
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Qt asks with the class name of the object and then of its base classes, so subclasses of the
    // component are served too. A null answer leaves the object to other factories. Qt owns the
    // interface returned.
    if (className == QLatin1String("QsciScintillaBase") && object && object->isWidgetType())
        return new Accessible(static_cast<QsciScintillaBase*>(object));
    return nullptr;
}

// Right both before and after the insertion, because the offset depends only on the text in front
// of the position, which the insertion leaves alone.
void SendInsert(QsciScintillaBase* sb, long position, const char* text, long length) {
    QAccessibleTextInsertEvent event(sb, static_cast<int>(std::min<long>(OffsetFromPosition(sb, position), INT_MAX)),
                                     BytesAsText(sb, text, static_cast<std::size_t>(length)));
    QAccessible::updateAccessibility(&event);
}

// Takes finished text rather than bytes, because its two callers get it from different places: the
// notice, or the document while the text is still there.
void SendRemove(QsciScintillaBase* sb, long position, const QString& text) {
    QAccessibleTextRemoveEvent event(sb, static_cast<int>(std::min<long>(OffsetFromPosition(sb, position), INT_MAX)), text);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void TextChanging(QsciScintillaBase* sb, int type, long position, const char* text, long length) {
    // Tested first, so that without a screen reader an edit costs no conversion and no line index
    // is allocated.
    if (!QAccessible::isActive() || length <= 0) return;
    // The mask decides which of the two notices speaks: if the owner receives the after-change
    // one, the before-change one is passed over, so an edit is not announced twice. A
    // before-delete notice reads the text from the document, which still holds it; after the
    // deletion only the notice has it.
    const long mask = Send(sb, Sci::SCI_GETMODEVENTMASK);
    // The before-change notices stand in for the after-change ones the owner masked.
    if ((type & Sci::SC_MOD_INSERTTEXT) && text)
        SendInsert(sb, position, text, length);
    else if ((type & Sci::SC_MOD_BEFOREINSERT) && text && !(mask & Sci::SC_MOD_INSERTTEXT))
        SendInsert(sb, position, text, length);
    else if ((type & Sci::SC_MOD_DELETETEXT) && text)
        SendRemove(sb, position, BytesAsText(sb, text, static_cast<std::size_t>(length)));
    else if ((type & Sci::SC_MOD_BEFOREDELETE) && !(mask & Sci::SC_MOD_DELETETEXT))
        SendRemove(sb, position, TextRange(sb, position, position + length));
}

}  // namespace vemlo::qsci

// --- The hooks the rest of the component calls ---------------------------------------------

void QsciAccessibleScintillaBase::initialise() {
    // The initialiser of a static local runs once, so the factory is installed a single time
    // however many components are constructed.
    static const bool installed = [] {
        QAccessible::installFactory(vemlo::qsci::Factory);
        return true;
    }();
    (void)installed;
}

void QsciAccessibleScintillaBase::selectionChanged(QsciScintillaBase* sb, bool) {
    if (!QAccessible::isActive()) return;
    // An empty selection is announced as 0, 0 wherever the caret is, the same answer that
    // selection() gives.
    long start = 0, end = 0;
    const long s = sb->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long e = sb->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    if (s != e) {
        start = vemlo::qsci::OffsetFromPosition(sb, s);
        end = vemlo::qsci::OffsetFromPosition(sb, e);
    }
    QAccessibleTextSelectionEvent event(sb, static_cast<int>(start), static_cast<int>(end));
    QAccessible::updateAccessibility(&event);
}

void QsciAccessibleScintillaBase::updated(QsciScintillaBase* sb) {
    if (!QAccessible::isActive()) return;
    const long offset = vemlo::qsci::OffsetFromPosition(
        sb, sb->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    auto& carets = vemlo::qsci::AnnouncedCarets();
    auto it = std::find_if(carets.begin(), carets.end(),
                           [sb](const vemlo::qsci::Announced& a) { return a.sb == sb; });
    // -1 equals no real offset, so the first update of a component always announces its caret.
    if (it == carets.end()) it = carets.insert(carets.end(), {sb, -1});
    if (it->offset == offset) return;
    // Stored before the event goes out: if a listener's reaction leads back here, the offset
    // already matches and nothing is sent twice. The iterator is not used after this, as such a
    // call could change the list.
    it->offset = offset;
    QAccessibleTextCursorEvent event(sb, static_cast<int>(offset));
    QAccessible::updateAccessibility(&event);
}

#endif
