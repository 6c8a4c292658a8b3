// The renderer on a 1280 × 720 window of 500 widgets (250 images of atlas sprites, 250 labels):
//   Frame500         the same 500 textured quads and pre-rendered text images drawn directly with
//                    cairo, the best a hand-written loop does (baseline), vs FrameRenderer::Draw
//                    of the widget tree, caches warm (host);
//   LabelChanging    a frame in which nothing changed (baseline) vs one in which one label's
//                    text changes every frame (host);
//   ScreenshotFrame  a frame drawn and left (baseline: what `run --draw` does every frame) vs the
//                    same frame drawn and saved as a PNG file on the same thread (host: encoding
//                    and the write included, one thread);
//   ScreenshotQueued the same draw-only baseline vs a frame drawn and handed to the screenshot
//                    writer's thread, as `run --screenshot` does without --dt (host: every
//                    iteration saves one picture, so the loop runs at the pace of the slower of
//                    drawing and saving, two threads).
// The screenshot cases write real files into a fresh folder; the pictures hold the same widgets,
// so the ratio is the price of a screenshot over the frame it shows.
// Counters: "layouts" labels shaped and "uploads" textures decoded or cut, per frame; a static
// frame shows 0 for both.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include "platform/core/Log.h"
#include "platform/io/Assets.h"
#include "platform/io/Device.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"
#include "render/FrameRenderer.h"
#include "render/ScreenshotWriter.h"
#include "../TempFolder.h"

namespace {

using namespace platform;

// The grid fits the window: 25 columns of 50 take 1250 of 1280 pixels, and 500 widgets make 20
// rows, which at 34 pixels each take 680 of 720.
constexpr int kW = 1280, kH = 720, kWidgets = 500;
constexpr int kColumns = 25, kCell = 50;

// Cairo hands over the PNG in pieces, so each call appends to the string behind closure. Any
// status other than success would stop the writing.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A 160 × 40 atlas of four 40 × 40 icons.
std::string atlasPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 40);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < 4; ++i) {
        cairo_set_source_rgba(cr, 0.2 + 0.2 * i, 0.5, 0.9 - 0.2 * i, 1);
        // Centres fall at x = 20, 60, 100 and 140. A radius of 18 in a 40-pixel cell leaves 2
        // pixels free on each side, so no icon reaches into its neighbour's rectangle.
        cairo_arc(cr, 40 * i + 20, 20, 18, 0, 6.2832);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(s, appendPng, &png);
    cairo_surface_destroy(s);
    return png;
}

// The scene shared by all the benchmarks, with caches already warm when the constructor returns.
// The renderer's loader captures this, so the object must stay where it was built. The renderer is
// declared after png and therefore destroyed before the string its loader reads.
struct Window500 {
    std::unique_ptr<World> world;
    std::shared_ptr<SpriteAtlas> atlas;
    std::string png = atlasPng();
    std::vector<Text*> labels;
    std::unique_ptr<render::FrameRenderer> renderer;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    // Members are initialized in declaration order, so target must stay above cr.
    cairo_t* cr = cairo_create(target);

    Window500() {
        Log::SetConsoleEnabled(false);
        WorldOptions o;
        o.fixedDeltaTime = 1.0 / 60;
        world = std::make_unique<World>(o);
        Device::SetScreenSize({kW, kH});
        atlas = SpriteAtlas::FromJson(R"({"texture": "atlas.png", "sprites": [
            {"name": "a", "rect": [0, 0, 40, 40]}, {"name": "b", "rect": [40, 0, 40, 40]},
            {"name": "c", "rect": [80, 0, 40, 40]}, {"name": "d", "rect": [120, 0, 40, 40]}]})", "atlas");
        auto canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<Canvas>();
        for (int i = 0; i < kWidgets; ++i) {
            auto go = GameObject::CreateUI("W" + std::to_string(i));
            go->transform().SetParent(&canvas->transform(), false);
            RectTransform* r = go->rectTransform();
            // Anchors and pivot both sit at the top left corner with y pointing up, so moving down
            // the window takes a negative y. Widget 26 is in column 1, row 1 and gets (54, -38),
            // which the hand-drawn loop paints at (54, 38).
            r->SetAnchors({0, 1}, {0, 1});
            r->SetPivot({0, 1});
            const bool image = i % 2 == 0;
            r->SetSizeDelta(image ? Vector2{40, 40} : Vector2{kCell - 2, 20});
            r->SetAnchoredPosition({static_cast<float>((i % kColumns) * kCell + 4), -static_cast<float>((i / kColumns) * 34 + 4)});
            if (image) {
                // Images are the even widgets, so i / 2 numbers them without gaps: widgets 0, 2, 4
                // and 6 get a, b, c and d, and widget 8 starts again at a.
                go->AddComponent<Image>()->sprite = atlas->GetSprite(std::string(1, static_cast<char>('a' + (i / 2) % 4)));
            } else {
                auto* t = go->AddComponent<Text>();
                t->text = "Cat " + std::to_string(i);
                t->fontSize = 12;
                labels.push_back(t);
            }
        }
        world->RunFrame();
        // The loader ignores the requested name and returns the same PNG for every texture.
        renderer = std::make_unique<render::FrameRenderer>([this](const std::string&) { return std::optional<std::string>(png); });
        renderer->Draw(cr, kW, kH);  // warms the caches
    }
    ~Window500() {
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
};

// The stats are running totals, so the difference over the loop divided by the iterations gives a
// per-frame figure: 600 more layouts in 600 frames show as 1.
void counters(benchmark::State& state, const render::RenderStats& before, const render::RenderStats& after) {
    const double n = static_cast<double>(state.iterations());
    state.counters["layouts"] = static_cast<double>(after.textLayouts - before.textLayouts) / n;
    state.counters["uploads"] = static_cast<double>(after.textureUploads - before.textureUploads) / n;
}

// The same picture drawn by hand: the sprites' pixels and each label's text image made once,
// then 500 paints per frame at the widgets' places.
void Frame500_baseline(benchmark::State& state) {
    Window500 w;
    std::vector<cairo_surface_t*> icons;
    for (char c = 'a'; c <= 'd'; ++c) {
        const auto sprite = w.atlas->GetSprite(std::string(1, c));
        // These surfaces come from the renderer's textures and aren't released here, unlike those
        // in texts, which this function creates and destroys itself.
        icons.push_back(w.renderer->textures().SpriteSurface(*sprite, {1, 1, 1, 1}));
    }
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* ctx = pango_font_map_create_context(map);
    // At 72 dots per inch a point is one pixel, so "Sans 12" is 12 pixels high, in line with the
    // labels' fontSize of 12. At 96 it would be 16.
    pango_cairo_context_set_resolution(ctx, 72);
    std::vector<cairo_surface_t*> texts;
    // Only odd widgets are labels, so the image for widget i lands at texts[i / 2]: 1 goes to 0, 3
    // to 1.
    for (int i = 1; i < kWidgets; i += 2) {
        PangoLayout* layout = pango_layout_new(ctx);
        PangoFontDescription* desc = pango_font_description_from_string("Sans 12");
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        pango_layout_set_text(layout, ("Cat " + std::to_string(i)).c_str(), -1);
        int tw, th;
        pango_layout_get_pixel_size(layout, &tw, &th);
        // The 4 extra pixels leave a margin of 2 on each side for glyph ink outside the measured
        // box. The text is drawn at (2, 2) to match.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw + 4, th + 4);
        cairo_t* tc = cairo_create(s);
        cairo_set_source_rgb(tc, 0.196, 0.196, 0.196);
        cairo_move_to(tc, 2, 2);
        pango_cairo_show_layout(tc, layout);
        cairo_destroy(tc);
        g_object_unref(layout);
        texts.push_back(s);
    }
    for (auto _ : state) {
        cairo_set_operator(w.cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(w.cr, 0, 0, 0);
        cairo_paint(w.cr);
        // Back to blending after the clear. With SOURCE, each paint would also replace everything
        // outside its small image with transparency and wipe out the widgets drawn before.
        cairo_set_operator(w.cr, CAIRO_OPERATOR_OVER);
        for (int i = 0; i < kWidgets; ++i) {
            const double x = (i % kColumns) * kCell + 4, y = (i / kColumns) * 34 + 4;
            // Labels shift by 2 to cancel their margin: widget 27 has its cell at (104, 38), so
            // texts[13] is painted at (102, 36) and its text starts at the cell's corner.
            cairo_set_source_surface(w.cr, i % 2 == 0 ? icons[(i / 2) % 4] : texts[i / 2], x - (i % 2 ? 2 : 0), y - (i % 2 ? 2 : 0));
            cairo_paint(w.cr);
        }
        cairo_surface_flush(w.target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(w.target));
    }
    for (auto* s : texts) cairo_surface_destroy(s);
    g_object_unref(ctx);
    g_object_unref(map);
}

void Frame500_host(benchmark::State& state) {
    Window500 w;
    // Read after the constructor's warming draw, so the first layouts and uploads don't count
    // towards the frames measured.
    const auto before = w.renderer->stats();
    for (auto _ : state) {
        w.renderer->Draw(w.cr, kW, kH);
        cairo_surface_flush(w.target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(w.target));
    }
    counters(state, before, w.renderer->stats());
}

// A frame with no changes is just what Frame500_host measures, so it's reused with its counters.
void LabelChanging_baseline(benchmark::State& state) { Frame500_host(state); }

void LabelChanging_host(benchmark::State& state) {
    Window500 w;
    const auto before = w.renderer->stats();
    int n = 0;
    for (auto _ : state) {
        // The rising number makes the text new in every frame, so a layout kept from an earlier
        // one can't match. Only widget 1 changes; the other 249 labels keep their text. Building
        // the string is timed too.
        w.labels[0]->text = "Frame " + std::to_string(++n);
        w.renderer->Draw(w.cr, kW, kH);
        cairo_surface_flush(w.target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(w.target));
    }
    counters(state, before, w.renderer->stats());
}

void ScreenshotFrame_baseline(benchmark::State& state) {
    Window500 w;
    for (auto _ : state) benchmark::DoNotOptimize(w.renderer->DrawToOwnSurface(kW, kH));
}

void ScreenshotFrame_host(benchmark::State& state) {
    Window500 w;
    tavimoor::bench::TempFolder dir("bench-render");
    int n = 0;
    for (auto _ : state) {
        cairo_surface_t* frame = w.renderer->DrawToOwnSurface(kW, kH);
        const std::string failed = render::SavePng(frame, dir.path() / ("shot" + std::to_string(n++ % 256) + ".png"));
        if (!failed.empty()) state.SkipWithError(failed.c_str());
    }
    state.counters["png_kib"] = static_cast<double>(std::filesystem::file_size(dir.path() / "shot0.png")) / 1024;
}


void ScreenshotQueued_host(benchmark::State& state) {
    Window500 w;
    tavimoor::bench::TempFolder dir("bench-render");
    {
        render::ScreenshotWriter writer;
        int n = 0;
        for (auto _ : state) {
            writer.Submit(w.renderer->DrawToSurface(kW, kH), dir.path() / ("shot" + std::to_string(n++ % 256) + ".png"));
            writer.Report(false);
        }
        // The last pictures (two at most) are waited for untimed.
        if (!writer.Report(true)) state.SkipWithError("a screenshot failed");
    }
    state.counters["threaded"] = 1;
}

}  // namespace

BENCHMARK(ScreenshotFrame_baseline)->Name("ScreenshotFrame/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScreenshotFrame_host)->Name("ScreenshotFrame/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScreenshotFrame_baseline)->Name("ScreenshotQueued/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScreenshotQueued_host)->Name("ScreenshotQueued/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame500_baseline)->Name("Frame500/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame500_host)->Name("Frame500/host")->Unit(benchmark::kMicrosecond);
BENCHMARK(LabelChanging_baseline)->Name("LabelChanging/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(LabelChanging_host)->Name("LabelChanging/host")->Unit(benchmark::kMicrosecond);
