// The scene-side kinds that keep state for a renderer and for scripts: material instances,
// particle emitters, the legacy animation player and the animator state machine.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/InChild.h"
#include "TestSupport.h"
#include "platform/scene/Animation.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/world/GameObject.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::Simulated;

// Steps small worlds by a fixed frame time and compares what the scene components report with
// values worked out by hand from that step. Configuration goes in through public fields, setters
// and JSON, World::Run or RunFrame moves time on, and counts, times and state names are read back.
// The materials and object copies need no frames, while the particle, animation and animator tests
// build on the time earlier steps have used up, so adding or moving a Run call shifts the numbers
// expected after it. Components are held as plain pointers, which stay valid as long as their
// objects live in the world.
TEST(SceneKinds, ARenderersMaterialIsItsOwnCopyOfTheSharedOne) {
    World world(Simulated(0.1));
    auto shared = Material::FromJson(R"({"shader": "Sprites/Default", "properties": {"_Color": [1, 1, 1, 1]}})", "Cat");
    auto a = GameObject::Create("A")->AddComponent<SpriteRenderer>();
    auto b = GameObject::Create("B")->AddComponent<SpriteRenderer>();
    a->SetMaterial(shared);
    b->SetMaterial(shared);
    a->material()->SetColor("_Color", {1, 0, 0, 1});
    EXPECT_EQ(a->material()->GetColor("_Color"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(b->sharedMaterial->GetColor("_Color"), (Color{1, 1, 1, 1})) << "the other renderer keeps the shared material";
    EXPECT_EQ(a->material()->name(), "Cat (Instance)");
    EXPECT_EQ(a->material(), a->material()) << "one instance per renderer";
    EXPECT_EQ(a->material()->shaderName(), "Sprites/Default");
    EXPECT_EQ(Shader::Find("Sprites/Default"), Shader::Find("Sprites/Default"));
    EXPECT_EQ(Shader::PropertyToID("_Color"), Shader::PropertyToID("_Color"));
    EXPECT_NE(Shader::PropertyToID("_Color"), Shader::PropertyToID("_MainTex"));
}

// A copy of a live object draws as the original does; a material the original made its own stays
// the original's, and the copy makes its own from it.
TEST(SceneKinds, ACopyOfAnObjectKeepsItsSpriteRendererAndLight) {
    World world(Simulated(0.1));
    auto cat = GameObject::Create("Cat");
    auto* sprite = cat->AddComponent<SpriteRenderer>();
    sprite->color = {1, 0.5f, 0, 1};
    sprite->sortingLayerName = "Cats";
    sprite->sortingOrder = 3;
    sprite->flipX = true;
    sprite->SetMaterial(Material::FromJson(R"({"shader": "Sprites/Default", "properties": {"_Color": [1, 1, 1, 1]}})", "Fur"));
    // Calling material() here gives the original its own instance before the copy is made, so the
    // copy has to start from that red instance and not from the material named Fur.
    sprite->material()->SetColor("_Color", {1, 0, 0, 1});
    auto* light = cat->AddComponent<Light2D>();
    light->color = {0, 0, 1, 1};
    light->pointLightOuterRadius = 4;

    auto twin = Instantiate(*cat);
    auto* twinSprite = twin->GetComponent<SpriteRenderer>();
    ASSERT_NE(twinSprite, nullptr);
    EXPECT_EQ(twinSprite->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(twinSprite->sortingLayerName, "Cats");
    EXPECT_EQ(twinSprite->sortingOrder, 3);
    EXPECT_TRUE(twinSprite->flipX);
    EXPECT_EQ(twinSprite->sharedMaterial, sprite->material()) << "drawn with the original's material";
    // The copy's first call to material() makes its instance, so green lands there and the
    // original stays red.
    twinSprite->material()->SetColor("_Color", {0, 1, 0, 1});
    EXPECT_NE(twinSprite->material(), sprite->material());
    EXPECT_EQ(sprite->material()->GetColor("_Color"), (Color{1, 0, 0, 1})) << "the original's own material is untouched";
    auto* twinLight = twin->GetComponent<Light2D>();
    ASSERT_NE(twinLight, nullptr);
    EXPECT_EQ(twinLight->color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(twinLight->pointLightOuterRadius, 4);
}

TEST(SceneKinds, ParticleEmittersEmitLiveOutAndRestartOnActivation) {
    World world(Simulated(0.1));
    auto go = GameObject::Create("Sparkle");
    auto* ps = go->AddComponent<ParticleSystem>();
    // These settings are changed after the component is added but before the first frame, so the
    // whole run uses them: one cycle of 1 s, 10 particles per second, each living 0.5 s.
    ps->loop = false;
    ps->duration = 1;
    ps->rateOverTime = 10;
    ps->startLifetime = 0.5f;
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
    // Three frames of 0.1 s at 10 per second give one particle per frame.
    world.Run(3);
    EXPECT_EQ(ps->particleCount(), 3);
    // Eight particles have been emitted by now, and the three from the first 0.3 s have reached
    // their 0.5 s lifetime, which leaves five.
    world.Run(5);  // 0.8 s: the oldest died at 0.5 s
    EXPECT_EQ(ps->particleCount(), 5);
    world.Run(3);  // 1.1 s: emission ended at 1 s
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "its particles still live";
    // At 1.6 s even a particle born at the very end of emission, at 1 s, has outlived its 0.5 s.
    // Playing ends only here, when emission is over and no particle is left.
    world.Run(5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());

    // The emitter has run out by itself at this point, so only the switch off and on can start it
    // again, with its clock back at zero.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying() && ps->isEmitting()) << "re-activation starts it again";
    EXPECT_EQ(ps->time(), 0);

    // 25 frames are 2.5 s, or two full cycles of 1 s and half of a third, so time() reads the
    // position within the cycle, 0.5, and not the total. The comparison leaves room for rounding
    // in the summed steps.
    ps->loop = true;
    world.Run(25);
    EXPECT_TRUE(ps->isEmitting()) << "a loop goes on";
    EXPECT_NEAR(ps->time(), 0.5, 1e-4);
    // With true the live particles are removed as well, so playing ends at once instead of waiting
    // for them to die as it did above.
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

// Bursts come round with every cycle, the cap holds, and the simulation space decides whether
// particles follow their emitter.
TEST(SceneKinds, ParticlesBurstPerCycleStayWithinTheCapAndKeepTheirSpace) {
    World world(Simulated(0.1));
    auto go = GameObject::Create("Puff");
    auto* ps = go->AddComponent<ParticleSystem>();
    // With no steady rate, every particle counted in this part comes from a burst.
    ps->rateOverTime = 0;
    ps->duration = 1;
    ps->startLifetime = 0.25f;
    // Each entry is a time within the cycle and a count: four particles at 0 s and two at 0.5 s.
    // With a 0.25 s lifetime the two groups never overlap.
    ps->bursts = {{0, 4}, {0.5f, 2}};
    world.Run(1);
    EXPECT_EQ(ps->particleCount(), 4) << "the burst at the start of the cycle";
    world.Run(5);
    EXPECT_EQ(ps->particleCount(), 2) << "the first burst died, the second came at 0.5 s";
    // At 1.1 s the pair from 0.5 s has been dead since 0.75 s, and the four from the new cycle's
    // start at 1 s are 0.1 s old.
    world.Run(5);
    EXPECT_EQ(ps->particleCount(), 4) << "the next cycle bursts again";

    // Rates and bursts far past the cap make the cap's worth of particles, at once.
    const auto capped = tavimoor::test::RunInChild([&](std::string& out) {
        // The rate is close to the largest float, so even one 0.1 s step asks for about 3e37
        // particles, far more than an integer can count or a loop can get through. The amount has
        // to be limited to the room under the cap first. The work runs in a child so that endless
        // emission fails the test instead of hanging it.
        ps->rateOverTime = 3e38f;
        ps->bursts = {{0.05f, 2000000000}};
        ps->maxParticles = 50;
        world.Run(2);
        out = std::to_string(ps->particleCount());
        return 0;
    }, 20);
    EXPECT_TRUE(capped.finished) << "emission did not stop at the cap";
    EXPECT_EQ(capped.output, "50");
    // Bursts left in place would add particles in each cycle and spoil the count taken from the
    // rate alone.
    ps->bursts.clear();
    ps->Stop(true);
    // The cap is put well above the expected result, so the 20 comes from 10 particles per second
    // times 2 s of life and not from the limit.
    ps->maxParticles = 1000;
    ps->rateOverTime = 10;
    ps->startLifetime = 2;
    ps->Simulate(1e6f);  // a long preview makes only the particles still alive at its end
    EXPECT_EQ(ps->particleCount(), 20);

    for (ParticleSpace space : {ParticleSpace::Local, ParticleSpace::World}) {
        // Each pass uses a new object, so both spaces start with an empty emitter at the origin.
        auto mover = GameObject::Create("Mover");
        auto* m = mover->AddComponent<ParticleSystem>();
        m->simulationSpace = space;
        // Without a start speed the particle has no motion of its own, and any shift seen later
        // comes from the emitter.
        m->startSpeed = 0;
        m->rateOverTime = 10;
        world.Run(1);
        ASSERT_EQ(m->particleCount(), 1);
        // Taken by value, because the next frame emits another particle and may change the list
        // this one is stored in.
        const Vector3 before = m->particles()[0].position;
        mover->transform().localPosition = {5, 0, 0};
        world.Run(1);
        const Vector3 after = m->particles()[0].position;
        EXPECT_EQ(after.x, before.x) << "stored in the simulation space, the particle itself does not move";
        // A local position must go through the emitter's transform before it can be compared in
        // the world: 0 becomes 5 after the move. A world position is used as it is and stays at 0.
        const Vector3 drawn = space == ParticleSpace::Local ? mover->transform().TransformPoint(after) : after;
        EXPECT_FLOAT_EQ(drawn.x, space == ParticleSpace::Local ? 5 : 0) << "local particles follow, world ones stay";
    }
}

TEST(SceneKinds, TheLegacyPlayerKeepsItsStatesByClipName) {
    World world(Simulated(0.25));
    auto* anim = GameObject::Create("Door")->AddComponent<Animation>();
    anim->AddClip(AnimationClip::FromJson(R"({"length": 1, "wrapMode": "Once"})", "open"), "open");
    anim->AddClip(AnimationClip::FromJson(R"({"length": 2, "wrapMode": "Loop"})", "idle"), "idle");
    anim->AddClip(AnimationClip::FromJson(R"({"length": 1, "wrapMode": "ClampForever"})", "hold"), "hold");
    ASSERT_TRUE(anim->Play("open"));
    world.Run(2);
    // This handle is kept across the stop below and then shows the rewound time, so it refers to
    // the player's live state and is not a snapshot.
    auto open = (*anim)["open"];
    EXPECT_NEAR(open->time, 0.5, 1e-6);
    EXPECT_NEAR(open->normalizedTime(), 0.5, 1e-6);
    // Four frames of 0.25 s reach the clip's length of 1 s, where Once both stops the state and
    // sets its time back to 0.
    world.Run(2);
    EXPECT_FALSE(anim->IsPlaying("open")) << "Once stops at the end";
    EXPECT_EQ(open->time, 0);

    anim->Play("idle");
    (*anim)["idle"]->speed = 2;
    // Three frames of 0.25 s at double speed make 1.5 s, still inside the 2 s clip, so no wrap
    // takes part in this value.
    world.Run(3);
    EXPECT_TRUE(anim->IsPlaying("idle"));
    EXPECT_NEAR((*anim)["idle"]->time, 1.5, 1e-6);
    anim->Play("hold");
    EXPECT_FALSE(anim->IsPlaying("idle")) << "playing one stops the others";
    // Two seconds pass on a clip of 1 s. The time is held at exactly 1, and the state still counts
    // as playing.
    world.Run(8);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_EQ((*anim)["hold"]->time, 1) << "ClampForever stays on the last frame";
    // An unknown clip name is an ordinary false result, while an unknown wrap mode in a clip's
    // JSON throws when the clip is read.
    EXPECT_FALSE(anim->Play("fly"));
    EXPECT_THROW(AnimationClip::FromJson(R"({"wrapMode": "Sometimes"})", "bad"), std::runtime_error);
}

TEST(SceneKinds, TheAnimatorFollowsItsTransitions) {
    World world(Simulated(0.1));
    auto* animator = GameObject::Create("Cat")->AddComponent<Animator>();
    // Idle to Run has two conditions and both must hold. Any lets Jump start from whichever state
    // is current, and Jump to Land has no condition, only an exit time of 1, meaning one full
    // length of Jump, 0.4 s.
    animator->SetController(R"({
      "defaultState": "Idle",
      "parameters": [ { "name": "run", "type": "Bool" }, { "name": "jump", "type": "Trigger" },
                      { "name": "speed", "type": "Float" } ],
      "states": [ { "name": "Idle", "length": 1, "loop": true }, { "name": "Run", "length": 0.5, "loop": true },
                  { "name": "Jump", "length": 0.4 }, { "name": "Land", "length": 1 } ],
      "transitions": [
        { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "run", "mode": "If" },
                                                     { "parameter": "speed", "mode": "Greater", "threshold": 0.5 } ] },
        { "from": "Run", "to": "Idle", "conditions": [ { "parameter": "run", "mode": "IfNot" } ] },
        { "from": "Any", "to": "Jump", "conditions": [ { "parameter": "jump", "mode": "If" } ] },
        { "from": "Jump", "to": "Land", "hasExitTime": true, "exitTime": 1 } ] })");
    world.Run(3);
    auto info = animator->GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_NEAR(info.normalizedTime, 0.3, 1e-5);
    animator->SetBool("run", true);
    world.RunFrame();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle")) << "speed is still 0";
    // Now 1 is greater than the threshold of 0.5 while run is still true, so the next frame takes
    // the transition.
    animator->SetFloat("speed", 1);
    world.RunFrame();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Run"));
    // The current state is Run, which has no transition of its own to Jump, so this one can only
    // come from Any.
    animator->SetTrigger("jump");
    world.RunFrame();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Jump"));
    EXPECT_FALSE(animator->GetBool("jump")) << "the trigger was used up";
    world.Run(3);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Jump")) << "0.3 s of 0.4";
    // The frame that entered Jump added no time to it, so this fourth frame after it brings Jump
    // to 0.4 s and its exit time.
    world.RunFrame();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Land")) << "after its exit time";
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().shortNameHash, Animator::StringToHash("Land"));

    EXPECT_THROW(animator->SetFloat("run", 1), std::runtime_error) << "a parameter of another type";
    EXPECT_THROW(animator->SetBool("fly", true), std::runtime_error);
    EXPECT_THROW(animator->Play("Swim"), std::runtime_error);
    EXPECT_THROW(animator->SetController(R"({"states": []})"), std::runtime_error);
    // State B is not declared, so a transition that points to it makes the whole controller
    // invalid.
    EXPECT_THROW(animator->SetController(R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})"),
                 std::runtime_error);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Land")) << "a refused controller changes nothing";
}

}  // namespace
}  // namespace platform
