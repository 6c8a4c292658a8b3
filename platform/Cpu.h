#pragma once
// What the processor offers beyond what every x86-64 processor has, for the text scanners that come
// in two builds: a wide one, and one for any x86-64 processor.

namespace platform {

// AVX2, with BMI1 and POPCNT (a bit scan, clearing the lowest bit and a bit count in one
// instruction each), which every processor with AVX2 has too. Asked of the processor once; safe to
// call during static initialisation.
bool HasAvx2();

}  // namespace platform
