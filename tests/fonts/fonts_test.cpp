// Font 1, Font 2, F8 and Background through the real Main window; the font dialog's model.
#include "fonts/fonts.h"

#include <QActionGroup>
#include <QFontDatabase>
#include <QFontInfo>
#include <cstring>

#include "app/menus.h"
#include "fonts/font_dialogs.h"
#include "support/app_fixture.h"
#include "support/edit_access.h"

using vemlo::test::SciCall;

namespace vemlo::test {
namespace {

using Base = QsciScintillaBase;

// Runs the font and background commands through the main window and compares three things: the
// settings records, what the Scintilla control reports for style 0, and the state of the Options
// menu. EditFont takes the path of a font edit, with Ctrl held and a scripted dialog answer, while
// a plain Dispatch of the same command only switches fonts. Tests that use the window call Start
// first; two others exercise FontDialog alone, loading a CharFormat and writing it back with
// StoreInto.
class FontsTest : public AppTest {
  protected:
    // What the control shows: the face and size (hundredths of a point) of the text's style.
    std::string ShownFace() {
        char face[128] = {};
        // The control writes the name through the pointer passed as the last argument, so the
        // buffer must exist, zeroed, before the call.
        SciCall(edit(), Base::SCI_STYLEGETFONT, 0, reinterpret_cast<long>(face));
        return face;
    }
    long ShownSize() { return SciCall(edit(), Base::SCI_STYLEGETSIZEFRACTIONAL, 0); }
    long ShownBackground() { return SciCall(edit(), Base::SCI_STYLEGETBACK, 0); }
    long ShownBold() { return SciCall(edit(), Base::SCI_STYLEGETBOLD, 0); }

    // Font 1 or Font 2 with Ctrl held, answered by `pick`.
    void EditFont(cmd::Id id, std::function<bool(FontDialog&)> pick) {
        keys.held.ctrl = true;
        // The answer is queued before Dispatch because the dialog opens and closes inside that
        // call.
        ui.AnswerDialog<FontDialog>(std::move(pick));
        w().Dispatch(id);
        // Ctrl must be released again, or later font commands in the same test would open the
        // dialog instead of switching.
        keys.held.ctrl = false;
    }
};

TEST_F(FontsTest, ChosenSizeIsStoredInTwipsAndShownAgain) {
    Start();
    EditFont(cmd::kFont1, [](FontDialog& d) {
        d.faceName = "DejaVu Serif";
        d.SetPointSize(12);
        return true;
    });
    // 12 points are 240 twips in the record and 1200 hundredths in the control.
    EXPECT_EQ(state().settings.font1.height, 240);
    EXPECT_STREQ(state().settings.font1.faceName, "DejaVu Serif");
    EXPECT_EQ(ShownSize(), 1200);
    EXPECT_EQ(ShownFace(), "DejaVu Serif");
    // The next opening starts at 12 points.
    EditFont(cmd::kFont1, [](FontDialog& d) {
        EXPECT_EQ(d.pointSizeTenths, 120);
        EXPECT_EQ(d.faceName, "DejaVu Serif");
        return false;
    });
}

TEST_F(FontsTest, WeightAndSlantSetAndClearOnlyTheirBits) {
    // Other effect bits (underline, automatic colour) keep their values; an underline picked in
    // the dialog is not stored.
    struct Case {
        // 600 leaves the text unbold while kBoldWeight and 900 make it bold, so the cut lies above
        // 600 and no higher than kBoldWeight.
        int weight;
        bool italic;
        std::uint32_t bits;
    } cases[] = {{FontDialog::kNormalWeight, false, 0},
                 {FontDialog::kBoldWeight, true, kCfeBold | kCfeItalic},
                 {600, true, kCfeItalic},
                 {900, false, kCfeBold}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        CharFormat f{};
        // Size, mask and offset get unusual values so that any write to them by StoreInto would
        // show.
        f.size = 60;
        f.mask = 0x12345678;
        f.offset = -3;
        // Bold and italic start set, so a case expecting them absent proves that they are cleared
        // and not merely left unset.
        f.effects = kCfeBold | kCfeItalic | kCfeUnderline | kCfeAutoColor;
        FontDialog d(f);
        EXPECT_EQ(d.weight, FontDialog::kBoldWeight);
        EXPECT_TRUE(d.italic);
        d.weight = c.weight;
        d.italic = c.italic;
        d.underline = true;
        d.strikeOut = true;
        d.color = 0x00123456;
        d.pitchAndFamily = kVariablePitchFamily;
        d.SetPointSize(9.5);
        d.StoreInto(f);
        // An exact comparison: a strikeout bit added from the dialog would fail here, and
        // automatic colour stays set even though a text colour is stored.
        EXPECT_EQ(f.effects, c.bits | kCfeUnderline | kCfeAutoColor);
        // 9.5 points times 20 gives 190 twips.
        EXPECT_EQ(f.height, 190);
        EXPECT_EQ(f.textColor, 0x00123456u);
        EXPECT_EQ(f.pitchAndFamily, kVariablePitchFamily);
        EXPECT_EQ(f.size, 60u);
        EXPECT_EQ(f.mask, 0x12345678u);
        EXPECT_EQ(f.offset, -3);
    }
}

TEST_F(FontsTest, SizesAndFaceNamesKeepTheirLimits) {
    CharFormat f{};
    FontDialog d(f);
    const struct {
        // Sizes are held between 1 and 1638 points, so 0.2 becomes 10 tenths and 5000 becomes
        // 16380.
        double points;
        int tenths;
    } sizes[] = {{0.2, 10}, {1, 10}, {10.5, 105}, {1638, 16380}, {5000, 16380}};
    for (const auto& s : sizes) {
        d.SetPointSize(s.points);
        EXPECT_EQ(d.pointSizeTenths, s.tenths) << s.points;
    }
    // 31 bytes at most, zero-terminated, never cut inside a character.
    const struct {
        // The accented letter takes two UTF-8 bytes: after 30 letters it would end at byte 32 and
        // is dropped whole, after 29 it ends at 31 and fits.
        std::string face, stored;
    } faces[] = {{std::string(40, 'x'), std::string(31, 'x')},
                 {std::string(30, 'x') + "\xC3\xA9", std::string(30, 'x')},
                 {std::string(29, 'x') + "\xC3\xA9", std::string(29, 'x') + "\xC3\xA9"},
                 {"Mono", "Mono"}};
    for (const auto& c : faces) {
        // Filling the field with 'z' makes a missing terminator visible, since old contents would
        // otherwise run on after the name.
        std::memset(f.faceName, 'z', sizeof f.faceName);
        d.faceName = c.face;
        d.StoreInto(f);
        EXPECT_EQ(std::string(f.faceName), c.stored);
        EXPECT_EQ(f.faceName[31], 0);
    }
}

TEST_F(FontsTest, TogglingAndReapplyingNeverEditTheDocument) {
    Start();
    Type("some text\r\nand more");
    // Typing marked the document as modified; clearing that and the title first means a later mark
    // could come only from the font commands.
    state().modified = false;
    w().RefreshTitle();
    const std::string text = edit().TextRange(0, edit().Length());
    EditFont(cmd::kFont2, [](FontDialog& d) {
        d.SetPointSize(20);
        d.weight = FontDialog::kBoldWeight;
        return true;
    });
    // activeFont counts from zero, so 1 is Font 2.
    EXPECT_EQ(state().settings.activeFont, 1);
    EXPECT_EQ(ShownSize(), 2000);
    EXPECT_EQ(ShownBold(), 1);
    // One twip is a twentieth of a point, hence 5 hundredths; a height of 240 would give 1200.
    const long first = state().settings.font1.height * 5;  // hundredths of a point
    QMenu* options = w().menus().barMenu(5);
    for (cmd::Id id : {cmd::kFont1, cmd::kFont2}) {
        const QAction* item = MenuSet::Find(options, id);
        ASSERT_NE(item->actionGroup(), nullptr);
        EXPECT_TRUE(item->actionGroup()->isExclusive());  // drawn as a radio mark
    }
    struct Step {
        // Ctrl is up in these steps: the toggle swaps the two fonts, while choosing the font that
        // is already active leaves it active.
        cmd::Id id;
        int active;
        long size;
    } steps[] = {{cmd::kToggleFont, 0, first},
                 {cmd::kToggleFont, 1, 2000},
                 {cmd::kFont1, 0, first},
                 {cmd::kFont1, 0, first},
                 {cmd::kFont2, 1, 2000}};
    for (const Step& s : steps) {
        w().Dispatch(s.id);
        EXPECT_EQ(state().settings.activeFont, s.active);
        EXPECT_EQ(ShownSize(), s.size);
        // The check marks are read after the popup is initialised, which brings them in line with
        // the active font.
        w().InitMenuPopup(options);
        EXPECT_EQ(MenuSet::Find(options, cmd::kFont1)->isChecked(), s.active == 0);
        EXPECT_EQ(MenuSet::Find(options, cmd::kFont2)->isChecked(), s.active == 1);
    }
    EXPECT_FALSE(state().modified);
    EXPECT_EQ(edit().TextRange(0, edit().Length()), text);
    EXPECT_EQ(w().windowTitle().toStdString().find('*'), std::string::npos);

    // Ctrl held and the dialog cancelled: the active font and both records stay.
    const SettingsRecord before = state().settings;
    ui.CancelDialog<FontDialog>();
    keys.held.ctrl = true;
    w().Dispatch(cmd::kFont1);
    keys.held.ctrl = false;
    EXPECT_EQ(state().settings.activeFont, 1);
    // A byte comparison of font1, the record the cancelled dialog was opened on.
    EXPECT_EQ(std::memcmp(&before.font1, &state().settings.font1, sizeof(CharFormat)), 0);
    EXPECT_EQ(ShownSize(), 2000);
}

TEST_F(FontsTest, DefaultFontsAreTheFixedFontWithAnExplicitColour) {
    Start();
    const SettingsRecord& s = state().settings;
    EXPECT_EQ(s.font1.size, 60u);
    EXPECT_EQ(s.font1.mask, 0xFFFFFFFFu);
    // With the automatic colour bit clear, the record's own text colour is the one that counts.
    EXPECT_EQ(s.font1.effects & kCfeAutoColor, 0u);
    EXPECT_EQ(std::memcmp(&s.font1, &s.font2, sizeof(CharFormat)), 0);
    EXPECT_EQ(s.font1.pitchAndFamily, kFixedPitchFamily) << s.font1.faceName;
    // QFontInfo gives the family actually resolved, which can differ from the alias the system
    // font is requested by.
    EXPECT_EQ(
        std::string(s.font1.faceName),
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family().toStdString());
}

TEST_F(FontsTest, BackgroundSurvivesARestartOnlyWithItsFlag) {
    Start();
    // Taken before a colour is chosen, as the value to expect once the flag is gone.
    const long systemColour = ShownBackground();
    ui.AnswerDialog<ColorDialog>([](ColorDialog& d) {
        EXPECT_EQ(d.color, 0u);  // starts at the stored colour
        d.color = 0x00336699;
        return true;
    });
    w().Dispatch(cmd::kBackground);
    EXPECT_EQ(ShownBackground(), 0x00336699);
    EXPECT_TRUE(state().settings.flags & kFlagCustomBackground);
    // Cancelled: nothing changes; the dialog starts at the chosen colour.
    ui.AnswerDialog<ColorDialog>([](ColorDialog& d) {
        EXPECT_EQ(d.color, 0x00336699u);
        // The changed value is dropped because the callback returns false, so the record must
        // still hold 0x00336699.
        d.color = 0x00FFFFFF;
        return false;
    });
    w().Dispatch(cmd::kBackground);
    EXPECT_EQ(state().settings.backgroundColor, 0x00336699u);
    EXPECT_EQ(ShownBackground(), 0x00336699);
    ASSERT_TRUE(Exit());

    Start();
    EXPECT_EQ(ShownBackground(), 0x00336699);
    // Only the flag is cleared and the colour stays, so the last start shows that the flag alone
    // decides whether the stored colour is used.
    state().settings.flags &= ~kFlagCustomBackground;
    ASSERT_TRUE(Exit());
    Start();
    EXPECT_EQ(state().settings.backgroundColor, 0x00336699u);
    EXPECT_EQ(ShownBackground(), systemColour);
}

}  // namespace
}  // namespace vemlo::test
