// Locale-dependent text conversion.
#include "platform/text.h"

#include <langinfo.h>

#include <QFile>
#include <cstring>

namespace vemlo {

bool LocaleIsUtf8() {
    static const bool utf8 = [] {
        const char* cs = nl_langinfo(CODESET);
        return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
    }();
    return utf8;
}

QString DecodeText(std::string_view bytes) {
    const auto n = static_cast<qsizetype>(bytes.size());
    return LocaleIsUtf8() ? QString::fromUtf8(bytes.data(), n)
                          : QString::fromLatin1(bytes.data(), n);
}

std::string EncodeText(const QString& text) {
    const QByteArray b = LocaleIsUtf8() ? text.toUtf8() : text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString DecodeFileName(std::string_view name) {
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string EncodeFileName(const QString& name) {
    const QByteArray b = QFile::encodeName(name);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace vemlo
