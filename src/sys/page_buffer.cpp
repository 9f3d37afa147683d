// Page buffers through anonymous mappings: the kernel hands them over zero-filled, and
// populated at once (faulting each page in on first touch costs more for large buffers).
#include "sys/page_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include "sys/errors.h"
#include "sys/memory.h"

namespace vemlo {

PageBuffer::~PageBuffer() {
    if (data_) ::munmap(data_, mapped_);
}

bool PageBuffer::Allocate(std::size_t n) {
    if (data_) {
        ::munmap(data_, mapped_);
        data_ = nullptr;
        size_ = mapped_ = 0;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Populated at once: more than the memory available would push the system into swapping
    // or out-of-memory kills rather than fail here.
    if (n == 0 || n > SIZE_MAX - page || n > static_cast<std::uint64_t>(AvailableMemory())) {
        SetLastError(kErrorNotEnoughMemory);
        return false;
    }
    const std::size_t mapped = (n + page - 1) / page * page;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) {
        SetLastError(kErrorNotEnoughMemory);
        return false;
    }
    data_ = static_cast<std::uint8_t*>(p);
    size_ = n;
    mapped_ = mapped;
    return true;
}

}  // namespace vemlo
