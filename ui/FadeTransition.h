#pragma once
// The fade curtain: a clone of SceneTransition::Instance()->FadeTransitionGo on the curtain canvas,
// its image faded from transparent black to opaque over CloseCurtainDuration and back over
// OpenCurtainDuration, then destroyed. Each animation lasts its wait of game time, whatever its
// tween is doing. A missing transition component, template, image or canvas is a misuse
// (std::runtime_error).
#include "ui/TransitionBase.h"

namespace tavimoor {

class FadeTransition : public TransitionBase {
public:
    FadeTransition(float closeCurtainDuration, float openCurtainDuration, bool dataReadyFlag);

    platform::Task CloseCurtainAnim() override;
    platform::Task OpenCurtainAnim() override;
};

}  // namespace tavimoor
