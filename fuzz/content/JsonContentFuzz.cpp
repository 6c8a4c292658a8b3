// The JSON readers of content on arbitrary text: templates (instantiated), scenes' object lists,
// sprite atlases, materials, skeleton data (posed), animation clips, animator controllers, video
// descriptors, the bundle manifest and build.json. The first byte picks the reader, the rest is the
// document. A reader may refuse the text with an exception; it must not crash, leak or overflow,
// however deep the text nests.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "base/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/io/Assets.h"
#include "platform/io/Bundle.h"
#include "platform/register_platform.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Skeleton.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"

namespace {

using namespace platform;

void read(uint8_t reader, const std::string& text) {
    switch (reader % 10) {
        case 0: Instantiate(*TemplateAsset::FromJson(text, "fuzz", "Assets/Fuzz.prefab")); break;
        // A scene is read as a template document is, then its "objects" list is instantiated.
        case 1: InstantiateRoots(TemplateAsset::FromJson("{\"objects\": " + text + "}", "scene")->document().at("objects")); break;
        case 2: SpriteAtlas::FromJson(text, "fuzz"); break;
        case 3: Material::FromJson(text, "fuzz"); break;
        case 4: {
            auto data = SkeletonData::Parse(text, "fuzz.json");
            Skeleton skeleton(data);
            skeleton.UpdateWorldTransform();
            break;
        }
        case 5: AnimationClip::FromJson(text, "fuzz"); break;
        case 6: Animator().SetController(text); break;
        case 7: VideoClip::FromJson(text); break;
        case 8: BundleManifest::FromJson(text); break;
        default: tavimoor::BuildSettings::Parse(text); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        RegisterPlatformKinds();
        Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)registered;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    WorldOptions options;
    options.fixedDeltaTime = 0.02;
    World world(options);
    try {
        read(data[0], text);
        world.RunFrame();
    } catch (const std::exception&) {
        // refused: what every reader does with a document it cannot use
    }
    return 0;
}
