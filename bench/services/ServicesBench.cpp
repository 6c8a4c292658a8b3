// An information line through the platform log with the log capture listening, against the least
// such a capture could cost: a mutex-protected copy of the message into a 100-entry ring.
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/TempFolder.h"
#include "platform/core/Log.h"
#include "platform/register_platform.h"
#include "platform/world/GameObject.h"
#include "platform/world/World.h"
#include "services/capture/ExceptionCatcher.h"

namespace {

constexpr const char* kLine = "Tethra - login server state changed to Connected";

struct Entry {
    platform::LogType type;
    std::string condition;
    std::string stackTrace;
};

// Once the array is full, head is the index of the oldest entry; until then head stays 0 and count
// is the next free slot.
struct Ring {
    std::mutex mutex;
    std::array<Entry, 100> entries;
    size_t head = 0, count = 0;

    void Push(std::string_view condition, std::string_view stackTrace, platform::LogType type) {
        std::lock_guard lock(mutex);
        Entry* e;
        // When full, the oldest entry is overwritten and head moves on, wrapping from 99 to 0;
        // count stays at 100.
        if (count == entries.size()) {
            e = &entries[head];
            head = (head + 1) % entries.size();
        } else {
            e = &entries[(head + count++) % entries.size()];
        }
        e->type = type;
        // Assigning into the slot's existing string lets it reuse its buffer, so repeating the
        // same line need not allocate once the slots have been filled.
        e->condition.assign(condition);
        e->stackTrace.assign(stackTrace);
    }
};

// One ring serves all benchmark threads, so the 8-thread run includes contention for its mutex.
Ring ring;

void LogLineBaseline(benchmark::State& state) {
    for (auto _ : state) ring.Push(kLine, {}, platform::LogType::Log);
}

void LogLineHost(benchmark::State& state) {
    for (auto _ : state) platform::Log::Info(kLine);
}

// Wall-clock time is used because CPU time would leave out the time threads spend blocked on a
// lock.
BENCHMARK(LogLineBaseline)->Name("log_line/baseline")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(LogLineHost)->Name("log_line/host")->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    platform::RegisterPlatformKinds();
    benchmark::Initialize(&argc, argv);
    // Declared outside the block below so that it outlives the World, whose writable path lies
    // inside it.
    const tavimoor::bench::TempFolder folder{"tavimoor-bench-services"};
    const auto data = folder.path() / "data";
    platform::Log::SetConsoleEnabled(false);
    platform::WorldOptions options;
    options.fixedDeltaTime = 0.02;
    options.writablePath = data;
    {
        platform::World world(options);
        platform::GameObject::Create("ExceptionCatcher")->AddComponent<tavimoor::ExceptionCatcher>();
        // Runs inside the block so that the World and its catcher still exist while lines are
        // logged.
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
