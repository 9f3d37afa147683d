// What a blinking caret repaints: the cells it is drawn over (the line between two characters,
// the bar under the character in overwrite mode), drawn as a paint of the whole window draws
// them; and the part of a run of text such a paint draws, which gives the whole run's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/edit_control.h"
#include "support/edit_access.h"
#include "support/edit_window.h"
#include "vemlo_draw.h"
#include "vemlo_measure.h"

using vemlo::test::SciCall;

namespace vemlo {
namespace {

using Sci = QsciScintillaBase;

// What the window shows now, from its backing store (nothing is painted again for it).
QImage Shown(QWidget& window) {
    return window.screen()->grabWindow(window.winId()).toImage();
}

long CountDiffering(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Each paint of the viewport while the caret blinks: its rectangle, and whether the window
// it left showed what a paint of the whole viewport then shows.
struct BlinkPaints : QObject {
    explicit BlinkPaints(test::EditWindow& w) : window(w) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Paint || wholePaint) return false;
        rects.push_back(static_cast<QPaintEvent*>(e)->rect());
        // After this paint is done, before the next blink can come.
        QTimer::singleShot(0, this, [this] {
            const QImage painted = Shown(window.main);
            wholePaint = true;
            window.edit->viewport()->repaint();
            wholePaint = false;
            differing.push_back(CountDiffering(painted, Shown(window.main)));
        });
        return false;
    }
    test::EditWindow& window;
    bool wholePaint = false;
    std::vector<QRect> rects;
    std::vector<long> differing;  // pixels that differ from a whole paint, after each paint
};

TEST(CaretPaint, BlinkRepaintsTheCaretsCellsAsAWholePaintDrawsThem) {
    std::string wrapped;
    while (wrapped.size() < 20000) wrapped += "word wrap line ";
    const std::string tabbed = "ab\tcd efgh\r\nshort\r\n";
    struct Case {
        const char* name;
        const std::string* text;
        bool wrap;
        bool overwrite;
        long pos;  // -1: the start of the display line holding 5003; -2: the end of the text
    };
    const Case cases[] = {
        {"in a word of a wrapped line", &wrapped, true, false, 5003},
        {"at the start of a display line", &wrapped, true, false, -1},
        {"overwrite in a wrapped line", &wrapped, true, true, 5003},
        {"overwrite before a tab", &tabbed, false, true, 2},
        {"at the end of a line", &tabbed, false, false, 17},
        {"at the end of the text", &tabbed, true, false, -2},
    };
    test::EditWindow w(QSize(600, 400), true);
    EditControl& edit = *w.edit;
    // The system's fixed face, whose runs are drawn in part.
    const QByteArray face = QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toUtf8();
    for (unsigned long style : {static_cast<unsigned long>(Sci::STYLE_DEFAULT), 0ul})
        SciCall(edit, Sci::SCI_STYLESETFONT, style, reinterpret_cast<long>(face.constData()));
    const long lineHeight = SciCall(edit, Sci::SCI_TEXTHEIGHT, 0);
    const long cell = SciCall(edit, Sci::SCI_TEXTWIDTH, 0, reinterpret_cast<long>("x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long partsBefore = qsci::Counts().parts;
        SciCall(edit, Sci::SCI_SETCARETPERIOD, 0);
        SciCall(edit, Sci::SCI_SETWRAPMODE, c.wrap ? Sci::SC_WRAP_WORD : Sci::SC_WRAP_NONE);
        SciCall(edit, Sci::SCI_SETOVERTYPE, c.overwrite);
        edit.ClearAll();
        edit.ReplaceSelection(*c.text, false);
        const long length = SciCall(edit, Sci::SCI_GETLENGTH);
        SciCall(edit, Sci::SCI_GOTOPOS,
                static_cast<unsigned long>(c.pos == -2 ? length
                                           : c.pos < 0 ? 5003
                                                       : c.pos));
        QTest::qWait(100);  // the wrap settles
        if (c.pos == -1) {
            SciCall(edit, Sci::SCI_HOMEDISPLAY);
            ASSERT_NE(SciCall(edit, Sci::SCI_GETCURRENTPOS),
                      SciCall(edit, Sci::SCI_POSITIONFROMLINE, 0));
        }
        const long pos = SciCall(edit, Sci::SCI_GETCURRENTPOS);
        SciCall(edit, Sci::SCI_SCROLLCARET);
        QTest::qWait(50);
        edit.viewport()->repaint();  // what the scroll left to paint
        const long x = SciCall(edit, Sci::SCI_POINTXFROMPOSITION, 0, pos);
        const long y = SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos);
        ASSERT_GE(y, 0);
        ASSERT_LT(y, edit.viewport()->height());
        // The bar of overwrite mode spans the character after the caret.
        long barEnd = x + 3;
        if (c.overwrite && SciCall(edit, Sci::SCI_POINTYFROMPOSITION, 0, pos + 1) == y)
            barEnd = std::max(barEnd, SciCall(edit, Sci::SCI_POINTXFROMPOSITION, 0, pos + 1));
        if (c.overwrite && c.text == &tabbed) {
            EXPECT_GE(barEnd - x, 3 * cell);  // the tab's cells
        }

        BlinkPaints paints(w);
        edit.viewport()->installEventFilter(&paints);
        SciCall(edit, Sci::SCI_SETCARETPERIOD, 30);
        QTRY_VERIFY_WITH_TIMEOUT(paints.differing.size() >= 6, 10000);
        edit.viewport()->removeEventFilter(&paints);
        SciCall(edit, Sci::SCI_SETCARETPERIOD, 0);
        QTest::qWait(0);

        for (const QRect& r : paints.rects) {
            SCOPED_TRACE(std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                         std::to_string(r.width()) + "x" + std::to_string(r.height()));
            EXPECT_LE(r.top(), y);
            EXPECT_GE(r.bottom(), y + lineHeight - 1);
            EXPECT_LE(r.height(), lineHeight + 2);
            EXPECT_LE(r.left(), x);
            EXPECT_GE(r.right() + 1, c.overwrite ? barEnd : x + 1);
            // A few cells, not the line.
            EXPECT_LE(r.width(), (c.overwrite ? barEnd - x : 0) + 2 * cell + 6);
        }
        for (const long n : paints.differing) EXPECT_EQ(n, 0);
        // Within a word of a long line, the blinks drew parts of runs.
        if (c.pos == 5003) {
            EXPECT_GT(qsci::Counts().parts, partsBefore);
        }
    }
}

// A blink is painted inside the caret ticker's own timer event: no update request is posted
// and the event loop is not woken again for it, twice a second in an idle window.
TEST(CaretPaint, BlinkIsPaintedInItsTimerEvent) {
    struct Ticks : QObject {
        QWidget* viewport = nullptr;
        int paints = 0;
        // By timer: the viewport's paints during each of the component's timer events.
        std::map<int, std::vector<int>> paintsDuring;
        std::size_t MostTicks() const {
            std::size_t most = 0;
            for (const auto& [id, each] : paintsDuring) most = std::max(most, each.size());
            return most;
        }
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Paint && watched == viewport) ++paints;
            if (e->type() != QEvent::Timer ||
                std::strcmp(watched->metaObject()->className(), "QsciScintillaQt") != 0)
                return false;
            const int before = paints;
            watched->event(e);  // delivered here, to see what it does before it returns
            paintsDuring[static_cast<QTimerEvent*>(e)->timerId()].push_back(paints - before);
            return true;
        }
    } ticks;
    test::EditWindow w(QSize(600, 400), true);
    EditControl& edit = *w.edit;
    edit.ReplaceSelection("caret\r\n", false);
    QTest::qWait(50);
    ticks.viewport = edit.viewport();
    qApp->installEventFilter(&ticks);
    SciCall(edit, Sci::SCI_SETCARETPERIOD, 30);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.MostTicks() >= 4, 10000);
    qApp->removeEventFilter(&ticks);
    SciCall(edit, Sci::SCI_SETCARETPERIOD, 0);
    // The caret's ticker, the one that ran most: each of its ticks painted the blink.
    for (const auto& [id, each] : ticks.paintsDuring) {
        if (each.size() == ticks.MostTicks()) {
            EXPECT_EQ(each, std::vector<int>(each.size(), 1));
        }
    }
}

// The part of a run drawn for a narrow paint gives, within it, the pixels of the whole run:
// in each fixed-pitch face users have and in a proportional one, from whole and fractional
// starts, over windows at the start, the middle and the end of the run.
TEST(CaretPaint, PartsOfARunDrawTheWholeRunsPixels) {
    const std::string run = "WMil{}|_jgy fi -> ww mmm ,.;:'\"`~ Tabcdef 0123456789 xyz @#$%^&*()[]";
    const char* faces[] = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Hack",
                           "Fira Code",        "JetBrains Mono", "Inconsolata",     "DejaVu Sans"};
    int checked = 0;
    for (const char* face : faces) {
        if (QFontInfo(QFont(face)).family() != QLatin1String(face)) continue;
        SCOPED_TRACE(face);
        QFont font(face);
        font.setPointSize(12);
        QImage image(800, 40, QImage::Format_ARGB32_Premultiplied);
        const void* key = &font;
        int first = 0, end = 0;
        double at = 0;
        if (!qsci::VisiblePart(font, key, &image, run.data(), static_cast<int>(run.size()), 100,
                               104, &first, &end, &at)) {
            qsci::ForgetFont(key);
            continue;  // a kerned face keeps whole runs
        }
        ++checked;
        for (const double x0 : {3.0, 10.5, 7.328125}) {
            for (const auto& [left, right] : std::vector<std::pair<int, int>>{
                     {0, 4}, {int(x0) + 37, int(x0) + 41}, {100, 130}, {250, 253}, {300, 800}}) {
                SCOPED_TRACE(std::to_string(x0) + " " + std::to_string(left) + "-" +
                             std::to_string(right));
                const auto draw = [&](bool part) {
                    image.fill(Qt::white);
                    QPainter p(&image);
                    p.setClipRect(QRect(left, 0, right - left, 40));
                    p.setFont(font);
                    p.setPen(Qt::black);
                    if (!part) {
                        p.drawText(QPointF(x0, 30), QString::fromLatin1(run.data()));
                        p.end();
                        return image.copy();
                    }
                    EXPECT_TRUE(qsci::VisiblePart(font, key, &image, run.data(),
                                                  static_cast<int>(run.size()), left - x0,
                                                  right - x0, &first, &end, &at));
                    if (right - left < 10) {
                        EXPECT_LT(end - first, 12);
                    }
                    if (end > first)
                        qsci::DrawKeptGlyphs(p, font, &image, QPointF(x0 + at, 30),
                                             QString::fromLatin1(run.data() + first, end - first));
                    p.end();
                    return image.copy();
                };
                const QImage whole = draw(false);
                EXPECT_EQ(CountDiffering(whole, draw(true)), 0);
            }
        }
        // Bytes that are not printable ASCII keep the whole run.
        for (const char* other : {"ab\tcd", "caf\xC3\xA9 ok", "a\x01z"})
            EXPECT_FALSE(qsci::VisiblePart(font, key, &image, other,
                                           static_cast<int>(std::strlen(other)), 1, 2, &first, &end,
                                           &at));
        qsci::ForgetFont(key);
    }
    EXPECT_GE(checked, 1);  // the system's fixed face is one of them on Debian
}

}  // namespace
}  // namespace vemlo
