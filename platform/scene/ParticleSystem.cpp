#include "platform/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/world/Time.h"

namespace platform {

ParticleSystem::ParticleSystem() { SetWantsUpdate(true); }

void ParticleSystem::OnEnable() {
    if (playOnAwake) {
        Clear();
        Play();
    }
}

void ParticleSystem::OnDisable() {
    // An inactive emitter keeps nothing: activation starts it afresh.
    playing_ = emitting_ = paused_ = false;
    Clear();
}

void ParticleSystem::Play() {
    if (paused_) {
        paused_ = false;
        playing_ = true;
        return;
    }
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    emitStart_ = elapsed_;
    emitEnd_ = -1;
}

void ParticleSystem::Stop(bool clear) {
    if (emitting_) emitEnd_ = elapsed_;
    emitting_ = paused_ = false;
    if (clear) Clear();
    if (particleCount() == 0) playing_ = false;
}

void ParticleSystem::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void ParticleSystem::Clear() {
    emitStart_ = elapsed_;
    emitEnd_ = emitting_ ? -1 : elapsed_ - 1;
}

void ParticleSystem::Simulate(float t) {
    if (!playing_ && !paused_) Play();
    advance(t);
}

int32_t ParticleSystem::particleCount() const {
    // Born in [from, to] and still alive at elapsed_: born after elapsed_ - startLifetime.
    const double to = emitting_ ? elapsed_ : emitEnd_;
    const double from = std::max(emitStart_, elapsed_ - static_cast<double>(startLifetime));
    if (to <= from) return 0;
    return static_cast<int32_t>(std::floor((to - from) * rateOverTime + 1e-9));
}

void ParticleSystem::advance(float dt) {
    if (!playing_) return;
    double left = static_cast<double>(dt) * simulationSpeed;
    while (left > 0) {
        // A one-shot cycle ends at `duration`: emission stops there, exactly.
        double step = left;
        if (emitting_ && !loop) step = std::min(step, static_cast<double>(duration) - time_);
        elapsed_ += step;
        time_ += static_cast<float>(step);
        left -= step;
        if (emitting_ && time_ >= duration) {
            if (loop) {
                time_ = std::fmod(time_, duration);
            } else {
                emitting_ = false;
                emitEnd_ = elapsed_;
            }
        }
    }
    if (!emitting_ && particleCount() == 0) playing_ = false;
}

void ParticleSystem::Update() {
    if (!paused_) advance(static_cast<float>(Time::deltaTime()));
}

}  // namespace platform
