#pragma once
// The whole engine in one call, subsystem by subsystem in layer order: every platform component
// kind for templates and scenes, and every frame stage. The executable, the tests and the
// benchmarks call it before their first World; calling it again changes nothing.
namespace platform {

void RegisterPlatformKinds();

}  // namespace platform
