#pragma once
// The widgets' part of the engine: every widget kind (with its template fields) for the component
// registry, and the input and layout stages of the frame. Registering again changes nothing.
namespace platform {

void RegisterWidgetKinds();

}  // namespace platform
