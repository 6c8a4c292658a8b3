// The view functions of Helper: effects, sprite fades, layers and the pointer-over-UI test.
#include <functional>

#include "base/Helper.h"
#include "platform/io/Device.h"
#include "platform/scene/Animation.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/tween/Targets.h"
#include "platform/tween/TweenManager.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/Input.h"
#include "platform/world/GameObject.h"
#include "platform/world/Transform.h"
#include "platform/world/World.h"

namespace tavimoor {

namespace {

// go itself, then every active descendant (an inactive child hides its whole subtree).
void forActive(platform::GameObject& go, const std::function<void(platform::GameObject&)>& fn) {
    // Only children are tested for being active; go itself is visited even when inactive.
    fn(go);
    const platform::Transform& t = go.transform();
    // The children are walked by index after fn has run on their parent, so an fn that adds,
    // removes or reorders siblings could make the walk skip or repeat one.
    for (int i = 0; i < t.childCount(); ++i) {
        platform::GameObject* child = t.GetChild(i)->gameObject();
        if (child && child->activeSelf()) forActive(*child, fn);
    }
}

void setLooping(platform::GameObject& go, bool loop) {
    forActive(go, [loop](platform::GameObject& g) {
        for (platform::ParticleSystem* p : g.GetComponents<platform::ParticleSystem>()) p->loop = loop;
    });
}

void fadeSprite(platform::SpriteRenderer& sprite, float alpha, float duration) {
    namespace tw = platform::tween;
    auto t = tw::TweenManager::Instance().TakeValueTween<float>();
    // The target, end alpha and duration must be set before Start.
    t->Init(tw::AlphaOf(tw::SpriteColorTarget(sprite)), alpha, duration);
    t->Start();
}

}  // namespace

bool Helper::IsPointerOverUIObject() {
    const platform::EventSystem* es = platform::EventSystem::current();
    if (!es) return false;
    const platform::PlatformKind kind = platform::Device::platformKind();
    if (kind == platform::PlatformKind::Android || kind == platform::PlatformKind::IOS) {
        // With no finger down there is no touch 0 to ask about.
        if (platform::Input::touchCount() == 0) return false;
        return es->IsPointerOverGameObject(platform::Input::GetTouch(0).fingerId);
    }
    // The id -1 stands for the mouse, in place of a finger id.
    return es->IsPointerOverGameObject(-1);
}

// Looping ends first, so the particles can run out during the delay instead of starting another
// cycle. A delay shorter than the current cycle cuts it off.
void Helper::DestroyEffect(platform::GameObject& go, float delay, bool) {
    setLooping(go, false);
    platform::World::Destroy(&go, delay);
}

// The loop flags are set before the restart, so the effect already loops when it comes back. go
// ends up active even if it was inactive before, while children that are inactive themselves are
// neither set to loop nor activated.
void Helper::PlayEffect(platform::GameObject& go, bool) {
    setLooping(go, true);
    go.SetActive(false);
    go.SetActive(true);
}

void Helper::StopEffect(platform::GameObject& go, bool) { setLooping(go, false); }

std::shared_ptr<platform::AnimationState> Helper::GetAnimationState(const platform::Animation& anim,
                                                                    const std::string& animName) {
    return anim[animName];
}

// Without includeChild a single renderer of go is faded, and nothing happens if it has none. With
// it, every sprite renderer on each visited object gets its own tween, all with the same end alpha
// and duration.
void Helper::PlaySpriteAlphaAnim(platform::GameObject& go, bool includeChild, float alpha, float duration) {
    if (!includeChild) {
        if (auto* sprite = go.GetComponent<platform::SpriteRenderer>()) fadeSprite(*sprite, alpha, duration);
        return;
    }
    forActive(go, [&](platform::GameObject& g) {
        for (platform::SpriteRenderer* sprite : g.GetComponents<platform::SpriteRenderer>())
            fadeSprite(*sprite, alpha, duration);
    });
}

void Helper::SetLayer(platform::GameObject& go, int32_t layer, bool includeChild) {
    if (!includeChild) {
        go.layer = layer;
        return;
    }
    // The walk tests each child's own active flag, so the active children of an inactive go are
    // still changed.
    forActive(go, [layer](platform::GameObject& g) { g.layer = layer; });
}

}  // namespace tavimoor
