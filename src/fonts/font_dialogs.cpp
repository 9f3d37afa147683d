// The font and colour dialogs: the models' rules and their Qt views.
#include "fonts/font_dialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fonts/fonts.h"

namespace vemlo {

namespace {
// Red sits in the lowest byte: 0x000080 gives (128, 0, 0), the Maroon of the table below. The top
// byte is ignored.
QColor ToQColor(std::uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// The inverse packing, red lowest. The top byte comes out zero, so the alpha of the QColor is
// dropped.
std::uint32_t FromQColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

// The text colours the font dialog offers, 0x00BBGGRR.
constexpr struct {
    const char* name;
    std::uint32_t color;
} kTextColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

QIcon Swatch(std::uint32_t color) {
    QPixmap pixmap(24, 12);
    pixmap.fill(ToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the given width and height, so 23 by 11 frames
    // the whole 24 by 12 pixmap.
    painter.drawRect(0, 0, 23, 11);
    return QIcon(pixmap);
}

// The colour choice of the font dialog's effects group: the sixteen colours, and the
// record's own colour first when it is none of them. Each item's data is its colour.
QComboBox* AddColorChoice(QFontDialog& dialog, std::uint32_t color) {
    // Created without a parent: the layout it joins below hands it to the widget that layout
    // manages, which then deletes it.
    auto* combo = new QComboBox;
    combo->setObjectName("fontColor");
    bool listed = false;
    // Only the low 24 bits are compared, so 0x010000FF still counts as Red.
    for (const auto& c : kTextColors) listed |= c.color == (color & 0xFFFFFF);
    if (!listed)
        combo->addItem(Swatch(color), QStringLiteral("Custom"), QVariant::fromValue(color));
    for (const auto& c : kTextColors)
        combo->addItem(Swatch(c.color), QString::fromLatin1(c.name), QVariant::fromValue(c.color));
    // The lookup must use the value the item was stored with: the masked colour for a listed one,
    // the unmasked colour for the Custom item.
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(listed ? color & 0xFFFFFF : color)));
    // The sample shows the text in the colour chosen.
    QLineEdit* sample = nullptr;
    // The sample field is found by the title of its group, without the mnemonic mark. With no such
    // title, as in a translated dialog, sample stays null and the colour is simply not previewed.
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (box->title().remove('&') == QStringLiteral("Sample"))
            sample = box->findChild<QLineEdit*>();
    const auto showColor = [combo, sample] {
        if (!sample) return;
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Text, ToQColor(combo->currentData().value<std::uint32_t>()));
        sample->setPalette(palette);
    };
    // Called once by hand, since the initial index was set before the signal is connected.
    showColor();
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, showColor);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Color:"));
    label->setBuddy(combo);
    row->addWidget(label);
    row->addWidget(combo, 1);
    // Into the group with underline and strike-out; below everything if Qt's layout is not
    // the one expected.
    QGroupBox* effects = nullptr;
    // Found by title in the same way as the sample; no match leaves it null and leads to the
    // fallbacks.
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
        if (box->title().remove('&') == QStringLiteral("Effects")) effects = box;
    if (auto* group = effects ? qobject_cast<QBoxLayout*>(effects->layout()) : nullptr)
        group->addLayout(row);
    else if (auto* top = qobject_cast<QBoxLayout*>(dialog.layout()))
        top->addLayout(row);
    else
        dialog.layout()->addWidget(combo);
    return combo;
}
}  // namespace

// Heights are twice the tenths of a point: a height of 240 becomes 120 tenths, which is 12 points.
// Weight is reduced to two values here, as the format holds only a bold bit.
FontDialog::FontDialog(const CharFormat& format)
    : pointSizeTenths(format.height / 2),
      weight(format.effects & kCfeBold ? kBoldWeight : kNormalWeight),
      italic(format.effects & kCfeItalic),
      color(format.textColor),
      charSet(format.charSet),
      pitchAndFamily(format.pitchAndFamily) {
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    faceName.assign(format.faceName, strnlen(format.faceName, sizeof format.faceName));
}

// Rounds to the nearest tenth and then limits the range: 10.26 points becomes 103 tenths. Clamping
// comes before the cast, so a huge size cannot overflow the int.
void FontDialog::SetPointSize(double points) {
    const double tenths = std::round(points * 10.0);
    pointSizeTenths = static_cast<int>(std::clamp(tenths, kMinPoints * 10.0, kMaxPoints * 10.0));
}

void FontDialog::StoreInto(CharFormat& format) const {
    format.height = pointSizeTenths * 2;
    // Both bits are set and then cleared where not wanted, which leaves the other effect bits as
    // they were. A weight below kBoldWeight is stored as not bold.
    format.effects |= kCfeBold | kCfeItalic;
    if (weight < kBoldWeight) format.effects &= ~kCfeBold;
    if (!italic) format.effects &= ~kCfeItalic;
    format.charSet = charSet;
    format.pitchAndFamily = pitchAndFamily;
    format.textColor = color;
    SetFaceName(format, faceName);
}

// Shows the dialog from the current fields and writes them back only when it is accepted, so a
// cancel leaves them unchanged.
bool FontDialog::Exec(QWidget* owner) {
    QFont initial = faceName.empty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                     : QFont(QString::fromStdString(faceName));
    // Qt accepts only sizes above zero; with none set, the font keeps its default size.
    if (pointSizeTenths > 0) initial.setPointSizeF(pointSizeTenths / 10.0);
    initial.setWeight(weight >= kBoldWeight ? QFont::Bold : QFont::Normal);
    initial.setItalic(italic);
    // The dialog lists the fonts the window system can show.
    // Qt's own dialog, which a colour choice can join (a desktop's dialog could not).
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(initial);
    QComboBox* colors = AddColorChoice(dialog, color);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Read while the dialog is still alive, because the combo box goes with it.
    color = colors->currentData().value<std::uint32_t>();
    const QFont font = dialog.selectedFont();
    faceName = font.family().toStdString();
    // Qt gives -1 as the point size of a font sized in pixels; the earlier size is then kept.
    SetPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : pointSizeTenths / 10.0);
    weight = font.weight();
    italic = font.italic();
    underline = font.underline();
    strikeOut = font.strikeOut();
    pitchAndFamily = PitchAndFamilyOf(font);
    return true;
}

bool ColorDialog::Exec(QWidget* owner) {
    // Custom colours start black at every showing.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));
    QColorDialog dialog(ToQColor(color), owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    color = FromQColor(dialog.selectedColor());
    return true;
}

// The dialog works on its own copy of the values, and format is written only after acceptance;
// false means it is untouched.
bool ChooseFont(Ui& ui, CharFormat& format) {
    FontDialog dialog(format);
    if (!ui.Run(dialog)) return false;
    dialog.StoreInto(format);
    return true;
}

// Follows the same rule as ChooseFont: color changes only when the result is true.
bool ChooseColor(Ui& ui, std::uint32_t& color) {
    ColorDialog dialog(color);
    if (!ui.Run(dialog)) return false;
    color = dialog.color;
    return true;
}

}  // namespace vemlo
