#include "platform/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/world/GameObject.h"
#include "platform/world/Time.h"

namespace platform {

namespace {

constexpr float kGravity = 9.81f;

// A number in [0, 1) from a seed and a particle's number: the same pair, the same number.
double unitRandom(uint32_t seed, uint32_t index) {
    uint64_t z = (static_cast<uint64_t>(seed) << 32 | index) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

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
    if (!playing_) emitted_ = 0;
    playing_ = emitting_ = true;
    time_ = 0;
    pending_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = paused_ = false;
    if (clear) Clear();
    if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void ParticleSystem::Clear() {
    particles_.clear();
    pending_ = 0;
}

void ParticleSystem::Simulate(float t) {
    if (!playing_ && !paused_) Play();
    advance(t);
}

float ParticleSystem::SizeAt(float age) const {
    return lerp(startSize, endSize, startLifetime > 0 ? std::clamp(age / startLifetime, 0.0f, 1.0f) : 1.0f);
}

Color ParticleSystem::ColorAt(float age) const {
    const float t = startLifetime > 0 ? std::clamp(age / startLifetime, 0.0f, 1.0f) : 1.0f;
    return {lerp(startColor.r, endColor.r, t), lerp(startColor.g, endColor.g, t), lerp(startColor.b, endColor.b, t),
            lerp(startColor.a, endColor.a, t)};
}

void ParticleSystem::move(Particle& p, float dt) const {
    const Vector3 g{0, -kGravity * gravityModifier, 0};
    p.position = p.position + p.velocity * dt + g * (0.5f * dt * dt);
    p.velocity = p.velocity + g * dt;
    p.age += dt;
}

void ParticleSystem::age(float dt) {
    for (Particle& p : particles_) move(p, dt);
    // Float ages gather rounding: a particle whose age is its lifetime to within that has died.
    const float end = startLifetime - 1e-5f;
    std::erase_if(particles_, [&](const Particle& p) { return !(p.age < end); });
}

void ParticleSystem::emit(float dt) {
    const uint32_t index = emitted_++;
    if (!(dt < startLifetime) || full()) return;
    const double angle = (unitRandom(randomSeed, index) - 0.5) * spreadAngle * platform::kPi / 180;
    const Vector3 direction{static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle)), 0};
    Particle p;
    p.velocity = direction * startSpeed;
    if (simulationSpace == ParticleSpace::World) {
        const Transform& t = gameObject()->transform();
        p.position = t.position();
        p.velocity = t.TransformDirection(p.velocity);
    }
    // Born dt before the end of the step: it has moved for that long already.
    move(p, dt);
    particles_.push_back(p);
}

void ParticleSystem::advance(float dt) {
    if (!playing_) return;
    double left = static_cast<double>(dt) * simulationSpeed;
    if (!std::isfinite(left)) return;
    // Whole cycles that end a lifetime and more before the end leave nothing alive: a long
    // preview skips them instead of stepping through them.
    const double cycle = duration, reach = static_cast<double>(startLifetime) + cycle;
    if (emitting_ && loop && cycle > 0 && left > reach) {
        const double skipped = std::floor((left - reach) / cycle);
        particles_.clear();
        double births = skipped * cycle * (std::isfinite(rateOverTime) ? std::max(0.0f, rateOverTime) : 0.0f);
        if (!std::isfinite(births)) births = 0;
        pending_ = std::fmod(pending_ + births, 1.0);
        emitted_ += static_cast<uint32_t>(std::fmod(births, 4294967296.0));
        left -= skipped * cycle;
    }
    while (left > 1e-12) {
        // A cycle ends at `duration`: emission stops (one-shot) or the bursts come round again
        // (loop) there, exactly.
        double step = left;
        if (emitting_ && duration > 0) step = std::min(step, std::max(0.0, static_cast<double>(duration) - time_));
        age(static_cast<float>(step));
        if (emitting_) {
            if (rateOverTime > 0 && std::isfinite(rateOverTime)) {
                const double before = pending_;
                pending_ += step * rateOverTime;
                const double made = std::floor(pending_ + 1e-9);
                // The j-th particle of the step is born (j - before) / rate into it; only the ones
                // young enough to be alive at its end are made.
                const double first = std::max(1.0, std::floor(before + (step - startLifetime) * rateOverTime) + 1);
                for (double j = first; j <= made && !full(); ++j)
                    emit(static_cast<float>(std::max(0.0, step - (j - before) / rateOverTime)));
                pending_ -= made;
            }
        }
        // The cycle's clock as it will read: one step's end is exactly the next one's start, so
        // a burst falls in one step only.
        const float next = time_ + static_cast<float>(step);
        if (emitting_)
            for (const ParticleBurst& b : bursts)
                if (b.time >= time_ && b.time < next)
                    for (int32_t i = 0; i < b.count && !full(); ++i) emit(next - b.time);
        time_ = next;
        left -= step;
        if (emitting_ && time_ >= duration) {
            if (loop && duration > 0) {
                time_ = std::fmod(time_, duration);
            } else {
                emitting_ = false;
            }
        }
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
    if (!paused_) advance(static_cast<float>(Time::deltaTime()));
}

}  // namespace platform
