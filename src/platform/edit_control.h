// The Edit control: the whole document as raw bytes in a QScintilla widget, with the
// notices the program relies on (change, selection change, key and mouse filters).
// Positions are byte offsets. Document data moves only through binary-safe calls.
#pragma once

#include <Qsci/qsciscintillabase.h>

#include <QPoint>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

class QPainter;
class QRect;

namespace vemlo {

// A key press offered to the owner before the control acts on it.
struct EditKeyNotice {
    enum Key { Space, Insert, A, V, Other } key = Other;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// A mouse button release offered to the owner; ctrl/shift are exactly the keys held.
struct EditMouseNotice {
    enum Button { LeftUp, RightUp } button = LeftUp;
    bool ctrl = false;
    bool shift = false;
    QPoint position;  // in the control's coordinates
};

// The component is a protected base: the program reaches it only through the calls below.
// QObject is a friend so that signal connections and events reach the control as an object.
class EditControl : protected QsciScintillaBase {
    Q_OBJECT
    friend class QObject;

  public:
    // The control as the widget it is, for the window that holds it (layouts, parents, event
    // filters, focus checks), and the few widget calls the window and the parts make.
    QWidget* Widget() { return this; }
    const QWidget* Widget() const { return this; }
    using QAbstractScrollArea::viewport;
    using QWidget::hasFocus;
    using QWidget::logicalDpiX;
    using QWidget::mapToGlobal;
    using QWidget::setFocus;
    using QWidget::window;
    // The Edit control among a window's children, as a widget; null when it has none.
    static QWidget* FindIn(const QWidget& window);

    // The most text the control's positions can count, in bytes; the memory available
    // limits the text long before.
    static constexpr std::int64_t kTextLimit = std::numeric_limits<std::int64_t>::max() / 4;
    // The result of a stream-in that stopped because the control refused more text.
    static constexpr int kStreamOutOfSpace = -1;

    struct Range {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    explicit EditControl(QWidget* parent = nullptr);
    ~EditControl() override;

    // Scoped guards: each puts back what it changed when it goes, on every path out.
    // Every change made meanwhile is one undoable step (groups nest).
    class UndoGroup {
      public:
        explicit UndoGroup(EditControl& edit);
        ~UndoGroup();
        UndoGroup(const UndoGroup&) = delete;
        UndoGroup& operator=(const UndoGroup&) = delete;

      private:
        EditControl& edit_;
    };
    // No repainting meanwhile; the control repaints at once when it goes. Not nested.
    class RedrawOff {
      public:
        explicit RedrawOff(EditControl& edit);
        ~RedrawOff();
        RedrawOff(const RedrawOff&) = delete;
        RedrawOff& operator=(const RedrawOff&) = delete;

      private:
        EditControl& edit_;
    };
    // The selection is not shown meanwhile (it is still there). Not nested.
    class SelectionHidden {
      public:
        explicit SelectionHidden(EditControl& edit);
        ~SelectionHidden();
        SelectionHidden(const SelectionHidden&) = delete;
        SelectionHidden& operator=(const SelectionHidden&) = delete;

      private:
        EditControl& edit_;
    };
    // Hides the selection until the selection or caret next moves.
    void HideSelectionUntilMoved();

    // Text length in bytes.
    std::int64_t Length() const;
    // The bytes of [start, end), clamped to the text.
    std::string TextRange(std::int64_t start, std::int64_t end) const;
    std::string SelectedText() const;
    // The bytes of [start, end) where they lie in the control's memory, clamped to the text;
    // a range across the gap of its buffer closes the gap first (least work when `start` is
    // where the last change ended). Valid until the next change.
    std::string_view BytesInPlace(std::int64_t start, std::int64_t end) const;
    // The bytes that count as word characters (for whole-word matches).
    std::string WordCharacters() const;

    // The selection, start <= end, and the caret (one of its ends).
    Range GetSelection() const;
    std::int64_t Caret() const;
    // Selects [start, end) with the caret at end. A negative end means the end of the
    // text; start -1 (with end -1) leaves no selection and the caret after the last byte.
    void SetSelection(std::int64_t start, std::int64_t end);
    // Replaces the selection (or inserts at the caret) with the bytes; the caret ends after
    // them. With undoable false the change leaves no undo record and, unless it only adds
    // bytes at the end of the text, empties the undo history (older records would no longer
    // match the text). Past the text limit only the part that fits goes in, and OutOfSpace
    // follows.
    void ReplaceSelection(std::string_view bytes, bool undoable);
    // The same for [start, end) (clamped to the text), without selecting it first: under X11
    // a selection is offered to other programs as the primary selection, and the component
    // copies every selection made into it (megabytes for a Replace All stretch).
    void ReplaceRange(std::int64_t start, std::int64_t end, std::string_view bytes, bool undoable);
    // Replaces the selection with the bytes as one undoable step and selects what went in;
    // a redo of that step selects it again.
    void ReplaceSelectionAndSelect(std::string_view bytes);
    // A replacement in pieces, under an UndoGroup: ReplacePiece puts the bytes in place of
    // [start, end) (false, with OutOfSpace to follow, when the control could not take them;
    // the notices wait for the next call that delivers them); SelectReplaced ends it with
    // `result` selected, again by a redo of the step, and its undo leaves the caret at
    // `undoneCaret` (after the bytes it put back).
    bool ReplacePiece(std::int64_t start, std::int64_t end, std::string_view bytes);
    void SelectReplaced(Range result, std::int64_t undoneCaret);
    // Room for a text of `length` bytes taken at once, so that replacements that lengthen
    // the text move it to a larger buffer once at most; nothing when the memory available
    // could not hold it (the buffer then grows as the text does).
    void ReserveRoom(std::int64_t length);
    // Deletes the selection (the Delete command).
    void ClearSelection();
    // Empties the document and its undo history.
    void ClearAll();

    bool CanUndo() const;
    void Undo();
    void EmptyUndoBuffer();
    // Cut and Copy put the selection's raw bytes on the clipboard, NUL included.
    void Cut();
    void Copy();

    // Streams. The read callback fills up to `wanted` bytes and sets *got; a read of 0
    // bytes ends the stream. Either callback returns 0 to go on and non-zero to stop: that
    // value is then the stream's result (0 = the stream completed). The part streamed
    // before a stop stays in the control. Without selectionOnly a stream-in replaces the
    // whole text (no undo record) and a stream-out writes the whole text; with it, the
    // selection is replaced (one undoable step) or written. sizeHint, when known, lets a
    // whole-text stream-in reserve its memory once. A stream-in that passes the text limit
    // (or runs out of memory) keeps what fitted, ends with kStreamOutOfSpace and raises
    // OutOfSpace; a write callback that takes no bytes ends a stream-out (result 0).
    using ReadChunk = std::function<int(char* buffer, int wanted, int* got)>;
    using WriteChunk = std::function<int(const char* data, int count, int* written)>;
    int StreamIn(const ReadChunk& read, bool selectionOnly, std::int64_t sizeHint = -1);
    // A whole-text stream-in of the regular file open at `fd`, `size` bytes when it was
    // opened: read from its first byte straight into the control's memory by several
    // threads. `step` is told, after each piece, the bytes read so far; true stops the load
    // (keeping what was read: always the file's first bytes) with result 1. What the file
    // gained meanwhile comes through `more`, read from the descriptor's offset, which is put
    // after the bytes loaded. Results, limits and notices as StreamIn's.
    int LoadFile(int fd, std::int64_t size, const std::function<bool(std::int64_t done)>& step,
                 const ReadChunk& more);
    int StreamOut(const WriteChunk& write, bool selectionOnly);
    // Up to `most` bytes of the text from `position`, where they lie in the control's own
    // memory (never across its gap, so nothing moves): valid until the next change.
    std::string_view TextPiece(std::int64_t position, std::int64_t most) const;
    // Memory streams. The selection (or the whole text) copied out into the buffer, as much
    // as fits: returns the bytes written. The buffer's bytes put in place of the selection
    // (one undoable step) or of the whole text (no undo record), as StreamIn does.
    std::int64_t CopyOut(std::span<std::uint8_t> buffer, bool selectionOnly);
    void ReplaceFrom(std::span<const std::uint8_t> bytes, bool selectionOnly);

    // Lines as shown: display lines while words wrap, text lines otherwise. 0-based.
    // While words wrap, lines of bytes that are not text (NULs, bytes that make no UTF-8
    // character) that were never near the window count as many display lines as their
    // width suggests; ExactLinesTo makes the count exact up to a point.
    std::int64_t LineFromPosition(std::int64_t position) const;
    std::int64_t LineCount() const;
    // Lays out what it takes for the display lines up to `position`'s line, or up to display
    // line `line` (the whole text when it is past the end), to be exact. Nothing to do when
    // words do not wrap or the lines already are.
    void ExactLinesToPosition(std::int64_t position) const;
    void ExactLinesTo(std::int64_t line) const;
    // The first byte of line `line` as shown (see LineFromPosition), or -1 past the last
    // line. While words wrap, a line's wrapped pieces start where the component breaks it.
    std::int64_t LineStart(std::int64_t line) const;

    // The limit on the text: as much as the memory available lets it grow to (the room the
    // document already holds, or the larger buffer growing past it takes, which must fit in
    // what can still be allocated), or less when lowered.
    std::int64_t TextLimit() const;
    void SetTextLimit(std::int64_t limit);

    // Read-only keeps the user from changing the text (typing, Cut, keyboard undo); the
    // program's own calls (replace, clear, undo, streams) still work.
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    // Wraps long lines at the window edge, or not at all.
    void SetWordWrap(bool wrap);
    bool WordWrap() const;
    // Overwrite (true) or insert mode.
    bool Overwrite() const;
    // One page down (the space bar in read-only mode).
    void PageDown();
    // Emits the notices still pending (the event loop would deliver them a little later).
    void DeliverNotices();

    // The look of the text: one font, size in hundredths of a point, and colours as
    // 0x00BBGGRR. Setting it changes only what differs (each change lays the text out again).
    struct TextStyle {
        std::string face;
        long sizeHundredths = 1000;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        std::uint32_t color = 0;
    };
    void SetTextStyle(const TextStyle& style);
    void SetBackground(std::uint32_t color);
    // Margins beside the text, in pixels.
    int LeftMargin() const;
    int RightMargin() const;
    void SetRightMargin(int pixels);

    // Printing: the control's own page formatter. PrepareForPrinting sets text on the paper's
    // colour with words wrapped at the page's width; FormatPage draws [from, to) from `from` into
    // `area` (device units) and returns where the next page starts.
    void PrepareForPrinting();
    std::int64_t FormatPage(QPainter& painter, const QRect& area, std::int64_t from,
                            std::int64_t to);

    // Offered every key press first; returning true keeps the key from the control.
    std::function<bool(const EditKeyNotice&)> keyFilter;
    // Offered every left and right button release; returning true keeps it from the control.
    std::function<bool(const EditMouseNotice&)> mouseFilter;

  signals:
    // The text changed (typing, editing, undo, streams, replacements).
    void Changed();
    // The selection or caret moved.
    void SelectionChanged(std::int64_t start, std::int64_t end);
    // The control refused text: out of memory or beyond the text limit.
    void OutOfSpace();
    // Before each change made by editing, undo or a replacement (not by a stream-in or by
    // clearing the text): where it is and how many bytes it adds (or, negative, removes).
    void AboutToChange(std::int64_t position, std::int64_t delta);
    // With word wrap on, the number of display lines may have changed without an edit (the
    // background wrap went on, lines with estimated heights were laid out).
    void DisplayLinesChanged();

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

  private:
    // The one primitive: a Scintilla message, then the notices it caused. Only the control's
    // own code and the tests' accessor (tests/support/edit_access.h) send raw messages.
    long Call(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    friend struct EditControlAccess;
    // Stops and restarts repainting (RedrawOff); restarting repaints at once.
    void SetRedraw(bool on);

    struct Impl;
    Impl* impl_;
};

}  // namespace vemlo
