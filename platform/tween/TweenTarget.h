#pragma once
// Tween targets: what a value tween reads and writes. A target is a getter/setter pair over one
// value type (float, Vector2/3/4, Color, Quaternion, Rect) together with the object that owns the
// value; the getter and setter are called only while that owner still exists, so a tween whose
// owner was destroyed stops itself instead of touching freed memory.
//
// "Exists" means: the owner's memory is still held by a std::shared_ptr (the target keeps only a
// weak reference, never the object itself) and, for engine objects (platform::Object), the object
// is not destroyed. Everything runs on the main thread, so a check followed by the access cannot be
// overtaken by a destruction.
//
// Adding the adapter of a new target kind (a light's intensity, a camera's field of view, ...) is
// one function that returns MakeProperty over the component's own shared pointer:
//
//     std::shared_ptr<TweenTarget<float>> IntensityTarget(Light2D& light) {
//         return MakeProperty<float>(SharedOf(light),
//             [](const Light2D& l) { return l.intensity; },
//             [](Light2D& l, float v) { l.intensity = v; });
//     }
//
// The lambdas are stored by value in the target (no std::function), so the per-frame write is one
// virtual call. A property that is part of another value (the alpha of a colour) wraps the target
// of the whole value: AlphaOf(ColorTarget). The adapters of the kinds the platform has today are in
// Targets.h; put a new one beside them (or beside the component, if the component lives elsewhere).
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenMath.h"

namespace platform::tween {

template <class T>
class TweenTarget {
public:
    virtual ~TweenTarget() = default;
    // The identity that the manager's queries by target compare: the owner's address (for engine
    // objects, the Object). Never dereferenced by the manager.
    virtual const void* owner() const = 0;
    virtual bool alive() const = 0;
    // Read or write the value while the owner exists; false, touching nothing, once it is gone.
    virtual bool TryGet(T& out) const = 0;
    virtual bool TrySet(const T& value) = 0;
    // A function that does what TrySet does, with the value taken at a fraction between the two
    // values a tween keeps in its per-frame record (hot.target is this target): the manager's
    // sweep then makes one call per tween and frame. nullptr: the sweep calls TrySet.
    using RecordWriter = bool (*)(tween::detail::TweenHot& hot, float fraction);
    virtual RecordWriter recordWriter() const { return nullptr; }
};

namespace detail {

// Whether the owner of a target still exists (see the top of this file).
class Life {
public:
    Life() = default;
    template <class Owner>
    explicit Life(const std::shared_ptr<Owner>& owner) : weak_(owner) {
        if constexpr (std::is_base_of_v<Object, Owner>) object_ = owner.get();
    }
    bool alive() const { return !weak_.expired() && (object_ == nullptr || !object_->destroyed()); }

private:
    std::weak_ptr<const void> weak_;
    const Object* object_ = nullptr;
};

// Fixed-size blocks for the targets MakeProperty makes, carved in order from large slabs and
// reused when freed. A manager sweeps its tweens' targets every frame in the order the tweens were
// started; taken from the general heap they would lie between the tween objects and everything
// else made meanwhile, a few hundred bytes apart, while from here targets made one after another
// sit side by side. Slabs are kept for the rest of the run (the blocks are reused).
template <size_t Size, size_t Align>
class BlockPool {
public:
    static void* Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_ != nullptr) {
            Free* f = free_;
            free_ = f->next;
            return f;
        }
        if (left_ == 0) {
            slab_ = static_cast<unsigned char*>(::operator new(kSlabBlocks * kBlock, std::align_val_t{kSlabAlign}));
            left_ = kSlabBlocks;
        }
        --left_;
        void* p = slab_;
        slab_ += kBlock;
        return p;
    }
    static void Give(void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        Free* f = static_cast<Free*>(p);
        f->next = free_;
        free_ = f;
    }

private:
    struct Free {
        Free* next;
    };
    static constexpr size_t kAlign = Align < alignof(Free) ? alignof(Free) : Align;
    static constexpr size_t kBlock = (Size < sizeof(Free) ? sizeof(Free) : Size + kAlign - 1) / kAlign * kAlign;
    static constexpr size_t kSlabBlocks = 1024;
    // Blocks of whole cache lines start on one.
    static constexpr size_t kSlabAlign = kBlock % 64 == 0 ? 64 : kAlign;
    static inline std::mutex mutex_;
    static inline Free* free_ = nullptr;
    static inline unsigned char* slab_ = nullptr;
    static inline size_t left_ = 0;
};

// The allocator that std::allocate_shared rebinds to its block of control and object.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
        return static_cast<T*>(BlockPool<sizeof(T), alignof(T)>::Take());
    }
    void deallocate(T* p, size_t n) {
        if (n != 1) ::operator delete(p, std::align_val_t{alignof(T)});
        else BlockPool<sizeof(T), alignof(T)>::Give(p);
    }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const { return true; }
};

}  // namespace detail

// The shared pointer that owns an engine object; throws std::invalid_argument for an object that
// no shared pointer owns (one on the stack), which nothing could watch for its destruction.
template <class T>
std::shared_ptr<T> SharedOf(T& object) {
    static_assert(std::is_base_of_v<Object, T>, "SharedOf takes platform objects");
    std::shared_ptr<Object> p = object.weak_from_this().lock();
    if (!p) throw std::invalid_argument("tween target \"" + object.name() + "\" is not owned by a shared pointer");
    return std::shared_ptr<T>(p, &object);
}

template <class T, class Owner, class Get, class Set>
class PropertyTarget final : public TweenTarget<T> {
public:
    PropertyTarget(const std::shared_ptr<Owner>& owner, Get get, Set set)
        : weak_(owner), raw_(owner.get()), set_(std::move(set)), get_(std::move(get)) {}
    const void* owner() const override { return raw_; }
    bool alive() const override { return live(); }
    bool TryGet(T& out) const override {
        if (!live()) return false;
        out = get_(static_cast<const Owner&>(*raw_));
        return true;
    }
    bool TrySet(const T& value) override {
        if (!live()) return false;
        set_(*raw_, value);
        return true;
    }
    typename TweenTarget<T>::RecordWriter recordWriter() const override {
        if constexpr (2 * sizeof(T) <= tween::detail::kRecordValueBytes) return &writeFromRecord;
        else return nullptr;
    }

    static bool writeFromRecord(tween::detail::TweenHot& hot, float fraction) {
        auto& self = *static_cast<PropertyTarget*>(hot.target);
        if (!self.live()) return false;
        T from, end;
        if constexpr (2 * sizeof(T) <= tween::detail::kRecordValueBytes) detail::LoadValues(hot, from, end);
        self.set_(*self.raw_, Interpolate(from, end, fraction));
        return true;
    }

private:
    // As detail::Life, with the object's address taken from raw_ (the owner itself), which keeps
    // a target with small accessors, its control block included, within one cache line.
    bool live() const {
        if (weak_.expired()) return false;
        if constexpr (std::is_base_of_v<Object, Owner>) return !static_cast<const Object*>(raw_)->destroyed();
        else return true;
    }

    // What the frame's write reads comes first.
    std::weak_ptr<const void> weak_;
    Owner* raw_;
    Set set_;
    Get get_;
};

// A target over `owner` read by get(const Owner&) -> T and written by set(Owner&, const T&).
// Throws std::invalid_argument for a null or destroyed owner (an absent target).
template <class T, class Owner, class Get, class Set>
std::shared_ptr<TweenTarget<T>> MakeProperty(const std::shared_ptr<Owner>& owner, Get get, Set set) {
    if (!owner) throw std::invalid_argument("tween target is absent");
    if constexpr (std::is_base_of_v<Object, Owner>)
        if (owner->destroyed()) throw std::invalid_argument("tween target \"" + owner->name() + "\" is destroyed");
    return std::allocate_shared<PropertyTarget<T, Owner, Get, Set>>(detail::BlockAllocator<PropertyTarget<T, Owner, Get, Set>>{},
                                                                     owner, std::move(get), std::move(set));
}

// The alpha of a colour target, as a number target with the same owner.
std::shared_ptr<TweenTarget<float>> AlphaOf(std::shared_ptr<TweenTarget<Color>> color);

}  // namespace platform::tween
