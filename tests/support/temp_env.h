// The one temporary folder of tests and benchmarks, removed with everything in it afterwards
// (files a test made read-only too). By default it is a private environment: HOME and the
// XDG folders (config, data, runtime, state) are folders of its own, set in the environment
// until it goes, and work() is the current folder meanwhile, so nothing touches the user's
// own files or settings. A plain folder (Kind::kFolder) changes neither the environment nor
// the current folder, and work() is the folder itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vemlo::test {

class TempEnv {
  public:
    enum class Kind { kEnvironment, kFolder };
    // prefix: the start of the folder's name under the temporary folder ($TMPDIR or /tmp).
    explicit TempEnv(Kind kind = Kind::kEnvironment, const std::string& prefix = "vemlo-test");
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    const std::string& root() const { return root_; }  // the temporary folder itself
    std::string home() const { return root_ + "/home"; }
    std::string configHome() const { return root_ + "/config"; }
    std::string dataHome() const { return root_ + "/data"; }
    std::string runtimeDir() const { return root_ + "/runtime"; }
    std::string stateHome() const { return root_ + "/state"; }
    // The folder for the test's own files.
    const std::string& work() const { return work_; }
    // A name under work().
    std::string Path(const std::string& name) const { return work_ + "/" + name; }

    // Writes a file under work() (or at an absolute name) and returns its full path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);

  private:
    std::string root_;
    std::string work_;
    std::string oldCwd_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace vemlo::test
