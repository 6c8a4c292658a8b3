/*
 * Keeps the fixed table of registration functions and hands them to a new Lua state one by one, so
 * the table's order is the order of registration.
 */
#include "surface/Surface.h"

#include "surface/Registrations.h"

namespace tavimoor::surface {

std::span<void (*const)(bind::Module&)> Registrations() {
    // Static storage, so the returned span stays valid after the call.
    static constexpr void (*kAll[])(bind::Module&) = {
        &RegisterPlatformCore,
        &RegisterPlatformIo,
        &RegisterPlatformWorld,
        &RegisterPlatformWidgets,
        &RegisterPlatformScene,
        &RegisterPlatformPhysics,
        &RegisterPlatformTween,
        &RegisterBase,
        &RegisterContent,
        &RegisterScript,
        &RegisterConfig,
        &RegisterNet,
        &RegisterServices,
        &RegisterUi,
        &RegisterBoot,
    };
    return kAll;
}

void RegisterAll(lua_State* L) {
    // A start pays only for the types the game's first frames reach (Module::Lazily).
    bind::Module host(L);
    for (auto registration : Registrations()) host.Lazily(registration);
}

}  // namespace tavimoor::surface
