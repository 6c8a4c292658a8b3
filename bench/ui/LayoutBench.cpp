// The UI layout pass against itself at two sizes of widget tree (100 and 10,000 widgets, in panels
// of ten, stretched so that a resize runs down the whole tree):
//   IdleFrame         a frame in which nothing changed, 100 widgets (baseline) vs 10,000 (host):
//                     the ratio stays near 1, the frame costs nothing per widget;
//   MoveOne           one panel resized (its subtree of ten re-laid out), in the 100-widget tree
//                     (baseline) vs in the 10,000-widget tree (host): near 1 again;
//   SubtreeVsWhole    in the 10,000-widget tree, a resize of the root (everything re-laid out,
//                     baseline) vs a resize of one panel (host).
// The counter "rects" is the number of rectangles laid out per iteration.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Layout.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/TextGraphic.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/World.h"

namespace {

using namespace platform;

struct Tree {
    std::unique_ptr<World> world;
    std::shared_ptr<GameObject> canvas;
    std::vector<RectTransform*> panels;

    explicit Tree(int widgets) {
        Log::SetConsoleEnabled(false);
        WorldOptions o;
        o.fixedDeltaTime = 1.0 / 60;
        world = std::make_unique<World>(o);
        Device::SetScreenSize({1080, 1920});
        canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<Canvas>();
        for (int p = 0; p < widgets / 10; ++p) {
            auto panel = GameObject::CreateUI("Panel" + std::to_string(p));
            panel->transform().SetParent(&canvas->transform(), false);
            RectTransform* r = panel->rectTransform();
            r->SetAnchors({0, 1}, {1, 1});
            r->SetPivot({0.5f, 1});
            r->SetSizeDelta({-20, 80});
            r->SetAnchoredPosition({0, -90.0f * static_cast<float>(p)});
            panel->AddComponent<Image>();
            for (int k = 0; k < 9; ++k) {
                auto item = GameObject::CreateUI("Item");
                item->transform().SetParent(r, false);
                item->rectTransform()->SetAnchors({k / 9.0f, 0}, {(k + 1) / 9.0f, 1});
                item->rectTransform()->SetSizeDelta({-4, -4});
                if (k % 2 == 0) item->AddComponent<Image>();
                else item->AddComponent<Text>()->text = "Cat";
            }
            panels.push_back(r);
        }
        world->RunFrame();
    }
};

void IdleFrame(benchmark::State& state, int widgets) {
    Tree tree(widgets);
    const auto before = UiLayout::stats().rectsLaidOut;
    for (auto _ : state) tree.world->RunFrame();
    state.counters["rects"] = benchmark::Counter(static_cast<double>(UiLayout::stats().rectsLaidOut - before) /
                                                 static_cast<double>(state.iterations()));
    state.counters["widgets"] = widgets;
}

// Resizes one rectangle each iteration (two sizes in turn) and runs the frame.
void Resize(benchmark::State& state, int widgets, bool root) {
    Tree tree(widgets);
    RectTransform* target = root ? tree.canvas->rectTransform() : tree.panels[tree.panels.size() / 2];
    if (root) tree.canvas->GetComponent<Canvas>()->SetEnabled(false);  // the screen no longer sizes it
    const Vector2 a = target->sizeDelta(), b{a.x - 10, a.y};
    const auto before = UiLayout::stats().rectsLaidOut;
    bool flip = false;
    for (auto _ : state) {
        target->SetSizeDelta((flip = !flip) ? b : a);
        tree.world->RunFrame();
    }
    state.counters["rects"] = benchmark::Counter(static_cast<double>(UiLayout::stats().rectsLaidOut - before) /
                                                 static_cast<double>(state.iterations()));
    state.counters["widgets"] = widgets;
}

BENCHMARK_CAPTURE(IdleFrame, baseline, 100)->Name("IdleFrame/baseline");
BENCHMARK_CAPTURE(IdleFrame, host, 10000)->Name("IdleFrame/host");
BENCHMARK_CAPTURE(Resize, baseline, 100, false)->Name("MoveOne/baseline");
BENCHMARK_CAPTURE(Resize, host, 10000, false)->Name("MoveOne/host");
BENCHMARK_CAPTURE(Resize, baseline, 10000, true)->Name("SubtreeVsWhole/baseline");
BENCHMARK_CAPTURE(Resize, host, 10000, false)->Name("SubtreeVsWhole/host");

}  // namespace
