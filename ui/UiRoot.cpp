/*
 * Builds the UI root from one of two sources and hands back a raw pointer to it. CreateUiRoot
 * tries the content's template first and falls back to assembling the objects in code when none is
 * loaded. Both paths end with a UIManager on the root and meet again where the root is marked to
 * survive scene loads.
 */
#include "ui/UiRoot.h"

#include <stdexcept>

#include "content/ResourceManager.h"
#include "platform/widgets/EventSystem.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "ui/UIManager.h"

namespace tavimoor {

namespace {

// Shares ownership with the shared_ptr that already holds the component, so it works only on an
// object owned that way; the cast restores the derived type.
template <class T>
platform::Ref<T> refTo(T* c) {
    return platform::Ref<T>(std::static_pointer_cast<T>(c->shared_from_this()));
}

platform::GameObject* builtIn() {
    auto root = platform::GameObject::Create("UIRoot");
    auto* manager = root->AddComponent<UIManager>();

    auto camera = platform::GameObject::Create("Camera_UI");
    camera->transform().SetParent(&root->transform());
    auto* cam = camera->AddComponent<platform::Camera>();
    cam->orthographic = true;
    cam->depth = 10;  // after the scene's cameras
    manager->Camera_UI = refTo(cam);

    auto canvas = [&](const char* name, int order) {
        auto go = platform::GameObject::CreateUI(name);
        go->transform().SetParent(&root->transform());
        auto* c = go->AddComponent<platform::Canvas>();
        c->sortingOrder = order;
        return refTo(c);
    };
    // The steps of ten leave room between layers: an order of 5 would sort between Bottom and
    // Middle.
    manager->Canvas_Bottom = canvas("Canvas_Bottom", 0);
    manager->Canvas_Middle = canvas("Canvas_Middle", 10);
    manager->Canvas_Top = canvas("Canvas_Top", 20);
    manager->Canvas_SceneTransition = canvas("Canvas_SceneTransition", 30);

    auto events = platform::GameObject::Create("EventSystem");
    events->transform().SetParent(&root->transform());
    events->AddComponent<platform::EventSystem>();
    manager->InputDispatcher = platform::Ref<platform::GameObject>(events);
    return root.get();
}

}  // namespace

platform::GameObject* CreateUiRoot() {
    platform::GameObject* root = nullptr;
    if (auto authored = ResourceManager::LoadTemplate(kUiRootTemplate)) {
        std::shared_ptr<platform::GameObject> go = platform::Instantiate(*authored);
        // The check needs a live instance, so a rejected one is destroyed before the throw;
        // otherwise the half-usable root would stay behind.
        if (go->GetComponent<UIManager>() == nullptr) {
            platform::World::DestroyImmediate(go.get());
            throw std::runtime_error(std::string("the UI root template ") + kUiRootTemplate + " has no UIManager at its root");
        }
        root = go.get();
    } else {
        root = builtIn();
    }
    root->DontDestroyOnLoad();
    return root;
}

}  // namespace tavimoor
