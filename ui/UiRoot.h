#pragma once
// The UI root every run has, kept across scene loads: the UI camera, the window canvases Bottom,
// Middle and Top, the scene-transition canvas above them and the input dispatcher (the event
// system object), all referenced by the UIManager on the root object.
//
// Content replaces it with its own template at kUiRootTemplate; that template's root must carry a
// UIManager (its references name the parts). The built-in root uses overlay canvases with sorting
// orders 0, 10, 20 and 30, so windows on a higher layer are drawn and hit above lower ones.
#include "platform/world/GameObject.h"

namespace tavimoor {

inline constexpr const char* kUiRootTemplate = "Assets/UI/UIRoot.prefab";

// Makes the root (the content's template when there is one). Throws std::runtime_error when the
// content's template has no UIManager at its root (nothing of it stays).
platform::GameObject* CreateUiRoot();

}  // namespace tavimoor
