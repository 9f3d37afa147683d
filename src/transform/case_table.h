// The Unicode case runs (generated into case_table.cpp by gen_case_table.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemlo {

// Code points first, first + stride, ..., last map to themselves plus delta.
struct CaseRun {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t delta;
    std::uint32_t stride;
};

extern const CaseRun kToLowerRuns[];
extern const std::size_t kToLowerRunsCount;
extern const CaseRun kToUpperRuns[];
extern const std::size_t kToUpperRunsCount;

}  // namespace vemlo
