// The Qt views of the font and colour dialogs, offscreen.
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>

#include "fonts/font_dialogs.h"
#include "fonts/fonts.h"
#include "support/app_fixture.h"
#include "support/dialog_views.h"

namespace vemlo::test {
namespace {

// Drives the real Qt font and colour dialogs to check that stored records become the right
// starting values and that a pick comes back in the record's own units. Each test builds a model,
// registers a callback with WhenShown and only then calls Exec, because the callback has to work
// on the dialog while Exec is running. The callback inspects the widget, sets a pick and accepts
// or rejects; the model's fields, and in the font tests StoreInto, then show what came back.
class FontViewsTest : public AppTest {};

TEST_F(FontViewsTest, FontDialogStartsAtTheRecordAndReturnsThePick) {
    CharFormat f{};
    SetFaceName(f, "DejaVu Sans Mono");
    // Heights are in twips, 20 to the point, so 240 must appear as 12 points.
    f.height = 240;
    f.effects = kCfeItalic;
    FontDialog model(f);
    WhenShown<QFontDialog>([](QFontDialog& d) {
        const QFont shown = d.currentFont();
        EXPECT_EQ(shown.family().toStdString(), "DejaVu Sans Mono");
        EXPECT_DOUBLE_EQ(shown.pointSizeF(), 12.0);
        EXPECT_TRUE(shown.italic());
        EXPECT_FALSE(shown.bold());
        QFont pick("DejaVu Serif");
        pick.setPointSize(14);
        pick.setBold(true);
        pick.setUnderline(true);
        d.setCurrentFont(pick);
        d.accept();
    });
    ASSERT_TRUE(model.Exec(nullptr));
    EXPECT_EQ(model.faceName, "DejaVu Serif");
    EXPECT_EQ(model.pointSizeTenths, 140);
    EXPECT_GE(model.weight, FontDialog::kBoldWeight);
    EXPECT_FALSE(model.italic);
    EXPECT_TRUE(model.underline);
    EXPECT_EQ(model.pitchAndFamily, kVariablePitchFamily);
    model.StoreInto(f);
    EXPECT_EQ(f.height, 280);
    // The old italic bit is cleared and bold set; the picked underline stays in the model and
    // never reaches the record.
    EXPECT_EQ(f.effects, kCfeBold);

    FontDialog cancelled(f);
    WhenShown<QFontDialog>([](QFontDialog& d) { d.reject(); });
    EXPECT_FALSE(cancelled.Exec(nullptr));
}

TEST_F(FontViewsTest, FontDialogOffersTheTextColourInTheEffectsGroup) {
    const struct {
        std::uint32_t stored;
        const char* shown;
        const char* pick;
        // Colours keep red in the low byte: 0x0000FF is red and 0x800000 is navy.
        std::uint32_t picked;
    } cases[] = {{0x008000, "Green", "Red", 0x0000FF},
                 {0x123456, "Custom", "Navy", 0x800000},
                 {0x123456, "Custom", "Custom", 0x123456}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CharFormat f{};
        SetFaceName(f, "DejaVu Sans Mono");
        f.height = 200;
        f.textColor = c.stored;
        FontDialog model(f);
        WhenShown<QFontDialog>([&c](QFontDialog& d) {
            auto* colors = d.findChild<QComboBox*>("fontColor");
            ASSERT_NE(colors, nullptr);
            EXPECT_EQ(colors->currentText().toStdString(), c.shown);
            // A stored colour outside the 16 named ones adds a seventeenth entry, "Custom", which
            // keeps its exact value when picked.
            EXPECT_EQ(colors->count(), c.stored == 0x123456 ? 17 : 16);
            QGroupBox* effects = nullptr;
            // Titles may hold an '&' mnemonic mark, so it is removed before comparing.
            for (QGroupBox* box : d.findChildren<QGroupBox*>())
                if (box->title().remove('&') == "Effects") effects = box;
            ASSERT_NE(effects, nullptr);
            EXPECT_TRUE(effects->isAncestorOf(colors));
            colors->setCurrentIndex(colors->findText(c.pick));
            d.accept();
        });
        ASSERT_TRUE(model.Exec(nullptr));
        EXPECT_EQ(model.color, c.picked);
        model.StoreInto(f);
        EXPECT_EQ(f.textColor, c.picked);
    }
}

TEST_F(FontViewsTest, ColourDialogStartsAtTheColourWithoutCustomColours) {
    // Qt's custom colours are static and shared by its colour dialogs; a red planted here must be
    // black once the model opens its own.
    QColorDialog::setCustomColor(3, QColor(Qt::red));
    ColorDialog model(0x00336699);
    WhenShown<QColorDialog>([](QColorDialog& d) {
        EXPECT_EQ(d.currentColor(), QColor(0x99, 0x66, 0x33));
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::black)) << i;
        d.setCurrentColor(QColor(0x10, 0x20, 0x30));
        d.accept();
    });
    ASSERT_TRUE(model.Exec(nullptr));
    // Red 0x10 goes to the low byte and blue 0x30 to the third, giving 0x00302010.
    EXPECT_EQ(model.color, 0x00302010u);
}

}  // namespace
}  // namespace vemlo::test
