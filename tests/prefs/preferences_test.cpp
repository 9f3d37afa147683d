// The Preferences list: its rows over the Settings record, the flips and the remembered row.
#include "prefs/preferences.h"

#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <cstring>

#include "core/dialog_units.h"
#include "support/app_fixture.h"
#include "support/dialog_views.h"

namespace vemlo::test {
namespace {

class PreferencesTest : public AppTest {
  protected:
    // Opens the dialog; `drive` acts as the user, then Esc closes it.
    void Open(std::function<void(PreferencesDialog&)> drive) {
        ui.AnswerDialog<PreferencesDialog>([drive = std::move(drive)](PreferencesDialog& d) {
            drive(d);
            return false;
        });
        w().Dispatch(cmd::kPreferences);
    }
};

TEST_F(PreferencesTest, RowsFollowTheTableAndTheBytes) {
    Start();
    SettingsRecord& s = state().settings;
    for (const PreferenceRow& row : kPreferenceRows) s.*row.field = 0;
    s.txtDefaultExtension = 1;
    s.autoSave = 7;
    Open([](PreferencesDialog& d) {
        ASSERT_EQ(d.rows().size(), 17u);
        EXPECT_EQ(d.rows()[0], "Single instance* : No");
        EXPECT_EQ(d.rows()[5], "Use TXT as default file extension : Yes");
        EXPECT_EQ(d.rows()[14], "Use 'Modified' instead of 'Created' file time Reset : No");
        EXPECT_EQ(d.rows()[16], "Auto-save! : Yes");
    });
    // Each row flips its own byte and no other.
    for (std::size_t i = 0; i < kPreferenceRows.size(); ++i) {
        SCOPED_TRACE(kPreferenceRows[i].label);
        const SettingsRecord before = s;
        Open([i](PreferencesDialog& d) {
            d.Select(static_cast<int>(i));
            d.Flip();
        });
        for (std::size_t j = 0; j < kPreferenceRows.size(); ++j) {
            const auto field = kPreferenceRows[j].field;
            if (j == i)
                EXPECT_EQ(s.*field, before.*field ? 0 : 1);
            else
                EXPECT_EQ(s.*field, before.*field);
        }
    }
}

TEST_F(PreferencesTest, FlipsAtOnceAndRemembersTheRow) {
    Start();
    SettingsRecord& s = state().settings;
    s.txtDefaultExtension = 0;
    s.rejectLargeFiles = 7;
    Open([&s](PreferencesDialog& d) {
        EXPECT_EQ(d.selected(), 0);  // the first opening
        d.Select(5);
        d.Flip();
        EXPECT_EQ(s.txtDefaultExtension, 1);  // written at once, no OK step
        EXPECT_EQ(d.rows()[5], "Use TXT as default file extension : Yes");
        EXPECT_EQ(d.selected(), 5);
    });
    Open([&s](PreferencesDialog& d) {
        EXPECT_EQ(d.selected(), 5);
        d.Flip();
        d.Flip();  // Enter twice: back where it was
        EXPECT_EQ(s.txtDefaultExtension, 1);
        EXPECT_EQ(d.rows()[5], "Use TXT as default file extension : Yes");
        // A byte of 7 reads "Yes" and becomes 0.
        d.Select(6);
        EXPECT_EQ(d.rows()[6], "Reject files larger than 8MB : Yes");
        d.Flip();
        EXPECT_EQ(s.rejectLargeFiles, 0);
        EXPECT_EQ(d.rows()[6], "Reject files larger than 8MB : No");
        // No selection: nothing flips and the remembered row stays.
        d.Select(-1);
        d.Flip();
        EXPECT_EQ(d.selected(), -1);
    });
    Open([](PreferencesDialog& d) { EXPECT_EQ(d.selected(), 6); });
    // Flips reach the registry at exit, with the Settings record.
    ASSERT_TRUE(Exit());
    Start();
    EXPECT_EQ(state().settings.txtDefaultExtension, 1);
    EXPECT_EQ(state().settings.rejectLargeFiles, 0);
}

// The Qt view: the list at the pointer, Enter and double-click flip, Esc closes.
TEST_F(PreferencesTest, ViewFlipsWithEnterAndClosesWithEsc) {
    SettingsRecord s{};
    int remembered = 2;
    PreferencesDialog model(s, remembered);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint pointer = screen.bottomRight() - QPoint(20, 20);
    QCursor::setPos(pointer);
    bool checked = false;
    WhenShown([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), kPreferencesTitle);
        EXPECT_EQ(dialog.pos(), pointer);  // not kept on the screen
        EXPECT_FALSE(screen.contains(dialog.geometry()));
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 17);
        EXPECT_EQ(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(s.useLastDirectory, 1);
        EXPECT_EQ(list->item(2)->text().toStdString(), "Use last directory : Yes");
        EXPECT_EQ(list->item(3)->text().toStdString(), "Open next file after deletion : No");
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 3);
        // A double-click as the window system delivers it: a press, then the double-click.
        const QPoint at = list->visualItemRect(list->item(3)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(s.openNextAfterDelete, 1);
        QTest::keyClick(list, Qt::Key_Escape);
        checked = !dialog.isVisible();
    });
    model.Exec(nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(remembered, 3);
}

// "Keep recovery copies" sits below the seventeen rows, as a registry value of its own: the
// Settings record is not touched, the list keeps its rows, and a click writes it at once.
TEST_F(PreferencesTest, KeepRecoveryCopiesIsACheckBoxBelowTheList) {
    Start();
    const SettingsRecord before = state().settings;
    EXPECT_TRUE(KeepRecoveryCopies(*registry));  // on when never set
    Open([](PreferencesDialog& d) {
        EXPECT_EQ(d.rows().size(), 17u);
        ASSERT_TRUE(d.showsKeepRecoveryCopies());
        EXPECT_TRUE(d.keepRecoveryCopies());
        d.FlipKeepRecoveryCopies();
    });
    EXPECT_FALSE(KeepRecoveryCopies(*registry));
    EXPECT_EQ(std::memcmp(&before, &state().settings, sizeof before), 0);
    std::uint8_t stored = 9;
    std::uint32_t size = 1;
    ASSERT_TRUE(registry->ReadValue(RegistryRoot::CurrentUser, kProgramKey,
                                    kKeepRecoveryCopiesValueName, &stored, &size));
    EXPECT_EQ(stored, 0);

    // The view: a check box under the list, showing the value and flipping it.
    SettingsRecord s{};
    int remembered = 0;
    PreferencesDialog model(s, remembered, registry.get());
    bool checked = false;
    WhenShown([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        auto* box = dialog.findChild<QCheckBox*>();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(list->count(), 17);
        EXPECT_EQ(box->text().toStdString(), kKeepRecoveryCopiesLabel);
        EXPECT_FALSE(box->isChecked());
        EXPECT_GE(box->geometry().top(), list->geometry().bottom());
        box->click();
        EXPECT_TRUE(KeepRecoveryCopies(*registry));
        QTest::keyClick(list, Qt::Key_Escape);
        checked = true;
    });
    model.Exec(nullptr);
    EXPECT_TRUE(checked);
}

TEST_F(PreferencesTest, EveryRowIsShownWholeWithEitherAnswerInAnyFont) {
    const QFont original = QApplication::font();
    // The longest row against the list's 200 dialog units: fixed-pitch fonts cut it most.
    for (const char* family : {"", "DejaVu Sans", "DejaVu Sans Mono", "Liberation Mono"}) {
        for (std::uint8_t answer : {0, 1}) {
            SCOPED_TRACE(std::string(family) + (answer ? " Yes" : " No"));
            if (*family) QApplication::setFont(QFont(family));
            SettingsRecord s{};
            for (const PreferenceRow& row : kPreferenceRows) s.*row.field = answer;
            int remembered = -1;
            PreferencesDialog model(s, remembered);
            WhenShown([](QDialog& dialog) {
                auto* list = dialog.findChild<QListWidget*>();
                ASSERT_NE(list, nullptr);
                for (int i = 0; i < list->count(); ++i) {
                    const QString text = list->item(i)->text();
                    EXPECT_LE(list->visualItemRect(list->item(i)).left() +
                                  list->fontMetrics().horizontalAdvance(text),
                              list->viewport()->width())
                        << text.toStdString();
                }
                EXPECT_GE(dialog.width(), DialogUnits(dialog.font()).Size(200, 90).width());
            });
            model.Exec(nullptr);
            QApplication::setFont(original);
        }
    }
}

}  // namespace
}  // namespace vemlo::test
