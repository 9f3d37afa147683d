// The Qt view of the Find and Replace dialog: a modeless dialog that copies its fields and
// boxes into the model as the user changes them and turns each button into the model's call.
// The text fields hold any bytes: in a UTF-8 locale a byte that is not part of valid UTF-8
// shows as a private-use character and comes back as the same byte, and pasting takes the
// clipboard's raw bytes.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/clipboard.h"
#include "platform/text.h"
#include "search/find_dialog.h"

namespace vemlo {

namespace {

// Bytes 0x80-0xFF that are not valid UTF-8 show as U+F780-U+F7FF.
constexpr char16_t kRawByteBase = 0xF700;

QString BytesToField(std::string_view bytes) {
    if (!LocaleIsUtf8()) return DecodeText(bytes);
    QString text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells how long its sequence should be. Zero marks a byte that cannot begin
        // one: a continuation byte 0x80-0xBF, 0xC0, 0xC1, or anything from 0xF5.
        std::size_t len = c < 0x80                 ? 1
                          : c >= 0xC2 && c <= 0xDF ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
        if (len > 1 && i + len <= bytes.size()) {
            // Overlong forms and encoded surrogates pass the lead byte test but fail here. A
            // genuine U+FFFD in the text fails too, and is shown as its three bytes EF BF BD,
            // which still come back unchanged.
            const QString decoded =
                QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(len));
            // A valid sequence encodes back to itself.
            if (!decoded.contains(QChar::ReplacementCharacter) &&
                decoded.toUtf8() == QByteArray(bytes.data() + i, static_cast<qsizetype>(len))) {
                text += decoded;
                i += len;
                continue;
            }
        }
        if (len == 1)
            text += QChar(c);
        else
            text += QChar(static_cast<char16_t>(kRawByteBase + c));
        // Only one byte is passed, even when a longer sequence was expected, so the bytes after a
        // bad lead are tried afresh: E2 41 42 becomes U+F7E2, then A and B.
        ++i;
    }
    return text;
}

std::string FieldToBytes(const QString& text) {
    if (!LocaleIsUtf8()) return EncodeText(text);
    std::string bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= kRawByteBase + 0x80 && u <= kRawByteBase + 0xFF) {
            bytes += static_cast<char>(u - kRawByteBase);
            continue;
        }
        // The two halves of a surrogate pair must be encoded together, since neither half has a
        // UTF-8 form alone. The loop's own increment passes the first half and n - 1 the second.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        bytes += text.mid(i, n).toUtf8().toStdString();
        i += n - 1;
    }
    return bytes;
}

// A line of bytes: pasting (keys or the context menu) inserts the clipboard's own bytes.
class ByteField : public QLineEdit {
  public:
    explicit ByteField(QWidget* parent) : QLineEdit(parent) {}
    // Inserting replaces the selection and counts as an edit, so textEdited carries the pasted
    // bytes on to the model.
    void PasteBytes() { insert(BytesToField(ClipboardBytes())); }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The base class must not see this key, or it would paste the clipboard's decoded text
        // instead.
        if (event->matches(QKeySequence::Paste)) {
            PasteBytes();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        // The standard menu's Paste action is found by its object name. Its existing connections
        // go first, or one click would paste twice.
        if (QAction* paste = menu->findChild<QAction*>("edit-paste")) {
            disconnect(paste, &QAction::triggered, nullptr, nullptr);
            connect(paste, &QAction::triggered, this, [this] { PasteBytes(); });
        }
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

// Reads the model's texts and options once, while it is built; from then on changes flow only from
// the widgets to the model. It keeps a reference, so the model must outlive any use of its
// handlers.
class FindDialogView : public QDialog {
  public:
    FindDialogView(FindDialog& model, QWidget* owner)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
          model_(model) {
        setObjectName(model.replace() ? "replacedialog" : "finddialog");
        setWindowTitle(model.replace() ? "Replace" : "Find");
        setModal(false);
        auto* grid = new QGridLayout(this);

        auto* findLabel = new QLabel("Fi&nd what:", this);
        findField_ = Field("findwhat", model.findWhat());
        findLabel->setBuddy(findField_);
        grid->addWidget(findLabel, 0, 0);
        grid->addWidget(findField_, 0, 1);
        int row = 1;
        if (model.replace()) {
            auto* replaceLabel = new QLabel("Re&place with:", this);
            replaceField_ = Field("replacewith", model.replaceWith());
            replaceLabel->setBuddy(replaceField_);
            grid->addWidget(replaceLabel, row, 0);
            grid->addWidget(replaceField_, row, 1);
            ++row;
            // An empty replacement is allowed, so unlike the Find what field this one does not
            // touch the buttons.
            connect(replaceField_, &QLineEdit::textEdited, this,
                    [this](const QString& text) { model_.SetReplaceWith(FieldToBytes(text)); });
        }
        auto* wholeWord = new QCheckBox("Match &whole word only", this);
        auto* matchCase = new QCheckBox("Match &case", this);
        wholeWord->setObjectName("wholeword");
        matchCase->setObjectName("matchcase");
        wholeWord->setChecked(model.wholeWord());
        matchCase->setChecked(model.matchCase());
        auto* boxes = new QVBoxLayout;
        boxes->addWidget(wholeWord);
        boxes->addWidget(matchCase);
        grid->addLayout(boxes, row, 0, 1, 2);
        connect(wholeWord, &QCheckBox::toggled, this, [this](bool on) { model_.SetWholeWord(on); });
        connect(matchCase, &QCheckBox::toggled, this, [this](bool on) { model_.SetMatchCase(on); });

        auto* buttons = new QVBoxLayout;
        findNext_ = Button(buttons, "&Find Next", "findnext", [this] { model_.FindNext(); });
        findNext_->setDefault(true);
        if (model.replace()) {
            replace_ = Button(buttons, "&Replace", "replace", [this] { model_.Replace(); });
            replaceAll_ =
                Button(buttons, "Replace &All", "replaceall", [this] { model_.ReplaceAll(); });
        }
        Button(buttons, "Cancel", "cancel", [this] { reject(); });
        buttons->addStretch();
        // The column spans every row used on the left: row + 1 is 2 for Find and 3 for Replace.
        grid->addLayout(buttons, 0, 2, row + 1, 1);

        connect(findField_, &QLineEdit::textEdited, this, [this](const QString& text) {
            model_.SetFindWhat(FieldToBytes(text));
            UpdateButtons();
        });
        // Needs the buttons to exist already. Filling the field with setText sends no textEdited,
        // so the starting state has to be set here.
        UpdateButtons();
        findField_->selectAll();
        findField_->setFocus();
    }

    // Esc and the close button: the dialog stays until the owner takes it down.
    void reject() override { model_.Cancel(); }
    // Ignoring the event keeps the window up. Cancel then notifies the owner, which decides when
    // to hide it.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        model_.Cancel();
    }

  private:
    ByteField* Field(const char* name, const std::string& bytes) {
        auto* field = new ByteField(this);
        field->setObjectName(name);
        field->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
        // This limit counts UTF-16 units, while the model's counts bytes: 79 two-byte letters fit
        // here as 158 bytes, and the model keeps the first 79.
        field->setMaxLength(static_cast<int>(kFindTextLimit));
        field->setText(BytesToField(bytes));
        return field;
    }
    template <typename Fn>
    QPushButton* Button(QVBoxLayout* column, const char* text, const char* name, Fn press) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        // A button with the focus takes Enter; elsewhere Enter is Find Next.
        button->setAutoDefault(true);
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, press);
        return button;
    }
    void UpdateButtons() {
        const bool can = model_.CanSearch();
        // In the Find dialog the two replace buttons stay null. Cancel is not in the list, so it
        // works without a text.
        for (QPushButton* b : {findNext_, replace_, replaceAll_})
            if (b) b->setEnabled(can);
    }

    FindDialog& model_;
    ByteField* findField_ = nullptr;
    ByteField* replaceField_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* replace_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
};

}  // namespace

// A repeated call brings the existing view forward. The QPointer turns null if the owner widget
// destroys its child, and a new view is then built.
void FindDialog::Show(QWidget* owner) {
    if (!view_) view_ = new FindDialogView(*this, owner);
    view_->show();
    view_->raise();
    view_->activateWindow();
}

// Cancel notifies the owner from inside the view's own click or close handler, so deletion waits
// for the event loop rather than destroying an object still in use. Clearing the pointer makes a
// later Show build a new view from the model.
void FindDialog::Hide() {
    if (!view_) return;
    view_->hide();
    view_->deleteLater();
    view_ = nullptr;
}

}  // namespace vemlo
