// Program starts through QProcess, with argument vectors.
#include "platform/shell.h"

#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <string_view>

#include "platform/errors.h"
#include "platform/text.h"

namespace vemlo {

bool QtShell::Open(const std::string& target) {
    const std::string opener = FindProgramOnPath({"xdg-open"});
    if (opener.empty()) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    return Run(opener, {target});
}

bool QtShell::Run(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << DecodeFileName(a);
    if (!QProcess::startDetached(DecodeFileName(program), list)) {
        const bool named = program.find('/') != std::string::npos;
        SetLastError(named && access(program.c_str(), F_OK) == 0 ? kErrorAccessDenied
                                                                 : kErrorFileNotFound);
        return false;
    }
    SetLastError(kErrorSuccess);
    return true;
}

bool QtShell::Print(const std::string& file) {
    const std::string lp = FindProgramOnPath({"lp"});
    if (lp.empty()) {
        SetLastError(kErrorNoAssociation);
        return false;
    }
    return Run(lp, {file});
}

std::string FindProgramOnPath(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : names) {
        std::size_t start = 0;
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string_view::npos) end = dirs.size();
            std::string dir(dirs.substr(start, end - start));
            if (dir.empty()) dir = ".";
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return {};
}

}  // namespace vemlo
