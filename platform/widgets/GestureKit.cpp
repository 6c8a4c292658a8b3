/*
 * Turns queued input events into press, move, release and cancel calls on a list of recognizers,
 * which turn those into gesture states and callbacks. GestureKit::Process picks the pointer id and
 * the step, and each carries the step to the recognizers that are still listed and enabled. A
 * recognizer updates its state, position and pointer before it runs its callback, so the callback
 * can read them from the object it gets. Callbacks may change the kit while it is walking its
 * list, which is why the walks use copies and the recognizers clear their tracking before
 * reporting an end.
 */
#include "platform/widgets/GestureKit.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/RunContext.h"

namespace platform {

namespace detail {

// The exception stops here, so the recognizers after this one still get the event; `what` names
// the callback in the log, as in GestureKit.OnPan.
void CallGesture(const std::function<void()>& call, const char* what) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Exception(e.what(), std::string("GestureKit.") + what);
    } catch (...) {
        Log::Exception("unknown exception", std::string("GestureKit.") + what);
    }
}

}  // namespace detail

// ---- any touch ---------------------------------------------------------------------------------

void AnyTouchRecognizer::Press(int pointerId, Vector2 position) {
    // An id is kept once, so a second press without a release leaves touchCount unchanged, yet
    // OnTouch still runs for it.
    if (std::find(down_.begin(), down_.end(), pointerId) == down_.end()) down_.push_back(pointerId);
    state_ = GestureState::Recognized;
    pointerId_ = pointerId;
    position_ = position;
    if (OnTouch) detail::CallGesture([this] { OnTouch(*this); }, "OnTouch");
}

void AnyTouchRecognizer::Release(int pointerId, Vector2) { std::erase(down_, pointerId); }

void AnyTouchRecognizer::CancelPointer(int pointerId) { std::erase(down_, pointerId); }

void AnyTouchRecognizer::Cancel() {
    // Pointers still physically down are forgotten too; their later release finds nothing to
    // erase.
    down_.clear();
    state_ = GestureState::Possible;
}

// ---- pan ---------------------------------------------------------------------------------------

void PanRecognizer::report(GestureState state, Vector2 position) {
    state_ = state;
    position_ = position;
    // The delta is taken before reported_ moves on. With a press at (0,0) and a minimum of 10, a
    // move to (6,0) is silent, (12,0) reports Began with delta (12,0), and (15,0) reports Changed
    // with delta (3,0).
    delta_ = position - reported_;
    reported_ = position;
    if (OnPan) detail::CallGesture([this] { OnPan(*this); }, "OnPan");
}

void PanRecognizer::Press(int pointerId, Vector2 position) {
    if (tracking_) return;  // the pan follows its first pointer
    tracking_ = true;
    pointerId_ = pointerId;
    start_ = reported_ = position_ = position;
    delta_ = {};
    state_ = GestureState::Possible;
}

void PanRecognizer::Move(int pointerId, Vector2 position) {
    if (!tracking_ || pointerId != pointerId_) return;
    if (state_ == GestureState::Possible) {
        const Vector2 d = position - start_;
        // Distance is measured straight from the press, not along the path, and reaching the
        // minimum exactly is enough: an offset of (6,8) is 10 pixels and begins the pan. Until
        // then position_ follows the pointer but reported_ stays at the press.
        if (std::sqrt(d.x * d.x + d.y * d.y) < minimumDistance) {
            position_ = position;
            return;
        }
        report(GestureState::Began, position);
        return;
    }
    if (position.x == reported_.x && position.y == reported_.y) return;  // a touch standing still
    report(GestureState::Changed, position);
}

void PanRecognizer::Release(int pointerId, Vector2 position) {
    if (!tracking_ || pointerId != pointerId_) return;
    // Cleared before the report, so a callback that removes this recognizer makes Cancel return at
    // once instead of reporting Canceled after Ended.
    tracking_ = false;
    if (state_ == GestureState::Began || state_ == GestureState::Changed) {
        report(GestureState::Ended, position);
        return;
    }
    state_ = GestureState::Possible;
}

void PanRecognizer::CancelPointer(int pointerId) {
    if (tracking_ && pointerId == pointerId_) Cancel();
}

// Safe to repeat: without a tracked pointer it does nothing, so a disabled recognizer can be
// canceled on every event and reports at most once.
void PanRecognizer::Cancel() {
    if (!tracking_) return;
    tracking_ = false;
    if (state_ == GestureState::Began || state_ == GestureState::Changed) {
        report(GestureState::Canceled, position_);
        return;
    }
    state_ = GestureState::Possible;
}

// ---- the kit -----------------------------------------------------------------------------------

GestureKit& GestureKit::Instance() { return RunContext::Get().Slot<GestureKit>(); }

void GestureKit::Add(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) throw std::invalid_argument("GestureKit.Add: no recognizer");
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
    recognizers_.push_back(std::move(recognizer));
}

void GestureKit::Remove(const GestureRecognizer& recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == &recognizer; });
    if (it == recognizers_.end()) return;
    const std::shared_ptr<GestureRecognizer> keep = *it;  // a callback may drop the last reference
    // Erased before Cancel, so the callback already sees the recognizer gone from the list.
    recognizers_.erase(it);
    keep->Cancel();
}

void GestureKit::Clear() {
    // The list is emptied first and the local copy keeps the recognizers alive; whatever a
    // callback adds during the cancels stays in the kit.
    const auto all = std::move(recognizers_);
    recognizers_.clear();
    for (const auto& r : all) r->Cancel();
}

void GestureKit::each(void (*step)(GestureRecognizer&, int, Vector2), int pointerId, Vector2 position) {
    // Callbacks may add or remove recognizers: walk a copy. A removed one has been canceled and
    // gets nothing more.
    const auto snapshot = recognizers_;
    for (const auto& r : snapshot) {
        // Looks in the live list, not the copy. A recognizer added during the walk is not in the
        // copy and first sees the next event.
        if (std::find(recognizers_.begin(), recognizers_.end(), r) == recognizers_.end()) continue;
        if (!r->enabled) {
            r->Cancel();
            continue;
        }
        step(*r, pointerId, position);
    }
}

void GestureKit::Process(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    // The mouse buttons held are followed while the kit is off too, so that moves after it comes
    // back on go to the right pointers.
    const int bit = 1 << std::clamp(e.button, 0, 2);
    // Button 0 gives bit 1 and id -1, button 1 bit 2 and id -2; numbers above 2 count as button 2.
    const int mouseId = -1 - std::clamp(e.button, 0, 2);
    // The mask from before this event tells a real change from a repeat: a down for a held button,
    // or an up for one not held, is not passed on.
    const int heldBefore = mouseHeld_;
    if (e.kind == Kind::MouseDown) mouseHeld_ |= bit;
    if (e.kind == Kind::MouseUp) mouseHeld_ &= ~bit;

    if (!enabled) {
        // Only the first event after switching off cancels. A pan broken off here needs a new
        // press once the kit is on again, since its moves are ignored while nothing is tracked.
        if (wasEnabled_) {
            const auto all = recognizers_;
            for (const auto& r : all) r->Cancel();
        }
        wasEnabled_ = false;
        return;
    }
    wasEnabled_ = true;
    if (recognizers_.empty()) return;

    switch (e.kind) {
        case Kind::MouseDown:
            if (!(heldBefore & bit)) each([](GestureRecognizer& r, int id, Vector2 p) { r.Press(id, p); }, mouseId, e.position);
            break;
        case Kind::MouseUp:
            if (heldBefore & bit) each([](GestureRecognizer& r, int id, Vector2 p) { r.Release(id, p); }, mouseId, e.position);
            break;
        case Kind::MouseMove:
            // With left and middle held the mask is 5, so one mouse move becomes two, for ids -1
            // and -3.
            for (int b = 0; b < 3; ++b)
                if (mouseHeld_ & (1 << b)) each([](GestureRecognizer& r, int id, Vector2 p) { r.Move(id, p); }, -1 - b, e.position);
            break;
        case Kind::Touch:
            switch (e.phase) {
                case TouchPhase::Began:
                    each([](GestureRecognizer& r, int id, Vector2 p) { r.Press(id, p); }, e.fingerId, e.position);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    each([](GestureRecognizer& r, int id, Vector2 p) { r.Move(id, p); }, e.fingerId, e.position);
                    break;
                case TouchPhase::Ended:
                    each([](GestureRecognizer& r, int id, Vector2 p) { r.Release(id, p); }, e.fingerId, e.position);
                    break;
                case TouchPhase::Canceled:
                    each([](GestureRecognizer& r, int id, Vector2) { r.CancelPointer(id); }, e.fingerId, e.position);
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace platform
