// The Qt views of the Argument box and the Small box: sizes in dialog units of the fixed
// font at 10 points, the fields cut at their limits, the box placed at the pointer.
#include <QCursor>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/dialog_units.h"
#include "core/prompts.h"
#include "platform/text.h"
#include "platform/window_caption.h"
#include "transform/wipe.h"

namespace vemlo {

namespace {
QFont PromptFont() {
    QFont font("Courier", 10);
    font.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    return font;
}

QLineEdit* Field(QWidget* parent, const QFont& font, int limit) {
    auto* field = new QLineEdit(parent);
    field->setFont(font);
    field->setMaxLength(limit);
    field->setFrame(true);
    return field;
}

void WipeField(QLineEdit* field) {
    // Overwrite what Qt shows before the field goes: it may have held a passphrase.
    field->setText(QString(field->text().size(), QChar(' ')));
    field->clear();
}
}  // namespace

namespace {
// The keyboard goes back to the owner's window when a box closes, window manager or not.
void GiveBackFocus(QWidget* owner) {
    if (owner) owner->window()->activateWindow();
}
}  // namespace

void PlaceAtCursor(QWidget* dialog) {
    dialog->move(QCursor::pos());
    dialog->show();
    // On top and with the keyboard, also where no window manager hands the focus over.
    dialog->raise();
    dialog->activateWindow();
}

bool ArgumentBox::Exec(QWidget* owner) {
    const QFont font = PromptFont();
    const DialogUnits du(font);
    QDialog dialog(owner, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    dialog.setObjectName("argbox");
    dialog.setFont(font);
    if (record().caption.empty())
        ShowNoCaption(&dialog);
    else
        dialog.setWindowTitle(DecodeText(record().caption));
    dialog.setFixedSize(du.Size(157, 28));
    QLineEdit* fields[2] = {Field(&dialog, font, kArgumentLimit),
                            Field(&dialog, font, kArgumentLimit)};
    fields[0]->setObjectName("field101");
    fields[1]->setObjectName("field102");
    fields[0]->setGeometry(du.Rect(1, 1, 140, 12));
    fields[1]->setGeometry(du.Rect(1, 15, 140, 12));
    auto* ok = new QPushButton("OK", &dialog);
    ok->setGeometry(du.Rect(143, 1, 13, 25));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    for (int i = 0; i < 2; ++i) {
        const QString text = DecodeText(field(i));
        fields[i]->setMaxLength(std::max<int>(kArgumentLimit, static_cast<int>(text.size())));
        fields[i]->setText(text);
        if (masked(i)) {
            fields[i]->setEchoMode(QLineEdit::Password);
            fields[i]->setStyleSheet("lineedit-password-character: 42;");  // '*' per character
        }
        fields[i]->setReadOnly(readOnly(i));
    }
    // The fields have no labels: a screen reader hears which field it is and the caption.
    const QString caption = DecodeText(record().caption);
    dialog.setAccessibleName(caption.isEmpty() ? QStringLiteral("Argument box") : caption);
    const bool passphrase = masked(0) && masked(1);
    fields[0]->setAccessibleName(passphrase ? "Passphrase" : "First argument");
    fields[1]->setAccessibleName(passphrase ? "Passphrase again" : "Second argument");
    for (QLineEdit* f : fields) f->setAccessibleDescription(caption);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    fields[0]->selectAll();
    fields[0]->setFocus();
    dialog.setModal(true);  // before it shows: exec() cannot make a shown window modal
    PlaceAtCursor(&dialog);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    GiveBackFocus(owner);
    if (confirmed) {
        for (int i = 0; i < 2; ++i) {
            std::string bytes = EncodeText(fields[i]->text());
            SetField(i, bytes);
            WipeBytes(bytes.data(), bytes.size());
        }
        Confirm();
    }
    for (QLineEdit* f : fields) WipeField(f);
    return confirmed;
}

bool SmallBox::Exec(QWidget* owner) {
    const QFont font = PromptFont();
    const DialogUnits du(font);
    QDialog dialog(owner, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setObjectName("smallbox");
    ShowNoCaption(&dialog);
    dialog.setFont(font);
    dialog.setFixedSize(du.Size(50, 14));
    QLineEdit* field = Field(&dialog, font, kSmallBoxLimit);
    field->setObjectName("field106");
    field->setGeometry(du.Rect(1, 1, 48, 12));
    // The box shows no text: a screen reader hears what it asks from these.
    const QString name = DecodeText(prompt().name), description = DecodeText(prompt().description);
    dialog.setAccessibleName(name);
    dialog.setAccessibleDescription(description);
    field->setAccessibleName(name);
    field->setAccessibleDescription(description);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    field->setFocus();
    dialog.setModal(true);  // before it shows: exec() cannot make a shown window modal
    PlaceAtCursor(&dialog);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    GiveBackFocus(owner);
    if (confirmed) {
        SetField(EncodeText(field->text()));
        Confirm();
    }
    return confirmed;
}

}  // namespace vemlo
