// 2D physics against Box2D itself, like with like: the same 1,000 dynamic boxes falling onto a
// ground and piling up, the same 300 fixed steps of 0.02 s from the same start, one thread.
//   step/1000_bodies/host      Physics2D::Simulate: transforms read into bodies, the Box2D step,
//                              transforms written back, contact callbacks delivered;
//   step/1000_bodies/baseline  b2World::Step on a world built by hand with the same bodies.
// Both run a fixed count of iterations, so both walk the same 300 states.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>

#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace {

constexpr int kBodies = 1000;
constexpr int kColumns = 40;
constexpr int kSteps = 300;
constexpr float kDt = 0.02f;

float columnX(int i) { return -30.0f + 1.5f * static_cast<float>(i % kColumns); }
float rowY(int i) { return 2.0f + 1.5f * static_cast<float>(i / kColumns); }

void BM_HostStep(benchmark::State& state) {
    platform::WorldOptions options;
    options.fixedDeltaTime = kDt;
    platform::World world(options);
    auto ground = platform::GameObject::Create("Ground");
    ground->AddComponent<platform::BoxCollider2D>()->SetSize({80, 1});
    std::vector<std::shared_ptr<platform::GameObject>> crates;
    for (int i = 0; i < kBodies; ++i) {
        auto crate = platform::GameObject::Create("Crate");
        crate->transform().localPosition = {columnX(i), rowY(i), 0};
        crate->AddComponent<platform::BoxCollider2D>();
        crate->AddComponent<platform::Rigidbody2D>();
        crates.push_back(std::move(crate));
    }
    for (auto _ : state) platform::Physics2D::Simulate(kDt);
    benchmark::DoNotOptimize(crates.back()->transform().position());
}

void BM_Box2DStep(benchmark::State& state) {
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape groundShape;
    groundShape.SetAsBox(40, 0.5f);
    b2FixtureDef groundFixture;
    groundFixture.shape = &groundShape;
    groundFixture.friction = 0.4f;
    ground->CreateFixture(&groundFixture);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < kBodies; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(columnX(i), rowY(i));
        def.angularDamping = 0.05f;
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1;  // a 1×1 box: mass 1, as the host's default
        fixture.friction = 0.4f;
        body->CreateFixture(&fixture);
    }
    for (auto _ : state) world.Step(kDt, 8, 3);
    benchmark::DoNotOptimize(world.GetBodyList()->GetPosition());
}

BENCHMARK(BM_HostStep)->Name("step/1000_bodies/host")->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box2DStep)->Name("step/1000_bodies/baseline")->Iterations(kSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
