// Built only with -DTAVIMOOR_SIMD=OFF (tests/plain/CMakeLists.txt): the option leaves no SIMD
// scanner in the build, so the tests beside this one check the plain C++ ones alone.
#include <gtest/gtest.h>

#include "platform/core/BlockScan.h"

namespace {

TEST(PlainBuild, OnlyThePlainScannersAreBuilt) {
#if defined(TAVIMOOR_SIMD_X86)
    ADD_FAILURE() << "TAVIMOOR_SIMD_X86 is defined in a build with TAVIMOOR_SIMD off";
#endif
    EXPECT_EQ(platform::blocks::BuildsHere(), std::vector<platform::blocks::Build>{platform::blocks::Build::Plain});
    EXPECT_EQ(platform::blocks::Widest(), platform::blocks::Build::Plain);
    EXPECT_FALSE(platform::HasAvx2());
}

}  // namespace
