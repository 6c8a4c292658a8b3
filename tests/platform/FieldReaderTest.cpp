// Template fields as every platform kind reads them through the one FieldReader: the fields of the
// scene and physics kinds arrive, a field a kind does not know is a warning naming the kind (and the
// known field it was probably meant to be), and a value of the wrong type is one error naming the
// kind and the field, with nothing created.
#include "platform/world/FieldReader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "tests/support/FieldCases.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/register_platform.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Grid.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SkeletonAnimation.h"
#include "platform/scene/VideoPlayer.h"
#include "platform/world/ComponentRegistry.h"
#include "platform/world/Template.h"

namespace platform {
namespace {

using nlohmann::json;
using testing::LogCapture;
using testing::TempDir;

// Instantiates objects from JSON templates and checks what reaches the components and what is
// logged. The fixture writes a small set of assets to a temporary directory and opens a World on
// it, so that asset references in the templates can be resolved. One test reads a correct template
// covering many kinds and expects silence; the others feed unknown names or values of the wrong
// type and compare the message. The tables of bad fields are handed row by row to shared helpers,
// which do the checking.
class FieldReaderTest : public ::testing::Test {
protected:
    // The World is made last, when the files under its content path are already in place. The
    // numbers in them come back in the checks: the image is 40 by 20, and the material's _Speed is
    // 2.
    void SetUp() override {
        content.write("resources/Assets/Art/cat.png", testing::PngHeader(40, 20));
        content.write("resources/Assets/Art/cat.mat", R"({"shader": "UI/Default", "properties": {"_Speed": 2}})");
        content.write("resources/Assets/Anim/Walk.anim.json", R"({"length": 2, "wrapMode": "Loop"})");
        content.write("resources/Assets/Anim/Sit.anim.json", R"({"length": 1})");
        content.write("resources/Assets/Anim/cat.controller.json", R"({"defaultState": "Idle", "states": [{"name": "Idle", "length": 1}]})");
        content.write("resources/Assets/Spine/cat.json", R"({"bones": [{"name": "root"}], "animations": {"wave": {"duration": 1}}})");
        world = std::make_unique<World>(testing::Simulated(0.02, content.path()));
    }

    // Members are destroyed in reverse order, so the World goes before the directory it was given.
    // Swapping the two declarations would remove the files while the World still exists.
    TempDir content;
    std::unique_ptr<World> world;
};

TEST_F(FieldReaderTest, TheSceneAndPhysicsKindsGetTheirFields) {
    // Capturing starts before Instantiate, so the two counts at the end of the test cover the
    // whole reading of the template.
    LogCapture logs;
    auto cat = Instantiate(json::parse(R"({"name": "Cat", "components": [
        {"type": "Rigidbody2D", "fields": {"bodyType": "Kinematic", "mass": 2, "gravityScale": 0.5, "drag": 1,
         "angularDrag": 3, "freezeRotation": true, "simulated": false, "velocity": [1, 2]}},
        {"type": "BoxCollider2D", "fields": {"size": [2, 3], "isTrigger": true, "offset": [0.5, 0], "friction": 0.1}},
        {"type": "PolygonCollider2D", "fields": {"points": [[0, 0], [1, 0], [0, 1]], "bounciness": 0.25}},
        {"type": "SpriteRenderer", "fields": {"sprite": {"asset": "Assets/Art/cat.png"}, "material": {"asset": "Assets/Art/cat.mat"},
         "color": [1, 0, 0], "sortingLayerName": "Front", "sortingOrder": 3, "flipX": true}},
        {"type": "Light2D", "fields": {"lightType": 4, "intensity": 2, "pointLightOuterRadius": 5}},
        {"type": "ParticleSystem", "fields": {"duration": 2, "loop": false, "rateOverTime": 5,
         "bursts": [{"time": 0.5, "count": 8}], "simulationSpace": "World", "sprite": {"asset": "Assets/Art/cat.png"},
         "endColor": [1, 0, 0, 0], "endSize": 0.5, "sortingOrder": 2}},
        {"type": "Animation", "fields": {"clips": [{"asset": "Assets/Anim/Walk.anim.json"}, {"asset": "Assets/Anim/Sit.anim.json"}],
         "playAutomatically": false}},
        {"type": "Animator", "fields": {"controller": {"asset": "Assets/Anim/cat.controller.json"}, "speed": 2}},
        {"type": "Grid", "fields": {"cellSize": [2, 2, 1], "cellGap": [0.5, 0, 0]}},
        {"type": "VideoPlayer", "fields": {"url": "clip.json", "isLooping": true, "playbackSpeed": 2}},
        {"type": "SkeletonAnimation", "fields": {"skeletonData": {"asset": "Assets/Spine/cat.json"}, "animationName": "wave",
         "loop": false, "timeScale": 0.5}}]})"));

    // GetComponent's result is dereferenced without a check here and below, so a kind that failed
    // to be created would crash the test instead of failing an expectation.
    const auto& body = *cat->GetComponent<Rigidbody2D>();
    EXPECT_EQ(body.bodyType(), RigidbodyType2D::Kinematic);
    EXPECT_EQ(body.mass(), 2);
    EXPECT_EQ(body.gravityScale(), 0.5f);
    EXPECT_EQ(body.angularDrag(), 3);
    EXPECT_TRUE(body.freezeRotation());
    EXPECT_FALSE(body.simulated());
    const auto& box = *cat->GetComponent<BoxCollider2D>();
    EXPECT_EQ(box.size(), (Vector2{2, 3}));
    EXPECT_TRUE(box.isTrigger());
    EXPECT_EQ(box.offset(), (Vector2{0.5f, 0}));
    // 0.1 has no exact binary form, so the float literal matters: a float made from the template's
    // 0.1 equals 0.1f but not the double 0.1. Values such as 0.5 and 0.25 are exact either way.
    EXPECT_EQ(box.friction(), 0.1f);
    const auto& polygon = *cat->GetComponent<PolygonCollider2D>();
    EXPECT_EQ(polygon.points().size(), 3u);
    EXPECT_EQ(polygon.bounciness(), 0.25f);

    const auto& sprite = *cat->GetComponent<SpriteRenderer>();
    // This is an ASSERT because the next line dereferences the sprite; the same holds for the
    // material below.
    ASSERT_NE(sprite.sprite, nullptr);
    EXPECT_EQ(sprite.sprite->rect().width, 40);
    ASSERT_NE(sprite.sharedMaterial, nullptr);
    EXPECT_EQ(sprite.sharedMaterial->GetFloat("_Speed"), 2);
    // The template gives three numbers, and the missing alpha becomes 1. The particle system's
    // endColor below gives four, so its alpha of 0 is kept.
    EXPECT_EQ(sprite.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(sprite.sortingLayerName, "Front");
    EXPECT_EQ(sprite.sortingOrder, 3);
    EXPECT_TRUE(sprite.flipX);
    // The template sets flipX alone; flipY is left out and stays false.
    EXPECT_FALSE(sprite.flipY);

    // An enum field takes a number as well as a name: lightType is 4 here and arrives as Global,
    // while the body's "Kinematic" and the particles' "World" are given by name.
    EXPECT_EQ(cat->GetComponent<Light2D>()->lightType, Light2DType::Global) << "a member by its number";
    EXPECT_EQ(cat->GetComponent<Light2D>()->pointLightOuterRadius, 5);
    EXPECT_FALSE(cat->GetComponent<ParticleSystem>()->loop);
    EXPECT_EQ(cat->GetComponent<ParticleSystem>()->rateOverTime, 5);
    const auto& particles = *cat->GetComponent<ParticleSystem>();
    // The size has to be certain before bursts[0] is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(particles.bursts.size(), 1u);
    EXPECT_EQ(particles.bursts[0].count, 8);
    EXPECT_EQ(particles.simulationSpace, ParticleSpace::World);
    EXPECT_NE(particles.sprite, nullptr);
    EXPECT_EQ(particles.endColor, (Color{1, 0, 0, 0}));
    EXPECT_EQ(particles.endSize, 0.5f);
    EXPECT_EQ(particles.sortingOrder, 2);

    auto& animation = *cat->GetComponent<Animation>();
    EXPECT_EQ(animation.GetClipCount(), 2);
    // The clip's name is its file name without the directory and the last extension:
    // "Assets/Anim/Walk.anim.json" becomes "Walk.anim". The "length" and "wrapMode" in the file
    // play no part in it.
    ASSERT_NE(animation["Walk.anim"], nullptr) << "clips are named by their paths";
    EXPECT_EQ(animation.clip->name, "Walk.anim") << "the first clip is the default";
    EXPECT_FALSE(animation.playAutomatically);
    EXPECT_TRUE(cat->GetComponent<Animator>()->hasController());
    EXPECT_EQ(cat->GetComponent<Animator>()->speed, 2);

    EXPECT_EQ(cat->GetComponent<Grid>()->cellSize, (Vector3{2, 2, 1}));
    EXPECT_EQ(cat->GetComponent<Grid>()->cellGap, (Vector3{0.5f, 0, 0}));
    const auto& video = *cat->GetComponent<VideoPlayer>();
    EXPECT_EQ(video.url, "clip.json");
    // The template gives a url but no source, and the player must still end up reading from the
    // url.
    EXPECT_EQ(video.source, VideoSource::Url);
    EXPECT_TRUE(video.isLooping);
    EXPECT_EQ(video.playbackSpeed, 2);
    auto& skeleton = *cat->GetComponent<SkeletonAnimation>();
    EXPECT_NE(skeleton.sharedSkeleton(), nullptr);
    // Field names in the template need not match the members: "animationName" arrives in
    // startingAnimation and "loop" in startingLoop.
    EXPECT_EQ(skeleton.startingAnimation, "wave");
    EXPECT_FALSE(skeleton.startingLoop);
    EXPECT_EQ(skeleton.timeScale, 0.5f);

    // A field the reader did not know would be logged as a warning. These counts therefore also
    // cover the fields whose values are not compared above, such as "drag", "velocity" and
    // "intensity".
    EXPECT_EQ(logs.count(LogType::Warning), 0);
    EXPECT_EQ(logs.count(LogType::Error), 0);
}

TEST_F(FieldReaderTest, EveryPlatformKindWarnsAboutAFieldItDoesNotKnow) {
    RegisterPlatformKinds();
    // The helper's result means little if hardly any kinds are registered, so the test stops here
    // unless the registry has been filled.
    ASSERT_GT(ComponentRegistry::TypeNames().size(), 30u);
    tavimoor::test::ExpectEveryKindWarnsAboutAnUnknownField();
}

TEST_F(FieldReaderTest, AMisspeltFieldIsWarnedWithTheKnownFieldNearestToIt) {
    // Each row holds a kind, its fields and the full warning expected. "sortingorder" differs from
    // the known name by case alone and still gets a suggestion. "speed" is close to nothing
    // SkeletonAnimation knows, so the warning lists the known fields instead. In a nested value
    // the path leads to the element, as in "series[1].nmae", while the suggestion is the bare
    // name.
    const tavimoor::test::MisspeltField cases[] = {
        {"Rigidbody2D", R"({"gravityScal": 0, "mass": 3})",
         R"(Rigidbody2D: unknown template field "gravityScal" is ignored (did you mean "gravityScale"?))"},
        {"SpriteRenderer", R"({"sortingorder": 2})",
         R"(SpriteRenderer: unknown template field "sortingorder" is ignored (did you mean "sortingOrder"?))"},
        {"BoxCollider2D", R"({"isTriger": true})",
         R"(BoxCollider2D: unknown template field "isTriger" is ignored (did you mean "isTrigger"?))"},
        {"Grid", R"({"cellGapp": [0, 0, 0]})", R"(Grid: unknown template field "cellGapp" is ignored (did you mean "cellGap"?))"},
        {"SkeletonAnimation", R"({"speed": 2})",
         R"(SkeletonAnimation: unknown template field "speed" is ignored (known fields: "skeletonData", "animationName", "loop", "timeScale", "sortingLayerName", "sortingOrder"))"},
        {"RadarChart", R"({"series": [{"name": "a"}, {"nmae": "b"}]})",
         R"(RadarChart: unknown template field "series[1].nmae" is ignored (did you mean "name"?))"},
    };
    for (const auto& c : cases) tavimoor::test::ExpectOneWarning(c);
    LogCapture logs;
    // The misspelt field carries 0 and must not reach the body, so gravityScale keeps its default
    // of 1. Had the reader applied the suggestion by itself, the value would be 0.
    auto body = Instantiate(tavimoor::test::OneComponent("Rigidbody2D", {{"gravityScal", 0}, {"mass", 3}}));
    EXPECT_EQ(body->GetComponent<Rigidbody2D>()->mass(), 3) << "the known fields beside it are read";
    EXPECT_EQ(body->GetComponent<Rigidbody2D>()->gravityScale(), 1);
}

TEST_F(FieldReaderTest, AKindWithoutAFieldSetterWarnsAboutEveryField) {
    // The kind is registered with a factory and nothing that sets fields, so there are no known
    // names to suggest or list, and the warning ends differently from those above.
    ComponentRegistry::Register("Plain", [] { return std::make_shared<Behaviour>(); });
    LogCapture logs;
    Instantiate(tavimoor::test::OneComponent("Plain", {{"speed", 1}}));
    EXPECT_TRUE(logs.contains(LogType::Warning, R"(Plain: unknown template field "speed" is ignored (the kind has no template fields))"));
    // Takes the kind out again, so that tests running later in the same process do not find it in
    // the registry.
    ComponentRegistry::Unregister("Plain");
}

TEST_F(FieldReaderTest, AValueOfTheWrongTypeIsOneErrorNamingTheKindAndTheField) {
    // Each row holds a kind, its fields and the path the error must name. The path goes down to
    // the faulty element: in "points" the first two pairs are well formed and the third has one
    // number, so the error names points[2]. 1.5 is refused for an integer field and is not
    // rounded. A null material is an error too, not the same as leaving the field out, and an
    // asset reference has to be an object with "asset", not a bare path.
    const tavimoor::test::WrongTypeField cases[] = {
        {"Rigidbody2D", R"({"mass": "heavy"})", "mass"},
        {"Rigidbody2D", R"({"bodyType": "Floating"})", "bodyType"},
        {"BoxCollider2D", R"({"offset": [1]})", "offset"},
        {"PolygonCollider2D", R"({"points": [[0, 0], [1, 0], [1]]})", "points[2]"},
        {"SpriteRenderer", R"({"sortingOrder": 1.5})", "sortingOrder"},
        {"SpriteRenderer", R"({"sprite": "Assets/Art/cat.png"})", "sprite"},
        {"SpriteRenderer", R"({"material": null})", "material"},
        {"Light2D", R"({"lightType": "Neon"})", "lightType"},
        {"ParticleSystem", R"({"loop": "yes"})", "loop"},
        {"ParticleSystem", R"({"bursts": [{"time": 0, "count": "many"}]})", "bursts[0].count"},
        {"ParticleSystem", R"({"simulationSpace": "Screen"})", "simulationSpace"},
        {"Animation", R"({"clips": [{"asset": "Assets/Anim/Walk.anim.json"}, "Assets/Anim/Sit.anim.json"]})", "clips[1]"},
        {"Animator", R"({"speed": "fast"})", "speed"},
        {"Grid", R"({"cellSize": [1, 2]})", "cellSize"},
        {"VideoPlayer", R"({"url": 3})", "url"},
        {"SkeletonGraphic", R"({"timeScale": "slow"})", "timeScale"},
        {"RadarChart", R"({"series": [{"values": [1, "two"]}]})", "series[0].values[1]"},
        {"BaseChart", R"({"series": [3]})", "series[0]"},
        {"BaseChart", R"({"axisLabels": ["a", 1]})", "axisLabels[1]"},
    };
    for (const auto& c : cases) {
        tavimoor::test::ExpectOneError(c);
        world->RunFrame();
    }
}

}  // namespace
}  // namespace platform
