// Whole-page memory for document data: zero-filled when it arrives, released with the object.
// The Format commands hold the selection and their results in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vemlo {

class PageBuffer {
  public:
    PageBuffer() = default;
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // Maps n zero bytes (rounded up to whole pages). False with the last error set (not
    // enough memory) when they cannot be had; a request for 0 bytes is refused the same way.
    [[nodiscard]] bool Allocate(std::size_t n);
    std::span<std::uint8_t> bytes() const { return {data_, size_}; }
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

}  // namespace vemlo
