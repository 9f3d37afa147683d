// The clipboard as raw bytes: our copies keep every byte (NUL included) and also offer a
// text form that other programs read; text from elsewhere comes back encoded per locale.
#pragma once

#include <string>
#include <string_view>

class QMimeData;

namespace vemlo {

// Puts the bytes on the clipboard: exactly as text/plain and in our own format, plus UTF-8
// text of what they show.
void SetClipboardBytes(std::string_view bytes);
// The clipboard's bytes: exactly ours when it holds a copy of ours (from any instance),
// else its text encoded per locale; empty when it holds no text.
std::string ClipboardBytes();
bool ClipboardHasText();
// True while the clipboard holds a copy this process made (not another program's, nor
// another instance's).
bool ClipboardHoldsOwnCopy();

// The mime data of our copies and drags, and the bytes back out of any mime data (false
// when it holds no text). The clipboard calls and the Edit control's drags share them.
QMimeData* MimeDataForBytes(std::string_view bytes);
bool BytesFromMimeData(const QMimeData* mime, std::string* bytes);

}  // namespace vemlo
