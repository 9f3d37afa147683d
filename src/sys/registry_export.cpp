// The registry editor's export text of a key: "Windows Registry Editor Version 5.00", the key
// and the keys below it in order, each value as a string or as hex bytes wrapped like the
// registry editor's own.
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "sys/registry.h"
#include "sys/registry_db.h"

namespace vemlo {

using registry_db::CheckArguments;
using registry_db::KeyExists;
using registry_db::Read;
using registry_db::Statement;

namespace {

// The key and every key below it, parents before children, siblings in order.
std::vector<std::string> SortedSubtree(std::vector<std::string> keys) {
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        // Compare part by part, so "A\\B" follows "A" before "A B" does.
        std::string pa = a, pb = b;
        std::replace(pa.begin(), pa.end(), '\\', '\x01');
        std::replace(pb.begin(), pb.end(), '\\', '\x01');
        return pa < pb;
    });
    return keys;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    out += '"';
}

// "name"=hex:01,02,... wrapped like the registry editor: a line ends with ",\" once it
// reaches 77 characters and the next one starts with two blanks.
void AppendHex(std::string& out, std::size_t lineStart, std::uint32_t type, std::string_view data) {
    static const char kDigits[] = "0123456789abcdef";
    if (type == kRegBinary) {
        out += "hex:";
    } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
        out += prefix;
    }
    std::size_t lineLength = out.size() - lineStart;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
        if (i + 1 == data.size()) break;
        out += ',';
        lineLength += 3;
        if (lineLength >= 77) {
            out += "\\\r\n  ";
            lineLength = 2;
        }
    }
}

void AppendValue(std::string& out, std::string_view name, std::uint32_t type,
                 std::string_view data) {
    const std::size_t lineStart = out.size();
    if (name.empty())
        out += '@';
    else
        AppendQuoted(out, name);
    out += '=';
    // A string is written as text when it is one: a single zero byte, at its end.
    const bool plainString = type == kRegSz && !data.empty() && data.back() == '\0' &&
                             data.find('\0') == data.size() - 1;
    if (plainString)
        AppendQuoted(out, data.substr(0, data.size() - 1));
    else
        AppendHex(out, lineStart, type, data);
    out += "\r\n";
}

}  // namespace

std::string Registry::ExportKey(RegistryRoot root, std::string_view subkey) {
    if (!CheckArguments(subkey)) return {};
    const std::string_view rootName = RegistryRootName(root);
    const std::string low = subkey.empty() ? std::string() : std::string(subkey) + '\\';
    const std::string high =
        subkey.empty() ? std::string("\xff") : std::string(subkey) + char('\\' + 1);
    std::string out;
    const bool ok = Read(path_, [&](sqlite3* db) {
        // One read transaction, so the export is one consistent picture.
        int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = KeyExists(db, rootName, subkey);
        std::vector<std::string> keys;
        if (rc == SQLITE_OK) {
            keys.emplace_back(subkey);
            Statement below(db,
                            "SELECT key FROM registry_keys WHERE root = ? AND key >= ? AND "
                            "key < ? AND key <> ''");
            below.Text(1, rootName).Text(2, low).Text(3, high);
            while ((rc = below.Step()) == SQLITE_ROW) keys.push_back(below.ColumnBytes(0));
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK) {
            out = "Windows Registry Editor Version 5.00\r\n\r\n";
            for (const std::string& key : SortedSubtree(std::move(keys))) {
                out += '[';
                out += rootName;
                if (!key.empty()) out += '\\' + key;
                out += "]\r\n";
                Statement values(db,
                                 "SELECT name, type, data FROM registry_values "
                                 "WHERE root = ? AND key = ? ORDER BY rowid");
                values.Text(1, rootName).Text(2, key);
                while ((rc = values.Step()) == SQLITE_ROW)
                    AppendValue(out, values.ColumnBytes(0),
                                static_cast<std::uint32_t>(values.ColumnInt(1)),
                                values.ColumnBytes(2));
                if (rc != SQLITE_DONE) break;
                rc = SQLITE_OK;
                out += "\r\n";
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return rc;
    });
    if (!ok) out.clear();
    return out;
}

}  // namespace vemlo
