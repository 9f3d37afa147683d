// The Open and Save As dialog behind QtUi::ChooseFile: Qt's own dialog (the same on every
// desktop), listing folders without reading the files in them, and for several files giving
// back every name the user chose.
#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStringList>

namespace vemlo {

// The names typed in a file dialog's name field. Without a double quote the whole text is
// one name; with quotes every quoted part is a name, and so is every blank-separated word
// outside them (`plain "b.txt"` is two names). An unclosed quote runs to the end.
QStringList TypedFileNames(const QString& text);

// Icons and type texts from a file's name alone: listing a folder never opens its files (a
// look-up by content would read each one and change its access time).
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

  private:
    QMimeDatabase mimeTypes_;
};
// The one provider every file dialog uses. It lives for the whole run: a dialog's listing
// thread may still ask it while the dialog goes.
NameOnlyIconProvider& NameOnlyIcons();

// The program's file dialog. With several files, OK gives back every name typed in the name
// field (hidden, or not there at all: the caller reports what it cannot do with a name) and
// every file selected in the list, and the OK button takes any typed text.
class FileDialog : public QFileDialog {
  public:
    FileDialog(QWidget* owner, bool severalFiles);

    // After OK: the full names chosen, in the order typed, then any selected only in the list.
    QStringList chosen() const { return chosen_; }

  protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString FullName(const QString& typed) const;

    bool severalFiles_;
    QStringList chosen_;
};

}  // namespace vemlo
