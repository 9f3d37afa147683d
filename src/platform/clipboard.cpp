// The raw-bytes clipboard over QClipboard.
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/text.h"

namespace vemlo {

namespace {

// Marks a copy of ours, so any instance gets the exact bytes back.
const QString kBytesFormat = QStringLiteral("application/x-vemlo-bytes");
const QString kPlainFormat = QStringLiteral("text/plain");
const QString kUtf8Format = QStringLiteral("text/plain;charset=utf-8");
// The name of the mime data this process puts on the clipboard.
const QString kOwnCopyName = QStringLiteral("vemlo-own-copy");

QByteArray ToByteArray(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// The caller owns the returned object until it hands it on, as SetClipboardBytes does.
QMimeData* MimeDataForBytes(std::string_view bytes) {
    auto* mime = new QMimeData;
    const QByteArray raw = ToByteArray(bytes);
    mime->setData(kBytesFormat, raw);
    mime->setData(kPlainFormat, raw);
    mime->setData(kUtf8Format, DecodeText(bytes).toUtf8());
    return mime;
}

// Our own format is tried first because the text forms pass through a decoding, which need not
// give back the same bytes. On false, *bytes is left as it was.
bool BytesFromMimeData(const QMimeData* mime, std::string* bytes) {
    if (!mime) return false;
    if (mime->hasFormat(kBytesFormat)) {
        const QByteArray raw = mime->data(kBytesFormat);
        bytes->assign(raw.constData(), static_cast<std::size_t>(raw.size()));
        return true;
    }
    if (!mime->hasText()) return false;
    *bytes = EncodeText(mime->text());
    return true;
}

void SetClipboardBytes(std::string_view bytes) {
    QMimeData* mime = MimeDataForBytes(bytes);
    // The object name stays on this process's object and is not among the offered formats. A copy
    // from another instance therefore has our byte format but not this name, which is what
    // ClipboardHoldsOwnCopy relies on.
    mime->setObjectName(kOwnCopyName);
    // The clipboard takes ownership of mime here, so it must not be deleted afterwards.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

bool ClipboardHoldsOwnCopy() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime && mime->objectName() == kOwnCopyName;
}

// The result of BytesFromMimeData can be ignored: when it is false, bytes is still the empty
// string.
std::string ClipboardBytes() {
    std::string bytes;
    BytesFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), &bytes);
    return bytes;
}

bool ClipboardHasText() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime && (mime->hasFormat(kBytesFormat) || mime->hasText());
}

}  // namespace vemlo
