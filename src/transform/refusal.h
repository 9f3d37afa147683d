// How an engine says no: the error code its caller makes the last error and reports.
// The numbers are the program's error codes; transform/ keeps its own copy so that it
// depends on nothing above it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemlo {

inline constexpr std::uint32_t kRefusalNotEnoughMemory = 8;    // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kRefusalInvalidData = 13;       // ERROR_INVALID_DATA
inline constexpr std::uint32_t kRefusalInvalidParameter = 87;  // ERROR_INVALID_PARAMETER

// The new length of a buffer, or the code of a refusal (the buffer is then unchanged).
struct [[nodiscard]] SizeResult {
    std::size_t size = 0;
    std::uint32_t refusal = 0;

    static SizeResult Done(std::size_t n) { return {n, 0}; }
    static SizeResult Refused(std::uint32_t code) { return {0, code}; }
    explicit operator bool() const { return refusal == 0; }
};

}  // namespace vemlo
