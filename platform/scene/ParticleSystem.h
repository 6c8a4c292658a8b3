#pragma once
// A particle emitter, headless: it keeps the state a real one would (playing, emitting, the time in
// its cycle, how many particles are alive) without drawing. Particles are emitted at
// `rateOverTime` a second while emitting and live `startLifetime` seconds. A looping system emits
// until stopped; a one-shot stops emitting after `duration` and stops playing when its last
// particle dies. A system that plays on awake starts again each time its object is activated.
#include "platform/world/Behaviour.h"

namespace platform {

class ParticleSystem : public Behaviour {
public:
    ParticleSystem();
    std::string_view typeName() const override { return "ParticleSystem"; }

    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 1;
    float rateOverTime = 10;
    float simulationSpeed = 1;

    void Play();
    // Stops emitting; with clear, the particles go too (otherwise they live out their lifetime).
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    // Advances by t seconds at once (as the engine does for a preview).
    void Simulate(float t);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    int32_t particleCount() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void advance(float dt);

    bool playing_ = false, emitting_ = false, paused_ = false;
    float time_ = 0;
    // The emission window still alive: particles born in [emitStart_, emitEnd_] of elapsed time
    // live until birth + startLifetime.
    double elapsed_ = 0, emitStart_ = 0, emitEnd_ = -1;
};

}  // namespace platform
