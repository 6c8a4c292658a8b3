#pragma once
// The frame loop of a run: headless, or with a window, taking the screenshots asked for.
#include "app/Cli.h"

namespace platform {
class World;
}

namespace tavimoor::app {

// Runs frames until the scripts quit, the frame limit or the window's close. Throws UsageError
// when a window was asked for and none can be opened.
void PlayFrames(platform::World& world, const RunOptions& options);

}  // namespace tavimoor::app
