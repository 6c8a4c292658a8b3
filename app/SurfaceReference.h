#pragma once
#include <string>

namespace tavimoor::app {

// The script surface as the binding registered it, as Markdown (docs/reference.md is this text).
std::string SurfaceReference();

}  // namespace tavimoor::app
