// The Edit control's keyboard and mouse: the keys of a RichEdit 1.0 control and nothing
// more, the key and mouse filters, and drops that keep every byte.
#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>
#include <string>

#include "platform/clipboard.h"
#include "platform/edit_control.h"
#include "platform/edit_control_impl.h"

namespace vemlo {

namespace {

using Base = QsciScintillaBase;

constexpr int kShift = Base::SCMOD_SHIFT, kCtrl = Base::SCMOD_CTRL;

struct KeyBinding {
    int qtKey;
    int modifiers;  // SCMOD_SHIFT / SCMOD_CTRL
    int scintillaKey;
    int command;
    bool edits = false;  // changes the text: refused in read-only mode
};

// Every key the control acts on through Scintilla. All else (Ctrl+L, Ctrl+T, Ctrl+D,
// Ctrl+U, Shift+Tab, Shift+Del, ...) is unbound, so it reaches the window. Ctrl+Y and
// Shift+Ctrl+Z redo what Ctrl+Z took back.
constexpr KeyBinding kKeyTable[] = {
    {Qt::Key_Left, 0, Base::SCK_LEFT, Base::SCI_CHARLEFT},
    {Qt::Key_Left, kShift, Base::SCK_LEFT, Base::SCI_CHARLEFTEXTEND},
    {Qt::Key_Left, kCtrl, Base::SCK_LEFT, Base::SCI_WORDLEFT},
    {Qt::Key_Left, kCtrl | kShift, Base::SCK_LEFT, Base::SCI_WORDLEFTEXTEND},
    {Qt::Key_Right, 0, Base::SCK_RIGHT, Base::SCI_CHARRIGHT},
    {Qt::Key_Right, kShift, Base::SCK_RIGHT, Base::SCI_CHARRIGHTEXTEND},
    {Qt::Key_Right, kCtrl, Base::SCK_RIGHT, Base::SCI_WORDRIGHT},
    {Qt::Key_Right, kCtrl | kShift, Base::SCK_RIGHT, Base::SCI_WORDRIGHTEXTEND},
    {Qt::Key_Up, 0, Base::SCK_UP, Base::SCI_LINEUP},
    {Qt::Key_Up, kShift, Base::SCK_UP, Base::SCI_LINEUPEXTEND},
    {Qt::Key_Down, 0, Base::SCK_DOWN, Base::SCI_LINEDOWN},
    {Qt::Key_Down, kShift, Base::SCK_DOWN, Base::SCI_LINEDOWNEXTEND},
    {Qt::Key_Home, 0, Base::SCK_HOME, Base::SCI_HOMEDISPLAY},
    {Qt::Key_Home, kShift, Base::SCK_HOME, Base::SCI_HOMEDISPLAYEXTEND},
    {Qt::Key_Home, kCtrl, Base::SCK_HOME, Base::SCI_DOCUMENTSTART},
    {Qt::Key_Home, kCtrl | kShift, Base::SCK_HOME, Base::SCI_DOCUMENTSTARTEXTEND},
    {Qt::Key_End, 0, Base::SCK_END, Base::SCI_LINEENDDISPLAY},
    {Qt::Key_End, kShift, Base::SCK_END, Base::SCI_LINEENDDISPLAYEXTEND},
    {Qt::Key_End, kCtrl, Base::SCK_END, Base::SCI_DOCUMENTEND},
    {Qt::Key_End, kCtrl | kShift, Base::SCK_END, Base::SCI_DOCUMENTENDEXTEND},
    {Qt::Key_PageUp, 0, Base::SCK_PRIOR, Base::SCI_PAGEUP},
    {Qt::Key_PageUp, kShift, Base::SCK_PRIOR, Base::SCI_PAGEUPEXTEND},
    {Qt::Key_PageDown, 0, Base::SCK_NEXT, Base::SCI_PAGEDOWN},
    {Qt::Key_PageDown, kShift, Base::SCK_NEXT, Base::SCI_PAGEDOWNEXTEND},
    {Qt::Key_Insert, 0, Base::SCK_INSERT, Base::SCI_EDITTOGGLEOVERTYPE},
    {Qt::Key_Backspace, 0, Base::SCK_BACK, Base::SCI_DELETEBACK, true},
    {Qt::Key_Backspace, kShift, Base::SCK_BACK, Base::SCI_DELETEBACK, true},
    {Qt::Key_Delete, 0, Base::SCK_DELETE, Base::SCI_CLEAR, true},
    {Qt::Key_Return, 0, Base::SCK_RETURN, Base::SCI_NEWLINE, true},
    {Qt::Key_Return, kShift, Base::SCK_RETURN, Base::SCI_NEWLINE, true},
    {Qt::Key_Enter, 0, Base::SCK_RETURN, Base::SCI_NEWLINE, true},
    {Qt::Key_Enter, kShift, Base::SCK_RETURN, Base::SCI_NEWLINE, true},
    {Qt::Key_Z, kCtrl, 'Z', Base::SCI_UNDO, true},
    {Qt::Key_Y, kCtrl, 'Y', Base::SCI_REDO, true},
    {Qt::Key_Z, kCtrl | kShift, 'Z', Base::SCI_REDO, true},
};

EditKeyNotice TranslateKey(const QKeyEvent& event) {
    EditKeyNotice notice;
    switch (event.key()) {
        case Qt::Key_Space:
            notice.key = EditKeyNotice::Space;
            break;
        case Qt::Key_Insert:
            notice.key = EditKeyNotice::Insert;
            break;
        case Qt::Key_A:
            notice.key = EditKeyNotice::A;
            break;
        case Qt::Key_V:
            notice.key = EditKeyNotice::V;
            break;
        default:
            notice.key = EditKeyNotice::Other;
            break;
    }
    notice.ctrl = event.modifiers() & Qt::ControlModifier;
    notice.shift = event.modifiers() & Qt::ShiftModifier;
    notice.alt = event.modifiers() & Qt::AltModifier;
    return notice;
}

// A mouse event as Scintilla should see it: without Ctrl and Alt, which would start
// rectangular or multiple selections the control does not have.
QMouseEvent WithoutCtrlAlt(const QMouseEvent& event) {
    return QMouseEvent(event.type(), event.position(), event.scenePosition(),
                       event.globalPosition(), event.button(), event.buttons(),
                       event.modifiers() & ~(Qt::ControlModifier | Qt::AltModifier),
                       event.pointingDevice());
}

}  // namespace

void EditControl::Impl::BindKeys() {
    Sci(Base::SCI_CLEARALLCMDKEYS);
    for (const KeyBinding& b : kKeyTable)
        Sci(Base::SCI_ASSIGNCMDKEY,
            static_cast<std::uintptr_t>(b.scintillaKey + (b.modifiers << 16)), b.command);
}

EditControl::Impl::KeyAction EditControl::Impl::ActionFor(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers m = event.modifiers();
    const bool shift = m & Qt::ShiftModifier, ctrl = m & Qt::ControlModifier;
    const bool alt = m & Qt::AltModifier, meta = m & Qt::MetaModifier;
    const int key = event.key();
    if (meta) return KeyAction::None;
    if (!alt) {
        const int modifiers = (shift ? kShift : 0) | (ctrl ? kCtrl : 0);
        for (const KeyBinding& b : kKeyTable)
            if (b.qtKey == key && b.modifiers == modifiers)
                return b.edits ? KeyAction::Edit : KeyAction::Move;
        if (ctrl && !shift && key == Qt::Key_C) return KeyAction::Copy;
        if (ctrl && !shift && key == Qt::Key_X) return KeyAction::Cut;
        if (!ctrl && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) return KeyAction::Tab;
    }
    // Text typed plainly, with Shift, or with Ctrl+Alt (AltGr on some keyboards); Ctrl or
    // Alt alone makes a shortcut, never text.
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint() && ctrl == alt) return KeyAction::Typing;
    return KeyAction::None;
}

bool EditControl::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Our own keys are taken before any window shortcut; every other key goes to them.
        auto* key = static_cast<QKeyEvent*>(event);
        if (impl_->ActionFor(*key) != Impl::KeyAction::None) {
            key->accept();
            return true;
        }
        key->ignore();
        return false;
    }
    // A deferred delete ends this object; nothing may follow it.
    if (event->type() == QEvent::DeferredDelete) return QsciScintillaBase::event(event);
    const bool handled = QsciScintillaBase::event(event);
    if (event->type() != QEvent::Paint) impl_->Flush();
    return handled;
}

bool EditControl::viewportEvent(QEvent* event) {
    const bool handled = QsciScintillaBase::viewportEvent(event);
    if (event->type() != QEvent::Paint) impl_->Flush();
    return handled;
}

// Tab belongs to the text: it never moves the focus, read-only or not.
bool EditControl::focusNextPrevChild(bool) {
    return false;
}

void EditControl::keyPressEvent(QKeyEvent* event) {
    Impl& d = *impl_;
    if (keyFilter && keyFilter(TranslateKey(*event))) {
        event->accept();
        return;
    }
    using Action = Impl::KeyAction;
    const Action action = d.ActionFor(*event);
    if (action == Action::None) {
        event->ignore();
        return;
    }
    event->accept();
    if (action == Action::Copy) return Copy();
    if (action == Action::Cut) return Cut();
    // Scintilla would refuse the text change in read-only mode but still drop the selection.
    if (d.readOnly && action != Action::Move) return;

    // The bytes the key adds, held to the text limit.
    std::int64_t adds = 0;
    if (action == Action::Tab) adds = 1;
    if (action == Action::Edit && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        adds = 2;
    if (action == Action::Typing)
        adds = d.codePage == SC_CP_UTF8 ? event->text().toUtf8().size() : event->text().size();
    const Range sel = GetSelection();
    if (adds > 0 && d.Room(adds, sel.end - sel.start) < adds) {
        d.outOfSpace = true;
        return;
    }
    if (action == Action::Tab)
        SendScintilla(SCI_REPLACESEL, static_cast<std::uintptr_t>(0), "\t");
    else
        QsciScintillaBase::keyPressEvent(event);
}

void EditControl::mousePressEvent(QMouseEvent* event) {
    // No primary-selection paste: it would convert line ends and pass the text limit.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QMouseEvent plain = WithoutCtrlAlt(*event);
    QsciScintillaBase::mousePressEvent(&plain);
}

void EditControl::mouseDoubleClickEvent(QMouseEvent* event) {
    QMouseEvent plain = WithoutCtrlAlt(*event);
    QsciScintillaBase::mouseDoubleClickEvent(&plain);
}

void EditControl::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QsciScintillaBase::mouseReleaseEvent(event);
        return;
    }
    EditMouseNotice notice;
    notice.button = button == Qt::LeftButton ? EditMouseNotice::LeftUp : EditMouseNotice::RightUp;
    notice.ctrl = event->modifiers() & Qt::ControlModifier;
    notice.shift = event->modifiers() & Qt::ShiftModifier;
    notice.position = viewport()->mapTo(this, event->position().toPoint());
    // The component ends a selection at the point of the release, which the last pointer move
    // need not have reached: the owner hears of a left release once the selection is final
    // (it never keeps a left release from the component).
    if (button == Qt::LeftButton) {
        QsciScintillaBase::mouseReleaseEvent(event);
        if (mouseFilter) mouseFilter(notice);
        return;
    }
    if (mouseFilter && mouseFilter(notice)) {
        event->accept();
        return;
    }
    QsciScintillaBase::mouseReleaseEvent(event);
}

// The owner shows its own menu on the right-button release.
void EditControl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

// Drops of text, ours or another program's: the bytes go in as they are (Scintilla's own drop
// would turn every line end into CR LF and lose everything after a NUL).
void EditControl::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls()) {
        QsciScintillaBase::dropEvent(event);
        return;
    }
    QDragLeaveEvent leave;
    QsciScintillaBase::dragLeaveEvent(&leave);  // clears the drop caret
    std::string bytes;
    if (impl_->readOnly || !BytesFromMimeData(mime, &bytes)) {
        event->ignore();
        return;
    }
    Impl& d = *impl_;
    const QPoint at = event->position().toPoint();
    std::int64_t position =
        d.Sci(SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(at.x()), at.y());
    const Range sel = GetSelection();
    const bool inside = event->source() == this;
    event->acceptProposedAction();
    // Dropped onto the dragged text itself: nothing moves.
    if (inside && position >= sel.start && position <= sel.end) return;
    const bool moving = inside && event->dropAction() == Qt::MoveAction;
    const std::int64_t removed = moving ? sel.end - sel.start : 0;
    const auto wanted = static_cast<std::int64_t>(bytes.size());
    const std::int64_t fit = d.Room(wanted, removed);
    if (fit < wanted) d.outOfSpace = true;
    d.Sci(SCI_BEGINUNDOACTION);
    if (moving) {
        d.Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(sel.start), removed);
        if (position > sel.end) position -= removed;
    }
    const bool inserted = d.InsertAt(position, bytes.data(), fit);
    if (!inserted) d.outOfSpace = true;
    d.Sci(SCI_ENDUNDOACTION);
    d.Sci(SCI_SETSEL, static_cast<std::uintptr_t>(position), position + (inserted ? fit : 0));
}

// Scintilla hands over the dragged selection cut at its first NUL; when that is what came,
// the drag carries the whole selection's bytes.
QMimeData* EditControl::toMimeData(const QByteArray& text, bool) const {
    const std::string selected = SelectedText();
    const std::string_view given(text.constData(), static_cast<std::size_t>(text.size()));
    const bool isSelection = given.size() <= selected.size() &&
                             std::string_view(selected).substr(0, given.size()) == given &&
                             (given.size() == selected.size() || selected[given.size()] == '\0');
    return MimeDataForBytes(isSelection ? std::string_view(selected) : given);
}

}  // namespace vemlo
