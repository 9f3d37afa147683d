// The Preferences list: seventeen yes/no bytes of the Settings record, each flipped at once by
// Enter or a double-click on its row; the row last flipped is selected at the next opening.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/command_table.h"
#include "platform/ui.h"
#include "settings/keep_recovery_copies.h"
#include "settings/settings_record.h"

namespace vemlo {

struct PreferenceRow {
    std::string_view label;
    std::uint8_t SettingsRecord::*field;
};

// The rows, in the list's order. A label ending in "*" takes effect at the next start.
extern const std::array<PreferenceRow, 17> kPreferenceRows;

inline constexpr std::string_view kPreferencesTitle =
    "Press Enter or Double-click  [*req. restart]";

// The dialog's model: the list's rows and selection over the Settings record.
class PreferencesDialog : public Dialog {
  public:
    // `rememberedRow` is the row last flipped, kept by the caller for the run.
    // With a registry, the dialog also shows "Keep recovery copies" below the list: a
    // registry value of its own, not a row of the Settings record.
    PreferencesDialog(SettingsRecord& settings, int& rememberedRow, Registry* registry = nullptr);
    std::string_view Kind() const override { return "Preferences"; }
    bool Exec(QWidget* owner) override;

    // The rows as the list shows them: "label : Yes" or "label : No".
    const std::vector<std::string>& rows() const { return rows_; }
    // The selected row, or -1 for none.
    int selected() const { return selected_; }
    void Select(int row);
    // Enter or a double-click: flips the selected row's byte (non-zero becomes 0, 0 becomes
    // 1), remembers the row and keeps it selected. Nothing happens without a selection.
    void Flip();

    bool showsKeepRecoveryCopies() const { return registry_ != nullptr; }
    bool keepRecoveryCopies() const { return keepRecoveryCopies_; }
    // Its check box clicked: written at once, as a row's flip is.
    void FlipKeepRecoveryCopies();

    static std::string RowText(const PreferenceRow& row, const SettingsRecord& settings);

  private:
    SettingsRecord& settings_;
    int& remembered_;
    std::vector<std::string> rows_;
    int selected_ = -1;
    Registry* registry_ = nullptr;
    bool keepRecoveryCopies_ = true;
};

// The Preferences command.
void AddPreferencesCommands(CommandTable& table, AppContext& context);

}  // namespace vemlo
