// The processor check asks CPUID itself; on the machine the tests run on it must answer what the
// compiler's own processor-model table answers.
#include "platform/core/Cpu.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cpu, HasAvx2AgreesWithTheCompilersProcessorCheck) {
#if defined(TAVIMOOR_SIMD_X86)
    __builtin_cpu_init();
    const bool expected = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("popcnt");
    EXPECT_EQ(HasAvx2(), expected);
#else
    EXPECT_FALSE(HasAvx2());
#endif
}

}  // namespace
}  // namespace platform
