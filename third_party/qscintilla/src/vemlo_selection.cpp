// The primary selection's mime data, made when asked for (vemlo_selection.h).
#include "vemlo_selection.h"

#include <QTimer>
#include <memory>

#include "Qsci/qsciscintillabase.h"
#include "ScintillaQt.h"

namespace vemlo::qsci {

namespace {

// QMimeData::retrieveData of another object (it is protected).
struct Retrieve : QMimeData {
    // Naming the member through Retrieve satisfies protected access, yet the pointer's type
    // belongs to QMimeData, so it works on any such object; the call stays virtual and reaches
    // that object's own override.
    static QVariant From(const QMimeData& mime, const QString& mimeType, QMetaType type) {
        return (mime.*(&Retrieve::retrieveData))(mimeType, type);
    }
};

}  // namespace

DeferredMimeData::DeferredMimeData(QObject* source, Make make)
    : source_(source), make_(std::move(make)) {}

const QMimeData* DeferredMimeData::Made() const {
    if (!source_) {
        made_.reset();
        return nullptr;
    }
    if (!made_) {
        made_.reset(make_());
        // With nothing made, formats_ stays unset and no timer starts, so the next request calls
        // make_ again.
        if (!made_) return nullptr;
        if (!formats_) formats_ = made_->formats();
        // Passing this as context cancels the callback if this object is destroyed first;
        // otherwise it would touch a dead made_.
        QTimer::singleShot(0, this, [this] { made_.reset(); });
    }
    return made_.get();
}

QStringList DeferredMimeData::formats() const {
    // Once known, the formats are answered without making the data again.
    if (!formats_) Made();
    return formats_.value_or(QStringList());
}

bool DeferredMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant DeferredMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    const QMimeData* made = Made();
    return made ? Retrieve::From(*made, mimeType, type) : QVariant();
}

QMimeData* SelectionMimeData(QsciScintillaBase* editor) {
    return QsciScintillaQt::primarySelectionData(editor);
}

}  // namespace vemlo::qsci
