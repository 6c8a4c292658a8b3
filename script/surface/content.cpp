// Content delivery: the typed loads of the resource manager.
#include "content/ResourceManager.h"
#include "script/surface/Registrations.h"

namespace tavimoor::surface {

void RegisterContent(bind::Module& host) {
    using RM = ResourceManager;
    // Each loader is bound by its bare address, which compiles only while the name has one
    // overload; adding a second needs a cast here to choose the signature scripts get.
    host.Class<RM>("ResourceManager")
        .StaticFunction("LoadTemplate", &RM::LoadTemplate)
        .StaticFunction("LoadText", &RM::LoadText)
        .StaticFunction("LoadSprite", &RM::LoadSprite)
        .StaticFunction("LoadAtlas", &RM::LoadAtlas)
        .StaticFunction("LoadMaterial", &RM::LoadMaterial)
        .StaticFunction("LoadAudio", &RM::LoadAudio);
}

}  // namespace tavimoor::surface
