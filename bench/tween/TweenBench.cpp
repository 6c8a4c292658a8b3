// The tween manager against what a user would write by hand, on one thread:
//   advance/<N>        N running float tweens (endless restart loops, the 32 eases in turn, varied
//                      durations) advanced one frame, against a plain loop over N structs that
//                      keeps the same elapsed times and calls the same ease functions;
//   advance_quad/<N>   the same with one cheap ease (QuadOut) for all, the hardest case for the
//                      manager's own overhead;
//   scale_100k         one frame of 100,000 such tweens against ten frames of 10,000;
//   recycle            one finished tween recycled and played again (take, set up, start, finish),
//                      against the same with a new tween each time; "allocs" counts allocations
//                      per cycle;
//   idle_frame         a frame of a World whose manager has no running tween (after 10,000 tweens
//                      finished into its pools), against a frame of a fresh World.
#include <atomic>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/register_platform.h"
#include "platform/tween/TransformTween.h"
#include "platform/tween/TweenManager.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"

extern std::atomic<long> gAllocations;

namespace {

using namespace platform;
using namespace platform::tween;

constexpr float kDt = 1.0f / 60;

struct Floats {
    std::vector<float> v;
};

float durationOf(size_t i) { return 0.5f + static_cast<float>(i % 7) * 0.25f; }
EaseType easeOf(size_t i, bool mixed) { return mixed ? static_cast<EaseType>(i % kEaseTypeCount) : EaseType::QuadOut; }

// The hand-written loop: what a game without a tween library keeps per animated value.
struct Plain {
    float from, to, elapsed, duration;
    EaseFunction ease;
};

void advanceBaseline(benchmark::State& state, bool mixed) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<Plain> plains(n);
    std::vector<float> values(n);
    for (size_t i = 0; i < n; ++i) plains[i] = {0, 10 + static_cast<float>(i % 5), 0, durationOf(i), GetEaseFunction(easeOf(i, mixed))};
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            Plain& p = plains[i];
            p.elapsed += kDt;
            if (p.elapsed >= p.duration) p.elapsed -= p.duration;
            values[i] = p.from + (p.to - p.from) * p.ease(p.elapsed / p.duration);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// A standalone manager with n running float tweens.
struct Running {
    std::shared_ptr<TweenManager> manager = std::make_shared<TweenManager>();
    std::shared_ptr<Floats> floats = std::make_shared<Floats>();

    Running(size_t n, bool mixed) {
        floats->v.assign(n, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            auto t = manager->TakeValueTween<float>();
            t->Init(MakeProperty<float>(floats, [i](const Floats& f) { return f.v[i]; },
                                        [i](Floats& f, float x) { f.v[i] = x; }),
                    10 + static_cast<float>(i % 5), durationOf(i))
                .SetEase(easeOf(i, mixed))
                .SetLoops(LoopType::RestartFromBeginning, Tween::kInfiniteLoops);
            t->Start();
        }
        manager->Update(0, 0);  // every tween reads its start value once, outside the measurement
    }
    void frame() {
        manager->Update(kDt, kDt);
        benchmark::DoNotOptimize(floats->v.data());
        benchmark::ClobberMemory();
    }
};

void advanceHost(benchmark::State& state, bool mixed) {
    const auto n = static_cast<size_t>(state.range(0));
    Running r(n, mixed);
    for (auto _ : state) r.frame();
    if (r.manager->runningCount() != n) state.SkipWithError("tweens stopped running");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Linear scaling: one frame of 100,000 tweens against ten frames of 10,000 (the same number of
// tween advances); a ratio of 1 is exactly linear.
void ScaleBaseline(benchmark::State& state) {
    Running r(10000, true);
    for (auto _ : state)
        for (int i = 0; i < 10; ++i) r.frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100000));
}
void ScaleHost(benchmark::State& state) {
    Running r(100000, true);
    for (auto _ : state) r.frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100000));
}

void AdvanceBaseline(benchmark::State& s) { advanceBaseline(s, true); }
void AdvanceHost(benchmark::State& s) { advanceHost(s, true); }
void AdvanceQuadBaseline(benchmark::State& s) { advanceBaseline(s, false); }
void AdvanceQuadHost(benchmark::State& s) { advanceHost(s, false); }

void registerAdvance() {
    // Baseline and host of a case back to back, so that both see the same load on the machine.
    for (int n : {1000, 10000, 100000}) {
        benchmark::RegisterBenchmark("advance/baseline", AdvanceBaseline)->Arg(n);
        benchmark::RegisterBenchmark("advance/host", AdvanceHost)->Arg(n);
    }
    benchmark::RegisterBenchmark("advance_quad/baseline", AdvanceQuadBaseline)->Arg(10000);
    benchmark::RegisterBenchmark("advance_quad/host", AdvanceQuadHost)->Arg(10000);
    benchmark::RegisterBenchmark("scale_100k/baseline", ScaleBaseline);
    benchmark::RegisterBenchmark("scale_100k/host", ScaleHost);
}

// One play of a transform tween, from taking it to its finish.
template <class Take>
void recycle(benchmark::State& state, Take take) {
    World world([] {
        WorldOptions o;
        o.fixedDeltaTime = kDt;
        return o;
    }());
    auto go = GameObject::Create("Mover");
    Transform& tr = go->transform();
    TweenManager& manager = TweenManager::Instance();
    long allocations = 0;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        {
            std::shared_ptr<TransformTween> t = take(manager);
            t->Init(tr, TransformProperty::LocalPosition, {1, 2, 3}, 0).SetEase(EaseType::BackOut);
            t->Start();
        }
        manager.Update(kDt, kDt);  // plays out; the pooled one goes back to its pool next time
        manager.Update(kDt, kDt);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void RecycleBaseline(benchmark::State& s) {
    recycle(s, [](TweenManager&) { return std::make_shared<TransformTween>(); });
}
void RecycleHost(benchmark::State& s) {
    recycle(s, [](TweenManager& m) { return m.TakeTransformTween(); });
}
BENCHMARK(RecycleBaseline)->Name("recycle/baseline");
BENCHMARK(RecycleHost)->Name("recycle/host");

void idleFrame(benchmark::State& state, bool used) {
    World world([] {
        WorldOptions o;
        o.fixedDeltaTime = kDt;
        return o;
    }());
    if (used) {
        auto go = GameObject::Create("Mover");
        TweenManager& m = TweenManager::Instance();
        for (int i = 0; i < 10000; ++i) {
            auto t = m.TakeTransformTween();
            t->Init(go->transform(), TransformProperty::LocalScale, {2, 2, 2}, 0.05f);
            t->Start();
        }
        for (int i = 0; i < 5; ++i) world.RunFrame();
        if (m.runningCount() != 0 || m.pooledCount() != 10000) state.SkipWithError("tweens still running");
    }
    for (auto _ : state) world.RunFrame();
}
void IdleFrameBaseline(benchmark::State& s) { idleFrame(s, false); }
void IdleFrameHost(benchmark::State& s) { idleFrame(s, true); }
BENCHMARK(IdleFrameBaseline)->Name("idle_frame/baseline");
BENCHMARK(IdleFrameHost)->Name("idle_frame/host");

}  // namespace

int main(int argc, char** argv) {
    platform::RegisterPlatformKinds();
    benchmark::Initialize(&argc, argv);
    platform::Log::SetConsoleEnabled(false);
    registerAdvance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
