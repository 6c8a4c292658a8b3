// The window manager and the table view, each against a baseline measured in the same run:
//   TableViewFrame      a frame that scrolls a table view by one row (one cell refilled), 50 items
//                       (baseline) vs 1,000,000 items (host), same view: the ratio stays near 1;
//   TableViewIdleFrame  the same with nothing scrolled;
//   ScrollOneRow        the table view's own step for a one-row scroll, 50 items (baseline) vs
//                       1,000,000 (host); counters "refills" and "allocs" per iteration (0 allocs);
//   ShowClose           a window of 200 objects made and taken down: the engine's own
//                       Instantiate + Destroy of the template (baseline) vs UIManager Show + Close
//                       (host), each followed by the frame that removes it; counter "allocs";
//   ClosedWindowsFrame  an idle frame with no window ever shown (baseline) vs after 100 windows
//                       were shown and closed (host): closed windows cost nothing per frame.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "base/RunSettings.h"
#include "content/ResourceManager.h"
#include "platform/core/Log.h"
#include "platform/io/Device.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/ScrollView.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"
#include "script/LuaBehaviour.h"
#include "ui/UIManager.h"
#include "ui/UITableViewControl.h"
#include "ui/UiRoot.h"

extern std::atomic<long> gAllocations;

namespace {

using namespace platform;
using tavimoor::UITableViewControl;
namespace fs = std::filesystem;

std::unique_ptr<World> MakeWorld(const fs::path& content = {}) {
    Log::SetConsoleEnabled(false);
    WorldOptions o;
    o.fixedDeltaTime = 1.0 / 60;
    o.contentPath = content;
    auto world = std::make_unique<World>(o);
    Device::SetScreenSize({1000, 1200});
    return world;
}

// A vertical table view 1000 high with cells 100 high, fully loaded.
struct List {
    std::unique_ptr<World> world = MakeWorld();
    std::shared_ptr<GameObject> canvas, view, content;
    UITableViewControl* tv = nullptr;
    int32_t items;
    int row = 1;

    explicit List(int32_t n) : items(n) {
        canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<Canvas>();
        view = GameObject::CreateUI("View");
        view->transform().SetParent(&canvas->transform(), false);
        view->rectTransform()->SetSizeDelta({600, 1000});
        view->rectTransform()->SetPivot({0, 1});
        content = GameObject::CreateUI("Content");
        content->transform().SetParent(&view->transform(), false);
        content->rectTransform()->SetAnchors({0, 1}, {0, 1});
        content->rectTransform()->SetPivot({0, 1});
        auto cell = GameObject::CreateUI("Cell");
        cell->transform().SetParent(&content->transform(), false);
        cell->rectTransform()->SetSizeDelta({600, 100});
        for (int k = 0; k < 3; ++k) GameObject::CreateUI("Part")->transform().SetParent(&cell->transform(), false);
        auto t = std::make_shared<UITableViewControl>();
        t->cellSize = {600, 100};
        t->cellTemplate = Ref<GameObject>(cell);
        t->content = Ref<RectTransform>(std::static_pointer_cast<RectTransform>(content->rectTransform()->shared_from_this()));
        view->AddComponent(t);
        tv = t.get();
        tv->Init([this](UITableViewControl*) { return items; }, [](UITableViewControl*, int32_t, GameObject* c) { benchmark::DoNotOptimize(c); },
                 true);
        for (int i = 0; i < 14; ++i) world->RunFrame();
    }
    // Between rows 1 and 2, so that every call moves the window by one row.
    void ScrollOneRow() {
        row = row == 1 ? 2 : 1;
        content->transform().localPosition.y = 100.0f * static_cast<float>(row) + 50;
    }
};

void TableViewFrame(benchmark::State& state, int32_t items) {
    List list(items);
    uint64_t before = list.tv->refills();
    for (auto _ : state) {
        list.ScrollOneRow();
        list.world->RunFrame();
    }
    state.counters["refills"] = benchmark::Counter(static_cast<double>(list.tv->refills() - before), benchmark::Counter::kAvgIterations);
}

void TableViewIdleFrame(benchmark::State& state, int32_t items) {
    List list(items);
    for (auto _ : state) list.world->RunFrame();
}

void ScrollOneRow(benchmark::State& state, int32_t items) {
    List list(items);
    uint64_t refills = list.tv->refills();
    long allocs = gAllocations.load();
    for (auto _ : state) {
        list.ScrollOneRow();
        list.tv->Tick();
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations.load() - allocs), benchmark::Counter::kAvgIterations);
    state.counters["refills"] = benchmark::Counter(static_cast<double>(list.tv->refills() - refills), benchmark::Counter::kAvgIterations);
}

// Packaged resources with one window template of 200 objects (a root and 199 widgets).
struct Content {
    fs::path dir = fs::temp_directory_path() / ("tavimoor-bench-ui-" + std::to_string(::getpid()));
    Content() {
        std::string children;
        for (int i = 0; i < 199; ++i) {
            if (i) children += ",";
            children += R"({"name": "W)" + std::to_string(i) + R"(", "transform": {"sizeDelta": [50, 20]}, "components": [{"type": ")" +
                        (i % 2 ? "Image" : "Text") + R"("}]})";
        }
        fs::create_directories(dir / "resources/Assets/UI");
        std::ofstream(dir / "resources/Assets/UI/Big.prefab")
            << R"({"name": "Big", "transform": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                  "components": [{"type": "UIBase"}], "children": [)" + children + "]}";
    }
    ~Content() { fs::remove_all(dir); }
};

struct Windows {
    Content files;
    std::unique_ptr<World> world = MakeWorld(files.dir);
    tavimoor::UIManager* ui;
    Windows() {
        tavimoor::RunSettings::Reset();
        tavimoor::RegisterUiComponents();
        tavimoor::CreateUiRoot();
        ui = tavimoor::UIManager::Instance();
        world->RunFrame();
    }
};

void ShowCloseBaseline(benchmark::State& state) {
    Windows w;
    auto asset = tavimoor::ResourceManager::LoadTemplate("Assets/UI/Big.prefab");
    Transform* parent = &w.ui->Canvas_Middle->transform();
    long allocs = gAllocations.load();
    for (auto _ : state) {
        auto go = Instantiate(*tavimoor::ResourceManager::LoadTemplate("Assets/UI/Big.prefab"), parent);
        World::Destroy(go.get());
        w.world->RunFrame();
    }
    benchmark::DoNotOptimize(asset);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations.load() - allocs), benchmark::Counter::kAvgIterations);
}

void ShowCloseHost(benchmark::State& state) {
    Windows w;
    w.ui->Register({"Big", "Assets/UI/Big.prefab", tavimoor::eCanvasLayer::Middle});
    long allocs = gAllocations.load();
    for (auto _ : state) {
        w.ui->Show("Big");
        w.ui->Close("Big");
        w.world->RunFrame();
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations.load() - allocs), benchmark::Counter::kAvgIterations);
}

void ClosedWindowsFrame(benchmark::State& state, int windows) {
    Windows w;
    for (int i = 0; i < windows; ++i) {
        std::string type = "Big" + std::to_string(i);
        w.ui->Register({type, "Assets/UI/Big.prefab", tavimoor::eCanvasLayer::Middle});
        w.ui->Show(type);
    }
    w.ui->CloseAll();
    w.world->RunFrame();
    for (auto _ : state) w.world->RunFrame();
}

}  // namespace

BENCHMARK_CAPTURE(TableViewFrame, baseline, 50);
BENCHMARK_CAPTURE(TableViewFrame, host, 1000000);
BENCHMARK_CAPTURE(TableViewIdleFrame, baseline, 50);
BENCHMARK_CAPTURE(TableViewIdleFrame, host, 1000000);
BENCHMARK_CAPTURE(ScrollOneRow, baseline, 50);
BENCHMARK_CAPTURE(ScrollOneRow, host, 1000000);
BENCHMARK(ShowCloseBaseline)->Name("ShowClose/baseline");
BENCHMARK(ShowCloseHost)->Name("ShowClose/host");
BENCHMARK_CAPTURE(ClosedWindowsFrame, baseline, 0);
BENCHMARK_CAPTURE(ClosedWindowsFrame, host, 100);
