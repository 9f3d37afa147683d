// The primary selection of the component (X11): mime data that holds no text. The text of
// the editor's selection, as it is at that moment, is made only when some program asks for
// the selection's formats or data, so that selecting a large text (Ctrl+A, Shift+arrows)
// copies nothing.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QsciScintillaBase;

namespace vemlo::qsci {

// Mime data whose formats and data are those of the mime data `make` returns. It is made
// when its formats or data are first asked for, and kept until control returns to the
// event loop (one request for a selection asks for its formats, then for its data), so that
// each later request makes it anew; the formats are those of the first one made. Once
// `source` is gone, `make` is not called: there are no formats and no data.
class DeferredMimeData : public QMimeData {
public:
    using Make = std::function<QMimeData*()>;  // a new object, owned by the caller
    DeferredMimeData(QObject* source, Make make);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // What `make` returns now, or null once `source` is gone.
    const QMimeData* Made() const;

    QPointer<QObject> source_;
    Make make_;
    mutable std::optional<QStringList> formats_;
    mutable std::unique_ptr<QMimeData> made_;  // until control returns to the event loop
};

// The mime data the editor puts in the primary selection: a DeferredMimeData that makes, of
// the editor's selection, what the editor gives for a copy of it (its toMimeData).
QMimeData* SelectionMimeData(QsciScintillaBase* editor);

}  // namespace vemlo::qsci
