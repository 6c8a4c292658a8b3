#include "platform/core/Cpu.h"

#if defined(TAVIMOOR_SIMD_X86)
#include <cpuid.h>
#endif

namespace platform {

bool HasAvx2() {
#if defined(TAVIMOOR_SIMD_X86)
    // Three CPUID queries, made on the first call. __builtin_cpu_supports would link the
    // compiler's processor-model table instead, whose constructor runs a dozen or so queries in
    // every process at start-up, and under a hypervisor each CPUID traps: that table alone was a
    // few percent of the executable's start.
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid_max(0, nullptr) < 7) return false;
        __cpuid(1, a, b, c, d);
        if (!(c & bit_POPCNT) || !(c & bit_AVX) || !(c & bit_OSXSAVE)) return false;
        // The system must save and restore the YMM registers (XCR0: SSE and AVX state).
        unsigned xcr0 = 0, high = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
        if ((xcr0 & 0x6) != 0x6) return false;
        __cpuid_count(7, 0, a, b, c, d);
        return (b & bit_AVX2) != 0 && (b & bit_BMI) != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace platform
