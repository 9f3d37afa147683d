// The font commands: switch, edit (with Ctrl) and apply the two fonts; choose the background.
#include "fonts/font_commands.h"

#include "fonts/font_dialogs.h"
#include "fonts/fonts.h"
#include "platform/keys.h"

namespace vemlo {

namespace {
// Font 1 or Font 2: with Ctrl held the font is edited first, and a cancelled edit changes
// nothing; otherwise the font becomes the active one and is applied.
void ChooseActiveFont(AppContext& context, std::uint8_t which) {
    SettingsRecord& s = context.state.settings;
    CharFormat& format = which ? s.font2 : s.font1;
    if (context.services.keys.Held().ctrl && !ChooseFont(context.services.ui, format)) return;
    s.activeFont = which;
    ApplyFont(context);
}
}  // namespace

void AddFontCommands(CommandTable& table, AppContext& context) {
    constexpr std::string_view kOwner = "fonts";
    const SettingsRecord& s = context.state.settings;
    // A radio mark on the active one.
    table.Add(kOwner, cmd::kFont1, NoResult([&context] { ChooseActiveFont(context, 0); }),
              CheckedWhen([&s] { return s.activeFont == 0; }));
    table.Add(kOwner, cmd::kFont2, NoResult([&context] { ChooseActiveFont(context, 1); }),
              CheckedWhen([&s] { return s.activeFont != 0; }));
    table.Add(kOwner, cmd::kToggleFont, NoResult([&context] {
                  SettingsRecord& s = context.state.settings;
                  s.activeFont = s.activeFont == 0 ? 1 : 0;
                  ApplyFont(context);
              }));
    table.Add(kOwner, cmd::kBackground, NoResult([&context] {
                  SettingsRecord& s = context.state.settings;
                  if (ChooseColor(context.services.ui, s.backgroundColor)) {
                      SetEditBackground(context.edit, s.backgroundColor);
                      s.flags |= kFlagCustomBackground;
                  }
              }));
}

}  // namespace vemlo
