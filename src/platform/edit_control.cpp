// The Edit control: set-up, the document, the notices, and the text, selection and line calls.
#include "platform/edit_control.h"

#include <QMetaObject>
#include <QPainter>
#include <QRect>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <new>

#include "platform/clipboard.h"
#include "platform/edit_control_impl.h"
#include "platform/text.h"
#include "sys/memory.h"
#include "vemlo_line_ends.h"
#include "vemlo_wrap.h"

namespace vemlo {

namespace {

using Base = QsciScintillaBase;

// The text starts 50 twips (1/1440 inch) from the left edge.
constexpr int kLeftIndentTwips = 50;

}  // namespace

// --- Impl ---------------------------------------------------------------------------------

void EditControl::Impl::ResetDocument(std::int64_t reserve) {
    // Lets go of the old document first, so that its memory is given back before the room for the
    // new one is measured and allocated.
    Sci(Base::SCI_SETDOCPOINTER, 0, 0);
    // Large: positions and line starts of 64 bits, for texts past 2 GB.
    const long document =
        Sci(Base::SCI_CREATEDOCUMENT, 0,
            Base::SC_DOCUMENTOPTION_STYLES_NONE | Base::SC_DOCUMENTOPTION_TEXT_LARGE);
    // Creation gives the document one reference and attaching it adds a second; the release that
    // follows drops the first, so the document goes when the control lets go of it.
    Sci(Base::SCI_SETDOCPOINTER, 0, document);
    Sci(Base::SCI_RELEASEDOCUMENT, 0, document);  // the control holds the one reference
    reserved = 0;
    if (reserve > 0) {
        // A little more than the text: Scintilla grows (and copies) its buffer when an
        // insertion would fill the gap, which the first keystroke after a load would do.
        // The text fills what is allocated: never more than the memory available.
        reserve = std::min(reserve, textLimit);
        // For 3,200,000 bytes this asks for 3,200,000 + 100,000 + 4,096 = 3,304,096.
        const std::int64_t room = reserve + reserve / 32 + 4096;
        try {
            if (room <= AvailableMemory()) {
                Sci(Base::SCI_ALLOCATE, static_cast<std::uintptr_t>(room));
                reserved = room;
            }
        } catch (const std::bad_alloc&) {
            // No reservation: the buffer grows as the text comes.
        }
        // A failed allocation can stay behind as an error status. It is cleared here because
        // InsertAt reads the status after its own insertion and would take an old error for its
        // own.
        Sci(Base::SCI_SETSTATUS, Base::SC_STATUS_OK);
    }
    // Scintilla keeps the code page, line-end mode and tab settings with the document, not with
    // the view, so a new document needs them set again.
    Sci(Base::SCI_SETCODEPAGE, static_cast<std::uintptr_t>(codePage));
    Sci(Base::SCI_SETEOLMODE, Base::SC_EOL_CRLF);
    Sci(Base::SCI_SETUSETABS, 1);
    Sci(Base::SCI_SETTABWIDTH, 8);
    Sci(Base::SCI_SETSCROLLWIDTH, 1);  // tracking starts again from the new text
    redoSelections.clear();            // the new document has no undo history
    redoSelectionPending = false;
}

// Estimates the line count of a text of size bytes from its first count bytes, and has the line
// index allocated once instead of growing during the load. The count must be above zero, as it is
// a divisor. With 1,000 line ends in 65,536 bytes and a size of 6,553,600, the estimate is 100,000
// + 6,250 + 1,024 = 107,274.
void EditControl::Impl::ReserveLines(const char* first, std::int64_t count, std::int64_t size) {
    std::int64_t lines = 0;
    // CR LF counts once, at its LF; a CR alone counts by itself, and so does a CR that is the last
    // byte of the sample, since what follows it is not looked at.
    for (std::int64_t i = 0; i < count; ++i)
        if (first[i] == '\n' || (first[i] == '\r' && (i + 1 >= count || first[i + 1] != '\n')))
            ++lines;
    // A little more than the estimate: lines that come a little shorter fit too.
    const std::int64_t estimate = size / count * lines + size / count * lines / 16 + 1024;
    // 8 bytes a line start, within the memory available.
    if (estimate * 8 > AvailableMemory()) return;
    try {
        Sci(vemlo::qsci::kAllocateLines, static_cast<std::uintptr_t>(estimate));
    } catch (const std::bad_alloc&) {
        // The index grows as the lines come.
    }
}

// Inserts all count bytes or reports false. Running out of memory can show up as an exception or
// as Scintilla's status, so both are checked. A count of zero or less succeeds without touching
// the document.
bool EditControl::Impl::InsertAt(std::int64_t position, const char* data, std::int64_t count) {
    if (count <= 0) return true;
    try {
        // Start and end of the target are the same position, so the replacement below is a pure
        // insertion and does not depend on the selection.
        Sci(Base::SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(position), position);
        Sci(Base::SCI_REPLACETARGET, static_cast<std::uintptr_t>(count),
            reinterpret_cast<std::intptr_t>(data));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (Sci(Base::SCI_GETSTATUS) != Base::SC_STATUS_OK) {
        // Cleared so that the next insertion is not judged by this failure.
        Sci(Base::SCI_SETSTATUS, Base::SC_STATUS_OK);
        return false;
    }
    return true;
}

// How many of the wanted bytes fit once replaced bytes have gone. With a limit of 100, a length of
// 90, 5 replaced and 20 wanted, the room is 100 - 85 = 15. A text already past the limit gives 0,
// not a negative count.
std::int64_t EditControl::Impl::Room(std::int64_t wanted, std::int64_t replaced) const {
    const std::int64_t room = edit.TextLimit() - (Length() - replaced);
    return std::clamp<std::int64_t>(room, 0, wanted);
}

// Compares the selection with the one last reported and emits the signals that are due. Slots may
// edit the text or move the caret, so it goes round again until nothing is left to tell.
void EditControl::Impl::Flush() {
    if (flushing) return;  // the flush under way picks up what its slots changed
    flushing = true;
    if (redoSelectionPending) {
        // After the component has put the caret where its redo or undo ends.
        redoSelectionPending = false;
        // The recorded range is cut to the present length, as the text may have changed since the
        // undo or redo.
        const std::int64_t length = Length();
        Sci(Base::SCI_SETSEL, static_cast<std::uintptr_t>(std::min(redoSelection.start, length)),
            std::min(redoSelection.end, length));
    }
    // The bound stops slots that keep changing the selection or the text in answer to each other;
    // what is still due after 16 rounds waits for the next flush.
    for (int round = 0; round < 16; ++round) {
        const long anchor = Sci(Base::SCI_GETANCHOR);
        const long caret = Sci(Base::SCI_GETCURRENTPOS);
        const bool moved = anchor != reportedAnchor || caret != reportedCaret;
        if (!moved && !textChanged && !outOfSpace) break;
        if (moved) {
            // Recorded before the signal goes out, so that a caret moved by a slot differs from it
            // and is reported in the next round.
            reportedAnchor = anchor;
            reportedCaret = caret;
            emit edit.SelectionChanged(std::min(anchor, caret), std::max(anchor, caret));
        }
        if (textChanged) {
            // Cleared before the signal, so that a change made by a slot sets it again and is not
            // lost.
            textChanged = false;
            emit edit.Changed();
        }
        if (outOfSpace) {
            outOfSpace = false;
            emit edit.OutOfSpace();
        }
    }
    flushing = false;
}

// Puts the flush off to the event loop, so that slots do not run while Scintilla is in the middle
// of a change. Requests made before it runs share the one call. With the control as context
// object, Qt drops the call if the control is destroyed first.
void EditControl::Impl::ScheduleFlush() {
    if (flushQueued) return;
    flushQueued = true;
    QMetaObject::invokeMethod(
        &edit,
        [this] {
            // Cleared before Flush, so that a change made by a slot can queue a new one.
            flushQueued = false;
            Flush();
        },
        Qt::QueuedConnection);
}

// Lifts read-only for the lifetime of the guard, so the program can edit a text the user may not.
// With bulk, modification notices are off as well, and the code inside must set textChanged
// itself, as ClearAll does.
EditControl::Impl::ProgramEdit::ProgramEdit(Impl& impl, bool bulk) : impl_(impl), bulk_(bulk) {
    impl_.Sci(Base::SCI_SETREADONLY, 0);
    if (bulk_) impl_.Sci(Base::SCI_SETMODEVENTMASK, 0);
}

EditControl::Impl::ProgramEdit::~ProgramEdit() {
    if (bulk_) impl_.Sci(Base::SCI_SETMODEVENTMASK, kModMask);
    // Also covers a document replaced meanwhile.
    impl_.Sci(Base::SCI_SETREADONLY, impl_.readOnly ? 1 : 0);
}

// --- EditControl ---------------------------------------------------------------------------

EditControl::EditControl(QWidget* parent) : QsciScintillaBase(parent), impl_(new Impl(*this)) {
    Impl& d = *impl_;
    // Must come before ResetDocument, which applies the code page to the document it makes.
    d.codePage = LocaleIsUtf8() ? Base::SC_CP_UTF8 : 0;
    d.ResetDocument(0);
    const long margins = d.Sci(SCI_GETMARGINS);
    for (long m = 0; m < margins; ++m)
        d.Sci(SCI_SETMARGINWIDTHN, static_cast<std::uintptr_t>(m), 0);
    // Twips to pixels, with 720 added to round to the nearest: at 96 dpi, (4,800 + 720) / 1,440
    // gives 3 pixels.
    d.Sci(SCI_SETMARGINLEFT, 0, (logicalDpiX() * kLeftIndentTwips + 720) / 1440);
    d.Sci(SCI_USEPOPUP, SC_POPUP_NEVER);
    d.Sci(SCI_SETMODEVENTMASK, Impl::kModMask);
    d.Sci(SCI_SETMULTIPLESELECTION, 0);
    d.Sci(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0);
    d.Sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    d.Sci(SCI_SETWRAPMODE, SC_WRAP_NONE);
    d.BindKeys();
    // Drops land on the viewport, which does not take them by default.
    viewport()->setAcceptDrops(true);

    // Runs inside Scintilla's modification. Changed is therefore only scheduled, while
    // AboutToChange goes out at once, with a positive length for an insertion and a negative one
    // otherwise.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int token) {
                Impl& d = *impl_;
                if (type & Impl::kModNotices) {
                    d.textChanged = true;
                    d.ScheduleFlush();
                    emit AboutToChange(position, (type & SC_MOD_BEFOREINSERT) ? length : -length);
                }
                // Undo or redo has reached a mark left by SelectReplaced. The token is the index
                // of its record, checked against the list before use. The selection is only noted
                // here, and Flush sets it once the component has placed its own caret.
                if ((type & SC_MOD_CONTAINER) && (type & (SC_PERFORMED_REDO | SC_PERFORMED_UNDO)) &&
                    token >= 0 && static_cast<std::size_t>(token) < d.redoSelections.size()) {
                    const Impl::Replaced& step = d.redoSelections[static_cast<std::size_t>(token)];
                    d.redoSelection = step.result;
                    // An undo leaves a bare caret at the recorded place, where a redo selects the
                    // result again.
                    if (type & SC_PERFORMED_UNDO)
                        d.redoSelection = {step.undoneCaret, step.undoneCaret};
                    d.redoSelectionPending = true;
                    d.ScheduleFlush();
                }
            });
    connect(this, &QsciScintillaBase::QSCN_SELCHANGED, this, [this] { impl_->ScheduleFlush(); });
    // The component sets the vertical range from its display line count whenever that changes.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // Without wrapping, display lines are the text lines, so a new range tells nothing about
        // them.
        if (impl_->wordWrap) emit DisplayLinesChanged();
    });
}

EditControl::~EditControl() {
    disconnect(this, nullptr, this, nullptr);  // Scintilla outlives impl_ by a little
    delete impl_;
}

// Signals that are due go out before the result is returned, so slots can run even within the
// const members that use this call.
long EditControl::Call(unsigned int message, unsigned long wParam, long lParam) const {
    const long result = SendScintilla(message, wParam, lParam);
    impl_->Flush();
    return result;
}

QWidget* EditControl::FindIn(const QWidget& window) {
    EditControl* edit = window.findChild<EditControl*>();
    return edit ? edit->Widget() : nullptr;
}

// --- Guards --------------------------------------------------------------------------------

EditControl::UndoGroup::UndoGroup(EditControl& edit) : edit_(edit) {
    // Scintilla counts nested groups, so a group opened inside another joins it, and one undo
    // takes back the whole.
    edit_.Call(SCI_BEGINUNDOACTION);
}

EditControl::UndoGroup::~UndoGroup() {
    edit_.Call(SCI_ENDUNDOACTION);
}

EditControl::RedrawOff::RedrawOff(EditControl& edit) : edit_(edit) {
    edit_.SetRedraw(false);
}

// The switch is not counted: when one guard ends inside another, drawing is on again for the rest
// of the outer one.
EditControl::RedrawOff::~RedrawOff() {
    edit_.SetRedraw(true);
}

EditControl::SelectionHidden::SelectionHidden(EditControl& edit) : edit_(edit) {
    edit_.Call(SCI_HIDESELECTION, 1);
}

EditControl::SelectionHidden::~SelectionHidden() {
    edit_.Call(SCI_HIDESELECTION, 0);
}

void EditControl::HideSelectionUntilMoved() {
    // Call also flushes, so a selection change still waiting is reported before the connection
    // below exists and does not use up its single shot, unless a flush is already under way.
    Call(SCI_HIDESELECTION, 1);
    connect(
        this, &EditControl::SelectionChanged, this, [this] { Call(SCI_HIDESELECTION, 0); },
        Qt::SingleShotConnection);
}

// --- Text ----------------------------------------------------------------------------------

std::int64_t EditControl::Length() const {
    return impl_->Length();
}

// The view points into Scintilla's own buffer, without a copy, and holds only until the text next
// changes. Both ends are cut to the text; a negative end gives an empty view here, unlike in
// TextRange.
std::string_view EditControl::BytesInPlace(std::int64_t start, std::int64_t end) const {
    const std::int64_t length = Length();
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, start, length);
    if (end == start) return {};
    const auto* data = reinterpret_cast<const char*>(Call(
        SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(end - start)));
    return {data, static_cast<std::size_t>(end - start)};
}

std::string EditControl::WordCharacters() const {
    // Without a buffer the message gives only the count; the second call fills the string, which
    // has one byte more for a terminator.
    const long count = Call(SCI_GETWORDCHARS, 0, 0);
    if (count <= 0) return {};
    std::string words(static_cast<std::size_t>(count) + 1, '\0');
    Call(SCI_GETWORDCHARS, 0, reinterpret_cast<long>(words.data()));
    words.resize(static_cast<std::size_t>(count));
    return words;
}

std::string EditControl::TextRange(std::int64_t start, std::int64_t end) const {
    const std::int64_t length = Length();
    start = std::clamp<std::int64_t>(start, 0, length);
    // A negative end stands for the end of the text. Other values are cut to lie between start and
    // the length, so a reversed range comes out empty.
    end = end < 0 ? length : std::clamp<std::int64_t>(end, start, length);
    // SCI_GETTEXTRANGE copies exactly the range (NUL included) and adds a terminator.
    std::string bytes(static_cast<std::size_t>(end - start + 1), '\0');
    SendScintilla(SCI_GETTEXTRANGE, static_cast<long>(start), static_cast<long>(end), bytes.data());
    bytes.resize(static_cast<std::size_t>(end - start));
    return bytes;
}

std::string EditControl::SelectedText() const {
    const Range sel = GetSelection();
    return TextRange(sel.start, sel.end);
}

// Start is the lower end whichever way the selection was made; Caret tells which end moves.
EditControl::Range EditControl::GetSelection() const {
    return {impl_->Sci(SCI_GETSELECTIONSTART), impl_->Sci(SCI_GETSELECTIONEND)};
}

std::int64_t EditControl::Caret() const {
    return Call(SCI_GETCURRENTPOS);
}

// A negative start puts the caret at the end of the text, and a negative end selects as far as
// there: in a text of 100 bytes, (10, -1) selects 10 to 100 and (-1, 5) leaves a caret at 100. An
// end below start is kept, with the caret before the anchor.
void EditControl::SetSelection(std::int64_t start, std::int64_t end) {
    const std::int64_t length = Length();
    std::int64_t anchor = length, caret = length;
    if (start >= 0) {
        anchor = std::min(start, length);
        caret = end < 0 ? length : std::min(end, length);
    }
    impl_->Sci(SCI_SETSEL, static_cast<std::uintptr_t>(anchor), caret);
    impl_->Flush();
}

void EditControl::ReplaceSelection(std::string_view bytes, bool undoable) {
    const Range sel = GetSelection();
    ReplaceRange(sel.start, sel.end, bytes, undoable);
}

// Deletes the range, inserts as much of bytes as there is room for, and leaves the caret after it.
// Both steps sit in one undo group. A shortened insertion is told through OutOfSpace.
void EditControl::ReplaceRange(std::int64_t start, std::int64_t end, std::string_view bytes,
                               bool undoable) {
    Impl& d = *impl_;
    {
        Impl::ProgramEdit edit(d, false);
        const std::int64_t length = Length();
        const std::int64_t from = std::clamp<std::int64_t>(start, 0, length);
        const Range sel{from, std::clamp<std::int64_t>(end, from, length)};
        // Taken before the edit, when the length is still that of the old text; it decides below
        // whether the undo history can stay.
        const bool appending = sel.start == sel.end && sel.end == Length();
        const auto wanted = static_cast<std::int64_t>(bytes.size());
        // The bytes about to be deleted count as room, so replacing text with as much or less fits
        // even at the limit.
        std::int64_t fit = d.Room(wanted, sel.end - sel.start);
        if (fit < wanted) d.outOfSpace = true;
        if (!undoable) d.Sci(SCI_SETUNDOCOLLECTION, 0);
        d.Sci(SCI_BEGINUNDOACTION);
        if (sel.end > sel.start)
            d.Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(sel.start), sel.end - sel.start);
        if (!d.InsertAt(sel.start, bytes.data(), fit)) {
            // Nothing was inserted, so the caret set below goes to the start of the range.
            fit = 0;
            d.outOfSpace = true;
        }
        d.Sci(SCI_ENDUNDOACTION);
        if (!undoable) {
            d.Sci(SCI_SETUNDOCOLLECTION, 1);
            // Records made before an unrecorded change would undo at the wrong places, unless
            // the change only added bytes after all of them.
            if (!appending) d.Sci(SCI_EMPTYUNDOBUFFER);
        }
        d.Sci(SCI_SETSEL, static_cast<std::uintptr_t>(sel.start + fit), sel.start + fit);
    }
    // Outside the block, so that the read-only state is restored before slots run.
    d.Flush();
}

void EditControl::ReplaceSelectionAndSelect(std::string_view bytes) {
    Impl& d = *impl_;
    const Range sel = GetSelection();
    // The outer group joins the replacement and the mark that SelectReplaced adds, so that a
    // single undo or redo passes both.
    d.Sci(SCI_BEGINUNDOACTION);
    ReplaceSelection(bytes, true);
    // The replacement leaves the caret after the inserted bytes, which gives the end of the
    // result. Replacing 10 to 15 with 8 bytes selects 10 to 18, and an undo puts the caret at 15.
    SelectReplaced({sel.start, GetSelection().end}, sel.end);
    d.Sci(SCI_ENDUNDOACTION);
}

// Unlike ReplaceRange, this refuses a piece that does not fit whole, before touching the text. It
// opens no undo group, sets no selection and does not flush, so a caller that needs those around a
// run of pieces has to provide them; DeliverNotices does the flush.
bool EditControl::ReplacePiece(std::int64_t start, std::int64_t end, std::string_view bytes) {
    Impl& d = *impl_;
    const Impl::ProgramEdit edit(d, false);
    const std::int64_t length = Length();
    start = std::clamp<std::int64_t>(start, 0, length);
    end = std::clamp<std::int64_t>(end, start, length);
    const auto wanted = static_cast<std::int64_t>(bytes.size());
    if (d.Room(wanted, end - start) < wanted) {
        d.outOfSpace = true;
        return false;
    }
    if (end > start) d.Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(start), end - start);
    if (!d.InsertAt(start, bytes.data(), wanted)) {
        d.outOfSpace = true;
        return false;
    }
    return true;
}

void EditControl::SelectReplaced(Range result, std::int64_t undoneCaret) {
    Impl& d = *impl_;
    // The component's redo leaves only a caret, and its undo of a step in pieces the caret
    // after the first piece: the mark, redone last and undone first in the step, tells what
    // to select.
    d.redoSelections.push_back({result, undoneCaret});
    // The token is the index of the record just added, by which the modification handler finds it
    // when an undo or redo passes the mark.
    d.Sci(SCI_ADDUNDOACTION, d.redoSelections.size() - 1, 0);
    SetSelection(result.start, result.end);
}

void EditControl::ReserveRoom(std::int64_t length) {
    Impl& d = *impl_;
    // Only ever grows the room: a length that the reservation or the present text already covers
    // needs nothing.
    if (length <= std::max(d.reserved, Length())) return;
    // As a load reserves: a little more, so that the first key after does not grow it again.
    const std::int64_t room = length + length / 32 + 4096;
    if (room > AvailableMemory()) return;
    try {
        d.Sci(SCI_ALLOCATE, static_cast<std::uintptr_t>(room));
        d.reserved = room;
    } catch (const std::bad_alloc&) {
        // The buffer grows as the text does.
    }
    d.Sci(SCI_SETSTATUS, SC_STATUS_OK);
}

void EditControl::ClearSelection() {
    const Range sel = GetSelection();
    if (sel.end > sel.start) {
        // The guard lets this delete in a read-only control too, where Cut does nothing.
        Impl::ProgramEdit edit(*impl_, false);
        impl_->Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(sel.start), sel.end - sel.start);
    }
    impl_->Flush();
}

void EditControl::ClearAll() {
    {
        Impl::ProgramEdit edit(*impl_, true);
        // The bulk guard has switched the notices off, so the change is noted by hand, and before
        // the reset, after which the length is 0. Clearing an empty text is no change.
        if (Length() > 0) impl_->textChanged = true;
        impl_->ResetDocument(0);
    }
    impl_->Flush();
}

bool EditControl::CanUndo() const {
    return impl_->Sci(SCI_CANUNDO) != 0;
}

void EditControl::Undo() {
    {
        // Undo changes the text, which Scintilla refuses while read-only is set, so the guard
        // lifts it for the step.
        Impl::ProgramEdit edit(*impl_, false);
        impl_->Sci(SCI_UNDO);
    }
    impl_->Flush();
}

void EditControl::EmptyUndoBuffer() {
    impl_->Sci(SCI_EMPTYUNDOBUFFER);
}

void EditControl::Cut() {
    const Range sel = GetSelection();
    // An empty selection returns early, so the clipboard keeps what it holds.
    if (impl_->readOnly || sel.end == sel.start) return;
    SetClipboardBytes(TextRange(sel.start, sel.end));
    impl_->Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(sel.start), sel.end - sel.start);
    impl_->Flush();
}

void EditControl::Copy() {
    const Range sel = GetSelection();
    if (sel.end > sel.start) SetClipboardBytes(TextRange(sel.start, sel.end));
}

std::int64_t EditControl::LineFromPosition(std::int64_t position) const {
    const Impl& d = *impl_;
    position = std::clamp<std::int64_t>(position, 0, Length());
    const long line = d.Sci(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
    if (!d.wordWrap) return line;
    // The display line of the line's start, plus the wrapped sub-line the position is on
    // (from its height below the line's start; lays out this one line only).
    const long display = d.Sci(SCI_VISIBLEFROMDOCLINE, static_cast<std::uintptr_t>(line));
    const long lineStart = d.Sci(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line));
    if (position == lineStart) return display;
    // At least 1, as it is a divisor below.
    const long height = std::max(1L, d.Sci(SCI_TEXTHEIGHT, static_cast<std::uintptr_t>(line)));
    const long below =
        d.Sci(SCI_POINTYFROMPOSITION, 0, position) - d.Sci(SCI_POINTYFROMPOSITION, 0, lineStart);
    const long wraps = d.Sci(SCI_WRAPCOUNT, static_cast<std::uintptr_t>(line));
    // Kept within the line's own wrapped pieces, so that the result cannot run into the next text
    // line.
    return display + std::clamp(below / height, 0L, std::max(0L, wraps - 1));
}

std::int64_t EditControl::LineCount() const {
    const Impl& d = *impl_;
    const long lines = d.Sci(SCI_GETLINECOUNT);
    if (!d.wordWrap) return lines;
    const long last = lines - 1;
    return d.Sci(SCI_VISIBLEFROMDOCLINE, static_cast<std::uintptr_t>(last)) +
           d.Sci(SCI_WRAPCOUNT, static_cast<std::uintptr_t>(last));
}

// One request is enough here: the text line of a position stays the same however the lines above
// it wrap, where in ExactLinesTo the target itself can move.
void EditControl::ExactLinesToPosition(std::int64_t position) const {
    const Impl& d = *impl_;
    if (!d.wordWrap) return;
    position = std::clamp<std::int64_t>(position, 0, Length());
    d.Sci(vemlo::qsci::kWrapExactly,
          static_cast<std::uintptr_t>(
              d.Sci(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position))));
}

void EditControl::ExactLinesTo(std::int64_t line) const {
    const Impl& d = *impl_;
    if (!d.wordWrap) return;
    // Scintilla's messages take a long, and a negative line counts as the first.
    line = std::clamp<std::int64_t>(line, 0, std::numeric_limits<long>::max());
    // Laying lines out moves the display lines below them: until the text line holding
    // `line` needs nothing more.
    while (d.Sci(vemlo::qsci::kWrapExactly,
                 static_cast<std::uintptr_t>(
                     d.Sci(SCI_DOCLINEFROMVISIBLE, static_cast<std::uintptr_t>(line)))) > 0) {
    }
}

// Gives -1 for a line outside the text. With wrapping there is no direct message for the start of
// a display line, so it is found by its place on the screen.
std::int64_t EditControl::LineStart(std::int64_t line) const {
    if (line < 0 || line >= LineCount()) return -1;
    if (!impl_->wordWrap) return Call(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // A display line: its text line, and which of that line's wrapped pieces it is.
    const long textLine = Call(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(line));
    // 0 is the first piece of the text line, whose start is already known.
    const long piece = static_cast<long>(line) -
                       Call(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(textLine));
    const long start = Call(SCI_POSITIONFROMLINE, static_cast<unsigned long>(textLine));
    if (piece <= 0) return start;
    // Goes straight down from the line's start by whole line heights and asks which position is
    // there: piece 2 with a height of 16 lies 32 pixels below.
    const long x = Call(SCI_POINTXFROMPOSITION, 0, start);
    const long y = Call(SCI_POINTYFROMPOSITION, 0, start) +
                   piece * Call(SCI_TEXTHEIGHT, static_cast<unsigned long>(textLine));
    return Call(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x), y);
}

std::int64_t EditControl::TextLimit() const {
    const Impl& d = *impl_;
    // Up to the room the document holds, the text grows in place. Past it the component
    // moves the text to a new buffer a sixth larger while the old one is still held: that
    // buffer must fit in what is available, or the system would kill a process for memory.
    const std::int64_t held = std::max(d.reserved, Length());
    // A buffer a sixth larger than the text fits in what is available when the text is at most 6/7
    // of that: 7 GB available allow 6 GB of text. The room already held counts in full, so scarce
    // memory alone does not push the limit below the present text.
    return std::min(d.textLimit, std::max(held, AvailableMemory() / 7 * 6));
}

// Only later insertions are held to the new limit; a text already longer is not cut.
void EditControl::SetTextLimit(std::int64_t limit) {
    impl_->textLimit = std::clamp<std::int64_t>(limit, 0, kTextLimit);
}

bool EditControl::IsReadOnly() const {
    return impl_->readOnly;
}

void EditControl::SetReadOnly(bool readOnly) {
    // Kept beside the component's own flag, which ProgramEdit lifts for a time and then sets again
    // from this one.
    impl_->readOnly = readOnly;
    impl_->Sci(SCI_SETREADONLY, readOnly ? 1 : 0);
}

void EditControl::SetWordWrap(bool wrap) {
    impl_->wordWrap = wrap;
    impl_->Sci(SCI_SETWRAPMODE, wrap ? SC_WRAP_WORD : SC_WRAP_NONE);
}

bool EditControl::WordWrap() const {
    return impl_->wordWrap;
}

bool EditControl::Overwrite() const {
    return impl_->Sci(SCI_GETOVERTYPE) != 0;
}

void EditControl::SetRedraw(bool on) {
    viewport()->setUpdatesEnabled(on);
    // Painted at once, not queued, so the result shows even if the caller keeps the event loop
    // waiting.
    if (on && viewport()->isVisible()) viewport()->repaint();
}

void EditControl::PageDown() {
    impl_->Sci(SCI_PAGEDOWN);
    impl_->Flush();
}

void EditControl::DeliverNotices() {
    impl_->Flush();
}

// --- Look and printing -----------------------------------------------------------------------

void EditControl::SetTextStyle(const TextStyle& look) {
    const auto set = [this](unsigned int get, unsigned int put, unsigned long style, long value) {
        // Written only when the value differs, since setting a style makes Scintilla drop its
        // layout and paint again.
        if (Call(get, style) != value) Call(put, style, value);
    };
    // The document is made without style bytes, so its text is drawn in style 0; the default style
    // is kept the same for the rest of the control.
    for (unsigned long style : {static_cast<unsigned long>(STYLE_DEFAULT), 0ul}) {
        char current[256] = {};
        // Asks for the name's length first, so that it is fetched only if it fits with its
        // terminator. A longer name leaves current empty, which then differs from the wanted face.
        if (Call(SCI_STYLEGETFONT, style) < static_cast<long>(sizeof current))
            Call(SCI_STYLEGETFONT, style, reinterpret_cast<long>(current));
        if (look.face != current)
            Call(SCI_STYLESETFONT, style, reinterpret_cast<long>(look.face.c_str()));
        set(SCI_STYLEGETSIZEFRACTIONAL, SCI_STYLESETSIZEFRACTIONAL, style, look.sizeHundredths);
        set(SCI_STYLEGETBOLD, SCI_STYLESETBOLD, style, look.bold);
        set(SCI_STYLEGETITALIC, SCI_STYLESETITALIC, style, look.italic);
        set(SCI_STYLEGETUNDERLINE, SCI_STYLESETUNDERLINE, style, look.underline);
        set(SCI_STYLEGETFORE, SCI_STYLESETFORE, style, static_cast<long>(look.color));
    }
}

void EditControl::SetBackground(std::uint32_t color) {
    for (unsigned long style : {static_cast<unsigned long>(STYLE_DEFAULT), 0ul})
        Call(SCI_STYLESETBACK, style, static_cast<long>(color));
}

int EditControl::LeftMargin() const {
    return static_cast<int>(Call(SCI_GETMARGINLEFT));
}

int EditControl::RightMargin() const {
    return static_cast<int>(Call(SCI_GETMARGINRIGHT));
}

void EditControl::SetRightMargin(int pixels) {
    Call(SCI_SETMARGINRIGHT, 0, pixels);
}

void EditControl::PrepareForPrinting() {
    // Prints on white whatever background the control has, and wraps at words even when the screen
    // does not wrap.
    Call(SCI_SETPRINTCOLOURMODE, SC_PRINT_COLOURONWHITE);
    Call(SCI_SETPRINTWRAPMODE, SC_WRAP_WORD);
}

std::int64_t EditControl::FormatPage(QPainter& painter, const QRect& area, std::int64_t from,
                                     std::int64_t to) {
    // The 1 asks for drawing, not just measuring. The result is the position after the last
    // character that fitted, from which the next page starts.
    return SendScintilla(SCI_FORMATRANGE, 1, &painter, area, static_cast<long>(from),
                         static_cast<long>(to));
}

}  // namespace vemlo
