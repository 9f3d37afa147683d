// Private folders for a test.
#include "support/temp_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vemlo::test {

// Creates a uniquely named folder and, for the environment kind, moves the process's variables and
// current folder into it, saving the old ones for the destructor. Both are shared by the whole
// process, so overlapping objects of that kind must be destroyed in reverse order of creation.
TempEnv::TempEnv(Kind kind, const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so tmpl then holds the real name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    if (kind == Kind::kFolder) {
        work_ = root_;
        return;
    }
    work_ = root_ + "/work";
    for (const auto& d : {home(), configHome(), dataHome(), runtimeDir(), stateHome(), work()})
        mkdir(d.c_str(), 0700);
    char cwd[4096];
    // If this fails, oldCwd_ stays empty and the destructor does not change folder.
    if (getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
    const std::pair<const char*, std::string> vars[] = {{"HOME", home()},
                                                        {"XDG_CONFIG_HOME", configHome()},
                                                        {"XDG_DATA_HOME", dataHome()},
                                                        {"XDG_RUNTIME_DIR", runtimeDir()},
                                                        {"XDG_STATE_HOME", stateHome()}};
    for (const auto& [name, value] : vars) {
        const char* old = std::getenv(name);
        // "\x01" marks a variable that was not set, so it is unset again later, while one that was
        // set but empty gets its empty value back.
        saved_.emplace_back(name, old ? old : std::string("\x01"));
        setenv(name, value.c_str(), 1);
    }
    if (chdir(work().c_str()) != 0) throw std::runtime_error("chdir failed");
}

TempEnv::~TempEnv() {
    for (const auto& [name, value] : saved_) {
        if (value == "\x01")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    // A current folder that went meanwhile stays gone: the folder is removed all the same.
    if (!oldCwd_.empty()) (void)chdir(oldCwd_.c_str());
    // Taking an error code keeps the calls below from throwing filesystem errors out of the
    // destructor.
    std::error_code ec;
    // Files a test made read-only must still go.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
}

std::string TempEnv::WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = name.starts_with('/') ? name : Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TempEnv::ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vemlo::test
