#pragma once
// build.json as the modules read it: each module declares the settings it reads as its own struct,
// and the run hands each struct to that module's objects as it makes them. This is the one place
// that knows which key goes to which module.
#include "base/BuildSettings.h"
#include "content/HotUpdate.h"
#include "content/ResEncoder.h"
#include "net/Protocol.h"
#include "script/ScriptSettings.h"
#include "services/ServiceProviders.h"

namespace tavimoor::app {

struct ModuleSettings {
    ResEncoder::Settings content;
    HotUpdateSettings hotUpdate;
    ProtocolLimits net;
    ScriptSettings script;
    ServiceSettings services;

    static ModuleSettings From(const BuildSettings& settings);
};

}  // namespace tavimoor::app
