// Font descriptions to Qt and Scintilla styles.
#include "fonts/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cstring>

#include "core/app_state.h"
#include "platform/edit_control.h"

namespace vemlo {

void SetFaceName(CharFormat& format, std::string_view face) {
    std::size_t n = std::min(face.size(), sizeof format.faceName - 1);
    // Never end inside a UTF-8 sequence: back up to the start of the cut character.
    if (n < face.size())
        while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
    std::memset(format.faceName, 0, sizeof format.faceName);
    std::memcpy(format.faceName, face.data(), n);
}

std::uint8_t PitchAndFamilyOf(const QFont& font) {
    // Measured: the font database does not flag every fixed-pitch face as such.
    const QFontMetrics m(font);
    return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W'))
               ? kFixedPitchFamily
               : kVariablePitchFamily;
}

CharFormat CharFormatFromFont(const QFont& font) {
    CharFormat f{};
    f.size = sizeof(CharFormat);
    f.mask = 0xFFFFFFFFu;
    f.effects = kCfeAutoColor | (font.bold() ? kCfeBold : 0) | (font.italic() ? kCfeItalic : 0) |
                (font.underline() ? kCfeUnderline : 0) | (font.strikeOut() ? kCfeStrikeout : 0);
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    f.height = static_cast<std::int32_t>(points * 20.0 + 0.5);
    f.pitchAndFamily = PitchAndFamilyOf(font);
    // The face the system resolved (a generic name such as "monospace" names no face).
    SetFaceName(f, QFontInfo(font).family().toUtf8().toStdString());
    return f;
}

QFont FontFromCharFormat(const CharFormat& format) {
    char face[sizeof format.faceName + 1] = {};
    std::memcpy(face, format.faceName, sizeof format.faceName);
    // A description without a face (a record stored without fonts) shows the fixed font.
    QFont font = face[0] ? QFont(QString::fromUtf8(face))
                         : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (format.height > 0) font.setPointSizeF(format.height / 20.0);
    font.setBold(format.effects & kCfeBold);
    font.setItalic(format.effects & kCfeItalic);
    font.setUnderline(format.effects & kCfeUnderline);
    font.setStrikeOut(format.effects & kCfeStrikeout);
    if ((format.pitchAndFamily & 0x3) == 1) font.setStyleHint(QFont::Monospace);
    return font;
}

void ApplyCharFormat(EditControl& edit, const CharFormat& format) {
    const QFont font = FontFromCharFormat(format);
    EditControl::TextStyle style;
    style.face = font.family().toStdString();
    style.sizeHundredths = static_cast<long>(font.pointSizeF() * 100);
    style.bold = font.bold();
    style.italic = font.italic();
    style.underline = font.underline();
    style.color = (format.effects & kCfeAutoColor) ? 0 : format.textColor;
    // Only what differs is set: every style change makes the component lay out (and, with
    // word wrap, wrap) the whole text again, which takes seconds for a long document.
    edit.SetTextStyle(style);
}

void ApplyFont(AppContext& context) {
    const ModeHold applying(context.state.fontApply);
    const SettingsRecord& s = context.state.settings;
    ApplyCharFormat(context.edit, s.activeFont ? s.font2 : s.font1);
}

void SetEditBackground(EditControl& edit, std::uint32_t color) {
    edit.SetBackground(color);
}

}  // namespace vemlo
