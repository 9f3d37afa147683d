// The font and colour dialogs behind their models: what each shows, what the user picks, and
// how a pick goes back into a CHARFORMAT record or a colour.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui.h"
#include "settings/settings_record.h"

namespace vemlo {

// The font dialog over one record. The fields start from the record (a size of
// yHeight / 2 tenths of a point, bold from the bold bit, ...) and hold the user's pick.
class FontDialog : public Dialog {
  public:
    // The sizes the dialog offers, in points.
    static constexpr int kMinPoints = 1, kMaxPoints = 1638;
    static constexpr int kBoldWeight = 700, kNormalWeight = 400;

    explicit FontDialog(const CharFormat& format);
    std::string_view Kind() const override { return "Font dialog"; }
    bool Exec(QWidget* owner) override;

    // A size as picked, kept within kMinPoints..kMaxPoints.
    void SetPointSize(double points);
    // Writes the pick into the record: yHeight from the size (tenths of a point × 2), the
    // bold and italic bits set and cleared by weight and slant (other bits kept), colour,
    // character set, pitch and family, face. Size, mask and offset stay.
    void StoreInto(CharFormat& format) const;

    std::string faceName;     // UTF-8, at most 31 bytes are kept
    int pointSizeTenths = 0;  // tenths of a point
    int weight = kNormalWeight;
    bool italic = false;
    bool underline = false;   // shown in the dialog, never stored
    bool strikeOut = false;   // shown in the dialog, never stored
    std::uint32_t color = 0;  // 0x00BBGGRR
    std::uint8_t charSet = 0;
    std::uint8_t pitchAndFamily = 0;
};

// The colour dialog: starts at `color` and holds the pick. No custom colours are kept from
// one showing to the next.
class ColorDialog : public Dialog {
  public:
    explicit ColorDialog(std::uint32_t initial) : color(initial) {}
    std::string_view Kind() const override { return "Colour dialog"; }
    bool Exec(QWidget* owner) override;

    std::uint32_t color;  // 0x00BBGGRR
};

// Choose font: edits the record in place; false (record untouched) when cancelled.
bool ChooseFont(Ui& ui, CharFormat& format);
// Choose colour: edits the colour in place; false (colour untouched) when cancelled.
bool ChooseColor(Ui& ui, std::uint32_t& color);

}  // namespace vemlo
