#pragma once
// What the processor offers to the text scanners, which come in up to three builds: a wide one
// (AVX2), one for any x86-64 processor (SSE2), and plain C++ for every other processor.
//
// TAVIMOOR_SIMD_X86 is defined (by the build, for every module) on x86-64 unless the build is
// configured with -DTAVIMOOR_SIMD=OFF; without it only the plain builds exist.

namespace platform {

// AVX2, with BMI1 and POPCNT (a bit scan, clearing the lowest bit and a bit count in one
// instruction each), which every processor with AVX2 has too. Asked of the processor once; safe to
// call during static initialisation. Always false without TAVIMOOR_SIMD_X86.
bool HasAvx2();

}  // namespace platform
