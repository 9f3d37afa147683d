// Patch scan over a buffer.
#include "transform/patch.h"

#include <string.h>

#include <cstring>

#include "transform/hex.h"

namespace vemlo {

// Only lengths are tested. Equal lengths here become equal byte counts after PatchArgumentToBytes,
// which PatchScanPiece requires.
bool PatchArgumentsValid(std::string_view find, std::string_view replace) {
    return find.size() >= 2 && find.size() % 2 == 0 && replace.size() == find.size();
}

std::size_t PatchArgumentToBytes(std::string_view answer, std::uint8_t* out) {
    return HexPairsToBytes({reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()},
                           out);
}

std::uint64_t PatchScan(std::span<std::uint8_t> data, std::span<const std::uint8_t> find,
                        std::span<const std::uint8_t> replace) {
    std::size_t position = 0;
    // With the limit at the end of the data, a single piece covers the whole pass, and the final
    // position is not needed.
    return PatchScanPiece(data, find, replace, &position, data.size());
}

std::uint64_t PatchScanPiece(std::span<std::uint8_t> data, std::span<const std::uint8_t> find,
                             std::span<const std::uint8_t> replace, std::size_t* position,
                             std::size_t limit) {
    const std::size_t m = find.size();
    const std::size_t n = data.size();
    // An empty find would match everywhere without moving p forward. This return leaves *position
    // as it was.
    if (m == 0 || replace.size() != m) return 0;
    if (limit > n) limit = n;
    std::uint8_t* const base = data.data();
    std::uint64_t count = 0;
    std::size_t p = *position;
    // p < limit is tested first and limit is at most n, so n - p cannot wrap.
    while (p < limit && n - p >= m) {
        // Only matches that start before limit: the window ends m - 1 bytes after it.
        const std::size_t end = limit + (m - 1) < n ? limit + (m - 1) : n;
        void* hit = memmem(base + p, end - p, find.data(), m);
        if (!hit) {
            p = limit;
            break;
        }
        std::uint8_t* at = static_cast<std::uint8_t*>(hit);
        std::memcpy(at, replace.data(), m);
        ++count;
        // Going on behind the replacement keeps it from being matched again. The new p can lie
        // past limit: with limit 10 and m 4, a match at 8 gives 12.
        p = static_cast<std::size_t>(at - base) + m;
    }
    // A p already past limit is kept, so the next piece does not search bytes that were just
    // replaced.
    if (p < limit) p = limit;  // too little left for a match before limit
    *position = p;
    return count;
}

std::string PatchMessage(std::uint64_t count) {
    return "Patched " + std::to_string(count) + " occurrence(s)";
}

}  // namespace vemlo
