// File Time and File Name: the times or the names of any number of files chosen at once in
// the "Select Files" dialog. One success text closes a run in which a file was processed.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "transform/case_map.h"

namespace vemlo {

struct FileDialogRecord;

// The files chosen in one multi-selection Open dialog, walked one at a time. Names are
// bytes and reach the caller unchanged.
class FileSelection {
  public:
    // Shows the dialog titled "Select Files" in the current folder, listing every file;
    // the first chosen file's full name in out, or false when cancelled.
    bool SelectFiles(AppContext& context, std::string& out);
    // The next chosen file, or false at the end of the list.
    bool NextSelectedFile(std::string& out);

  private:
    std::vector<std::string> names_;
    std::size_t cursor_ = 0;
    bool active_ = false;
};

// A file's three times. Linux keeps the creation (birth) time only where the file system
// records it and never lets it be set: without one the modification time stands for it,
// and setting the times sets access and modification.
struct FileTimes {
    timespec creation{};
    timespec access{};
    timespec modification{};
};
// The times of an open file; false with the last error set.
bool ReadFileTimes(int fd, FileTimes* times);

// The name a File Name command (Lower Case, Upper Case, Prefix, Cut Prefix, Rot13) gives a
// file whose name part is `name`: entered is the Prefix or Cut Prefix answer, pathSize the
// length of the file's full name (a prefixed name must stay within the path limit), mode the
// way names are shown (Cut Prefix counts characters as shown). A refusal is an error code;
// Cut Prefix's wrong count is reported with the answer, the others with the file's name.
struct NewName {
    std::string name;
    std::uint32_t error = 0;    // non-zero: the file is reported and skipped
    bool reportAnswer = false;  // the report names the answer, not the file
};
NewName NewFileName(cmd::Id id, std::string name, std::string_view entered, std::size_t pathSize,
                    CaseMode mode);

// Clone, Current, Reset, Lower Case, Upper Case, Prefix, Cut Prefix and Rot13 over the
// selected files. A file that fails is reported with its name and skipped; no rename ever
// replaces a file. Returns 0.
int RunFileListCommand(AppContext& context, FileDialogRecord& dialogs, cmd::Id id);

}  // namespace vemlo
