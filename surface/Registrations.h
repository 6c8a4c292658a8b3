#pragma once
// One registration function per owning module. surface/<module>.cpp binds the host types whose
// classes live in <module>/ (platform_<library>.cpp: platform/<library>/), and only those, so a
// type's binding is found by the folder its class lives in. A member another module implements
// (Screen.Capture, taken by the renderer) is bound with its type all the same. The value types
// (vectors, colours, ...) are script/bind's own. Surface.cpp lists the registrations in layer
// order, lowest first; the surface_layout test (tests/surface/check-surface-layout) holds the
// layout.
#include "script/bind/Module.h"

namespace tavimoor::surface {

void RegisterPlatformCore(bind::Module& host);
void RegisterPlatformIo(bind::Module& host);
void RegisterPlatformWorld(bind::Module& host);
void RegisterPlatformWidgets(bind::Module& host);
void RegisterPlatformScene(bind::Module& host);
void RegisterPlatformPhysics(bind::Module& host);
void RegisterPlatformTween(bind::Module& host);
void RegisterBase(bind::Module& host);
void RegisterContent(bind::Module& host);
void RegisterScript(bind::Module& host);
void RegisterConfig(bind::Module& host);
void RegisterNet(bind::Module& host);
void RegisterServices(bind::Module& host);
void RegisterUi(bind::Module& host);
void RegisterBoot(bind::Module& host);

}  // namespace tavimoor::surface
