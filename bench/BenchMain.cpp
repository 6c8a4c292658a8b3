// The main of every benchmark program that makes a World: the engine's kinds and frame stages are
// registered first, as the executable does.
#include <benchmark/benchmark.h>

#include "platform/register_platform.h"

int main(int argc, char** argv) {
    platform::RegisterPlatformKinds();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
