#pragma once
// Plays one sound effect through the sound kit's effect channel at volume scale 1; with autoPlay,
// once when the component starts. Without a clip, Play does nothing.
#include <memory>

#include "platform/io/Assets.h"
#include "platform/scene/SoundKit.h"
#include "platform/world/Behaviour.h"

namespace tavimoor {

class SEPlay : public platform::Behaviour {
public:
    std::string_view typeName() const override { return "SEPlay"; }
    std::shared_ptr<platform::Component> Clone() const override { return std::make_shared<SEPlay>(*this); }

    std::shared_ptr<platform::AudioClip> ac;
    bool autoPlay = false;

    void Play() {
        if (ac) platform::SoundKit::Instance().PlaySE(ac, 1.0f);
    }

protected:
    void Start() override {
        if (autoPlay) Play();
    }
};

}  // namespace tavimoor
