// The Preferences table and the list's rules.
#include "prefs/preferences.h"

#include <memory>

namespace vemlo {

// A row's position here is also its index in the dialog's rows_ and the value remembered between
// openings. The array size must match the entries: a missing one would leave a null member
// pointer, which RowText would then follow.
const std::array<PreferenceRow, 17> kPreferenceRows = {{
    {"Single instance*", &SettingsRecord::singleInstance},
    {"Open last file", &SettingsRecord::openLastFile},
    {"Use last directory", &SettingsRecord::useLastDirectory},
    {"Open next file after deletion", &SettingsRecord::openNextAfterDelete},
    {"Pre-select paste", &SettingsRecord::preselectPaste},
    {"Use TXT as default file extension", &SettingsRecord::txtDefaultExtension},
    {"Reject files larger than 8MB", &SettingsRecord::rejectLargeFiles},
    {"Reject non-ASCII files", &SettingsRecord::rejectNonAscii},
    {"Reset file time", &SettingsRecord::resetFileTime},
    {"Suppress common file error messages", &SettingsRecord::suppressFileErrors},
    {"Secure delete", &SettingsRecord::secureDelete},
    {"Disk Use for current folder only", &SettingsRecord::diskUseFolderOnly},
    {"Increase Clipboard Capture text separation", &SettingsRecord::captureSpacing},
    {"Identical multiple windows*", &SettingsRecord::identicalWindows},
    {"Use 'Modified' instead of 'Created' file time Reset", &SettingsRecord::useModifiedTime},
    {"Hide window caption*", &SettingsRecord::hideCaption},
    {"Auto-save!", &SettingsRecord::autoSave},
}};

std::string PreferencesDialog::RowText(const PreferenceRow& row, const SettingsRecord& settings) {
    std::string text(row.label);
    text += " : ";
    text += settings.*row.field ? "Yes" : "No";
    return text;
}

// Keeps references to the settings and the remembered row, so both must outlive the dialog. The
// rows are built before Select, which checks its argument against their number; in the other order
// any remembered row would be refused.
PreferencesDialog::PreferencesDialog(SettingsRecord& settings, int& rememberedRow,
                                     Registry* registry)
    : settings_(settings), remembered_(rememberedRow), registry_(registry) {
    for (const PreferenceRow& row : kPreferenceRows) rows_.push_back(RowText(row, settings_));
    Select(remembered_);
    if (registry_) keepRecoveryCopies_ = KeepRecoveryCopies(*registry_);
}

// Flips the dialog's copy first and then writes that value to the registry; without a registry
// there is nothing to flip.
void PreferencesDialog::FlipKeepRecoveryCopies() {
    if (!registry_) return;
    keepRecoveryCopies_ = !keepRecoveryCopies_;
    SetKeepRecoveryCopies(*registry_, keepRecoveryCopies_);
}

// A row out of range clears the selection instead of being clamped: with 17 rows, 16 selects the
// last and 17 gives -1.
void PreferencesDialog::Select(int row) {
    selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void PreferencesDialog::Flip() {
    if (selected_ < 0) return;
    // Written through the caller's reference, and only on a flip, so merely moving the selection
    // is not remembered.
    remembered_ = selected_;
    const PreferenceRow& row = kPreferenceRows[static_cast<std::size_t>(selected_)];
    std::uint8_t& byte = settings_.*row.field;
    // Any non-zero byte shows as "Yes", so a stored 5 becomes 0 here and the next flip makes it 1,
    // not 5 again.
    byte = byte ? 0 : 1;
    // rows_ holds finished text, so the row must be rebuilt after its byte has changed.
    rows_[static_cast<std::size_t>(selected_)] = RowText(row, settings_);
}

void AddPreferencesCommands(CommandTable& table, AppContext& context) {
    // The remembered row lives for the run, not in the Settings record.
    auto remembered = std::make_shared<int>(0);
    // The handler shares ownership of the remembered row, so copies of it use the same number,
    // which starts at the first row. The context is captured by reference and must outlive the
    // table's use of the command.
    table.Add("preferences", cmd::kPreferences, [&context, remembered](cmd::Id) {
        PreferencesDialog dialog(context.state.settings, *remembered, &context.services.registry);
        // The result is not needed: each flip has already changed the settings, so there is
        // nothing to apply or undo on closing.
        context.services.ui.Run(dialog);
        return 0;
    });
}

}  // namespace vemlo
