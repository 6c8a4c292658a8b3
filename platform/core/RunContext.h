#pragma once
// The state one run keeps for each engine subsystem, in slots keyed by type.
//
// The engine is built in layers, and a lower layer cannot name the World that owns a run. So the
// run's per-subsystem state (the I/O layer's paths and caches, the widgets' input queue, the tween
// manager, the physics scene, …) lives here instead, each subsystem in a slot of its own type: the
// World opens a RunContext when it is made and closes it when it goes, and every subsystem finds
// its state through RunContext::Get().Slot<TheirState>() without the World knowing it exists.
//
// A slot is made on first use (or by Emplace, with arguments) and lives until the run ends; slots
// are destroyed in the reverse order they were made, so state made later may use state made
// earlier while it goes away. Only one RunContext is open at a time. Main thread only.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class RunContext {
public:
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The open context, or nullptr.
    static RunContext* Current() { return current_; }
    // The open context; throws std::logic_error ("no platform World exists") when there is none.
    static RunContext& Get() {
        if (current_ == nullptr) [[unlikely]]
            refuseNoWorld();
        return *current_;
    }

    // The run's T, made with T() on first use.
    template <class T>
    T& Slot() {
        if (T* existing = Find<T>()) return *existing;
        return Emplace<T>();
    }
    // The run's T, or nullptr when nothing made it yet.
    template <class T>
    T* Find() const {
        const std::size_t id = SlotIdOf<T>();
        return id < slots_.size() ? static_cast<T*>(slots_[id].get()) : nullptr;
    }
    // Makes the run's T from these arguments; throws std::logic_error when it exists already.
    template <class T, class... Args>
    T& Emplace(Args&&... args) {
        if (Find<T>() != nullptr) refuseSecond();
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *made;
        adopt(SlotIdOf<T>(), Holder(made.release(), [](void* p) { delete static_cast<T*>(p); }));
        return ref;
    }
    // Destroys every slot now, newest first (the World does this once its objects are gone).
    void Clear();

    // The number of T's slot, the same in every run: lets a hot path ask Has() without a lookup.
    template <class T>
    static std::size_t SlotIdOf() {
        return kSlotId<T>;
    }
    // Whether the slot of that number was made in this run.
    bool Has(std::size_t id) const { return id < slots_.size() && slots_[id] != nullptr; }

    // A subsystem with nothing to do may doze: the frame stages that need its slot are skipped,
    // at no cost to the frame, until it wakes. A slot is made awake.
    void Doze(std::size_t id) { setDozing(id, true); }
    void Wake(std::size_t id) { setDozing(id, false); }
    bool Awake(std::size_t id) const { return Has(id) && !dozing_[id]; }
    // Called after every slot made, and when one dozes or wakes (the World then looks again at
    // which of its stages run).
    void SetOnChange(void (*hook)(void* data), void* data) {
        onChange_ = hook;
        hookData_ = data;
    }

private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;
    static std::size_t NextSlotId();
    // Numbered once per type while the process starts (no guard to test on every lookup: the
    // frame's stages look their state up every frame).
    template <class T>
    static inline const std::size_t kSlotId = NextSlotId();
    void adopt(std::size_t id, Holder holder);
    void setDozing(std::size_t id, bool dozing);
    [[noreturn]] static void refuseSecond();
    [[noreturn]] static void refuseNoWorld();

    static inline RunContext* current_ = nullptr;
    std::vector<Holder> slots_;         // indexed by slot id
    std::vector<char> dozing_;          // likewise
    std::vector<std::size_t> created_;  // slot ids in the order they were made
    void (*onChange_)(void*) = nullptr;
    void* hookData_ = nullptr;
};

}  // namespace platform
