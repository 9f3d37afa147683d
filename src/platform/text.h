// Bytes to screen text and back. Documents, messages and names are bytes; they are decoded
// only to be shown: UTF-8 in a UTF-8 locale, one character per byte (Latin-1) otherwise.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vemlo {

bool LocaleIsUtf8();
QString DecodeText(std::string_view bytes);
std::string EncodeText(const QString& text);
// File names as the file system keeps them (Qt's local 8-bit name encoding).
QString DecodeFileName(std::string_view name);
std::string EncodeFileName(const QString& name);
// The bytes of an existing file's full name as a dialog shows it. A name that is not valid
// in the locale's encoding shows with replacement characters and does not encode back to
// itself: it is found again among its folder's entries by how it shows. False when no
// entry, or more than one, shows as that name.
bool ExistingFileNameBytes(const QString& shown, std::string* bytes);

}  // namespace vemlo
