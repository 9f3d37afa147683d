// Wrapping without laying out lines that fit (vemlo_wrap.cpp).
#pragma once

namespace Scintilla {
class EditModel;
class Surface;
class ViewStyle;
}  // namespace Scintilla

namespace vemlo::qsci {

// True when the document line certainly fits in `width` on one display line: plain
// printable ASCII in one style, whose measured width (with a margin for the way layout
// splits a line into runs) is below it. False means "lay it out to know".
bool FitsUnwrapped(const Scintilla::EditModel& model, Scintilla::ViewStyle& vs,
                   Scintilla::Surface& surface, long line, int width);

}  // namespace vemlo::qsci
