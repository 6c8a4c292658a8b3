#pragma once
// A particle emitter, headless: it simulates its particles (where each is, how old, how it moves)
// and a renderer draws them. Particles are emitted at `rateOverTime` a second while emitting, plus
// the bursts of each cycle, and live `startLifetime` seconds. A looping system emits until
// stopped; a one-shot stops emitting after `duration` and stops playing when its last particle
// dies. A system that plays on awake starts again each time its object is activated.
//
// Each particle leaves the emitter's origin in a direction drawn within `spreadAngle` degrees
// round the emitter's up axis (360: all round), at `startSpeed` units a second, falling by
// `gravityModifier` times 9.81 units a second squared. Its size (world units, the sprite's longer
// side) and colour go from the start values to the end values over its lifetime. In `Local`
// space particles move with the emitter; in `World` space they stay where they were emitted.
// The directions come from `randomSeed` and the particle's number in the run of the system, so
// the same seed and the same frames give the same particles.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/scene/Renderer.h"

namespace platform {

enum class ParticleSpace : int32_t { Local = 0, World = 1 };

struct ParticleBurst {
    float time = 0;     // seconds into the cycle
    int32_t count = 1;  // particles emitted at once
};

struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    float age = 0;
};

// A renderer (sorted with the scene's other renderers by layer and order) that is its own emitter.
class ParticleSystem : public Renderer {
public:
    ParticleSystem();
    std::string_view typeName() const override { return "ParticleSystem"; }

    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 1;
    float rateOverTime = 10;
    float simulationSpeed = 1;
    std::vector<ParticleBurst> bursts;
    // The most particles alive at once: emission waits while there are this many.
    int32_t maxParticles = 1000;

    float startSpeed = 1;
    float spreadAngle = 360;
    float gravityModifier = 0;
    ParticleSpace simulationSpace = ParticleSpace::Local;
    uint32_t randomSeed = 0;

    // What a particle looks like: the sprite (a round dot when none), its size and its colour,
    // from birth to death.
    std::shared_ptr<Sprite> sprite;
    float startSize = 0.1f, endSize = 0.1f;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};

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
    int32_t particleCount() const { return static_cast<int32_t>(particles_.size()); }
    // The particles alive, oldest first.
    const std::vector<Particle>& particles() const { return particles_; }
    // A particle's size and colour at its age.
    float SizeAt(float age) const;
    Color ColorAt(float age) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void advance(float dt);
    // Moves and ages the particles by dt, dropping those that outlive their lifetime.
    void age(float dt);
    // Moves one particle on by dt under gravity (down the simulation space's y).
    void move(Particle& p, float dt) const;
    // At the cap: emission waits (and an emission loop stops early, however many the rate or a
    // burst asks for).
    bool full() const { return static_cast<int64_t>(particles_.size()) >= maxParticles; }
    // One particle, dt seconds old at the end of the current step.
    void emit(float dt);

    bool playing_ = false, emitting_ = false, paused_ = false;
    float time_ = 0;
    double pending_ = 0;       // the fraction of a particle the rate has made so far
    uint32_t emitted_ = 0;     // particles emitted since the system last started afresh
    std::vector<Particle> particles_;
};

}  // namespace platform
