// The font and colour dialogs: the models' rules and their Qt views.
#include "tools/font_dialogs.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/fonts.h"

namespace vemlo {

namespace {
// Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is ignored.
QColor ToQColor(std::uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
std::uint32_t FromQColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}
}  // namespace

// The format's height is in twentieths of a point, so half of it is tenths: 200 becomes 100, which
// is 10 points.
FontDialog::FontDialog(const CharFormat& format)
    : pointSizeTenths(format.height / 2),
      weight(format.effects & kCfeBold ? kBoldWeight : kNormalWeight),
      italic(format.effects & kCfeItalic),
      color(format.textColor),
      charSet(format.charSet),
      pitchAndFamily(format.pitchAndFamily) {
    // The length is bounded by the array, so a name that fills it with no terminating zero is
    // still read correctly.
    faceName.assign(format.faceName, strnlen(format.faceName, sizeof format.faceName));
}

// Rounds to a tenth before limiting the range: 10.26 points becomes 103, which StoreInto writes as
// height 206.
void FontDialog::SetPointSize(double points) {
    const double tenths = std::round(points * 10.0);
    pointSizeTenths = static_cast<int>(std::clamp(tenths, kMinPoints * 10.0, kMaxPoints * 10.0));
}

// Sets the bold and italic bits, then clears those that do not apply; the other effect bits keep
// their values.
void FontDialog::StoreInto(CharFormat& format) const {
    format.height = pointSizeTenths * 2;
    format.effects |= kCfeBold | kCfeItalic;
    if (weight < kBoldWeight) format.effects &= ~kCfeBold;
    if (!italic) format.effects &= ~kCfeItalic;
    format.charSet = charSet;
    format.pitchAndFamily = pitchAndFamily;
    format.textColor = color;
    SetFaceName(format, faceName);
}

// The fields change only after the dialog is accepted, so cancelling leaves them as they were.
bool FontDialog::Exec(QWidget* owner) {
    QFont initial = faceName.empty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                     : QFont(QString::fromStdString(faceName));
    // A size of 0 is skipped, as Qt accepts only positive point sizes; the font then keeps its
    // default.
    if (pointSizeTenths > 0) initial.setPointSizeF(pointSizeTenths / 10.0);
    initial.setWeight(weight >= kBoldWeight ? QFont::Bold : QFont::Normal);
    initial.setItalic(italic);
    // The dialog lists the fonts the window system can show.
    QFontDialog dialog(initial, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont font = dialog.selectedFont();
    faceName = font.family().toStdString();
    // pointSizeF() is -1 for a font sized in pixels; the earlier size is used then.
    SetPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : pointSizeTenths / 10.0);
    weight = font.weight();
    italic = font.italic();
    underline = font.underline();
    strikeOut = font.strikeOut();
    pitchAndFamily = PitchAndFamilyOf(font);
    return true;
}

// Qt keeps custom colours for the whole process, so they are reset before the dialog is built.
bool ColorDialog::Exec(QWidget* owner) {
    // Custom colours start black at every showing.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));
    QColorDialog dialog(ToQColor(color), owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    color = FromQColor(dialog.selectedColor());
    return true;
}

// Works on a copy taken from the format, which is written only when Run returns true.
bool ChooseFont(Ui& ui, CharFormat& format) {
    FontDialog dialog(format);
    if (!ui.Run(dialog)) return false;
    dialog.StoreInto(format);
    return true;
}

bool ChooseColor(Ui& ui, std::uint32_t& color) {
    ColorDialog dialog(color);
    if (!ui.Run(dialog)) return false;
    color = dialog.color;
    return true;
}

}  // namespace vemlo
