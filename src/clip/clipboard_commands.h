// The clipboard tools of the Edit and Search menus: Paste (with "Pre-select paste"), Swap,
// Crop, Find Clipboard, Clipboard Capture and the right-click menu's preview of the
// clipboard text; and the Clipfile's commands.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <string>

#include "core/app_state.h"
#include "core/command_table.h"

namespace vemlo {

class FileCommands;

// The most of the clipboard text that Find Clipboard takes (bytes) and that the preview
// shows (characters).
inline constexpr std::size_t kFindClipboardLimit = 78, kClipPreviewLimit = 15;

// The clipboard part of one Main window: its commands and the state they keep for the run
// (the capture's connection to the clipboard, the CLIPS dialog's last clip index).
class ClipboardTools {
  public:
    ClipboardTools(AppContext& context, FileCommands& files);
    ~ClipboardTools();
    ClipboardTools(const ClipboardTools&) = delete;
    ClipboardTools& operator=(const ClipboardTools&) = delete;

    void AddCommands(CommandTable& table);

    // Pastes the clipboard's bytes over the selection (one undoable step); with
    // `preselectPaste` the pasted text is left selected. Nothing without text on the
    // clipboard, or in read-only mode.
    void Paste();
    // Puts the clipboard text in place of the selection, with the caret before it, and the
    // former selection on the clipboard.
    void Swap();
    // Reduces the document to the selection, which also goes to the clipboard.
    void Crop();
    // The clipboard's first 78 bytes become the Find text (AppState::findText) and Find is
    // posted; nothing without text on the clipboard.
    void FindClipboard();
    // Clipboard Capture on or off. On, every change of the clipboard's text is inserted at
    // the caret followed by CR LF (two with `captureSpacing`), the text on the clipboard at
    // the moment it goes on included; nothing in read-only mode.
    void ToggleCapture();

  private:
    void OnClipboardChanged();
    void Capture(const std::string& text);
    void InsertCaptured();

    AppContext& context_;
    FileCommands& files_;
    // The capture's connection lives with this object: switching off or the window going
    // leaves nothing connected.
    QObject receiver_;
    std::deque<std::string> pending_;
    bool lastSeenValid_ = false;
    std::string lastSeen_;
    int lastClipIndex_ = 0;
};

// The caption of the right-click menu's grayed preview item: the clipboard text's first 15
// characters as the locale shows them, "&" doubled so it shows as itself, TAB, line breaks
// and other control characters as blanks (a TAB would start the shortcut column); empty
// without text on the clipboard.
QString ClipPreviewCaption();

}  // namespace vemlo
