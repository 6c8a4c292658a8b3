/*
 * Builds one binding module on the given Lua state and passes it to the registration function of
 * each area in turn, so they add their types to the same host.
 */
#include "script/surface/Surface.h"

#include "script/surface/Registrations.h"

namespace tavimoor::surface {

void RegisterAll(lua_State* L) {
    bind::Module host(L);
    RegisterEngine(host);
    RegisterPhysics(host);
    RegisterSystem(host);
    RegisterScene(host);
    RegisterSkeleton(host);
    RegisterBoot(host);
    RegisterContent(host);
    RegisterScript(host);
    RegisterConfig(host);
    RegisterServices(host);
    RegisterNet(host);
    RegisterUi(host);
    RegisterTween(host);
    RegisterTransition(host);
    RegisterGesture(host);
    RegisterReflected(host);
    RegisterRender(host);
}

}  // namespace tavimoor::surface
