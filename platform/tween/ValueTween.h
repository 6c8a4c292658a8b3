#pragma once
// A tween of one value (float, Vector2, Vector3, Vector4, Color, Quaternion, Rect) on a target
// (TweenTarget.h): from the start value to the end value along the ease curve. Quaternions turn
// along the shorter arc; every other type is interpolated per component.
//
//     auto t = std::make_shared<ValueTween<float>>();
//     t->Init(AlphaOf(TextColorTarget(label)), 0.0f, 0.5f).SetEase(EaseType::QuadOut);
//     t->Start();
//
// A "property tween" is a value tween on MakeProperty(owner, getter, setter): any value of any
// object can be tweened without an adapter class (see TweenProperty below).
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/tween/Tween.h"
#include "platform/tween/TweenMath.h"
#include "platform/tween/TweenTarget.h"

namespace platform::tween {

template <class T>
class ValueTween : public Tween {
public:
    ValueTween() = default;

    // Sets the target, the end value and the duration. A null target, or one whose owner is gone,
    // is misuse (std::invalid_argument): the tween could never run.
    ValueTween& Init(std::shared_ptr<TweenTarget<T>> target, const T& to, float duration) {
        if (!target || !target->alive()) throw std::invalid_argument("tween target is absent");
        target_ = std::move(target);
        invalidatePass();
        SetTo(to);
        SetDuration(duration);
        return *this;
    }
    // The start value, instead of the target's value when the tween begins.
    ValueTween& SetFrom(const T& from) {
        from_ = from;
        fromSet_ = true;
        if (begun()) resolveEnd();
        return *this;
    }
    ValueTween& SetTo(const T& to) {
        to_ = to;
        if (begun()) resolveEnd();
        return *this;
    }
    // The start value (known once the tween has begun, or when set), the end value as given, and
    // the end value the tween moves to (the start value plus it, in relative mode).
    const T& from() const { return from_; }
    const T& to() const { return to_; }
    const T& end() const { return end_; }
    bool hasFrom() const { return fromSet_; }
    const std::shared_ptr<TweenTarget<T>>& valueTarget() const { return target_; }
    const void* target() const override { return target_ ? target_->owner() : nullptr; }

protected:
    void Reset() override {
        Tween::Reset();
        target_.reset();
        from_ = to_ = end_ = T{};
        fromSet_ = false;
    }
    bool Begin() override {
        if (!target_ || (!fromSet_ && !target_->TryGet(from_))) return false;
        resolveEnd();
        return true;
    }
    // Begin has succeeded, so there is a target.
    bool Apply(float fraction) override { return target_->TrySet(Interpolate(from_, end_, fraction)); }
    void resolveEnd() {
        end_ = relative() ? Offset(from_, to_) : to_;
        invalidatePass();
    }
    // The frames of a pass write the target from the record: a number tween copies its target
    // and both values into it, so the write does not read this object (and, where the target
    // offers a writer of its own, costs one call).
    void BindApply(detail::TweenHot& hot) override {
        if constexpr (2 * sizeof(T) <= detail::kRecordValueBytes && std::is_trivially_copyable_v<T>) {
            const typename TweenTarget<T>::RecordWriter writer = target_->recordWriter();
            hot.apply = writer ? writer : &ValueTween::applyFromRecord;
            hot.target = target_.get();
            detail::StoreValues(hot, from_, end_);
        } else {
            Tween::BindApply(hot);
        }
    }
    static bool applyFromRecord(detail::TweenHot& hot, float fraction) {
        T from, end;
        detail::LoadValues(hot, from, end);
        return static_cast<TweenTarget<T>*>(hot.target)->TrySet(Interpolate(from, end, fraction));
    }

    std::shared_ptr<TweenTarget<T>> target_;
    T from_{}, to_{}, end_{};
    bool fromSet_ = false;
};

// A value tween on a property of `owner` read by get and written by set (see MakeProperty).
template <class T, class Owner, class Get, class Set>
std::shared_ptr<ValueTween<T>> TweenProperty(const std::shared_ptr<Owner>& owner, Get get, Set set, const T& to,
                                             float duration) {
    auto t = std::make_shared<ValueTween<T>>();
    t->Init(MakeProperty<T>(owner, std::move(get), std::move(set)), to, duration);
    return t;
}

}  // namespace platform::tween
