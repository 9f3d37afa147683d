// Where the Edit control puts characters: the caret, selections and mouse clicks land on the
// byte that QTextLayout (the way Qt draws the line) puts at that x, in lines measured by
// cached advances and in lines left to the general path; and how lines wrap: display line
// counts and break points from the laid-out widths, and a background wrap that leaves the
// window alone while it wraps lines below it; and edits in a long wrapped line that lay it
// out as a fresh layout of the same text would, in lines of hundreds of thousands of bytes
// too; a brace highlight in a line without styles; representations of bytes that follow what
// is set and cleared, and the widths of control characters among others of their kind;
// lines of bytes that are not text, whose heights are estimated until they are needed; long
// lines of representations laid out from a table of widths as the run-by-run layout places them.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QMainWindow>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/edit_control.h"
#include "support/binary_lines.h"
#include "support/edit_access.h"
#include "support/edit_window.h"
#include "vemlo_measure.h"
#include "vemlo_positions.h"
#include "vemlo_wrap.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;

constexpr int kPoints = 12;

struct Window : test::EditWindow {
    Window() : EditWindow(QSize(900, 200)) {}
};

// Shows `bytes` as UTF-8 in the family, as one line.
void Show(EditControl& edit, const QString& family, const std::string& bytes) {
    SciCall(edit, Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    const QByteArray face = family.toUtf8();
    for (unsigned long style : {static_cast<unsigned long>(Sci::STYLE_DEFAULT), 0ul}) {
        SciCall(edit, Sci::SCI_STYLESETFONT, style, reinterpret_cast<long>(face.constData()));
        SciCall(edit, Sci::SCI_STYLESETSIZE, style, kPoints);
    }
    edit.ClearAll();
    SciCall(edit, Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    edit.ReplaceSelection(bytes, false);
    edit.SetSelection(0, 0);
}

// Byte offsets of the character boundaries of UTF-8 text, 0 and the end included, each with
// the x that Qt's own layout of the line gives it (from the line's start).
struct Boundary {
    long byte;
    double x;
};
std::vector<Boundary> QtBoundaries(const std::string& bytes, const QString& family,
                                   QPaintDevice* device) {
    QFont font(family);
    font.setPointSizeF(kPoints);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<Boundary> result{{0, 0.0}};
    long byte = 0;
    int unit = 0;
    while (byte < static_cast<long>(bytes.size())) {
        const auto lead = static_cast<unsigned char>(bytes[static_cast<std::size_t>(byte)]);
        const int n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        byte += n;
        unit += n == 4 ? 2 : 1;
        // A combining mark joins the character before it: no caret stop before it.
        const bool joins = unit < text.size() && text[unit].isMark();
        if (!joins) result.push_back({byte, line.cursorToX(unit)});
    }
    return result;
}

long PointX(EditControl& edit, long pos) {
    return SciCall(edit, Sci::SCI_POINTXFROMPOSITION, 0, pos);
}

// How a line is measured: by cached advances alone, by advances and pieces that need shaping
// laid out alone, or by a layout of the whole run.
enum Path { kAdvances, kPieces, kGeneral };

TEST(EditControlLayout, CaretSelectionAndClicksLandOnTheBytesQtDrawsThere) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const struct {
        const char* name;
        std::string bytes;
        Path path;  // how the line is expected to be measured
    } cases[] = {
        {"printable ASCII", "int main() { return x->y[42] + 'q' * \"AV|To\"; } // WAVE fi fl",
         kAdvances},
        {"Latin, Greek and Cyrillic",
         "na\xC3\xAFve caf\xC3\xA9 \xCE\xB1\xCE\xB2\xCE\xB3 "
         "\xD0\xB4\xD0\xB0 end",
         kAdvances},
        // Armenian, Georgian and Devanagari letters, with punctuation and spaces after them.
        {"letters that need shaping among ASCII",
         "a\xD5\xA2\xD5\xB2, x\xE1\x83\x90\xE1\x83\x91 - "
         "\xE0\xA4\x95\xE0\xA4\x96) b1",
         kPieces},
        {"letters that need shaping after leading punctuation", "(1 \xD5\xA2) a", kPieces},
        {"a private character among ASCII", "a\xEE\x80\x80 b", kGeneral},
        {"Hebrew among ASCII", "ab \xD7\x90\xD7\x91 cd", kGeneral},
        {"Arabic question mark after Armenian", "a\xD5\xA2\xD8\x9F b", kGeneral},
        {"combining marks", "cafe\xCC\x81 nai\xCC\x88ve a\xCC\x8A\xCC\x81 x", kPieces},
        {"combining marks after Greek", "\xCE\xB1\xCC\x81\xCE\xB2 = b", kPieces},
        {"a combining mark after a digit", "1\xCC\x81 a", kGeneral},
    };
    Window w;
    EditControl& edit = *w.edit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsci::MeasureCounts before = qsci::Counts();
        Show(edit, fixed, c.bytes);
        w.edit->viewport()->repaint();
        const long x0 = PointX(edit, 0);
        const std::vector<Boundary> stops = QtBoundaries(c.bytes, fixed, edit.viewport());
        const long y = SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, 0) + 4;
        const qsci::MeasureCounts after = qsci::Counts();
        switch (c.path) {
            case kAdvances:
                EXPECT_GT(after.simple, before.simple);
                EXPECT_EQ(after.pieces, before.pieces);
                EXPECT_EQ(after.general, before.general);
                break;
            case kPieces:
                EXPECT_GT(after.pieces, before.pieces);
                EXPECT_EQ(after.general, before.general);
                break;
            case kGeneral:
                EXPECT_GT(after.general, before.general);
                EXPECT_EQ(after.pieces, before.pieces);
                break;
        }
        // The caret x of every boundary is where Qt puts it.
        for (const Boundary& b : stops)
            EXPECT_NEAR(PointX(edit, b.byte) - x0, b.x, 1.0) << "byte " << b.byte;
        // A click just right of a boundary puts the caret on its byte; a Shift+click
        // extends the selection to another.
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const Boundary& b = stops[i];
            if (stops[i + 1].x - b.x < 3) continue;  // too narrow to aim at
            const QPoint at(static_cast<int>(std::lround(x0 + b.x)) + 1, static_cast<int>(y));
            QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_EQ(edit.GetSelection().start, b.byte) << "click at x " << at.x();
            EXPECT_EQ(edit.GetSelection().end, b.byte);
        }
        const Boundary& from = stops[1];
        const Boundary& to = stops[stops.size() - 2];
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(static_cast<int>(std::lround(x0 + from.x)) + 1, y));
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(static_cast<int>(std::lround(x0 + to.x)) + 1, y));
        EXPECT_EQ(edit.GetSelection().start, from.byte);
        EXPECT_EQ(edit.GetSelection().end, to.byte);
    }
}

// The monospace faces Debian packages that users are likely to have keep the fast path:
// printable ASCII (with the pairs a ligature font joins) and Latin letters are measured by
// advances, and the caret lands where Qt puts each character. A face that is not installed
// (fontconfig answers another family) is left out.
TEST(EditControlLayout, MonospaceFacesUsersHaveAreMeasuredByAdvances) {
    const char* faces[] = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Hack",
                           "Fira Code",        "JetBrains Mono", "Inconsolata"};
    const std::string line = "fi -> != == <= >= === www ::: |> #{ } // /* */ 0x1F caf\xC3\xA9 ok";
    Window w;
    EditControl& edit = *w.edit;
    int checked = 0;
    for (const char* face : faces) {
        if (QFontInfo(QFont(face)).family() != QLatin1String(face)) continue;
        SCOPED_TRACE(face);
        ++checked;
        const qsci::MeasureCounts before = qsci::Counts();
        Show(edit, face, line);
        w.edit->viewport()->repaint();
        const qsci::MeasureCounts after = qsci::Counts();
        EXPECT_GT(after.simple, before.simple);
        EXPECT_EQ(after.general, before.general);
        EXPECT_EQ(after.pieces, before.pieces);
        const long x0 = PointX(edit, 0);
        for (const Boundary& b : QtBoundaries(line, face, edit.viewport()))
            EXPECT_NEAR(PointX(edit, b.byte) - x0, b.x, 1.0) << "byte " << b.byte;
    }
    EXPECT_GE(checked, 1);  // the system's fixed face is one of them on Debian
}

// A ligature face draws "->" and "!=" as the two characters each, as the same characters
// drawn apart do: the line's pixels are the darker of the lines holding each one alone.
TEST(EditControlLayout, LigatureFacesDrawEachCharacterAsItself) {
    Window w;
    EditControl& edit = *w.edit;
    const auto grab = [&](const std::string& bytes, const char* face) {
        Show(edit, face, bytes);
        edit.viewport()->repaint();
        return edit.viewport()
            ->grab(QRect(0, 0, 200, 40))
            .toImage()
            .convertToFormat(QImage::Format_Grayscale8);
    };
    int checked = 0;
    for (const char* face : {"Fira Code", "JetBrains Mono"}) {
        if (QFontInfo(QFont(face)).family() != QLatin1String(face)) continue;
        ++checked;
        for (const char* pair : {"->", "!=", "=>"}) {
            SCOPED_TRACE(std::string(face) + " " + pair);
            const QImage both = grab(pair, face);
            const QImage first = grab(std::string(1, pair[0]), face);
            const QImage second = grab(std::string(" ") + pair[1], face);
            int differing = 0;
            for (int y = 0; y < both.height(); ++y)
                for (int x = 0; x < both.width(); ++x) {
                    const int apart = std::min(qGray(first.pixel(x, y)), qGray(second.pixel(x, y)));
                    if (std::abs(qGray(both.pixel(x, y)) - apart) > 80) ++differing;
                }
            EXPECT_LE(differing, 4);
        }
    }
    if (!checked) GTEST_SKIP() << "neither Fira Code nor JetBrains Mono is installed";
}

// The caret blinking in a long wrapped line repaints the display line it is on, not the
// window of display lines its line fills (that took an idle window's CPU twice a second).
TEST(EditControlLayout, BlinkingCaretRepaintsOnlyItsDisplayLine) {
    struct Paints : QObject {
        std::vector<QRect> rects;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    } paints;
    test::EditWindow w(QSize(600, 400), true);
    EditControl& edit = *w.edit;
    SciCall(edit, Sci::SCI_SETWRAPMODE, Sci::SC_WRAP_WORD);
    std::string line;
    while (line.size() < 20000) line += "word wrap line ";
    edit.ReplaceSelection(line + "\r\nshort\r\n", false);
    const long lineHeight = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
    for (const long pos : {5000L, static_cast<long>(line.size() + 3)}) {
        SCOPED_TRACE(pos);
        SciCall(edit, Sci::SCI_GOTOPOS, static_cast<unsigned long>(pos));
        QTest::qWait(100);  // the wrap settles
        SciCall(edit, Sci::SCI_SCROLLCARET);
        SciCall(edit, Sci::SCI_SETCARETPERIOD, 50);
        QTest::qWait(100);
        edit.viewport()->installEventFilter(&paints);
        paints.rects.clear();
        QTest::qWait(400);  // several blinks
        edit.viewport()->removeEventFilter(&paints);
        ASSERT_FALSE(paints.rects.empty());
        const long caretY = SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos);
        ASSERT_GE(caretY, 0);
        ASSERT_LT(caretY, edit.viewport()->height());
        for (const QRect& r : paints.rects) {
            EXPECT_LE(r.height(), lineHeight + 2);
            EXPECT_LE(r.top(), caretY + 1);
            EXPECT_GE(r.bottom(), caretY);
        }
    }
}

// With word wrap on, a line takes one display line exactly when its laid-out width is
// below the wrap width, whether its count came from a layout or from measuring it alone:
// lines a few characters either side of the edge, in a fixed-pitch and a kerned font.
TEST(EditControlLayout, WrappedLineCountsMatchTheLaidOutWidths) {
    Window w;
    EditControl& edit = *w.edit;
    const QString families[] = {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                                QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
    const std::string patterns[] = {"abcdefghij", "AVAWATAYTo", "iiii WWWW "};
    for (const QString& family : families) {
        for (const std::string& pattern : patterns) {
            SCOPED_TRACE(family.toStdString() + " / " + pattern);
            edit.SetWordWrap(false);
            QCoreApplication::processEvents();  // the component unwraps when idle
            Show(edit, family, "");
            const long wrapWidth = edit.viewport()->width() -
                                   SciCall(edit, Sci::SCI_GETMARGINLEFT) -
                                   SciCall(edit, Sci::SCI_GETMARGINRIGHT) - 10;
            // About how many characters fit, from the width of the pattern.
            const QByteArray sample(pattern.c_str());
            const long patternWidth =
                SciCall(edit, Sci::SCI_TEXTWIDTH, 0, reinterpret_cast<long>(sample.constData()));
            ASSERT_GT(patternWidth, 0);
            const long fit = wrapWidth * static_cast<long>(pattern.size()) / patternWidth;
            std::string text;
            for (long n = fit - 6; n <= fit + 6; ++n) {
                for (long i = 0; i < n; ++i)
                    text += pattern[static_cast<std::size_t>(i) % pattern.size()];
                text += "\r\n";
            }
            Show(edit, family, text);
            const long lines = SciCall(edit, Sci::SCI_GETLINECOUNT) - 1;
            std::vector<long> widths;
            for (long line = 0; line < lines; ++line) {
                const long start = SciCall(edit, Sci::SCI_POSITIONFROMLINE, line);
                const long end = SciCall(edit, Sci::SCI_GETLINEENDPOSITION, line);
                widths.push_back(PointX(edit, end) - PointX(edit, start));
            }
            edit.SetWordWrap(true);
            SciCall(edit, Sci::SCI_DOCUMENTEND);  // wraps every line now
            // The scroll bars may have changed: the width the lines wrap at is now's.
            const long now = edit.viewport()->width() - SciCall(edit, Sci::SCI_GETMARGINLEFT) -
                             SciCall(edit, Sci::SCI_GETMARGINRIGHT);
            int fitting = 0;
            for (long line = 0; line < lines; ++line) {
                const bool fits = widths[static_cast<std::size_t>(line)] < now;
                fitting += fits;
                // The display lines the line was given, and what a layout of it says.
                const long height = SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line + 1) -
                                    SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line);
                EXPECT_EQ(SciCall(edit, Sci::SCI_WRAPCOUNT, line), fits ? 1 : 2);
                EXPECT_EQ(height, fits ? 1 : 2)
                    << "line " << line << ", " << widths[static_cast<std::size_t>(line)]
                    << " px wide, wrapped at " << now;
            }
            // The lines were on both sides of the edge.
            EXPECT_GT(fitting, 0);
            EXPECT_LT(fitting, lines);
        }
    }
}

// A long wrapped line breaks as word wrap does: each display line ends after the last space
// before the first character that would pass the width (or at that character when there
// is no space since the line's start), in a fixed-pitch font (lines laid out from advances)
// and in a kerned one (laid out run by run).
TEST(EditControlLayout, LongLinesWrapAfterTheLastSpaceThatFits) {
    Window w;
    EditControl& edit = *w.edit;
    std::string text;
    std::uint32_t x = 7;
    while (text.size() < 3000) {
        x = x * 1103515245u + 12345u;
        const std::size_t word = 1 + (x >> 16) % 12;
        text.append(word, static_cast<char>('a' + (x >> 8) % 26));
        text += (x >> 4) % 7 == 0 ? "  " : " ";
    }
    text += std::string(300, 'n');  // no space to break at
    text += " end";
    for (const QString& family : {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                                  QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()}) {
        SCOPED_TRACE(family.toStdString());
        edit.SetWordWrap(false);
        QCoreApplication::processEvents();
        Show(edit, family, text);
        const long n = static_cast<long>(text.size());
        std::vector<long> xs(static_cast<std::size_t>(n + 1));
        for (long i = 0; i <= n; ++i) xs[static_cast<std::size_t>(i)] = PointX(edit, i);
        edit.SetWordWrap(true);
        SciCall(edit, Sci::SCI_DOCUMENTEND);
        const long width = edit.viewport()->width() - SciCall(edit, Sci::SCI_GETMARGINLEFT) -
                           SciCall(edit, Sci::SCI_GETMARGINRIGHT);
        // The display lines' starts, from where the caret would be drawn.
        std::vector<long> starts{0};
        for (long i = 1; i < n; ++i)
            if (SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, i) !=
                SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, i - 1))
                starts.push_back(i);
        ASSERT_GT(starts.size(), 3u);
        starts.push_back(n);
        // Where a display line from s breaks when `room` pixels fit on it.
        const auto breakFor = [&](long s, long room) {
            long q = s;  // the first character whose end passes
            while (q < n &&
                   xs[static_cast<std::size_t>(q + 1)] - xs[static_cast<std::size_t>(s)] < room)
                ++q;
            for (long r = q - 1; r > s; --r)
                if (text[static_cast<std::size_t>(r - 1)] == ' ' &&
                    text[static_cast<std::size_t>(r)] != ' ')
                    return r;
            return q;
        };
        for (std::size_t k = 0; k + 2 < starts.size(); ++k) {
            // The x of each byte comes in whole pixels: a pixel either way of the edge.
            const long s = starts[k], next = starts[k + 1];
            EXPECT_TRUE(next == breakFor(s, width) || next == breakFor(s, width - 1) ||
                        next == breakFor(s, width + 1))
                << "display line " << k << " from byte " << s << " to " << next << ", expected "
                << breakFor(s, width);
        }
    }
}

// A byte's representation follows what is set and cleared for it: one a program sets takes
// the place of the byte's own look (or of its hexadecimal or control name), and clearing it
// gives the byte a look of its own again (a control character then has none, and shows its
// plain glyph).
TEST(EditControlLayout, RepresentationsOfBytesFollowWhatIsSetAndCleared) {
    Window w;
    EditControl& edit = *w.edit;
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    struct Case {
        const char* what;
        std::string byte;
    };
    const Case cases[] = {{"a letter", "m"},
                          {"a control character", "\x01"},
                          {"NUL", std::string(1, '\0')},
                          {"a byte that is not UTF-8", "\xFF"},
                          {"a UTF-8 character", "\xC3\xA9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "ab" + c.byte + "cd";
        const long after = 2 + static_cast<long>(c.byte.size());
        Show(edit, fixed, text);
        // The width the byte takes, laid out again (a representation alone does not ask for it).
        const auto width = [&] {
            SciCall(edit, Sci::SCI_STYLESETSIZE, 0, kPoints);
            return PointX(edit, after) - PointX(edit, 2);
        };
        const long own = width(), cell = PointX(edit, 1) - PointX(edit, 0);
        const std::string key = c.byte[0] != '\0' ? c.byte : std::string();  // NUL: the empty key
        const auto set = [&] {
            SciCall(edit, Sci::SCI_SETREPRESENTATION, reinterpret_cast<unsigned long>(key.c_str()),
                    reinterpret_cast<long>("A LONG NAME"));
        };
        set();
        const long named = width();
        EXPECT_GT(named, own + 5 * cell);
        SciCall(edit, Sci::SCI_CLEARREPRESENTATION, reinterpret_cast<unsigned long>(key.c_str()));
        const long cleared = width();
        EXPECT_LT(cleared, named);
        if (c.byte == "m" || c.byte == "\xC3\xA9") {
            EXPECT_EQ(cleared, own);
        }
        set();  // found again once set again
        EXPECT_EQ(width(), named);
        SciCall(edit, Sci::SCI_CLEARREPRESENTATION, reinterpret_cast<unsigned long>(key.c_str()));
    }
}

// In a line of many control characters and bytes that are not UTF-8 (names of two and of
// three letters, mixed), each takes the width it takes alone in a line.
TEST(EditControlLayout, ControlCharactersAndOtherBytesKeepTheirWidthsInALineOfThem) {
    Window w;
    EditControl& edit = *w.edit;
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const std::string bytes[] = {"\x08", "\x01", "\x1C", "\xFF", "\x1B", std::string(1, '\0'),
                                 "\x7F", "\x80", "\x0B"};
    std::vector<long> alone;
    for (const std::string& b : bytes) {
        Show(edit, family, "a" + b + "z");
        alone.push_back(PointX(edit, 2) - PointX(edit, 1));
    }
    std::string mixed = "a";
    std::vector<std::size_t> order;
    for (int round = 0; round < 5; ++round)
        for (std::size_t k = 0; k < std::size(bytes); ++k) {
            const std::size_t pick =
                (k * 7 + static_cast<std::size_t>(round) * 3) % std::size(bytes);
            mixed += bytes[pick];
            order.push_back(pick);
        }
    mixed += "z";
    Show(edit, family, mixed);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const long at = static_cast<long>(i) + 1;
        // x comes in whole pixels: a pixel either way.
        EXPECT_NEAR(PointX(edit, at + 1) - PointX(edit, at), alone[order[i]], 1) << "byte " << at;
    }
    // The names are not all of one width, so a width taken for another name would show.
    EXPECT_GT(*std::max_element(alone.begin(), alone.end()) -
                  *std::min_element(alone.begin(), alone.end()),
              2);
}

// Edits in a long wrapped line (where the layout keeps what an edit leaves as it was) give
// the same x, display line and display line count at every byte as the same text shown
// afresh, after each edit of a series and after the window's width changes; the series
// turns the line from plain text to text with a character beyond ASCII and back.
TEST(EditControlLayout, EditsInALongWrappedLineLayItOutAsAFreshOne) {
    Window edited, fresh;
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    std::string text;
    for (int i = 0; text.size() < 6000; ++i)
        text += std::string(1 + i % 11, static_cast<char>('a' + i % 26)) + " ";
    Show(*edited.edit, fixed, text);
    for (Window* w : {&edited, &fresh}) {
        w->edit->SetWordWrap(true);
        // The same width for both, whatever the scroll bar would do.
        test::Component(*w->edit).setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // Where each byte is drawn, and how many display lines the line takes.
    const auto layout = [](EditControl& edit) {
        SciCall(edit, Sci::SCI_DOCUMENTEND);  // wraps the line now
        SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, 0);
        const long height = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
        std::vector<long> places{SciCall(edit, Sci::SCI_WRAPCOUNT, 0)};
        for (long pos = 0; pos <= static_cast<long>(edit.Length()); ++pos) {
            places.push_back(PointX(edit, pos));
            places.push_back(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos) / height);
        }
        return places;
    };
    struct Edit {
        const char* what;
        long at;  // where to type or delete; -1: the end
        long remove;
        std::string type;
    };
    const Edit edits[] = {
        {"a key at the start", 0, 0, "x"},
        {"a key at the end", -1, 0, "y"},
        {"a space in the middle", 3000, 0, " "},
        {"a key in a word", 1000, 0, "q"},
        {"a deletion at the start", 0, 5, ""},
        {"half the line deleted", 2500, 3000, ""},
        {"the line grows again", -1, 0, std::string(4000, 'k')},
        {"a character beyond ASCII", 10, 0, "\xC3\xA9"},
        {"a key beside it", 12, 0, "z"},
        {"and it goes again", 10, 2, ""},
        {"a key after that", 0, 0, "w"},
        // As long as before (a transformation of a selection): the line length alone does
        // not tell the layout is old.
        {"a run replaced by as many bytes with spaces", 2000, 60,
         std::string(30, 'r') + std::string(30, ' ')},
        {"and by as many without", 2000, 60, std::string(60, 's')},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        EditControl& edit = *edited.edit;
        const long at = e.at < 0 ? static_cast<long>(edit.Length()) : e.at;
        edit.SetSelection(at, at + e.remove);
        edit.ReplaceSelection(e.type, true);
        QCoreApplication::processEvents();
        const std::string now = edit.TextRange(0, edit.Length());
        Show(*fresh.edit, fixed, now);
        const std::vector<long> got = layout(edit), expected = layout(*fresh.edit);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_GT(expected[0], 5);  // wrapped into many display lines
        EXPECT_EQ(got, expected);
    }
    // A new width wraps the kept line again.
    for (Window* w : {&edited, &fresh}) w->main.resize(600, 200);
    QCoreApplication::processEvents();
    const std::vector<long> narrower = layout(*fresh.edit);
    EXPECT_EQ(layout(*edited.edit), narrower);
}

// Keys and edits in lines long enough that the x of a character is no longer exact in a
// float (where a layout wrapped again from the edit on must still break where a fresh one
// does): a line without spaces (base64) and one of words, each edited at the end, at the
// start and in the middle, by keys through the window and by replacements; after each, the
// display line of every byte, the x of every seventh and the display line count are those
// of the same text shown afresh. The wrapped line counts of the whole document (the
// scroll range) follow too.
TEST(EditControlLayout, KeysInLinesOfHundredsOfThousandsOfBytesLayThemOutAsFreshOnes) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    std::string base64, words;
    std::uint32_t r = 2463534242u;
    const auto next = [&r] {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        return r;
    };
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (base64.size() < 300000) base64 += kAlphabet[next() % 64];
    while (words.size() < 300000)
        words += std::string(1 + next() % 12, static_cast<char>('a' + next() % 26)) + " ";
    const auto layout = [](EditControl& edit) {
        SciCall(edit, Sci::SCI_DOCUMENTEND);  // wraps the line now
        const long height = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
        std::vector<long> places{
            SciCall(edit, Sci::SCI_WRAPCOUNT, 0),
            SciCall(edit, Sci::SCI_GETLINECOUNT) + SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, 1)};
        for (long pos = 0; pos <= static_cast<long>(edit.Length()); ++pos) {
            places.push_back(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos) / height);
            if (pos % 7 == 0) places.push_back(PointX(edit, pos));
        }
        return places;
    };
    struct Edit {
        const char* what;
        long at;  // where; -1: the end
        long remove;
        std::string type;  // through the window's keys when `key` is set
        Qt::Key key = Qt::Key_unknown;
    };
    const Edit edits[] = {
        {"a key at the end", -1, 0, "", Qt::Key_A},
        {"another", -1, 0, "", Qt::Key_B},
        {"backspace at the end", -1, 0, "", Qt::Key_Backspace},
        {"a key at the start", 0, 0, "", Qt::Key_C},
        {"a key in the middle", 150000, 0, "", Qt::Key_D},
        {"delete in the middle", 150000, 0, "", Qt::Key_Delete},
        {"a space near the end", -2, 0, " "},
        {"a pasted run at the end", -1, 0, std::string(5000, 'p')},
        {"a run deleted before the end", 290000, 4000, ""},
        {"a run replaced by as many bytes with a space", 1000, 40,
         std::string(20, 'r') + " " + std::string(19, 'r')},
        {"a character beyond ASCII at the end", -1, 0, "\xC3\xA9"},
        {"a key after it", -1, 0, "", Qt::Key_E},
    };
    for (const std::string* text : {&base64, &words}) {
        SCOPED_TRACE(text == &base64 ? "base64" : "words");
        Window edited, fresh;
        Show(*edited.edit, fixed, *text + "\r\nshort");
        for (Window* w : {&edited, &fresh}) {
            w->edit->SetWordWrap(true);
            test::Component(*w->edit).setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        EditControl& edit = *edited.edit;
        (void)layout(edit);
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.what);
            const long lineEnd = SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 0);
            const long at = e.at == -1 ? lineEnd : e.at == -2 ? lineEnd - 3 : e.at;
            edit.SetSelection(at, at + e.remove);
            if (e.key != Qt::Key_unknown) {
                QTest::keyClick(edit.Widget(), e.key);
            } else {
                edit.ReplaceSelection(e.type, true);
            }
            QCoreApplication::processEvents();
            Show(*fresh.edit, fixed, edit.TextRange(0, edit.Length()));
            const std::vector<long> got = layout(edit), expected = layout(*fresh.edit);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_GT(expected[0], 1000);  // wrapped into many display lines
            EXPECT_EQ(got, expected);
        }
    }
}

// Two windows for a long-line test: the one edited and the one shown each text afresh, with
// the same wrap, both scroll bars and no caret drawn; the first shows `text` already.
void ShowEditedAndFresh(Window& edited, Window& fresh, const QString& face, const std::string& text,
                        bool wrap) {
    for (Window* w : {&edited, &fresh}) {
        w->edit->SetWordWrap(wrap);
        test::Component(*w->edit).setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        test::Component(*w->edit).setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    Show(*edited.edit, face, text);
    edited.edit->EmptyUndoBuffer();
    for (Window* w : {&edited, &fresh})
        SciCall(*w->edit, Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
}

// The fresh window of a long-line test shows `text` anew, without a caret.
void ShowAfresh(Window& fresh, const QString& face, const std::string& text) {
    Show(*fresh.edit, face, text);
    SciCall(*fresh.edit, Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
}

// [at, at + remove) selected and typed over, with `key` through the window's keys when set,
// else with `type`; the caret then goes to the start.
void TypeOver(EditControl& edit, long at, long remove, Qt::Key key, const std::string& type) {
    edit.SetSelection(at, at + remove);
    if (key != Qt::Key_unknown) {
        QTest::keyClick(edit.Widget(), key);
    } else {
        edit.ReplaceSelection(type, true);
    }
    edit.SetSelection(0, 0);
}

// What the edited window shows (places: the display line count, then each byte's x and display
// line; the pictures of its parts) is what the fresh one shows.
void ExpectShownAlike(const std::pair<std::vector<long>, std::vector<QImage>>& got,
                      const std::pair<std::vector<long>, std::vector<QImage>>& expected,
                      bool wrap) {
    if (wrap) {
        EXPECT_GT(expected.first[0], 20);  // wrapped into many display lines
    }
    EXPECT_EQ(got.first, expected.first);
    ASSERT_EQ(got.second.size(), expected.second.size());
    for (std::size_t i = 0; i < got.second.size(); ++i) {
        EXPECT_TRUE(got.second[i] == expected.second[i]) << "the picture of part " << i;
    }
}

// A long plain line reads its bytes from the document rather than from a copy of its own:
// after each edit (keys in the line where the document's gap just was and far from it, a
// run replaced by as many other bytes, edits in the lines before and after it, line ends
// added and removed before it, a character that is not plain and its removal, undo and
// redo), every byte of the long line is drawn, placed and wrapped as in a fresh window
// showing the same text, with word wrap on and off.
TEST(EditControlLayout, LongLinesReadFromTheDocumentShowItsBytesAfterEachEdit) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    std::string longLine;
    std::uint32_t r = 88172645u;
    while (longLine.size() < 12000) {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        longLine += std::string(1 + r % 9, static_cast<char>('a' + r % 26)) + (r % 5 ? " " : "");
    }
    // The long line alone (whose layout the window keeps), and between two short lines.
    const std::string texts[] = {longLine, "the first line\r\n" + longLine + "\r\nthe last line"};
    // The long line: the only line, or the one before the last.
    const auto longIn = [](EditControl& edit) {
        const long lines = SciCall(edit, Sci::SCI_GETLINECOUNT);
        return lines == 1 ? 0 : lines - 2;
    };
    // What the window shows of the long line from its first display line to its last, with
    // where each of its bytes is and the display lines it takes.
    const auto shown = [&](EditControl& edit, bool wrap) {
        // From the long line's first display line at the top (where the window is as a change
        // is made, so that the first picture is drawn from the layout the change left).
        const long line = longIn(edit);
        const long first =
            SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
        SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(first));
        SciCall(edit, Sci::SCI_SETXOFFSET, 0);
        QCoreApplication::processEvents();
        const long start =
            SciCall(edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long end =
            SciCall(edit, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const long height = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
        const long subLines = SciCall(edit, Sci::SCI_WRAPCOUNT, static_cast<unsigned long>(line));
        std::vector<QImage> images;
        const long shownLines = SciCall(edit, Sci::SCI_LINESONSCREEN);
        const auto grab = [&] {
            edit.viewport()->repaint();
            images.push_back(edit.viewport()->grab().toImage());
        };
        if (wrap) {
            for (long top = first; top < first + subLines; top += shownLines) {
                SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
                grab();
            }
        } else {
            const long width = PointX(edit, end) - PointX(edit, start);
            for (long x = 0; x < width; x += edit.viewport()->width() / 2) {
                SciCall(edit, Sci::SCI_SETXOFFSET, static_cast<unsigned long>(x));
                grab();
            }
        }
        SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(first));
        SciCall(edit, Sci::SCI_SETXOFFSET, 0);
        std::vector<long> places{subLines};
        for (long pos = start; pos <= end; ++pos) {
            places.push_back(PointX(edit, pos));
            places.push_back(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos) / height);
        }
        return std::make_pair(places, images);
    };
    struct Edit {
        const char* what;
        long at;  // in the long line, from its start; -1: its end; -2: in the first line; -3: in
                  // the last
        long remove;
        std::string type;  // through the window's keys when `key` is set
        Qt::Key key = Qt::Key_unknown;
        int undo = 0;  // undo this many instead; redo when negative
    };
    const Edit edits[] = {
        {"a key at the end", -1, 0, "", Qt::Key_A},
        {"a key in the middle", 6000, 0, "", Qt::Key_B},
        {"a key just before it, where the gap is", 6000, 0, "", Qt::Key_C},
        {"backspace there", 6001, 0, "", Qt::Key_Backspace},
        {"a run replaced by as many other bytes", 5990, 20, std::string(20, 'Q')},
        {"a space among them", 6003, 1, " "},
        {"a key at the start", 0, 0, "", Qt::Key_D},
        {"a key in the first line", -2, 0, "", Qt::Key_E},
        {"a run deleted from the first line", -2, 4, ""},
        {"a key in the last line", -3, 0, "", Qt::Key_F},
        {"a line end added before the line", -2, 0, "\r\n"},
        {"and deleted", -2, 2, ""},
        {"a character beyond ASCII", 3000, 0, "\xC3\xA9"},
        {"and deleted", 3000, 2, ""},
        {"undone", 0, 0, "", Qt::Key_unknown, 3},
        {"redone", 0, 0, "", Qt::Key_unknown, -2},
        {"undone to the start", 0, 0, "", Qt::Key_unknown, 100},
    };
    for (const auto& [text, wrap] : {std::pair(texts[0], true), std::pair(texts[0], false),
                                     std::pair(texts[1], true), std::pair(texts[1], false)}) {
        SCOPED_TRACE(wrap ? "wrap on" : "wrap off");
        SCOPED_TRACE(text.size() == longLine.size() ? "one line" : "three lines");
        Window edited, fresh;
        ShowEditedAndFresh(edited, fresh, fixed, text, wrap);
        EditControl& edit = *edited.edit;
        (void)shown(edit, wrap);
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.what);
            const long line = longIn(edit);
            if (e.at < -1 && line == 0) continue;  // no other line
            // Drawn just before the change, so that the layout kept is the long line's as it
            // is (the other window's text changes in between).
            SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE,
                    static_cast<unsigned long>(SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE,
                                                       static_cast<unsigned long>(line))));
            SciCall(edit, Sci::SCI_SETXOFFSET, 0);
            edit.viewport()->repaint();
            if (e.undo > 0) {
                for (int i = 0; i < e.undo && edit.CanUndo(); ++i) edit.Undo();
            } else if (e.undo < 0) {
                for (int i = 0; i < -e.undo; ++i) SciCall(edit, Sci::SCI_REDO);
            } else if (e.at < -1) {
                // In another line, the caret and the window left where they are.
                const long at = e.at == -2 ? 4 : static_cast<long>(edit.Length()) - 3;
                if (e.remove > 0)
                    SciCall(edit, Sci::SCI_DELETERANGE, static_cast<unsigned long>(at), e.remove);
                const std::string type =
                    e.key == Qt::Key_unknown
                        ? e.type
                        : std::string(1, static_cast<char>('a' + e.key - Qt::Key_A));
                if (!type.empty())
                    SciCall(edit, Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at),
                            reinterpret_cast<long>(type.c_str()));
            } else {
                const long start =
                    SciCall(edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
                const long at = e.at == -1 ? SciCall(edit, Sci::SCI_GETLINEENDPOSITION,
                                                     static_cast<unsigned long>(line))
                                           : start + e.at;
                TypeOver(edit, at, e.remove, e.key, e.type);
            }
            const auto got = shown(edit, wrap);
            ShowAfresh(fresh, fixed, edit.TextRange(0, edit.Length()));
            ExpectShownAlike(got, shown(*fresh.edit, wrap), wrap);
        }
    }
}

// A long line of bytes shown as representations (control characters, 0x7F, bytes that make no
// UTF-8 character) among printable text, spaces and characters beyond ASCII (one with a
// representation of its own among them) is laid out from a table of widths: every byte's x
// and display line, the display line count and what the window shows are those of the same
// text laid out run by run in a fresh window, after each of a series of keys, deletions,
// undo and redo, with word wrap on and off. Lines with tabs, and with any bytes beyond 0x7F (some
// of which make characters that join the one before them), too: laid out run by run where a
// width depends on more than the character.
TEST(EditControlLayout, LongLinesOfRepresentationsPlaceEachByteAsTheRunByRunLayout) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    std::uint32_t r = 362436069u;
    const auto next = [&r] {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        return r;
    };
    enum Kind { kTable, kTabs, kAnyBytes };
    const auto mixed = [&](Kind kind0) {
        const bool tabs = kind0 == kTabs;
        std::string text;
        static const char* const kCharacters[] = {"\xC3\xA9", "\xC4\x85", "\xC2\x85", "\xD0\x96"};
        while (text.size() < 6000) {
            const std::uint32_t kind = next() % 100;
            if (kind < 35) {
                text += static_cast<char>('a' + next() % 26);
            } else if (kind < 45) {
                text += ' ';
            } else if (kind < 55) {
                // A control character other than a line end (and a tab only where asked).
                char c = static_cast<char>(next() % 0x20);
                if (c == '\r' || c == '\n' || (c == '\t' && !tabs)) c = 0x1B;
                text += c;
            } else if (kind < 58) {
                // (Drawn as itself, which is not measured by advances: a run of its own.)
                text += kind0 == kAnyBytes ? "\x7F" : "\x1B\x7F\x1B";
            } else if (kind < 62) {
                text += kCharacters[next() % std::size(kCharacters)];
            } else {
                // A byte that makes no character: one that only follows another, or one that
                // starts none; any byte for the last line.
                const std::uint32_t b = next();
                text += static_cast<char>(kind0 == kAnyBytes ? 0x80 + b % 0x80
                                          : b % 8 == 0       ? 0xF8 + b / 8 % 8
                                                             : 0x80 + b % 0x40);
            }
        }
        return text;
    };
    const auto shown = [&](EditControl& edit, bool wrap) {
        SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, 0);
        SciCall(edit, Sci::SCI_SETXOFFSET, 0);
        QCoreApplication::processEvents();
        const long end = SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 0);
        const long height = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
        const long subLines = SciCall(edit, Sci::SCI_WRAPCOUNT, 0);
        std::vector<QImage> images;
        const long shownLines = SciCall(edit, Sci::SCI_LINESONSCREEN);
        const auto grab = [&] {
            edit.viewport()->repaint();
            images.push_back(edit.viewport()->grab().toImage());
        };
        if (wrap) {
            for (long top = 0; top < subLines; top += shownLines) {
                SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
                grab();
            }
        } else {
            const long width = PointX(edit, end) - PointX(edit, 0);
            for (long x = 0; x < width; x += edit.viewport()->width()) {
                SciCall(edit, Sci::SCI_SETXOFFSET, static_cast<unsigned long>(x));
                grab();
            }
        }
        SciCall(edit, Sci::SCI_SETFIRSTVISIBLELINE, 0);
        SciCall(edit, Sci::SCI_SETXOFFSET, 0);
        std::vector<long> places{subLines};
        for (long pos = 0; pos <= end; ++pos) {
            places.push_back(PointX(edit, pos));
            places.push_back(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos) / height);
        }
        return std::make_pair(places, images);
    };
    struct Edit {
        const char* what;
        long at;  // -1: the end
        long remove;
        std::string type;  // through the window's keys when `key` is set
        Qt::Key key = Qt::Key_unknown;
        int undo = 0;  // undo this many instead; redo when negative
    };
    const Edit edits[] = {
        {"a key at the end", -1, 0, "", Qt::Key_A},
        {"a byte that is not text at the end", -1, 0, "\xE4"},
        {"backspace at the end", -1, 0, "", Qt::Key_Backspace},
        {"a key in the middle", 3000, 0, "", Qt::Key_B},
        {"a control character in the middle", 3001, 0, "\x01"},
        {"a character beyond ASCII made of a byte and the next", 2000, 0, "\xC3"},
        {"a run deleted", 1000, 300, ""},
        {"a key at the start", 0, 0, "", Qt::Key_C},
        {"undone", 0, 0, "", Qt::Key_unknown, 3},
        {"redone", 0, 0, "", Qt::Key_unknown, -2},
        {"undone to the start", 0, 0, "", Qt::Key_unknown, 100},
    };
    for (const Kind kind : {kTable, kTabs, kAnyBytes}) {
        const std::string text = mixed(kind);
        for (const bool wrap : {true, false}) {
            SCOPED_TRACE(wrap ? "wrap on" : "wrap off");
            SCOPED_TRACE(kind == kTable  ? "without tabs"
                         : kind == kTabs ? "with tabs"
                                         : "any bytes");
            Window edited, fresh;
            ShowEditedAndFresh(edited, fresh, fixed, text, wrap);
            EditControl& edit = *edited.edit;
            (void)shown(edit, wrap);
            for (const Edit& e : edits) {
                SCOPED_TRACE(e.what);
                // Laid out again just before the change (the other window's text changed
                // since), so that the change may take the layout as it is.
                SciCall(edit, Sci::SCI_SETCONTROLCHARSYMBOL, 0);
                edit.viewport()->repaint();
                if (e.undo > 0) {
                    for (int i = 0; i < e.undo && edit.CanUndo(); ++i) edit.Undo();
                } else if (e.undo < 0) {
                    for (int i = 0; i < -e.undo; ++i) SciCall(edit, Sci::SCI_REDO);
                } else {
                    const long at =
                        e.at == -1 ? SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 0) : e.at;
                    TypeOver(edit, at, e.remove, e.key, e.type);
                }
                const auto got = shown(edit, wrap);
                // The same text laid out run by run.
                vemlo::qsci::layOutByTable = false;
                ShowAfresh(fresh, fixed, edit.TextRange(0, edit.Length()));
                const auto expected = shown(*fresh.edit, wrap);
                vemlo::qsci::layOutByTable = true;
                ExpectShownAlike(got, expected, wrap);
            }
        }
    }
}

// A line of a document without styles keeps one style for all its characters; a style set
// on one of them (brace highlighting) is drawn there and nowhere else, and goes when cleared.
TEST(EditControlLayout, ABraceHighlightInALineWithoutStylesIsDrawnOnlyWhereSet) {
    Window w;
    EditControl& edit = *w.edit;
    Show(edit, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), std::string(300, 'x'));
    const QColor brace(255, 0, 0);
    SciCall(edit, Sci::SCI_STYLESETBACK, Sci::STYLE_BRACELIGHT, 0x0000FF);  // BGR: red
    const long height = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
    // Whether the top of the cell of each byte is the brace colour.
    const auto marked = [&] {
        QCoreApplication::processEvents();
        const QImage shown = edit.viewport()->grab().toImage();
        std::vector<long> at;
        for (long pos = 0; pos < 60; ++pos) {
            const int x = static_cast<int>(PointX(edit, pos)) + 1;
            const int y = static_cast<int>(SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos)) + 1;
            if (y + height / 2 < shown.height() && QColor(shown.pixel(x, y)) == brace)
                at.push_back(pos);
        }
        return at;
    };
    EXPECT_EQ(marked(), std::vector<long>{});
    SciCall(edit, Sci::SCI_BRACEHIGHLIGHT, 3, 40);
    EXPECT_EQ(marked(), (std::vector<long>{3, 40}));
    SciCall(edit, Sci::SCI_BRACEHIGHLIGHT, 7, -1);
    EXPECT_EQ(marked(), std::vector<long>{7});
    SciCall(edit, Sci::SCI_BRACEHIGHLIGHT, -1, -1);
    EXPECT_EQ(marked(), std::vector<long>{});
}

// The background wrap of a long text repaints the window for the lines in it, not for
// every step that wraps lines below it; the scroll bar still follows every step.
TEST(EditControlLayout, BackgroundWrapBelowTheWindowLeavesTheWindowAlone) {
    Window w;
    EditControl& edit = *w.edit;
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    std::string line(150, 'w');
    for (std::size_t i = 5; i < line.size(); i += 6) line[i] = ' ';
    line += "\r\n";
    std::string text;
    constexpr int kLines = 100000;
    text.reserve(line.size() * kLines);
    for (int i = 0; i < kLines; ++i) text += line;
    Show(edit, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), text);
    edit.SetWordWrap(true);
    edit.viewport()->installEventFilter(&counter);
    QScrollBar* bar = test::Component(edit).verticalScrollBar();
    int steps = 0, lastMaximum = bar->maximum();
    for (int quiet = 0; quiet < 5;) {
        QCoreApplication::processEvents();
        if (bar->maximum() != lastMaximum) {
            lastMaximum = bar->maximum();
            ++steps;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    edit.viewport()->removeEventFilter(&counter);
    // Every line wrapped (into two display lines each), in many steps, with few repaints.
    EXPECT_EQ(edit.LineCount(), 2 * kLines + 1);
    EXPECT_GT(steps, 10);
    EXPECT_LE(counter.paints, 3);
}

// Lets the component do what it does when idle until the scroll bar settles.
void Settle(EditControl& edit) {
    QScrollBar* bar = test::Component(edit).verticalScrollBar();
    int lastMaximum = bar->maximum();
    for (int quiet = 0; quiet < 5;) {
        QCoreApplication::processEvents();
        quiet = bar->maximum() == lastMaximum ? quiet + 1 : 0;
        lastMaximum = bar->maximum();
    }
}

// Numbers below a range, the same sequence from the same seed on every machine (xorshift).
class Numbers {
  public:
    explicit Numbers(std::uint32_t seed) : seed_(seed) {}
    long operator()(std::uint32_t range) {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return static_cast<long>(seed_ % range);
    }

  private:
    std::uint32_t seed_;
};

// The width the text wraps at: the view less its margins.
long WrapWidth(EditControl& edit) {
    return edit.viewport()->width() - SciCall(edit, Sci::SCI_GETMARGINLEFT) -
           SciCall(edit, Sci::SCI_GETMARGINRIGHT);
}

// A fixed-pitch line's advance in 64ths of a pixel (the x after 64 characters: 0 when it
// could not be measured), and the text area made exactly n characters wide, n a multiple of
// the characters that end at a whole pixel (its width then `exact`), with word wrap off and
// a thousand empty lines shown (the vertical scroll bar stays).
struct WholeCharacters {
    long unit = 0;
    long n = 0;
    long exact = 0;
};
WholeCharacters MakeWholeCharactersWide(Window& w, const QString& family) {
    EditControl& edit = *w.edit;
    WholeCharacters whole;
    edit.SetWordWrap(false);
    QCoreApplication::processEvents();
    Show(edit, family, std::string(200, 'x'));
    whole.unit = PointX(edit, 64) - PointX(edit, 0);
    if (whole.unit <= 0) return whole;
    long step = 64;
    while (step > 1 && whole.unit * (step / 2) % 64 == 0) step /= 2;
    Show(edit, family, std::string(1000, '\n'));
    QCoreApplication::processEvents();
    whole.n = WrapWidth(edit) * 64 / whole.unit / step * step;
    whole.exact = whole.n * whole.unit / 64;
    for (int tries = 0; tries < 3 && WrapWidth(edit) != whole.exact; ++tries) {
        w.main.resize(w.main.width() - static_cast<int>(WrapWidth(edit) - whole.exact),
                      w.main.height());
        QCoreApplication::processEvents();
    }
    return whole;
}

// The background wrap gives each line the display lines a fresh layout of it finds, for lines
// of plain ASCII around the wrap width (one character short of it, ending exactly at it, one
// over) and for lines with what changes their width or their bytes' meaning (a tab, control
// bytes, bytes above 0x7E, each kind of line end, nothing at all), in a fixed-pitch font;
// again after the window narrows, widens, and after the font grows.
TEST(EditControlLayout, BackgroundWrapGivesEachLineTheDisplayLinesOfItsLayout) {
    Window w;
    EditControl& edit = *w.edit;
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const auto wrapWidth = [&edit] { return WrapWidth(edit); };
    const WholeCharacters whole = MakeWholeCharactersWide(w, family);
    const long unit = whole.unit, n = whole.n, exact = whole.exact;
    ASSERT_GT(unit, 0);
    ASSERT_EQ(wrapWidth(), exact);

    const auto x = [](long count) { return std::string(static_cast<std::size_t>(count), 'x'); };
    struct Case {
        std::string line;  // without its line end
        std::string end;   // its line end
        int displayLines;  // at the first width; 0: whatever its layout says
    };
    const std::vector<Case> cases = {
        {x(n - 1), "\r\n", 1},
        {x(n), "\r\n", 2},  // ends exactly at the width
        {x(n + 1), "\r\n", 2},
        {x(n - 1), "\n", 1},
        {x(n - 1), "\r", 1},
        {x(n), "\n", 2},
        {x(n), "\r", 2},
        {"", "\r\n", 1},
        {"", "\n", 1},
        {std::string(static_cast<std::size_t>(n - 1), ' '), "\r\n", 1},
        {"a\tb", "\r\n", 1},
        {"\t" + x(n - 4), "\r\n", 0},
        {x(n - 4) + "\t", "\r\n", 0},
        {"a\x01"
         "b",
         "\r\n", 1},
        {"\x01" + x(n - 2), "\r\n", 0},
        {x(n - 2) + "\x7F", "\r\n", 0},
        {x(n - 3) + "\x1B", "\r\n", 0},
        {"caf\xC3\xA9", "\r\n", 1},
        {"\xC3\xA9" + x(n - 2), "\r\n", 1},  // n + 1 bytes, n - 1 characters
        {"\xC3\xA9" + x(n), "\r\n", 2},
        {x(n - 2) + "\xFF", "\r\n", 0},
        {"\x80" + x(n - 4), "\r\n", 0},
        {x(n - 1), "", 1},  // the last line: no line end
    };
    std::string text;
    for (const Case& c : cases) text += c.line + c.end;
    std::string filler;  // plenty of short lines after the table's last, so the bar stays
    for (int i = 0; i < 500; ++i) filler += "short line\r\n";
    text = text.substr(0, text.size() - cases.back().line.size()) + filler + cases.back().line;
    Show(edit, family, text);
    edit.SetWordWrap(true);
    Settle(edit);
    ASSERT_EQ(wrapWidth(), exact);

    const long lines = SciCall(edit, Sci::SCI_GETLINECOUNT);
    const auto check = [&](const char* when, bool expected) {
        SCOPED_TRACE(when);
        for (long line = 0; line < lines; ++line) {
            const long height = SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line + 1) -
                                SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line);
            const long laidOut = SciCall(edit, Sci::SCI_WRAPCOUNT, line);
            EXPECT_EQ(height, laidOut) << "line " << line;
            const std::size_t c = line < static_cast<long>(cases.size()) - 1
                                      ? static_cast<std::size_t>(line)
                                  : line == lines - 1 ? cases.size() - 1
                                                      : cases.size();
            if (expected && c < cases.size() && cases[c].displayLines > 0) {
                EXPECT_EQ(height, cases[c].displayLines) << "line " << line;
            }
        }
    };
    check("at the width", true);
    // Narrower by a few characters, then wider than every line: heights go up and down.
    w.main.resize(w.main.width() - static_cast<int>(5 * unit / 64), w.main.height());
    Settle(edit);
    ASSERT_LT(wrapWidth(), exact);
    check("narrower", false);
    EXPECT_EQ(SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, 1), 2);  // n - 1 characters: two now
    w.main.resize(w.main.width() + static_cast<int>(20 * unit / 64), w.main.height());
    Settle(edit);
    check("wider", false);
    EXPECT_EQ(SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, 3), 3);  // n + 1 characters: one
    // A larger font: fewer characters fit.
    for (unsigned long style : {static_cast<unsigned long>(Sci::STYLE_DEFAULT), 0ul})
        SciCall(edit, Sci::SCI_STYLESETSIZE, style, kPoints + 4);
    Settle(edit);
    check("larger font", false);
    EXPECT_EQ(SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, 1), 2);
}

// Display lines both ways (document line to its first display line, and each display line to
// its document line) agree with the lines' laid-out heights while a few lines of many wrap,
// through lines typed and deleted above and among them, a line hidden, and so many wrapped
// lines that every line gets its own record.
// Once the wrap has settled: each line's first display line, and the document line of each
// of its display lines, against the heights of the lines' layouts (0 for a hidden line).
// Returns the display lines beyond one a line.
long CheckDisplayLines(EditControl& edit, const char* when) {
    SCOPED_TRACE(when);
    Settle(edit);
    const long lines = SciCall(edit, Sci::SCI_GETLINECOUNT);
    long display = 0;
    int mismatches = 0;
    for (long line = 0; line < lines; ++line) {
        const bool shown = SciCall(edit, Sci::SCI_GETLINEVISIBLE, line) != 0;
        mismatches += SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line) != display;
        const long height = shown ? SciCall(edit, Sci::SCI_WRAPCOUNT, line) : 0;
        for (long d = display; d < display + height; ++d)
            mismatches += SciCall(edit, Sci::SCI_DOCLINEFROMVISIBLE, d) != line;
        display += height;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, lines), display);
    return display - lines;
}

TEST(EditControlLayout, DisplayLinesFollowAFewWrappedLinesThroughEdits) {
    Window w;
    EditControl& edit = *w.edit;
    const auto check = [&edit](const char* when) { return CheckDisplayLines(edit, when); };
    std::string longLine;
    while (longLine.size() < 400) longLine += "wrap me ";
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += (i % 50 == 7 ? longLine : "short " + std::to_string(i)) + "\r\n";
    Show(edit, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), text);
    edit.SetWordWrap(true);
    EXPECT_GT(check("wrapped"), 6);
    // Lines typed above the wrapped lines and among them, and a wrapped line made short.
    edit.SetSelection(0, 0);
    edit.ReplaceSelection("new\r\nlines\r\n", false);
    const long at = SciCall(edit, Sci::SCI_POSITIONFROMLINE, 100);
    edit.SetSelection(at, at);
    edit.ReplaceSelection(longLine + "\r\n" + longLine + "\r\n", false);
    check("lines typed");
    const long seventh = SciCall(edit, Sci::SCI_POSITIONFROMLINE, 9);
    edit.SetSelection(seventh + 10, SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 9));
    edit.ReplaceSelection("", false);
    check("a wrapped line cut short");
    // Lines deleted across wrapped lines.
    edit.SetSelection(SciCall(edit, Sci::SCI_POSITIONFROMLINE, 40),
                      SciCall(edit, Sci::SCI_POSITIONFROMLINE, 160));
    edit.ReplaceSelection("", false);
    const long extra = check("lines deleted");
    EXPECT_GT(extra, 0);
    // A hidden line.
    SciCall(edit, Sci::SCI_HIDELINES, 3, 3);
    check("a line hidden");
    SciCall(edit, Sci::SCI_SHOWLINES, 3, 3);
    EXPECT_EQ(check("shown again"), extra);
    // Every line wrapped.
    std::string wrapped;
    for (int i = 0; i < 9000; ++i) wrapped += longLine + "\r\n";
    Show(edit, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), wrapped);
    EXPECT_GE(check("every line wrapped"), 9000);
}

// The same past 10,000 wrapped lines among 25,000: lines typed above and among them, a block
// of them deleted and its undo, wrapped lines made short and long again, lines joined across
// a wrapped one, and a hidden line (every line then gets its own record) shown again.
TEST(EditControlLayout, DisplayLinesFollowManyWrappedLinesThroughEdits) {
    Window w;
    EditControl& edit = *w.edit;
    const auto check = [&edit](const char* when) { return CheckDisplayLines(edit, when); };
    std::string longLine;
    while (longLine.size() < 300) longLine += "wrap me ";
    std::string text;
    for (int i = 0; i < 25000; ++i)
        text += (i % 5 < 2 ? longLine + std::to_string(i) : "short " + std::to_string(i)) + "\n";
    Show(edit, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), text);
    edit.SetWordWrap(true);
    const long wrapped = check("wrapped");
    EXPECT_GE(wrapped, 10000);
    const auto lineAt = [&edit](long line) {
        return SciCall(edit, Sci::SCI_POSITIONFROMLINE, line);
    };
    const auto replace = [&edit](long from, long to, const std::string& with) {
        edit.SetSelection(from, to);
        edit.ReplaceSelection(with, true);
    };
    edit.EmptyUndoBuffer();
    replace(0, 0, "new\nlines\n");
    replace(lineAt(12001), lineAt(12001), longLine + "\n" + "x\n" + longLine + "\n");
    check("lines typed above and among the wrapped lines");
    replace(lineAt(7000), lineAt(19000), "");
    const long fewer = check("12,000 lines deleted");
    EXPECT_LT(fewer, wrapped - 4000);
    edit.Undo();
    EXPECT_GT(check("the deletion undone"), wrapped);
    // Wrapped lines made short (at the start, and the last ones), a short line made long.
    replace(lineAt(2) + 4, SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 2), "");
    replace(lineAt(24999) + 4, SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 25000), "");
    replace(lineAt(20004), lineAt(20004), longLine + longLine);
    check("wrapped lines cut short, a short line made long");
    // Lines joined: a short line's end deleted into the wrapped line after it, and a wrapped
    // line's into the next.
    replace(SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 15004), lineAt(15005), "");
    replace(SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 15005), lineAt(15006), "");
    const long joined = check("lines joined");
    SciCall(edit, Sci::SCI_HIDELINES, 9000, 9001);
    check("two lines hidden");
    SciCall(edit, Sci::SCI_SHOWLINES, 9000, 9001);
    EXPECT_EQ(check("shown again"), joined);
    replace(lineAt(100), lineAt(200), "");
    check("lines deleted with every line's record");
}

// Once the background wrap is done, each line's height (its display lines in the component's
// count) is the layout's own count of it (SCI_WRAPCOUNT lays it out), and more than one line
// in `share` wraps.
void ExpectHeightsOfTheLayouts(EditControl& edit, long share) {
    Settle(edit);
    const long count = SciCall(edit, Sci::SCI_GETLINECOUNT);
    long mismatches = 0, first = -1, wrapped = 0;
    for (long line = 0; line < count; ++line) {
        const long height = SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line + 1) -
                            SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line);
        const long laidOut = SciCall(edit, Sci::SCI_WRAPCOUNT, line);
        if (height != laidOut && first < 0) first = line;
        mismatches += height != laidOut;
        wrapped += laidOut > 1;
    }
    EXPECT_EQ(mismatches, 0) << "first at line " << first;
    EXPECT_GT(wrapped, count / share);
}

// Long lines of printable ASCII get, from the background wrap, the display lines their layouts
// break them into (the wrap finds them from the pitch, without laying them out): words of
// every length, runs of spaces, leading spaces, one long word, spaces where a display line
// ends and lines that end exactly at the width, each line end; at the window's width made
// whole characters, narrower and wider, in each wrap indent mode with and without the start
// and end marks, and through edits. Each line's height (its display lines in the component's
// count) is compared with the layout's own count of the same line (SCI_WRAPCOUNT lays it out).
TEST(EditControlLayout, LongLinesOfPrintableAsciiWrapAsTheirLayoutsBreakThem) {
    Window w;
    EditControl& edit = *w.edit;
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const auto wrapWidth = [&edit] { return WrapWidth(edit); };
    const WholeCharacters whole = MakeWholeCharactersWide(w, family);
    const long unit = whole.unit, n = whole.n, exact = whole.exact;
    ASSERT_GT(unit, 0);
    ASSERT_EQ(wrapWidth(), exact);

    const auto run = [](long count, char c) {
        return std::string(static_cast<std::size_t>(count), c);
    };
    const auto x = [&run](long count) { return run(count, 'x'); };
    std::vector<std::string> lines = {
        x(n),  // exactly at the width
        x(n + 1),
        x(3 * n),  // one long word, exactly three display lines wide
        x(3 * n + 1),
        x(n - 1) + " " + x(10),  // the space the last character that fits
        x(n) + " " + x(10),      // the space the first that passes
        x(n - 2) + "  " + x(n),  // a run of spaces across the width
        x(n - 5) + run(20, ' ') + x(n),
        " " + x(n) + " " + x(n),
        run(30, ' ') + x(n - 10) + " " + x(2 * n),  // leading spaces
        run(n - 1, ' ') + x(n),
        run(n + 3, ' ') + "x",
        run(2 * n + 7, ' '),     // only spaces
        x(n / 2) + run(n, ' '),  // spaces to the end
        "a " + x(2 * n),
        x(n - 1) + " a " + x(n - 3) + " b",
    };
    // Random lines of words of 1 to 14 letters between 1 to 3 spaces, some with leading
    // spaces, 20 to 6n characters.
    Numbers next(12345u);
    for (int i = 0; i < 1500; ++i) {
        const long length = 20 + next(static_cast<std::uint32_t>(6 * n));
        std::string line = next(5) == 0 ? run(1 + next(12), ' ') : "";
        while (static_cast<long>(line.size()) < length) {
            line += std::string(static_cast<std::size_t>(1 + next(14)),
                                static_cast<char>('a' + next(26)));
            line += run(next(8) == 0 ? 2 + next(2) : 1, ' ');
        }
        line.resize(static_cast<std::size_t>(length));
        lines.push_back(line);
    }
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % 3];
    text += x(2 * n + 5);  // the last line: no line end
    Show(edit, family, text);
    edit.SetWordWrap(true);

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ExpectHeightsOfTheLayouts(edit, 2);
    };
    // Laid out from the pitch: the background wrap measures a space once a pass, where a
    // layout of each line measured one.
    const long measuredBefore = qsci::Counts().simple;
    Settle(edit);
    EXPECT_LT(qsci::Counts().simple - measuredBefore, 200);
    check("at a whole number of characters");
    // A line that ends exactly at the width passes it: n - 1 characters a display line.
    EXPECT_EQ(SciCall(edit, Sci::SCI_WRAPCOUNT, 0), 2);
    EXPECT_EQ(SciCall(edit, Sci::SCI_WRAPCOUNT, 2), 4);

    // Narrower by a few pixels (not whole characters), then wider.
    w.main.resize(w.main.width() - 13, w.main.height());
    check("narrower");
    w.main.resize(w.main.width() + 41, w.main.height());
    check("wider");
    // Each wrap indent mode, with the marks at the start and end of display lines.
    const struct {
        int mode;
        int startIndent;
        const char* name;
    } modes[] = {
        {Sci::SC_WRAPINDENT_FIXED, 4, "fixed indent of 4"},
        {Sci::SC_WRAPINDENT_FIXED, 80, "fixed indent past the width's limit"},
        {Sci::SC_WRAPINDENT_SAME, 0, "same indent"},
        {Sci::SC_WRAPINDENT_INDENT, 0, "indent"},
        {Sci::SC_WRAPINDENT_DEEPINDENT, 0, "deep indent"},
    };
    for (const auto& mode : modes) {
        for (int flags :
             {0, static_cast<int>(Sci::SC_WRAPVISUALFLAG_START),
              static_cast<int>(Sci::SC_WRAPVISUALFLAG_END),
              static_cast<int>(Sci::SC_WRAPVISUALFLAG_START | Sci::SC_WRAPVISUALFLAG_END)}) {
            SCOPED_TRACE(mode.name + std::string(", marks ") + std::to_string(flags));
            SciCall(edit, Sci::SCI_SETWRAPINDENTMODE, static_cast<unsigned long>(mode.mode));
            SciCall(edit, Sci::SCI_SETWRAPSTARTINDENT,
                    static_cast<unsigned long>(mode.startIndent));
            SciCall(edit, Sci::SCI_SETWRAPVISUALFLAGS, static_cast<unsigned long>(flags));
            check("mode");
        }
    }
    SciCall(edit, Sci::SCI_SETWRAPINDENTMODE, Sci::SC_WRAPINDENT_FIXED);
    SciCall(edit, Sci::SCI_SETWRAPSTARTINDENT, 0);
    SciCall(edit, Sci::SCI_SETWRAPVISUALFLAGS, 0);
    // Edits: words typed into long lines, lines pasted, a line end deleted between two long
    // lines, then the width again.
    for (long line : {5L, 300L, 900L}) {
        const long at =
            SciCall(edit, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + 7;
        edit.SetSelection(at, at);
        edit.ReplaceSelection(" typed " + x(n / 3) + " ", false);
    }
    const long at = SciCall(edit, Sci::SCI_POSITIONFROMLINE, 600);
    edit.SetSelection(at, at);
    edit.ReplaceSelection(lines[4] + "\n" + lines[9] + "\n" + lines[700] + "\n", false);
    const long end = SciCall(edit, Sci::SCI_GETLINEENDPOSITION, 1000);
    edit.SetSelection(end, SciCall(edit, Sci::SCI_POSITIONFROMLINE, 1001));
    edit.ReplaceSelection("", false);
    check("edited");
    w.main.resize(w.main.width() - 100, w.main.height());
    check("edited, narrower");
}

// The same for a text large enough that worker threads find the heights ahead of the
// background wrap: lines that wrap and lines that fit, lines the workers leave to the layout
// (a tab, a control byte, a byte above 0x7E), empty lines, each line end and a last line
// without one; through text typed and deleted and the window narrowed while the wrap is
// under way, each of which leaves the heights found before it unused.
TEST(EditControlLayout, HeightsFoundAheadInWorkerThreadsAreTheLayoutsOwn) {
    Window w;
    EditControl& edit = *w.edit;
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    Numbers next(777u);
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string text;
    const long lines = 160000;
    for (long i = 0; i < lines; ++i) {
        std::string line;
        const long length = next(7) == 0 ? 0 : 1 + next(260);
        while (static_cast<long>(line.size()) < length) {
            line += std::string(static_cast<std::size_t>(1 + next(11)),
                                static_cast<char>('a' + next(26)));
            line += next(6) == 0 ? "   " : " ";
        }
        line.resize(static_cast<std::size_t>(length));
        // (Lines of bytes that make no UTF-8 character get estimated heights: none here.)
        const char* const others[] = {"\t", "\x01", "\xC3\xA9"};
        if (i % 997 == 5) line.insert(line.size() / 2, others[next(3)]);
        text += line + ends[i % 1000 == 3 ? 1 + next(2) : 0];
    }
    text += "last line without a line end";
    Show(edit, family, text);
    const long appliedBefore = qsci::WrapAhead::linesApplied;
    edit.SetWordWrap(true);

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ExpectHeightsOfTheLayouts(edit, 5);
    };
    check("wrapped");
    EXPECT_GT(qsci::WrapAhead::linesApplied - appliedBefore, lines / 2);

    // Changes while heights found ahead wait to be applied: text typed, lines deleted, the
    // window narrowed, each once the wrap has planned chunks after it.
    // (The wrap's steps come from the component's idle timer, later on a loaded machine.)
    const auto untilPlanned = [] {
        const long planned = qsci::WrapAhead::chunksPlanned;
        EXPECT_TRUE(
            QTest::qWaitFor([planned] { return qsci::WrapAhead::chunksPlanned > planned; }, 20000));
    };
    const long droppedBefore = qsci::WrapAhead::chunksDropped;
    w.main.resize(w.main.width() - 37, w.main.height());
    untilPlanned();
    const long typedAt = SciCall(edit, Sci::SCI_POSITIONFROMLINE, 150000) + 3;
    edit.SetSelection(typedAt, typedAt);
    edit.ReplaceSelection(" typed words that make the line longer\nand a line more ", false);
    untilPlanned();
    edit.SetSelection(SciCall(edit, Sci::SCI_POSITIONFROMLINE, 140000),
                      SciCall(edit, Sci::SCI_POSITIONFROMLINE, 145000));
    edit.ReplaceSelection("", false);
    check("edited while wrapping");
    w.main.resize(w.main.width() + 23, w.main.height());
    untilPlanned();
    w.main.resize(w.main.width() - 50, w.main.height());
    QCoreApplication::processEvents();
    EXPECT_GE(qsci::WrapAhead::chunksDropped - droppedBefore, 3);
    check("narrowed while wrapping");
}

// The set of estimated lines against a plain list of flags, over random additions, removals,
// and lines inserted and removed around its ranges.
TEST(EstimatedLines, FollowsLinesAsTheyComeAndGo) {
    vemlo::qsci::EstimatedLines set;
    std::vector<bool> model(400, false);
    std::uint32_t x = 99;
    const auto next = [&x](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<long>(x % n);
    };
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const long size = static_cast<long>(model.size());
        const long line = next(static_cast<std::uint32_t>(size + 1));
        const long count = 1 + next(5);
        switch (next(4)) {
            case 0:
                if (line < size) {
                    set.Add(line);
                    model[static_cast<std::size_t>(line)] = true;
                }
                break;
            case 1:
                if (line < size) {
                    set.Remove(line);
                    model[static_cast<std::size_t>(line)] = false;
                }
                break;
            case 2:
                set.LinesInserted(line, count);
                model.insert(model.begin() + line, static_cast<std::size_t>(count), false);
                break;
            default: {
                const long n = std::min(count, size - line);
                set.LinesRemoved(line, n);
                model.erase(model.begin() + line, model.begin() + line + n);
            }
        }
        if (step % 50 != 0) continue;
        long count1 = 0;
        for (long l = 0; l < static_cast<long>(model.size()); ++l) {
            ASSERT_EQ(set.Contains(l), model[static_cast<std::size_t>(l)]) << "line " << l;
            count1 += model[static_cast<std::size_t>(l)];
        }
        EXPECT_EQ(set.Count(), count1);
        const long from = next(static_cast<std::uint32_t>(model.size() + 1));
        long first = -1;
        for (long l = from; l < static_cast<long>(model.size()) && first < 0; ++l)
            if (model[static_cast<std::size_t>(l)]) first = l;
        EXPECT_EQ(set.FirstIn(from, static_cast<long>(model.size())), first);
    }
}

// Lines of a binary file far from the window get heights estimated from their widths: they
// are laid out when they come into the window or the caret goes to them, the estimates stay
// with their lines as lines are added and removed above them, and ExactLinesTo makes every
// display line count exact.
TEST(EditControlLayout, LinesThatAreNotTextAreLaidOutWhenShownOrAsked) {
    Window w;
    EditControl& edit = *w.edit;
    Show(edit, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
         test::BinaryLines(3000));
    edit.SetWordWrap(true);
    Settle(edit);
    // How many document lines from `from` on have a height other than their layout's.
    const auto inexact = [&edit](long from, long to) {
        long n = 0;
        for (long line = from; line < to; ++line)
            n += SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line + 1) -
                     SciCall(edit, Sci::SCI_VISIBLEFROMDOCLINE, line) !=
                 SciCall(edit, Sci::SCI_WRAPCOUNT, line);
        return n;
    };
    const auto windowLines = [&edit] {
        const long top =
            SciCall(edit, Sci::SCI_DOCLINEFROMVISIBLE, SciCall(edit, Sci::SCI_GETFIRSTVISIBLELINE));
        const long bottom = SciCall(
            edit, Sci::SCI_DOCLINEFROMVISIBLE,
            SciCall(edit, Sci::SCI_GETFIRSTVISIBLELINE) + SciCall(edit, Sci::SCI_LINESONSCREEN));
        return std::make_pair(top, bottom + 1);
    };
    const auto caretInWindow = [&edit] {
        const long y =
            SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, SciCall(edit, Sci::SCI_GETCURRENTPOS));
        return y >= 0 && y < edit.viewport()->height();
    };
    long lines = SciCall(edit, Sci::SCI_GETLINECOUNT) - 1;  // the last, empty line aside
    auto [top, bottom] = windowLines();
    EXPECT_EQ(inexact(top, bottom), 0);
    // The lines below the window were estimated, not laid out: asking lays them out.
    EXPECT_GT(SciCall(edit, vemlo::qsci::kWrapExactly, 1000), 900);
    EXPECT_EQ(SciCall(edit, vemlo::qsci::kWrapExactly, 1000), 0);
    EXPECT_EQ(inexact(0, 1001), 0);

    // The caret to the middle and to the end: the window there is laid out, the caret in it.
    for (const long line : {1500L, lines}) {
        SCOPED_TRACE(line);
        edit.SetSelection(SciCall(edit, Sci::SCI_POSITIONFROMLINE, line),
                          SciCall(edit, Sci::SCI_POSITIONFROMLINE, line));
        Settle(edit);
        std::tie(top, bottom) = windowLines();
        EXPECT_LE(top, line);
        EXPECT_GE(bottom, std::min(line, lines - 1));
        EXPECT_EQ(inexact(top, std::min(bottom, lines)), 0);
        EXPECT_TRUE(caretInWindow());
    }

    // Lines added at the top and removed above the laid-out middle, then every line asked for.
    edit.SetSelection(0, 0);
    edit.ReplaceSelection("one\r\ntwo\r\nthree\r\n", true);
    edit.SetSelection(SciCall(edit, Sci::SCI_POSITIONFROMLINE, 500),
                      SciCall(edit, Sci::SCI_POSITIONFROMLINE, 600));
    edit.ClearSelection();
    Settle(edit);
    lines = SciCall(edit, Sci::SCI_GETLINECOUNT) - 1;
    ASSERT_EQ(lines, 3000 + 3 - 100);
    // The lines laid out above stay laid out, moved down by 3 and up by 100 (but the line
    // the deletion ends in, wrapped again); the lines after them are still estimated.
    EXPECT_LE(SciCall(edit, vemlo::qsci::kWrapExactly, 1000 + 3 - 100), 1);
    EXPECT_GT(SciCall(edit, vemlo::qsci::kWrapExactly, 1200), 150);
    edit.ExactLinesTo(edit.LineCount());
    EXPECT_EQ(SciCall(edit, vemlo::qsci::kWrapExactly, lines), 0);
    EXPECT_EQ(inexact(0, lines), 0);
    long total = 1;  // the empty last line
    for (long line = 0; line < lines; ++line) total += SciCall(edit, Sci::SCI_WRAPCOUNT, line);
    EXPECT_EQ(edit.LineCount(), total);
}

}  // namespace
}  // namespace vemlo
