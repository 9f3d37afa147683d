// Path helpers over POSIX.
#include "sys/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "sys/errors.h"

namespace vemlo {

// Finds and makes folders and takes path names apart. The name helpers work on text alone, while
// the others ask the system. The per-user folders come from an environment variable or else lie
// under the home folder, and the recovery folder builds on them, adding its own checks of owner
// and permissions.
std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        // ERANGE means the path did not fit, so the next try has twice the room: 4096, then 8192.
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool SetCurrentDirectory(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// Splits at slashes and rebuilds from the parts kept: "/a/./b//../c" keeps a and b, drops b at
// "..", adds c and gives "/a/c". Symbolic links are not looked up, and ".." at the root is
// ignored.
std::string FullPathName(const std::string& name) {
    if (name.empty()) return {};
    std::string full = name.front() == '/' ? name : CurrentDirectory() + "/" + name;
    std::vector<std::string> parts;
    std::size_t i = 0;
    // i may equal the size after a trailing slash; that last part is empty and is skipped.
    while (i <= full.size()) {
        std::size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

static std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A relative value is ignored just like an unset or empty one.
    if (value && value[0] == '/') return value;
    return HomeFolder() + fallback;
}

std::string ConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}
std::string DataHome() {
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}
std::string CacheHome() {
    return XdgFolder("XDG_CACHE_HOME", "/.cache");
}
std::string ProgramDataFolder() {
    return DataHome() + "/vemlo";
}
std::string StateHome() {
    return XdgFolder("XDG_STATE_HOME", "/.local/state");
}
std::string RecoveryFolder() {
    const std::string folder = StateHome() + "/vemlo";
    if (!MakeFolders(folder, 0700)) return {};
    struct stat st {};
    // MakeFolders accepts a link to a folder; lstat looks at the name itself, so a link fails the
    // check below.
    if (lstat(folder.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        SetLastError(kErrorAccessDenied);
        return {};
    }
    // Any group or other bit triggers this: 0755 & 077 is 055, so the folder becomes 0700.
    if ((st.st_mode & 077) != 0) chmod(folder.c_str(), 0700);
    return folder;
}

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    const std::string parent = FolderOf(path);
    // Recursion ends at an existing folder, or at "/" or ".", which are their own parents. A
    // parent that could not be made shows up as the mkdir failure below. Missing parents get 0700;
    // mode applies to the last folder only.
    if (parent != path && !IsDirectory(parent)) MakeFolders(parent, 0700);
    // EEXIST is let through because another process may have made the folder since the check
    // above.
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno();
        return false;
    }
    if (!IsDirectory(path)) {
        // The name is taken by a file.
        SetLastErrorFromErrno(ENOTDIR);
        return false;
    }
    return true;
}

}  // namespace vemlo
