#pragma once
#include "app/Cli.h"

namespace tavimoor::app {

// Plays a content directory. Returns the exit status; throws UsageError (one line) for a bad start.
int Run(const RunOptions& options);

}  // namespace tavimoor::app
