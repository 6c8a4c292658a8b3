/*
 * Registers the platform's kinds once, then runs the GoogleTest tests.
 */
#include <gtest/gtest.h>

#include "platform/register_platform.h"

int main(int argc, char** argv) {
    platform::RegisterPlatformKinds();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
