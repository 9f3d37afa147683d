// Compare.
#include "transform/compare.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace vemlo {

// Looks for the first offset at which two buffers differ and words the outcome as one line of
// text. Only the length common to both is compared and reported, so two empty buffers count as
// identical with 0 bytes.
std::string CompareMessage(std::span<const std::uint8_t> selection,
                           std::span<const std::uint8_t> file) {
    const std::size_t n = std::min(selection.size(), file.size());
    char text[64];
    // Whole blocks by memcmp first; the differing block byte by byte.
    constexpr std::size_t kBlock = 4096;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t len = std::min(kBlock, n - i);
        // A nonzero result proves that a mismatch lies in this block, which is why the byte loop
        // below needs no bound of its own.
        if (std::memcmp(selection.data() + i, file.data() + i, len) != 0) {
            while (selection[i] == file[i]) ++i;
            std::snprintf(text, sizeof text, "Different data (file offset 0x%" PRIX64 ")",
                          static_cast<std::uint64_t>(i));
            return text;
        }
        i += len;
    }
    std::snprintf(text, sizeof text, "Identical data (%" PRIu64 " bytes compared)",
                  static_cast<std::uint64_t>(n));
    return text;
}

}  // namespace vemlo
