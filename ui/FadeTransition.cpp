/*
 * Fades a full-screen curtain in and out by tweening the alpha of a cloned template's image. The
 * closing half makes the clone and keeps it in transitionGo, where the opening half finds it
 * again, fades it to clear and destroys it. Both halves start a tween and then wait separately for
 * the same duration.
 */
#include "ui/FadeTransition.h"

#include <stdexcept>

#include "platform/tween/Targets.h"
#include "platform/tween/TweenManager.h"
#include "platform/widgets/Image.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "ui/SceneTransition.h"

namespace tavimoor {

namespace tw = platform::tween;

namespace {

platform::Image& imageOf(platform::GameObject& curtain) {
    auto* image = curtain.GetComponent<platform::Image>();
    if (!image) throw std::runtime_error("FadeTransition: the curtain \"" + curtain.name() + "\" has no Image");
    return *image;
}

void fadeTo(platform::Image& image, float alpha, float duration) {
    auto t = tw::TweenManager::Instance().TakeValueTween<float>();
    t->Init(tw::AlphaOf(tw::GraphicColorTarget(image)), alpha, duration);
    t->Start();
}

}  // namespace

FadeTransition::FadeTransition(float closeCurtainDuration, float openCurtainDuration, bool ready) {
    // These fields are inherited, so they are assigned in the body: an initializer list cannot
    // name a base class's members.
    CloseCurtainDuration = closeCurtainDuration;
    OpenCurtainDuration = openCurtainDuration;
    dataReadyFlag = ready;
}

platform::Task FadeTransition::CloseCurtainAnim() {
    SceneTransition* st = SceneTransition::Instance();
    if (!st) throw std::runtime_error("FadeTransition: there is no SceneTransition");
    platform::GameObject* original = st->FadeTransitionGo.get();
    if (!original) throw std::runtime_error("FadeTransition: SceneTransition.FadeTransitionGo is not set");
    platform::Transform& canvas = st->CurtainCanvas();
    imageOf(*original);  // refuse a template without an image before cloning it
    // Cloned straight under the canvas, so its local layout values are kept as authored.
    transitionGo = platform::Instantiate(*original, &canvas);
    // The template may be inactive, as the built-in curtain is, so the clone is switched on here.
    transitionGo->SetActive(true);
    platform::Image& image = imageOf(*transitionGo.get());
    // The built-in template is opaque black; without this reset its clone would cover the screen
    // at once instead of fading in.
    image.color = platform::Color{0, 0, 0, 0};
    fadeTo(image, 1, CloseCurtainDuration);
    co_await platform::Seconds{CloseCurtainDuration};
}

platform::Task FadeTransition::OpenCurtainAnim() {
    // There may be no curtain: SceneTransition opens even after a closing animation that threw
    // before cloning. The wait below still runs then.
    if (platform::GameObject* curtain = transitionGo.get()) fadeTo(imageOf(*curtain), 0, OpenCurtainDuration);
    co_await platform::Seconds{OpenCurtainDuration};
    // Looked up again because the curtain can be destroyed during the wait.
    if (platform::GameObject* curtain = transitionGo.get()) platform::World::Destroy(curtain);
    transitionGo = {};
}

}  // namespace tavimoor
