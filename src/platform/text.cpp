// Locale-dependent text conversion.
#include "platform/text.h"

#include <dirent.h>
#include <langinfo.h>
#include <sys/stat.h>

#include <QFile>
#include <cstring>

namespace vemlo {

// Asks the C library once and keeps the answer for the run, so the program's locale must be set
// before the first call; a later change is not noticed. DecodeText and EncodeText both follow this
// answer and so stay a matching pair.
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

// Reverses DecodeText for valid text. In a Latin-1 locale, characters above U+00FF have no byte
// and are lost.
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

bool ExistingFileNameBytes(const QString& shown, std::string* bytes) {
    const std::string direct = EncodeFileName(shown);
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name.
    if (::lstat(direct.c_str(), &st) == 0) {
        *bytes = direct;
        return true;
    }
    const qsizetype slash = shown.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return false;
    const QString name = shown.mid(slash + 1);
    std::string folder = "/";
    // The folder may itself hold undecodable bytes, so it is resolved first, by recursion. For
    // "/a/b/c" that means "/a/b", then "/a" if need be, each level first trying the direct
    // encoding. A slash at 0 ends the climb with the folder "/".
    if (slash > 0 && !ExistingFileNameBytes(shown.left(slash), &folder)) return false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    int found = 0;
    std::string entry;
    while (const dirent* e = ::readdir(dir)) {
        if (DecodeFileName(e->d_name) == name) {
            entry = e->d_name;
            ++found;
        }
    }
    ::closedir(dir);
    // With two entries that show alike, picking one could name the wrong file, so the scan counts
    // matches instead of stopping at the first.
    if (found != 1) return false;
    *bytes = (folder == "/" ? std::string() : folder) + "/" + entry;
    return true;
}

}  // namespace vemlo
