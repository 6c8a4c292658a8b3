/*
 * Checks the adapters through which tweens read and write component, sound and material
 * properties. The first test walks a table of float targets, each on a fresh object: it writes
 * through the target, reads the property both directly and through the target, then destroys the
 * object and expects the next write to fail. The second covers rectangles, audio and materials,
 * where a write may be converted or must leave neighbouring data alone. Its pixel rectangle
 * depends on the screen size set beforehand.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "platform/io/Device.h"
#include "platform/tween/Targets.h"
#include "platform/tween/ValueTween.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

namespace platform::tween {
namespace {

// Each adapter writes its own property and reads it back, and stops once its object is destroyed.
TEST(TweenTargets, EveryKindWritesItsPropertyAndStopsWithItsObject) {
    World world(testing::Simulated(0.1));
    Device::SetScreenSize({1000, 500});
    // make adds the component and returns its target; read looks at the component itself, so a
    // target that merely remembered its value would fail.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TweenTarget<float>>(GameObject&)> make;
        std::function<float(GameObject&)> read;
    };
    auto c = [](GameObject& g) -> Camera& { return *g.GetComponent<Camera>(); };
    auto l = [](GameObject& g) -> Light2D& { return *g.GetComponent<Light2D>(); };
    // AlphaOf narrows a colour target to its alpha as a float, which lets colour properties share
    // one table with plain numbers.
    const std::vector<Case> cases = {
        {"image alpha", [](GameObject& g) { return AlphaOf(GraphicColorTarget(*g.AddComponent<Image>())); },
         [](GameObject& g) { return g.GetComponent<Image>()->color.a; }},
        {"fill amount", [](GameObject& g) { return FillAmountTarget(*g.AddComponent<Image>()); },
         [](GameObject& g) { return g.GetComponent<Image>()->fillAmount(); }},
        {"group alpha", [](GameObject& g) { return GroupAlphaTarget(*g.AddComponent<GroupAlpha>()); },
         [](GameObject& g) { return g.GetComponent<GroupAlpha>()->alpha; }},
        {"orthographic size", [](GameObject& g) { return OrthographicSizeTarget(*g.AddComponent<Camera>()); },
         [c](GameObject& g) { return c(g).orthographicSize; }},
        {"field of view", [](GameObject& g) { return FieldOfViewTarget(*g.AddComponent<Camera>()); },
         [c](GameObject& g) { return c(g).fieldOfView; }},
        {"background alpha", [](GameObject& g) { return AlphaOf(BackgroundColorTarget(*g.AddComponent<Camera>())); },
         [c](GameObject& g) { return c(g).backgroundColor.a; }},
        {"intensity", [](GameObject& g) { return LightIntensityTarget(*g.AddComponent<Light2D>()); },
         [l](GameObject& g) { return l(g).intensity; }},
        {"range", [](GameObject& g) { return LightRangeTarget(*g.AddComponent<Light2D>()); },
         [l](GameObject& g) { return l(g).pointLightOuterRadius; }},
        {"spot angle", [](GameObject& g) { return LightSpotAngleTarget(*g.AddComponent<Light2D>()); },
         [l](GameObject& g) { return l(g).pointLightOuterAngle; }},
        {"light alpha", [](GameObject& g) { return AlphaOf(LightColorTarget(*g.AddComponent<Light2D>())); },
         [l](GameObject& g) { return l(g).color.a; }},
        {"sprite alpha", [](GameObject& g) { return AlphaOf(SpriteColorTarget(*g.AddComponent<SpriteRenderer>())); },
         [](GameObject& g) { return g.GetComponent<SpriteRenderer>()->color.a; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto go = GameObject::CreateUI(k.name);
        auto target = k.make(*go);
        ASSERT_TRUE(target->TrySet(0.25f));
        EXPECT_FLOAT_EQ(k.read(*go), 0.25f);
        // Starts away from 0.25 so that a TryGet that reports success without writing is noticed.
        float back = 0;
        ASSERT_TRUE(target->TryGet(back));
        EXPECT_FLOAT_EQ(back, 0.25f);
        World::Destroy(go.get());
        // Destruction takes effect at the end of a frame, so one has to run. go still holds the
        // object here, so the refusal must come from its destroyed state and not from its memory
        // being gone.
        world.RunFrame();
        EXPECT_FALSE(target->TrySet(0.5f)) << "gone with its object";
    }
}

TEST(TweenTargets, CameraRectsAudioAndMaterials) {
    World world(testing::Simulated(0.1));
    Device::SetScreenSize({1000, 500});
    auto go = GameObject::CreateUI("Cam");
    Camera& cam = *go->AddComponent<Camera>();
    // On the 1000 by 500 screen x is 100 / 1000 = 0.1, y 50 / 500 = 0.1, width 500 / 1000 = 0.5
    // and height 250 / 500 = 0.5.
    ASSERT_TRUE(CameraPixelRectTarget(cam)->TrySet(Rect{100, 50, 500, 250}));
    EXPECT_EQ(cam.rect, (Rect{0.1f, 0.1f, 0.5f, 0.5f})) << "pixels written back as fractions of the screen";
    Rect r;
    ASSERT_TRUE(CameraRectTarget(cam)->TryGet(r));
    EXPECT_EQ(r, cam.rect);

    auto sound = std::make_shared<Sound>();
    ASSERT_TRUE(PitchTarget(sound)->TrySet(1.5f));
    ASSERT_TRUE(PanStereoTarget(sound)->TrySet(-1));
    EXPECT_EQ(sound->source().pitch, 1.5f);
    EXPECT_EQ(sound->source().panStereo, -1);

    // The JSON gives the texture an asset but neither scale nor offset, and has no _Wind, so the
    // checks below meet a default and a property first set by a write.
    auto mat = Material::FromJson(R"({"shader": "S", "properties": {"_MainTex": {"asset": "Assets/a.png"}}})", "m");
    Vector2 v;
    ASSERT_TRUE(MaterialTextureScaleTarget(*mat, "_MainTex")->TryGet(v));
    EXPECT_EQ(v, (Vector2{1, 1})) << "scale 1 when not given";
    ASSERT_TRUE(MaterialTextureOffsetTarget(*mat, "_MainTex")->TrySet(Vector2{0.5f, 0.25f}));
    EXPECT_EQ(mat->GetTextureOffset("_MainTex"), (Vector2{0.5f, 0.25f}));
    EXPECT_EQ(mat->GetTexturePath("_MainTex"), "Assets/a.png") << "the texture keeps its asset";
    ASSERT_TRUE(MaterialVectorTarget(*mat, "_Wind")->TrySet(Vector4{1, 2, 3, 4}));
    EXPECT_EQ(mat->GetVector("_Wind"), (Vector4{1, 2, 3, 4}));
    // The caller's fallback comes back whole, although a property of that name exists.
    EXPECT_EQ(mat->GetVector("_MainTex", {9, 9, 9, 9}), (Vector4{9, 9, 9, 9})) << "a texture is no vector";
}

}  // namespace
}  // namespace platform::tween
