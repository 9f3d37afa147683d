// The primary selection's mime data, made when asked for (vemlo_selection.h).
#include "vemlo_selection.h"

#include <memory>

#include "Qsci/qsciscintillabase.h"
#include "ScintillaQt.h"

namespace vemlo::qsci {

namespace {

// QMimeData::retrieveData of another object (it is protected).
struct Retrieve : QMimeData {
    static QVariant From(const QMimeData& mime, const QString& mimeType, QMetaType type) {
        return (mime.*(&Retrieve::retrieveData))(mimeType, type);
    }
};

}  // namespace

DeferredMimeData::DeferredMimeData(QObject* source, Make make)
    : source_(source), make_(std::move(make)) {}

QStringList DeferredMimeData::formats() const {
    if (!formats_) {
        if (!source_) return {};
        const std::unique_ptr<QMimeData> made(make_());
        formats_ = made ? made->formats() : QStringList();
    }
    return *formats_;
}

bool DeferredMimeData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant DeferredMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!source_) return {};
    const std::unique_ptr<QMimeData> made(make_());
    if (!made) return {};
    if (!formats_) formats_ = made->formats();
    return Retrieve::From(*made, mimeType, type);
}

QMimeData* SelectionMimeData(QsciScintillaBase* editor) {
    return QsciScintillaQt::primarySelectionData(editor);
}

}  // namespace vemlo::qsci
