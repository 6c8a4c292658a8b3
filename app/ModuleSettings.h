#pragma once
// build.json as the modules read it: each module declares the settings it reads as its own struct,
// and the run hands each struct to that module's objects as it makes them. This is the one place
// that knows which key goes to which module.
#include <string>

#include "base/BuildSettings.h"
#include "content/HotUpdate.h"
#include "content/ResEncoder.h"
#include "net/Protocol.h"
#include "platform/core/Math.h"
#include "platform/physics/Physics2D.h"
#include "script/ScriptSettings.h"
#include "services/ServiceProviders.h"

namespace tavimoor::app {

struct ModuleSettings {
    // The platform's device facts: the application version when --app-version does not give one.
    std::string applicationVersion;
    // The run's ResourceManager: how its content is stored.
    ResEncoder::Settings content;
    // The hot-update location (one for GameMain, GameVersion, BundleVersion and BundleDownloader),
    // the manifest's checks (BundleVersion) and the download limits (BundleDownloader).
    HotUpdateSettings hotUpdate;
    // The server sessions, Connection_LS and Connection_GS.
    ProtocolLimits net;
    // The LuaManager.
    ScriptSettings script;
    // The service objects.
    ServiceSettings services;
    // The World's 2D physics.
    platform::PhysicsLimits physics;
    // The desktop window's title, and the screen size when --screen gives none (orientation applied).
    std::string windowTitle;
    platform::Vector2 screenSize;
    // `run --watch`: every change restarts the scripts instead of reloading modules in place.
    bool watchRestartsScripts = false;

    static ModuleSettings From(const BuildSettings& settings);
};

}  // namespace tavimoor::app
