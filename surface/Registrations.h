#pragma once
// One registration function per subsystem; Surface.cpp calls them all.
#include "script/bind/Module.h"

namespace tavimoor::surface {

void RegisterPlatformCore(bind::Module& host);
void RegisterPlatformIo(bind::Module& host);
void RegisterPlatformWorld(bind::Module& host);
void RegisterPlatformWidgets(bind::Module& host);
void RegisterPlatformScene(bind::Module& host);
void RegisterPlatformPhysics(bind::Module& host);
void RegisterPlatformTween(bind::Module& host);
void RegisterBoot(bind::Module& host);
void RegisterContent(bind::Module& host);
void RegisterScript(bind::Module& host);
void RegisterConfig(bind::Module& host);
void RegisterServices(bind::Module& host);
void RegisterNet(bind::Module& host);
void RegisterUi(bind::Module& host);
void RegisterTransition(bind::Module& host);
void RegisterReflected(bind::Module& host);

}  // namespace tavimoor::surface
