// Text measuring without a QTextLayout per run, for the Qt layer's Surface: each font keeps
// the advances of the characters that need no shaping, so a run of them is measured by
// adding advances. A font takes this path only when adding advances gives exactly what
// QTextLayout gives (checked once per font over every pair of printable ASCII characters:
// no kerning, no ligatures); characters beyond ASCII take it only in fixed-pitch fonts.
// In a fixed-pitch font, a UTF-8 run of such characters with letters of other scripts among
// them (random bytes make many) adds the advances it knows and lays out alone each piece
// that needs shaping, where that gives what a layout of the whole run gives: left-to-right
// letters and combining marks with the punctuation and spaces that follow them.
// Everything else (right-to-left text, controls, kerned fonts) is left to
// the general path, whose results for short runs are kept per font.
#pragma once

class QFont;
class QPaintDevice;

namespace vemlo::qsci {

// Fills positions[i] with the x just after byte i of the run (every byte of a UTF-8
// character gets the position after the character), as Surface::MeasureWidths does.
// fontKey identifies the font until ForgetFont(fontKey). Short runs the general path
// measured before are answered from what it gave. False when the run needs the general
// path, which then fills every position again and hands them to GeneralMeasured.
bool MeasureSimpleText(const QFont& font, const void* fontKey, QPaintDevice* device, bool utf8,
                       const char* s, int len, float* positions);
// Whether the last run MeasureSimpleText was given was measured by adding advances, since
// the last time this was asked (each answer clears it).
bool LastRunByAdvances();
// When the last run MeasureSimpleText was given was measured by adding advances, in a
// fixed-pitch font whose printable ASCII characters all advance by the same whole number of
// 64ths of a pixel: that number. Otherwise -1.
long long LastRunPitchUnits();
// What the general path measured for the run MeasureSimpleText last turned down.
void GeneralMeasured(const char* s, int len, const float* positions);
// The width of the whole run, or a negative number when it needs the general path.
double SimpleTextWidth(const QFont& font, const void* fontKey, QPaintDevice* device, bool utf8,
                       const char* s, int len);
// The part of a run to draw so that every pixel from left to right (x from the run's start)
// comes out as drawing the whole run makes it: the bytes from *first to *end, drawn *x after
// the run's start (exactly the whole run's pen position there). The part reaches past left and
// right by the most any printable character's ink passes its cell, and a cell more. False when
// a run cannot be cut without changing what is drawn (a byte that is not printable ASCII, or
// a font whose advances do not simply add up): then the whole run is drawn.
bool VisiblePart(const QFont& font, const void* fontKey, QPaintDevice* device, const char* s,
                 int len, double left, double right, int* first, int* end, double* x);
// The font behind fontKey is going away (or changing).
void ForgetFont(const void* fontKey);
// A surface lets go of its device (to take another, or as it goes). A surface lives through
// one paint or one wrap step, within which its device's resolution cannot change: the
// resolution is asked again only after this.
void SurfaceReleased();

// Counts of runs by path since the start, for tests and benchmarks.
struct MeasureCounts {
    long simple = 0;   // by cached advances
    long cached = 0;   // a run the general path measured before
    long pieces = 0;   // by advances and pieces laid out alone
    long general = 0;  // by QTextLayout
    long tablesBuilt = 0;  // advance tables built (one per font description and resolution)
    long parts = 0;        // runs drawn in part (VisiblePart)
};
MeasureCounts& Counts();

}  // namespace vemlo::qsci
