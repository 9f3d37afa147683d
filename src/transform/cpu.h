// Which vector instructions this processor has, asked once. The engines pick their fast
// paths from it; the portable paths are always there.
#pragma once

namespace vemlo {

struct CpuFeatures {
    bool avx2 = false;
    bool sha = false;  // SHA-1/SHA-256 instructions (with SSE4.1)
};

const CpuFeatures& Cpu();

// Which code an engine with a vector path runs: the fastest this processor has, or the
// portable one (tests check both against the same answers; benchmarks compare them).
enum class Engine { kBest, kPortable };

}  // namespace vemlo
