// Page buffers: zero-filled whole pages, and sizes memory cannot hold refused up front.
#include "sys/page_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sys/errors.h"
#include "sys/memory.h"

namespace vemlo {
namespace {

TEST(PageBuffer, ComesZeroFilled) {
    PageBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(10000));
    EXPECT_EQ(buffer.size(), 10000u);
    EXPECT_TRUE(std::all_of(buffer.bytes().begin(), buffer.bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
}

// A result bigger than the memory available is refused with the not-enough-memory code
// before anything is mapped (a populated mapping past it would push the system into
// swapping or out-of-memory kills), and so is a size no mapping can have.
TEST(PageBuffer, RefusesWhatMemoryCannotHold) {
    const std::size_t tooMany[] = {
        static_cast<std::size_t>(AvailableMemory()) + (std::size_t{1} << 30),
        SIZE_MAX,
        0,
    };
    for (std::size_t n : tooMany) {
        SCOPED_TRACE(n);
        PageBuffer buffer;
        SetLastError(kErrorSuccess);
        EXPECT_FALSE(buffer.Allocate(n));
        EXPECT_EQ(GetLastError(), kErrorNotEnoughMemory);
        EXPECT_EQ(buffer.size(), 0u);
    }
}

}  // namespace
}  // namespace vemlo
