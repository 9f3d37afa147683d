// Run-time processor feature detection.
#include "transform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vemlo {

const CpuFeatures& Cpu() {
    static const CpuFeatures features = [] {
        CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        f.avx2 = __builtin_cpu_supports("avx2");
        // GCC's __builtin_cpu_supports does not report the SHA extension: ask cpuid
        // (leaf 7, EBX bit 29) directly.
        unsigned a = 0, b = 0, c = 0, d = 0;
        const bool sha = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
        f.sha = sha && __builtin_cpu_supports("sse4.1");
#endif
        return f;
    }();
    return features;
}

}  // namespace vemlo
