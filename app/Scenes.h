#pragma once
// The scenes the host supplies when the content has none of its own.
#include "app/ModuleSettings.h"

namespace tavimoor::app {

inline constexpr const char* kFirstScene = "Boot";

// "Boot" (the first scene: the boot component and the host singletons on one object that survives
// scene loads), "InitData" (starts the script host) and "Empty".
void RegisterScenes(const ModuleSettings& modules);

}  // namespace tavimoor::app
