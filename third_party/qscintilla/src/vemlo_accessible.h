// The component's accessible text (vemlo_accessible.cpp): offsets in UTF-16 units as Qt's
// accessibility counts them, converted from and to byte positions through the document's
// line index.
#pragma once

class QsciScintillaBase;

namespace vemlo::qsci {

// The character offset of a byte position, and back (clamped to the text).
long OffsetFromPosition(QsciScintillaBase* sb, long position);
long PositionFromOffset(QsciScintillaBase* sb, long offset);

// Every modification notice (type: the SC_MOD_ flags) while accessibility is active:
// sends the insert and remove events, from the before-change notices when the owner asks
// for no after-change ones.
void TextChanging(QsciScintillaBase* sb, int type, long position, const char* text, long length);

}  // namespace vemlo::qsci
