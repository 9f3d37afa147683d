// Estimated heights for wrapped lines of bytes that are not text: see vemlo_wrap.h.
#include "vemlo_wrap.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>
#include <limits>
#include <forward_list>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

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
#include "Selection.h"
#include "PositionCache.h"
#include "EditModel.h"
#include "UniConversion.h"

namespace vemlo::qsci {

namespace {

using Range = std::pair<long, long>;

// The first range that ends after `line`.
std::vector<Range>::const_iterator After(const std::vector<Range>& ranges, long line) {
    return std::upper_bound(ranges.begin(), ranges.end(), line,
                            [](long l, const Range& r) { return l < r.second; });
}

// Whether none of the n bytes is a NUL or above 0x7F.
bool AsciiText(const unsigned char* bytes, int n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    std::uint64_t bad = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, bytes + i, 8);
        bad |= ((x - kOnes) & ~x & kHigh) | (x & kHigh);
    }
    for (; i < n; ++i) bad |= bytes[i] == 0 || bytes[i] > 0x7F;
    return bad == 0;
}

}  // namespace

bool EstimatedLines::Contains(long line) const {
    const auto it = After(ranges_, line);
    return it != ranges_.end() && it->first <= line;
}

long EstimatedLines::FirstIn(long from, long to) const {
    const auto it = After(ranges_, from);
    if (it == ranges_.end()) return -1;
    const long first = std::max(from, it->first);
    return first < to ? first : -1;
}

long EstimatedLines::Count() const {
    long n = 0;
    for (const Range& r : ranges_) n += r.second - r.first;
    return n;
}

void EstimatedLines::Add(long line) {
    // The background wrap adds lines in order: most often the last range grows.
    if (!ranges_.empty() && ranges_.back().second == line) {
        ranges_.back().second = line + 1;
        return;
    }
    auto it = ranges_.begin() + (After(ranges_, line) - ranges_.cbegin());
    if (it != ranges_.end() && it->first <= line) return;
    const bool joinsBefore = it != ranges_.begin() && std::prev(it)->second == line;
    const bool joinsAfter = it != ranges_.end() && it->first == line + 1;
    if (joinsBefore && joinsAfter) {
        std::prev(it)->second = it->second;
        ranges_.erase(it);
    } else if (joinsBefore) {
        std::prev(it)->second = line + 1;
    } else if (joinsAfter) {
        it->first = line;
    } else {
        ranges_.insert(it, {line, line + 1});
    }
}

void EstimatedLines::Remove(long line) {
    if (ranges_.empty()) return;
    auto it = ranges_.begin() + (After(ranges_, line) - ranges_.cbegin());
    if (it == ranges_.end() || it->first > line) return;
    if (it->first == line) {
        if (++it->first == it->second) ranges_.erase(it);
    } else if (it->second == line + 1) {
        it->second = line;
    } else {
        const Range tail{line + 1, it->second};
        it->second = line;
        ranges_.insert(it + 1, tail);
    }
}

void EstimatedLines::RemoveRange(long from, long to) {
    for (long line = FirstIn(from, to); line >= 0; line = FirstIn(line + 1, to)) Remove(line);
}

void EstimatedLines::LinesInserted(long line, long count) {
    if (count <= 0 || ranges_.empty()) return;
    auto it = ranges_.begin() + (After(ranges_, line) - ranges_.cbegin());
    if (it == ranges_.end()) return;
    if (it->first < line) {  // the new lines split this range
        const Range tail{line + count, it->second + count};
        it->second = line;
        it = ranges_.insert(it + 1, tail) + 1;
    }
    for (; it != ranges_.end(); ++it) {
        it->first += count;
        it->second += count;
    }
}

void EstimatedLines::LinesRemoved(long line, long count) {
    if (count <= 0 || ranges_.empty()) return;
    const long end = line + count;
    std::vector<Range> kept;
    kept.reserve(ranges_.size());
    for (const Range& r : ranges_) {
        // What is left of r once [line, end) is cut out, moved up by what was cut before it.
        const auto moved = [&](long l) { return l < line ? l : (l < end ? line : l - count); };
        const Range m{moved(r.first), moved(r.second)};
        if (m.first >= m.second) continue;
        if (!kept.empty() && kept.back().second == m.first)
            kept.back().second = m.second;
        else
            kept.push_back(m);
    }
    ranges_ = std::move(kept);
}

void HeightEstimator::Measure(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                              Scintilla::Surface& surface, int style) {
    Scintilla::FontAlias font = vs.styles[static_cast<std::size_t>(style)].font;
    Scintilla::FontAlias control = vs.styles[STYLE_CONTROLCHAR].font;
    const float average = static_cast<float>(vs.aveCharWidth);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        float& w = widths_[b];
        if (const Scintilla::Representation* repr = model.reprs.RepresentationFromCharacter(&c, 1)) {
            w = vs.controlCharWidth > 0
                    ? static_cast<float>(vs.controlCharWidth)
                    : static_cast<float>(surface.WidthText(control, repr->stringRep.c_str(),
                                                           static_cast<int>(repr->stringRep.size())) +
                                         vs.ctrlCharPadding);
        } else if (b >= 0x20 && b < 0x7F) {
            w = static_cast<float>(surface.WidthText(font, &c, 1));
        } else {
            w = average;
        }
    }
    character_ = average;
    style_ = style;
}

int HeightEstimator::Height(const Scintilla::EditModel& model, const Scintilla::ViewStyle& vs,
                            Scintilla::Surface& surface, long line, int width) {
    const Scintilla::Document& doc = *model.pdoc;
    const bool utf8 = doc.dbcsCodePage == SC_CP_UTF8;
    if ((doc.dbcsCodePage && !utf8) || width < 20) return 0;
    const Sci::Position start = doc.LineStart(line);
    const Sci::Position end = doc.LineEnd(line);
    if (end <= start) return 0;
    const int style = doc.StyleIndexAt(start);
    if (style < 0 || style >= static_cast<int>(vs.styles.size())) return 0;

    // In chunks, each read with room for the rest of a character that starts in it.
    constexpr Sci::Position kChunk = 4096, kLongest = 4;
    unsigned char bytes[kChunk + kLongest];
    // Most lines met here are ASCII text too long to fit: told apart eight bytes a step.
    for (Sci::Position at = start;;) {
        if (at >= end) return 0;
        const Sci::Position n = std::min(kChunk, end - at);
        doc.GetCharRange(reinterpret_cast<char*>(bytes), at, n);
        if (!AsciiText(bytes, static_cast<int>(n))) break;
        at += n;
    }
    if (style != style_) Measure(model, vs, surface, style);
    // Word wrap as the layout does it, with the characters' estimated widths: a display line
    // ends before the first character that passes the width, or after the last space or tab
    // before it (the layout breaks there), or after a lone character wider than the width.
    const double tabWidth = vs.tabWidth > 0 ? vs.tabWidth : 8 * vs.aveCharWidth;
    double x = 0;           // the width of the display line so far
    double lineStart = 0;   // the x of the display line's start from the line's start
    double atBreak = -1;    // x at the display line's last break, or -1
    bool afterSpace = false;
    long lines = 1;
    bool text = true;
    const auto place = [&](double w, bool space) {
        if (!space && afterSpace && x > 0) atBreak = x;
        afterSpace = space;
        if (x + w >= width) {
            if (x == 0) {  // alone on its line
                lineStart += w;
                ++lines;
                atBreak = -1;
                return;
            }
            ++lines;
            const double carried = atBreak > 0 ? x - atBreak : 0;
            lineStart += x - carried;
            x = carried;
            atBreak = -1;
            if (x + w >= width && x > 0) {  // what came after the break does not fit either
                lineStart += x;
                x = 0;
                ++lines;
            }
        }
        x += w;
    };
    for (Sci::Position at = start; at < end;) {
        const Sci::Position n = std::min(kChunk + kLongest, end - at);
        doc.GetCharRange(reinterpret_cast<char*>(bytes), at, n);
        const Sci::Position stop = std::min(kChunk, n);
        Sci::Position i = 0;
        while (i < stop) {
            const unsigned char b = bytes[i];
            if (b == '\t') {
                // To the next tab stop from the line's start.
                const double from = lineStart + x;
                place((std::floor((from + 2) / tabWidth) + 1) * tabWidth - from, true);
                ++i;
                continue;
            }
            if (b < 0x80 || !utf8) {
                place(widths_[b], b == ' ');
                text = text && b != 0;
                ++i;
                continue;
            }
            const int kind = Scintilla::UTF8Classify(bytes + i, static_cast<std::size_t>(n - i));
            if (kind & Scintilla::UTF8MaskInvalid) {
                place(widths_[b], false);  // shown as its value
                text = false;
                ++i;
            } else {
                const int length = kind & Scintilla::UTF8MaskWidth;
                // Controls of the second set are shown by name; characters of three bytes
                // or more are often twice as wide (CJK).
                place(b == 0xC2 && bytes[i + 1] < 0xA0 ? widths_[0]
                      : length >= 3                     ? 1.5 * character_
                                                        : character_,
                      false);
                i += length;
            }
        }
        at += i;
    }
    if (text) return 0;
    return static_cast<int>(std::clamp<long>(lines, 1, 1L << 28));
}

}  // namespace vemlo::qsci
