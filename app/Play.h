#pragma once
// The frame loop of a run: headless, or with a window, taking the screenshots asked for.
#include <functional>
#include <string>

#include "app/Cli.h"

namespace platform {
class World;
}

namespace tavimoor::app {

// Runs frames until the scripts quit, the frame limit, the window's close or betweenFrames
// answers false (it runs after every frame, once the frame's pictures are taken). Throws
// UsageError when a window was asked for and none can be opened; the window has windowTitle.
void PlayFrames(platform::World& world, const RunOptions& options, const std::string& windowTitle = "Tavimoor",
                const std::function<bool()>& betweenFrames = {});

}  // namespace tavimoor::app
