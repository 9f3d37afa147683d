// Internals of the Edit control shared by its source files: the state behind the notices,
// the raw message call and the document set-up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/edit_control.h"

class QKeyEvent;

namespace vemlo {

struct EditControl::Impl {
    explicit Impl(EditControl& control) : edit(control) {}

    // The only modification notices asked for: they come before each change and cost nothing
    // per byte (the component copies the bytes of every change for the after-change ones).
    // The accessible text takes its events from these too.
    static constexpr int kModNotices =
        QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
    // Also asked for: the marks our own steps leave in the undo history (ReselectOnRedo).
    static constexpr int kModMask = kModNotices | QsciScintillaBase::SC_MOD_CONTAINER;

    // A Scintilla message, without the notice flush of Call().
    long Sci(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const {
        return edit.SendScintilla(message, static_cast<unsigned long>(wParam),
                                  static_cast<long>(lParam));
    }
    std::int64_t Length() const { return Sci(QsciScintillaBase::SCI_GETLENGTH); }

    // A fresh, unstyled document, with room for `reserve` bytes when that is known. The old
    // one is released first, so its memory is free before the new one is filled.
    void ResetDocument(std::int64_t reserve);
    // Room in the line index for a text of `size` bytes with lines like those of its first
    // piece, so that the index does not grow (and copy itself) over and over in a load.
    void ReserveLines(const char* first, std::int64_t count, std::int64_t size);
    // Inserts bytes at a position; false when the control could not take them.
    bool InsertAt(std::int64_t position, const char* data, std::int64_t count);
    // How many of `wanted` bytes fit in place of `replaced` bytes under the text limit.
    std::int64_t Room(std::int64_t wanted, std::int64_t replaced) const;
    // Inserts what `read` gives at `position` (moved past it) until the stream ends, stops
    // (its value is the result) or the control refuses more (kStreamOutOfSpace, raising
    // OutOfSpace); reserveLines: room in the line index from the first piece, at position 0.
    int StreamAt(const ReadChunk& read, std::int64_t& position, std::int64_t sizeHint,
                 bool reserveLines);

    // The key table: which keys the control keeps for itself, bound as Scintilla commands.
    // Move: a bound key that leaves the text alone; Edit: a bound key that changes it.
    enum class KeyAction { None, Move, Edit, Copy, Cut, Tab, Typing };
    void BindKeys();
    KeyAction ActionFor(const QKeyEvent& event) const;

    // Emits what is pending: SelectionChanged, Changed, OutOfSpace, in that order.
    void Flush();
    // The fallback for changes made outside our calls and events (timers, nested loops).
    void ScheduleFlush();

    // The program's own edits: read-only lifted, and for bulk work every modification notice
    // masked; both restored at the end.
    class ProgramEdit {
      public:
        ProgramEdit(Impl& impl, bool bulk);
        ~ProgramEdit();
        ProgramEdit(const ProgramEdit&) = delete;
        ProgramEdit& operator=(const ProgramEdit&) = delete;

      private:
        Impl& impl_;
        bool bulk_;
    };

    EditControl& edit;
    std::int64_t textLimit = kTextLimit;
    std::int64_t reserved = 0;  // bytes the document was given room for (already in memory)
    int codePage = 0;
    bool readOnly = false;
    bool wordWrap = false;

    bool textChanged = false;
    bool outOfSpace = false;
    bool flushQueued = false;
    bool flushing = false;
    long reportedAnchor = 0;
    long reportedCaret = 0;

    // What steps made by ReplaceSelectionAndSelect (or SelectReplaced) leave selected, and
    // where their undo leaves the caret, by the token of the mark each put in the undo
    // history; a redo or undo of one sets the selection at the next Flush.
    struct Replaced {
        Range result;
        std::int64_t undoneCaret = 0;
    };
    std::vector<Replaced> redoSelections;
    bool redoSelectionPending = false;
    Range redoSelection;
};

}  // namespace vemlo
