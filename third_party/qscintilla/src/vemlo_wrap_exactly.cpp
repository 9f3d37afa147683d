// Exact layout of the lines whose heights were estimated (vemlo_wrap.h): Editor::WrapExactly,
// which kWrapExactly, the paint and the scrolls to a line ask, and WrapExactlyAround, which
// lays out a window around a line before the view moves to it.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>
#include <map>
#include <forward_list>
#include <algorithm>
#include <iterator>
#include <memory>
#include <chrono>

#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
#include "CharacterSet.h"
#include "Position.h"
#include "UniqueString.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "ContractionState.h"
#include "CellBuffer.h"
#include "PerLine.h"
#include "KeyMap.h"
#include "Indicator.h"
#include "LineMarker.h"
#include "Style.h"
#include "ViewStyle.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"
#include "UniConversion.h"
#include "Selection.h"
#include "PositionCache.h"
#include "EditModel.h"
#include "MarginView.h"
#include "EditView.h"
#include "Editor.h"

using namespace Scintilla;

// Lays out the lines in [lineStart, lineEnd) whose heights are estimated, and those still
// pending when pendingToo, keeping the window's top line where it was. Returns how many it
// laid out.
Sci::Line Editor::WrapExactly(Sci::Line lineStart, Sci::Line lineEnd, bool pendingToo) {
	if (!Wrapping())
		return 0;
	lineStart = std::max<Sci::Line>(lineStart, 0);
	lineEnd = std::min(lineEnd, pdoc->LinesTotal());
	const Sci::Line pendingStart = std::max(lineStart, wrapPending.start);
	const Sci::Line pendingEnd = pendingToo ? std::min(lineEnd, wrapPending.end) : pendingStart;
	if (lineStart >= lineEnd || (pendingStart >= pendingEnd && estimatedLines.FirstIn(lineStart, lineEnd) < 0))
		return 0;
	PRectangle rcTextArea = GetClientRectangle();
	rcTextArea.left = static_cast<XYPOSITION>(vs.textStart);
	rcTextArea.right -= vs.rightMarginWidth;
	wrapWidth = static_cast<int>(rcTextArea.Width());
	RefreshStyleData();
	AutoSurface surface(this);
	if (!surface)
		return 0;
	pdoc->EnsureStyledTo(pdoc->LineStart(lineEnd));
	const Sci::Line lineDocTop = pcs->DocFromDisplay(topLine);
	const Sci::Line subLineTop = topLine - pcs->DisplayFromDoc(lineDocTop);
	Sci::Line laidOut = 0;
	bool changed = false;
	for (Sci::Line line = pendingStart; line < pendingEnd; line++, laidOut++) {
		changed = WrapOneLine(surface, line) || changed;
		wrapPending.Wrapped(line);
	}
	if (wrapPending.start >= std::min(wrapPending.end, pdoc->LinesTotal()))
		wrapPending.Reset();
	for (Sci::Line line = estimatedLines.FirstIn(lineStart, lineEnd); line >= 0;
		line = estimatedLines.FirstIn(line + 1, lineEnd), laidOut++) {
		changed = WrapOneLine(surface, line) || changed;
	}
	if (changed) {
		SetScrollBars();
		const Sci::Line goodTopLine = pcs->DisplayFromDoc(lineDocTop) + std::min(
			subLineTop, static_cast<Sci::Line>(pcs->GetHeight(lineDocTop)-1));
		SetTopLine(Sci::clamp(goodTopLine, static_cast<Sci::Line>(0), MaxScrollPos()));
		SetVerticalScrollPos();
	}
	return laidOut;
}

// Before the window moves to lineDoc: the lines a window around it can show laid out, so that
// it lands where the display lines say.
void Editor::WrapExactlyAround(Sci::Line lineDoc) {
	if (estimatedLines.Empty())
		return;
	const Sci::Line lines = LinesOnScreen() + 1;
	if (WrapExactly(lineDoc - lines, lineDoc + lines + 1, true) > 0)
		Redraw();
}
