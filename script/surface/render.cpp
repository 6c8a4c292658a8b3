// What scripts reach of the renderer: screenshots into the data directory.
#include <string>

#include "render/ScreenCapture.h"
#include "script/surface/Registrations.h"

namespace tavimoor::surface {

namespace {

// Static members only: the screen has no instances.
struct Screen {};

}  // namespace

void RegisterRender(bind::Module& host) {
    // Screen.Capture("shots/park.png"): the picture of this frame, taken once it is laid out, into
    // the data directory; returns the full path of the file. A path leaving the directory raises.
    host.Class<Screen>("Screen")
        .StaticFunction("Capture", [](const std::string& path) { return render::ScreenCapture::Request(path).string(); });
}

}  // namespace tavimoor::surface
