// vemlo-tool's input, output and reports: standard input read whole into a buffer with the
// editor's three spare zero bytes, output written whole, and failures printed on standard
// error the way the program shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/errors.h"

namespace vemlo::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;  // a file cannot be read, mapped or written
inline constexpr int kExitRefused = 2;    // usage error, or an answer or input refused

inline constexpr const char* kStandardInput = "(standard input)";
inline constexpr const char* kStandardOutput = "(standard output)";

inline constexpr std::string_view kProgramName = "vemlo-tool";

// Prints each report on standard error as one message naming the program (and the file it is
// about): "vemlo-tool: TEXT" and "vemlo-tool: NAME: TEXT", each followed by a line end.
class StderrReporter : public ErrorReporter {
  public:
    void ShowInformationBox(std::string_view text) override;
    void ShowLastErrorBoxWithName(std::string_view name) override;
};

// Prints "<text of code>" and returns kExitRefused.
int Refuse(std::uint32_t code);

// A heap buffer of data bytes: size bytes in use, always followed by at least three zero
// bytes. Released with the object.
class Buffer {
  public:
    Buffer() = default;
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Room for n bytes plus the three zero bytes, zero-filled beyond size; false (last error
    // set) when the memory cannot be had.
    [[nodiscard]] bool Reserve(std::size_t n);
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }  // usable bytes, spare ones included
    void Resize(std::size_t n) { size_ = n; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Reads the rest of fd into buffer, after what it holds. False with the last error set on
// failure.
[[nodiscard]] bool ReadAll(int fd, Buffer& buffer);

// Reads into buffer (emptied first) until it holds n bytes or fd ends (*ended then).
[[nodiscard]] bool ReadUpTo(int fd, Buffer& buffer, std::size_t n, bool* ended);

// Writes bytes to standard output; on failure prints the report and returns false.
[[nodiscard]] bool WriteOutput(const void* bytes, std::size_t count, ErrorReporter& reporter);

// Whether text is shown (and so case-mapped) as UTF-8 here.
bool LocaleIsUtf8();

}  // namespace vemlo::tool
