// Starting other programs: the desktop's "open" for documents, folders and addresses, and
// programs run with an argument vector (never through a shell string).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace vemlo {

class Shell {
  public:
    virtual ~Shell() = default;
    // Opens a document, folder or address with the desktop's handler. False (and the last
    // error) when the handler could not be started.
    virtual bool Open(const std::string& target) = 0;
    // Starts a program with these arguments, detached. False (and the last error) when it
    // could not be started.
    virtual bool Run(const std::string& program, const std::vector<std::string>& args) = 0;
    // Hands a file to the desktop's print command (lp) and waits for it to take the job.
    // False (and the last error) when there is none, it could not be started, or it failed;
    // then `failure` holds what it said and its exit status.
    virtual bool Print(const std::string& file, std::string* failure = nullptr) = 0;
};

// Starts programs with QProcess.
class QtShell : public Shell {
  public:
    bool Open(const std::string& target) override;
    bool Run(const std::string& program, const std::vector<std::string>& args) override;
    bool Print(const std::string& file, std::string* failure = nullptr) override;
};

// The first of the named programs found on PATH, as a full path; empty when none is.
std::string FindProgramOnPath(std::initializer_list<const char*> names);

}  // namespace vemlo
