#pragma once
// One registration function per subsystem; Surface.cpp calls them all.
#include "script/bind/Module.h"

namespace tavimoor::surface {

void RegisterEngine(bind::Module& host);
void RegisterPhysics(bind::Module& host);
void RegisterSystem(bind::Module& host);
void RegisterSkeleton(bind::Module& host);
void RegisterScene(bind::Module& host);
void RegisterReflected(bind::Module& host);
void RegisterBoot(bind::Module& host);
void RegisterContent(bind::Module& host);
void RegisterScript(bind::Module& host);
void RegisterConfig(bind::Module& host);
void RegisterServices(bind::Module& host);
void RegisterNet(bind::Module& host);
void RegisterUi(bind::Module& host);
void RegisterRender(bind::Module& host);
void RegisterTween(bind::Module& host);
void RegisterTransition(bind::Module& host);
void RegisterGesture(bind::Module& host);

}  // namespace tavimoor::surface
