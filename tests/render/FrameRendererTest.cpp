// The renderer against golden pictures of small authored windows, and its caches.
#include <gtest/gtest.h>

#include <map>

#include "../platform/widgets/UiTestSupport.h"
#include "RenderTestSupport.h"
#include "platform/io/Assets.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SkeletonAnimation.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/GroupAlpha.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/RectMask.h"
#include "platform/widgets/RichTextLabel.h"
#include "platform/widgets/Text.h"
#include "render/FrameRenderer.h"
#include "render/RichText.h"

namespace {

using namespace platform;
using platform::testing::Box;
using platform::testing::UiWorld;
using render::testing::CompareWithGolden;

// Two 32 by 32 sprites side by side on one texture. "frame" has a border of 6 on each side for
// slicing, while "dot" leaves its border out.
const char* kAtlasJson = R"({"tag": "T", "texture": "Assets/T/atlas.png", "sprites": [
    {"name": "frame", "rect": [0, 0, 32, 32], "border": [6, 6, 6, 6]},
    {"name": "dot", "rect": [32, 0, 32, 32]}]})";

// Serves textures from memory in place of asset files. The source captures this, so the fixture
// has to outlive the renderer; the tests declare it first, and locals are destroyed in reverse
// order.
struct Fixture {
    std::map<std::string, std::string> files{{"Assets/T/atlas.png", render::testing::AtlasPng()},
                                             {"Assets/T/checker.png", render::testing::CheckerPng()}};
    render::TextureSource source() {
        return [this](const std::string& path) -> std::optional<std::string> {
            auto it = files.find(path);
            // An unknown path gives an empty optional, which is distinct from a file without
            // content.
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
    std::shared_ptr<SpriteAtlas> atlas = SpriteAtlas::FromJson(kAtlasJson, "T");
};

template <class T>
T* Add(const std::shared_ptr<GameObject>& go) { return go->AddComponent<T>(); }

// Fails if the picture has no golden, differs in size or has too many differing pixels. One pixel
// in 200 may exceed the tolerance of 40, which is 96 of the 19200 in a 160 by 120 picture. A
// failed ASSERT leaves just this helper, so the caller still destroys its surface.
void expectMatches(cairo_surface_t* s, const std::string& name) {
    const auto d = CompareWithGolden(s, name, 40);
    ASSERT_GT(d.goldenWidth, 0) << "no golden " << name << ".png (TAVIMOOR_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(d.width, d.goldenWidth);
    ASSERT_EQ(d.height, d.goldenHeight);
    // Anti-aliased glyph edges may move by a shade between font versions; shapes may not.
    EXPECT_LE(d.pixelsOver, d.width * d.height / 200) << name << ": worst channel difference " << d.worst;
}

// Draws the current world at width × height and compares it with golden/<name>.png.
void expectFrameMatches(Fixture& fx, int width, int height, const std::string& name) {
    render::FrameRenderer renderer(fx.source());
    cairo_surface_t* s = renderer.DrawToSurface(width, height);
    expectMatches(s, name);
    cairo_surface_destroy(s);
}

// Puts five kinds of drawing in one picture: a repeating texture, a sliced sprite, a radial fill,
// a rectangular mask and group transparency.
TEST(FrameRendererTest, WidgetsMatchTheirGolden) {
    UiWorld ui({160, 120});
    Fixture fx;
    auto canvas = ui.Canvas();
    auto bg = Box(*canvas, "Background", {0, 0}, {160, 120});
    auto* raw = Add<RawImage>(bg);
    raw->texture = std::make_shared<Sprite>("checker", Rect{0, 0, 16, 16}, Vector2{0.5f, 0.5f}, "Assets/T/checker.png");
    // Ten repeats across 160 pixels and 7.5 down 120 both make a tile of 16 pixels, the size of
    // the sprite's rect, so the pattern is drawn unscaled.
    raw->uvRect = {0.25f, 0, 10, 7.5f};  // repeats, shifted by a quarter tile

    // At 70 by 40 the corners keep their 6 pixels, and the middle stretches to 58 by 28.
    auto sliced = Box(*canvas, "Sliced", {-40, 30}, {70, 40});
    auto* si = Add<Image>(sliced);
    si->sprite = fx.atlas->GetSprite("frame");
    si->type = Image::Type::Sliced;

    auto filled = Box(*canvas, "Filled", {40, 30}, {40, 40});
    auto* fi = Add<Image>(filled);
    fi->sprite = fx.atlas->GetSprite("dot");
    fi->type = Image::Type::Filled;
    fi->fillMethod = Image::FillMethod::Radial360;
    // 0.6 of a full turn is 216 degrees.
    fi->SetFillAmount(0.6f);

    auto masked = Box(*canvas, "Mask", {-40, -30}, {60, 30});
    Add<RectMask>(masked);
    // Relative to the mask's centre this spans x -40..60 and y -20..30, beyond the mask's -30..30
    // and -15..15 on each side. The visible edges are therefore the mask's own.
    auto inner = Box(*masked, "Inner", {10, 5}, {100, 50});
    auto* ii = Add<Image>(inner);
    ii->sprite = fx.atlas->GetSprite("frame");
    ii->color = {1, 0.4f, 0.4f, 1};

    auto group = Box(*canvas, "Group", {40, -30}, {50, 30});
    // The alpha sits on the parent, while the child's own colour is opaque, so the see-through
    // result must come from the group.
    Add<GroupAlpha>(group)->alpha = 0.4f;
    Add<Image>(Box(*group, "Plain", {0, 0}, {50, 30}))->color = {0.1f, 0.1f, 0.6f, 1};

    // The frame runs before drawing so that the objects just added have been updated when the
    // renderer visits them.
    ui.Frames(1);
    render::FrameRenderer renderer(fx.source());
    cairo_surface_t* s = renderer.DrawToSurface(160, 120);
    expectMatches(s, "widgets");
    // The caller owns the surface that DrawToSurface returns.
    cairo_surface_destroy(s);
}

// Latin and Chinese share one plain label, and the rich label adds Japanese and Korean, so glyphs
// from several scripts must line up within a line.
TEST(FrameRendererTest, TextInTwoScriptsMatchesItsGolden) {
    UiWorld ui({200, 80});
    Fixture fx;
    auto canvas = ui.Canvas();
    Add<Image>(Box(*canvas, "Paper", {0, 0}, {200, 80}))->color = {0.98f, 0.96f, 0.9f, 1};
    auto* text = Add<Text>(Box(*canvas, "Title", {0, 20}, {190, 30}));
    text->text = "Park cats 公园的猫";
    text->fontSize = 18;
    text->alignment = Alignment::MiddleCenter;
    auto* rich = Add<RichTextLabel>(Box(*canvas, "Rich", {0, -18}, {190, 36}));
    // Text outside the tags keeps the label's own size of 14 and its dark colour; each tag
    // overrides one property up to its closing tag.
    rich->text = "<b>Bold</b> <color=#d03030>red</color> <size=10>small</size> 日本語 한국어";
    rich->fontSize = 14;
    rich->color = {0.1f, 0.1f, 0.1f, 1};
    ui.Frames(1);
    render::FrameRenderer renderer(fx.source());
    cairo_surface_t* s = renderer.DrawToSurface(200, 80);
    expectMatches(s, "text");
    cairo_surface_destroy(s);
}

// The main camera's view: its background, sprite renderers by sorting layer ("Default" first),
// then order; tinted and flipped.
TEST(FrameRendererTest, SceneSpritesMatchTheirGolden) {
    UiWorld ui({120, 80});
    Fixture fx;
    auto cam = GameObject::Create("Camera");
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 0.4f;  // 80 pixels for 0.8 units: one pixel a sprite pixel at scale 1
    camera->isMain = true;
    camera->backgroundColor = {0.2f, 0.3f, 0.4f, 1};
    cam->transform().localPosition = {0, 0, -10};
    // Places a sprite on the horizontal axis. At 100 pixels to the unit, x 0.1 is 10 pixels right
    // of the centre. The renderer is returned so that a caller can set more on it.
    auto sprite = [&](const std::string& name, const char* frame, float x, const std::string& layer, int order, Color c) {
        auto go = GameObject::Create(name);
        go->transform().localPosition = {x, 0, 0};
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = fx.atlas->GetSprite(frame);
        sr->sortingLayerName = layer;
        sr->sortingOrder = order;
        sr->color = c;
        return sr;
    };
    // The sprites are created in a different order from the one they are drawn in, which is
    // Flipped, Bottom, Top, Front. Creation order alone could not give the right picture.
    sprite("Front", "dot", 0.1f, "Front", -5, {1, 1, 1, 1});          // another layer: above despite its order
    sprite("Top", "frame", 0.0f, "Default", 3, {1, 1, 1, 1});          // above Bottom in the same layer
    sprite("Bottom", "frame", -0.15f, "Default", 1, {0.5f, 1, 0.5f, 1});
    sprite("Flipped", "dot", 0.4f, "Default", 0, {1, 1, 1, 0.5f})->flipX = true;
    ui.Frames(1);
    render::FrameRenderer renderer(fx.source());
    cairo_surface_t* s = renderer.DrawToSurface(120, 80);
    expectMatches(s, "scene");
    cairo_surface_destroy(s);
}

// A scene camera of 120 × 80 pixels at 100 pixels a unit.
void MainCamera(Color background) {
    auto cam = GameObject::Create("Camera");
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 0.4f;
    camera->isMain = true;
    camera->backgroundColor = background;
    cam->transform().localPosition = {0, 0, -10};
}

// Particles after a second at 60 frames: two straight-up fountains of the (orange) dot sprite whose
// emitters slid right as they played (the local one's particles moved with it, a column; the world
// one's stayed where they were emitted, a slanted trail), growing and their tint going from white
// to cyan as they fade; a one-shot burst of discs in random directions, falling a little and
// shrinking; sorted with a sprite between them (the discs below it, the fountains above).
TEST(FrameRendererTest, ParticlesMatchTheirGolden) {
    UiWorld ui({120, 80});
    Fixture fx;
    MainCamera({0.1f, 0.1f, 0.15f, 1});
    auto card = GameObject::Create("Card");
    card->AddComponent<SpriteRenderer>()->sprite = fx.atlas->GetSprite("frame");
    auto fountain = [&](const std::string& name, ParticleSpace space, float x) {
        auto go = GameObject::Create(name);
        go->transform().localPosition = {x, -0.3f, 0};
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->simulationSpace = space;
        ps->sprite = fx.atlas->GetSprite("dot");
        ps->rateOverTime = 12;
        ps->startLifetime = 0.8f;
        ps->startSpeed = 0.6f;
        ps->spreadAngle = 0;
        ps->startSize = 0.04f;
        ps->endSize = 0.12f;
        ps->startColor = {1, 1, 1, 1};
        ps->endColor = {0.3f, 1, 1, 0.3f};
        ps->sortingOrder = 1;
        return go;
    };
    auto local = fountain("Local", ParticleSpace::Local, -0.5f);
    auto world = fountain("World", ParticleSpace::World, 0.05f);
    auto burst = GameObject::Create("Burst");
    burst->transform().localPosition = {0, 0.1f, 0};
    auto* b = burst->AddComponent<ParticleSystem>();
    b->loop = false;
    b->duration = 0.5f;
    b->rateOverTime = 0;
    b->bursts = {{0.4f, 16}};
    b->startLifetime = 1;
    b->startSpeed = 0.5f;
    b->gravityModifier = 0.05f;
    b->startSize = 0.06f;
    b->endSize = 0.03f;
    b->startColor = {1, 0.8f, 0.2f, 1};
    b->endColor = {1, 0.3f, 0.1f, 1};
    b->sortingOrder = -1;
    for (int i = 0; i < 60; ++i) {
        local->transform().localPosition.x += 0.005f;
        world->transform().localPosition.x += 0.005f;
        ui.Frames(1);
    }
    ASSERT_EQ(b->particleCount(), 16);
    expectFrameMatches(fx, 120, 80, "particles");
}

// 2D lights over the scene: a dim blue global light everywhere, a warm point light fading out
// from its centre on the left, and a green one at full strength within its inner radius on the
// right; the sprites and the background they cover are tinted, the rest stays dim blue. Light
// types the renderer does not draw and disabled lights add nothing.
TEST(FrameRendererTest, LightsMatchTheirGolden) {
    UiWorld ui({120, 80});
    Fixture fx;
    MainCamera({0.7f, 0.7f, 0.7f, 1});
    for (float x : {-0.35f, 0.0f, 0.35f}) {
        auto go = GameObject::Create("Card");
        go->transform().localPosition = {x, 0, 0};
        go->AddComponent<SpriteRenderer>()->sprite = fx.atlas->GetSprite("frame");
    }
    auto light = [](Light2DType type, Vector3 at, Color c, float intensity, float inner, float outer) {
        auto go = GameObject::Create("Light");
        go->transform().localPosition = at;
        auto* l = go->AddComponent<Light2D>();
        l->lightType = type;
        l->color = c;
        l->intensity = intensity;
        l->pointLightInnerRadius = inner;
        l->pointLightOuterRadius = outer;
        return l;
    };
    light(Light2DType::Global, {}, {0.3f, 0.35f, 0.6f, 1}, 0.5f, 0, 1);
    light(Light2DType::Point, {-0.3f, 0.05f, 0}, {1, 0.7f, 0.3f, 1}, 1.2f, 0, 0.3f);
    light(Light2DType::Point, {0.35f, -0.05f, 0}, {0.3f, 1, 0.4f, 1}, 1, 0.1f, 0.2f);
    light(Light2DType::Freeform, {}, {1, 1, 1, 1}, 1, 0, 1);
    light(Light2DType::Global, {}, {1, 1, 1, 1}, 1, 0, 1)->SetEnabled(false);
    ui.Frames(1);
    expectFrameMatches(fx, 120, 80, "lights");
}

// A skeleton: the body (the checker, tinted pink by its slot) on the root bone, an arm (the atlas
// texture) on a bone that rotates from 0 to 90 degrees over half a second, drawn behind the body,
// and a hand on the arm's child bone, turned 45 degrees in its bone and in front. A slot without
// an attachment draws nothing.
const char* kCatSkeleton = R"({
    "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 0.3, "y": 0.2},
              {"name": "hand", "parent": "arm", "x": 0.5}],
    "slots": [{"name": "arm", "bone": "arm", "attachment": "arm"},
              {"name": "body", "bone": "root", "color": [1, 0.6, 0.7, 1], "attachment": "body"},
              {"name": "hand", "bone": "hand", "attachment": "paw"},
              {"name": "hat", "bone": "root"}],
    "attachments": {
        "body": {"body": {"image": "Assets/T/checker.png", "width": 0.6, "height": 0.8}},
        "arm": {"arm": {"image": "Assets/T/atlas.png", "x": 0.2, "width": 0.5, "height": 0.25}},
        "hand": {"paw": {"image": "Assets/T/checker.png", "rotation": 45, "width": 0.2, "height": 0.2,
                         "color": [0.6, 0.6, 1, 0.8]}},
        "hat": {"cap": {"image": "Assets/T/atlas.png"}}},
    "animations": {"wave": {"bones": {"arm": {"rotate": [{"time": 0, "value": 0}, {"time": 0.5, "value": 90}]}}}}})";

// Two skeletons half way through their wave (a quarter second at 60 frames): on the left one in
// the scene, its object moved and scaled to half; on the right a UI skeleton on an overlay canvas,
// whose units are pixels (scaled by 40), drawn above the scene. Its arm stays still: it plays
// nothing.
TEST(FrameRendererTest, SkeletonsMatchTheirGolden) {
    UiWorld ui({120, 80});
    Fixture fx;
    MainCamera({0.85f, 0.85f, 0.8f, 1});
    auto go = GameObject::Create("Cat");
    go->transform().localPosition = {-0.3f, -0.1f, 0};
    go->transform().localScale = {0.5f, 0.5f, 1};
    auto* anim = go->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(SkeletonData::Parse(kCatSkeleton));
    anim->startingAnimation = "wave";
    auto canvas = ui.Canvas();
    auto badge = Box(*canvas, "Badge", {18, -10}, {10, 10});
    badge->transform().localScale = {40, 40, 1};
    badge->AddComponent<SkeletonGraphic>()->SetSkeletonData(SkeletonData::Parse(kCatSkeleton));
    ui.Frames(16);  // starts, then 15 frames of a sixtieth
    expectFrameMatches(fx, 120, 80, "skeleton");
}

// Charts on paper: five labelled axes with two series over three rings; six axes and one series,
// faded to half as one picture (its spokes no stronger inside its fill than outside).
TEST(FrameRendererTest, RadarChartsMatchTheirGolden) {
    UiWorld ui({240, 120});
    auto canvas = ui.Canvas();
    Add<Image>(Box(*canvas, "Paper", {0, 0}, {240, 120}))->color = {0.98f, 0.96f, 0.9f, 1};
    auto* stats = Add<RadarChart>(Box(*canvas, "Stats", {-60, 0}, {120, 120}));
    stats->axisLabels = {"speed", "charm", "naps", "food", "play"};
    stats->maximum = 10;
    stats->ringCount = 3;
    stats->radiusFraction = 0.6f;
    stats->labelFontSize = 10;
    stats->SetValues(0, {8, 6, 10, 4, 7});
    stats->SetValues(1, {3, 9, 5, 8, 2});
    stats->series[1].lineColor = {0.9f, 0.35f, 0.2f, 1};
    stats->series[1].fillColor = {0.9f, 0.35f, 0.2f, 0.35f};
    auto* faded = Add<RadarChart>(Box(*canvas, "Faded", {60, 0}, {120, 120}));
    faded->SetValues(0, {1, 0.5f, 0.8f, 0.3f, 0.9f, 0.6f});
    faded->ringCount = 2;
    faded->color.a = 0.5f;
    ui.Frames(1);
    render::FrameRenderer renderer;
    cairo_surface_t* s = renderer.DrawToSurface(240, 120);
    expectMatches(s, "radar");
    cairo_surface_destroy(s);
}

// A module's kinds: one without a painter of its own draws as its nearest painted base, one with
// a painter added to the renderer draws with it, and a graphic no painter covers draws nothing.
class Badge : public Image {};
class Swatch : public MaskableGraphic {};
struct SwatchPainter : render::GraphicPainterFor<Swatch> {
    void Paint(render::Frame& f, const Swatch& swatch, const render::Area& area) const override {
        cairo_set_source_rgba(f.cr, swatch.color.r, swatch.color.g, swatch.color.b, area.alpha);
        cairo_rectangle(f.cr, 0, 0, area.width() / 2, area.height());  // its own shape: the left half
        cairo_fill(f.cr);
    }
};

TEST(FrameRendererTest, KindsDrawWithTheirOwnPainterOrTheirNearestPaintedBases) {
    UiWorld ui({120, 30});
    auto canvas = ui.Canvas();
    Add<Image>(Box(*canvas, "Image", {-45, 0}, {30, 30}))->color = {1, 0, 0, 1};
    Add<Badge>(Box(*canvas, "Badge", {-15, 0}, {30, 30}))->color = {1, 0, 0, 1};
    Add<Swatch>(Box(*canvas, "Swatch", {15, 0}, {30, 30}))->color = {0, 0, 1, 1};
    Add<MaskableGraphic>(Box(*canvas, "Plain", {45, 0}, {30, 30}))->color = {0, 1, 0, 1};
    ui.Frames(1);
    render::FrameRenderer renderer;
    const SwatchPainter swatches{};
    renderer.painters().Add(swatches);
    cairo_surface_t* s = renderer.DrawToSurface(120, 30);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] & 0xffffff;
    };
    EXPECT_EQ(pixel(15, 15), 0xff0000u) << "Image";
    EXPECT_EQ(pixel(45, 15), 0xff0000u) << "Badge, drawn as an Image";
    EXPECT_EQ(pixel(67, 15), 0x0000ffu) << "Swatch, by its painter";
    EXPECT_EQ(pixel(82, 15), 0x000000u) << "Swatch: only what its painter paints";
    EXPECT_EQ(pixel(105, 15), 0x000000u) << "a graphic without a painter";
    cairo_surface_destroy(s);
}

// A camera canvas lands where its camera sees it, over the camera's background: the same pixels as
// an overlay canvas would give, for an orthographic and a perspective camera.
TEST(FrameRendererTest, CameraCanvasesAreDrawnThroughTheirCamera) {
    // The same expected pixels serve both projections, since the canvas has to fill the view
    // whichever way the camera projects.
    for (bool orthographic : {true, false}) {
        UiWorld ui({80, 60});
        auto cam = GameObject::Create("Camera");
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographic = orthographic;
        camera->orthographicSize = 3;
        camera->isMain = true;
        camera->backgroundColor = {0, 0, 1, 1};
        auto canvasObject = GameObject::CreateUI("Canvas");
        auto* canvas = canvasObject->AddComponent<Canvas>();
        canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
        // shared_from_this returns the base type, so it is cast back to Camera. The canvas then
        // refers to the same owner.
        canvas->worldCamera = std::static_pointer_cast<Camera>(camera->shared_from_this());
        canvas->planeDistance = 10;
        Add<Image>(Box(*canvasObject, "Red", {-20, 10}, {20, 10}))->color = {1, 0, 0, 1};
        ui.Frames(1);
        // No texture source is passed: the one image is a plain colour without a sprite.
        render::FrameRenderer renderer;
        cairo_surface_t* s = renderer.DrawToSurface(80, 60);
        // The stride counts bytes, so the row offset is added before the cast and x indexes whole
        // pixels after it. The mask drops the alpha byte and leaves RRGGBB.
        auto pixel = [&](int x, int y) {
            return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] & 0xffffff;
        };
        // The box spans x 10..30 and, from the top, y 15..25.
        EXPECT_EQ(pixel(20, 20), 0xff0000u) << (orthographic ? "orthographic" : "perspective");
        // The box's centre is 20 left of and 10 above the middle of an 80 by 60 picture, so (20,
        // 20) is inside. This point is 5 pixels past the right edge, and the next one 3 below the
        // bottom.
        EXPECT_EQ(pixel(35, 20), 0x0000ffu) << (orthographic ? "orthographic" : "perspective");
        EXPECT_EQ(pixel(20, 28), 0x0000ffu) << (orthographic ? "orthographic" : "perspective");
        cairo_surface_destroy(s);
    }
}

// A frame in which nothing changed shapes no text and decodes no texture; a changed label is
// shaped again, alone.
TEST(FrameRendererTest, UnchangedFramesReuseTheirCaches) {
    // One renderer draws three times, since the caches live in it. The pictures themselves are
    // dropped at once, as only the counters are checked.
    UiWorld ui({120, 60});
    Fixture fx;
    auto canvas = ui.Canvas();
    Add<Image>(Box(*canvas, "Icon", {-30, 0}, {32, 32}))->sprite = fx.atlas->GetSprite("dot");
    auto* a = Add<Text>(Box(*canvas, "A", {20, 10}, {60, 20}));
    a->text = "one";
    Add<Text>(Box(*canvas, "B", {20, -10}, {60, 20}))->text = "two";
    ui.Frames(1);
    render::FrameRenderer renderer(fx.source());
    cairo_surface_destroy(renderer.DrawToSurface(120, 60));
    const auto first = renderer.stats();
    // One layout for each of the two labels.
    EXPECT_EQ(first.textLayouts, 2u);
    EXPECT_EQ(first.textureUploads, 2u);  // the atlas, then the dot cut from it
    ui.Frames(1);
    cairo_surface_destroy(renderer.DrawToSurface(120, 60));
    // The counters add up over the renderer's life, so unchanged totals mean the second draw did
    // no such work.
    EXPECT_EQ(renderer.stats().textLayouts, first.textLayouts);
    EXPECT_EQ(renderer.stats().textureUploads, first.textureUploads);
    a->text = "three";
    ui.Frames(1);
    cairo_surface_destroy(renderer.DrawToSurface(120, 60));
    // Just one more than before: label B kept its cached layout while A was shaped again.
    EXPECT_EQ(renderer.stats().textLayouts, first.textLayouts + 1);
    EXPECT_EQ(renderer.stats().textureUploads, first.textureUploads);
}

TEST(FrameRendererTest, RichTextTagsBecomeMarkup) {
    // Input and the Pango markup expected at scale 2. A size is 10 * 2 * 1024 = 20480, as Pango
    // counts 1024 units to the point. Short colours are doubled digit by digit, and an alpha of 80
    // widens to 16 bits as 128 * 257 = 32896. A closing tag without its opening one is escaped and
    // shown as text.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<b>x</b>", "<b>x</b>"},
        {"<color=#f00>r</color>", "<span foreground=\"#ff0000\">r</span>"},
        {"<color=red>r", "<span foreground=\"red\">r</span>"},           // closed at the end
        {"<b><i>x</b>y", "<b><i>x</i></b>y"},                              // inner tags close too
        {"a < b & <unknown>", "a &lt; b &amp; &lt;unknown&gt;"},           // shown as written
        {"<size=10>s</size>", "<span font_size=\"20480\">s</span>"},       // at scale 2
        {"</i>x", "&lt;/i&gt;x"},
        {"<color=\"#00ff0080\">g</color>", "<span foreground=\"#00ff00\" alpha=\"32896\">g</span>"},
    };
    for (const auto& c : cases) EXPECT_EQ(render::RichTextToMarkup(c.in, 2), c.out) << c.in;
}

// A border is optional and reads as zeros when left out, but one that is given must have four
// values, none of them negative, that fit inside the sprite.
TEST(FrameRendererTest, AtlasBordersAreCheckedWhenRead) {
    const auto ok = SpriteAtlas::FromJson(kAtlasJson, "T");
    EXPECT_EQ(ok->GetSprite("frame")->border(), (Vector4{6, 6, 6, 6}));
    EXPECT_EQ(ok->GetSprite("dot")->border(), (Vector4{}));
    // In turn: three values instead of four, opposite borders of 5 + 5 = 10 on a sprite 8 wide,
    // and a negative border. Each must throw while the atlas is read, before a sprite is handed
    // out.
    for (const char* bad : {R"({"sprites": [{"name": "a", "rect": [0, 0, 8, 8], "border": [1, 2, 3]}]})",
                            R"({"sprites": [{"name": "a", "rect": [0, 0, 8, 8], "border": [5, 0, 5, 0]}]})",
                            R"({"sprites": [{"name": "a", "rect": [0, 0, 8, 8], "border": [-1, 0, 0, 0]}]})"})
        EXPECT_THROW(SpriteAtlas::FromJson(bad, "bad"), std::runtime_error) << bad;
}

}  // namespace
