// What scripts reach of the renderer: screenshots into the data directory.
#include <string>

#include "platform/widgets/Screen.h"
#include "render/ScreenCapture.h"
#include "surface/Registrations.h"

namespace tavimoor::surface {

void RegisterRender(bind::Module& host) {
    // Screen.Capture("shots/park.png"): the picture of this frame, taken once it is laid out, into
    // the data directory; returns the full path of the file. A path leaving the directory raises.
    // Added to the Screen the user-interface surface registers.
    host.Class<platform::Screen>("Screen")
        .StaticFunction("Capture", [](const std::string& path) { return render::ScreenCapture::Request(path).string(); });
}

}  // namespace tavimoor::surface
