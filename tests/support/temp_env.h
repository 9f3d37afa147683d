// A private HOME and XDG folders for one test, removed afterwards.
#pragma once

#include <string>
#include <vector>

namespace vemlo::test {

class TempEnv {
  public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    const std::string& root() const { return root_; }  // the temporary folder itself
    std::string home() const { return root_ + "/home"; }
    std::string configHome() const { return root_ + "/config"; }
    std::string dataHome() const { return root_ + "/data"; }
    std::string runtimeDir() const { return root_ + "/runtime"; }
    std::string stateHome() const { return root_ + "/state"; }
    // A folder for the test's own files.
    std::string work() const { return root_ + "/work"; }

    // Writes a file under work() and returns its full path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);

  private:
    std::string root_;
    std::string oldCwd_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace vemlo::test
