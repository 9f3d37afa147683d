// The program's file dialog over Qt's own.
#include "platform/file_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

namespace vemlo {

QStringList TypedFileNames(const QString& text) {
    if (!text.contains(QLatin1Char('"'))) return text.isEmpty() ? QStringList() : QStringList{text};
    QStringList names;
    QString word;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            if (quoted || !word.isEmpty()) names << word;
            word.clear();
            quoted = !quoted;
        } else if (!quoted && c.isSpace()) {
            if (!word.isEmpty()) names << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) names << word;
    names.removeAll(QString());
    return names;
}

QIcon NameOnlyIconProvider::icon(IconType type) const {
    return QFileIconProvider::icon(type);  // the style's icons, read from no file
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    const QString themed =
        mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).iconName();
    const QIcon found = QIcon::fromTheme(themed);
    return found.isNull() ? icon(File) : found;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    // Folders, drives, links and devices are told by their status alone.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime =
        mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

NameOnlyIconProvider& NameOnlyIcons() {
    static auto* provider = new NameOnlyIconProvider;  // never destroyed: see the header
    return *provider;
}

namespace {
QLineEdit* NameField(const QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}
QAbstractButton* OkButton(const QFileDialog& dialog) {
    const auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box) return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
    return nullptr;
}
// The text the dialog puts in the name field for files picked in the list: their names,
// each quoted when there are several (folders are left out).
QString ShownSelection(const QStringList& selected) {
    QStringList names;
    for (const QString& path : selected) {
        const QFileInfo info(path);
        if (!info.isDir()) names << info.fileName();
    }
    if (names.size() > 1)
        for (QString& name : names) name = QLatin1Char('"') + name + QLatin1Char('"');
    return names.join(QLatin1Char(' '));
}
}  // namespace

FileDialog::FileDialog(QWidget* owner, bool severalFiles)
    : QFileDialog(owner), severalFiles_(severalFiles) {
    // Set before anything else, and before the first listing reaches the model (its
    // results come through the event loop).
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&NameOnlyIcons());
    setOption(QFileDialog::DontUseCustomDirectoryIcons);
    if (!severalFiles_) return;
    QLineEdit* field = NameField(*this);
    if (!field) return;
    field->installEventFilter(this);
    // After the dialog's own check of the text (connected first, so run first). The button
    // is looked up each time: setting the accept mode makes a new one.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        QAbstractButton* ok = OkButton(*this);
        if (ok && !text.trimmed().isEmpty()) ok->setEnabled(true);
    });
}

void FileDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    // The button as shown; the dialog disables it again whenever the list changes.
    if (QAbstractButton* ok = OkButton(*this); severalFiles_ && ok) ok->installEventFilter(this);
}

QString FileDialog::FullName(const QString& typed) const {
    QString name = typed;
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
        name = QDir::homePath() + name.mid(1);
    return QDir::cleanPath(directory().absoluteFilePath(name));
}

void FileDialog::accept() {
    if (!severalFiles_) {
        QFileDialog::accept();
        return;
    }
    QLineEdit* field = NameField(*this);
    const QString text = field ? field->text() : QString();
    const QStringList selected = selectedFiles();
    QStringList names;
    const auto add = [&names](const QString& name) {
        if (!names.contains(name)) names << name;
    };
    // The name field says what the user chose, whatever the list shows selected (a name
    // typed but hidden or missing in the list is still chosen), unless it holds just what
    // the dialog wrote there for files picked in the list (their names may hold quotes).
    if (text != ShownSelection(selected))
        for (const QString& typed : TypedFileNames(text)) add(FullName(typed));
    for (const QString& name : selected) add(QDir::cleanPath(name));
    if (names.isEmpty()) return;
    // A folder among them is entered instead, as the dialog always does.
    for (const QString& name : names) {
        if (QFileInfo(name).isDir()) {
            setDirectory(name);
            if (field) field->clear();
            return;
        }
    }
    chosen_ = names;
    QDialog::accept();
}

bool FileDialog::eventFilter(QObject* watched, QEvent* event) {
    const auto typed = [this] {
        const QLineEdit* field = NameField(*this);
        return field && !field->text().trimmed().isEmpty();
    };
    if (event->type() == QEvent::EnabledChange && watched == OkButton(*this)) {
        // Qt's dialog takes only names it lists; every typed name counts here.
        auto* ok = static_cast<QAbstractButton*>(watched);
        if (!ok->isEnabled() && typed()) ok->setEnabled(true);
    } else if (event->type() == QEvent::KeyPress && watched == NameField(*this)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && typed()) {
            accept();
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

}  // namespace vemlo
