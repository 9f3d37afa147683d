// The primary selection of the component (X11): mime data that holds no text. The text of
// the editor's selection, as it is at that moment, is made only when some program asks for
// the selection's formats or data, so that selecting a large text (Ctrl+A, Shift+arrows)
// copies nothing.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QsciScintillaBase;

namespace vemlo::qsci {

// Mime data whose formats and data are those of the mime data `make` returns, made anew
// each time data is asked for (and once, the first time, for its formats). Once `source`
// is gone, `make` is not called: there are no formats and no data.
class DeferredMimeData : public QMimeData {
public:
    using Make = std::function<QMimeData*()>;  // a new object, owned by the caller
    DeferredMimeData(QObject* source, Make make);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QPointer<QObject> source_;
    Make make_;
    mutable std::optional<QStringList> formats_;
};

// The mime data the editor puts in the primary selection: a DeferredMimeData that makes, of
// the editor's selection, what the editor gives for a copy of it (its toMimeData).
QMimeData* SelectionMimeData(QsciScintillaBase* editor);

}  // namespace vemlo::qsci
