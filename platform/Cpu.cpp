/*
 * Tells whether the wide instructions can be used; builds without TAVIMOOR_SIMD_X86 always answer
 * false.
 */
#include "platform/Cpu.h"

namespace platform {

bool HasAvx2() {
#if defined(TAVIMOOR_SIMD_X86)
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                                       __builtin_cpu_supports("popcnt"));
    return has;
#else
    return false;
#endif
}

}  // namespace platform
