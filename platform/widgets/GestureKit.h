#pragma once
// The gesture kit: recognizers fed from the input queue (platform/widgets/Input.h). At the input
// phase of every frame each queued pointer event goes first to the event system, then to the kit,
// which hands it to its recognizers in the order they were added:
//   touches      a finger id (0 and up): Began is a press, Moved and Stationary a move, Ended a
//                release, Canceled a cancel;
//   the mouse    pointer ids -1 (left), -2 (right), -3 (middle): a button down is a press, a move
//                is a move of every button held, a button up its release.
// The kit does not look at what lies under the pointer: a script that must leave touches on the
// UI alone asks Helper.IsPointerOverUIObject in its callback.
//
// Switched off (enabled = false, as scene transitions do), the kit hands nothing on; a pan in
// progress then ends as canceled, once, the next time an event arrives. Callbacks run on the main
// thread; an exception that escapes one is logged at level Exception and the kit goes on.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/widgets/Input.h"

namespace platform {

enum class GestureState : int {
    Possible = 0,    // waiting (nothing recognized, or the last gesture is over)
    Began = 1,       // a continuous gesture (a pan) started
    Changed = 2,     // it moved on
    Ended = 3,       // it ended with the release of its pointer
    Canceled = 4,    // it was broken off (touch canceled, kit switched off, recognizer disabled)
    Recognized = 5,  // a discrete gesture (a touch) happened
};

class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;

    // A disabled recognizer ignores events; one disabled in the middle of a gesture cancels it at
    // the next event.
    bool enabled = true;

    GestureState state() const { return state_; }
    // Where the gesture's pointer is (screen pixels), and which pointer it is (Input.h's ids).
    Vector2 position() const { return position_; }
    int pointerId() const { return pointerId_; }

protected:
    friend class GestureKit;
    virtual void Press(int pointerId, Vector2 position) = 0;
    virtual void Move(int pointerId, Vector2 position) = 0;
    virtual void Release(int pointerId, Vector2 position) = 0;
    // The pointer's touch was canceled.
    virtual void CancelPointer(int pointerId) = 0;
    // Breaks off a gesture in progress (kit or recognizer switched off, recognizer removed).
    virtual void Cancel() = 0;

    GestureState state_ = GestureState::Possible;
    Vector2 position_;
    int pointerId_ = 0;
};

// Recognizes every press of any pointer, touch or mouse button: OnTouch runs for each one, with
// the state Recognized and the press's pointer and position.
class AnyTouchRecognizer final : public GestureRecognizer {
public:
    std::function<void(AnyTouchRecognizer&)> OnTouch;
    // Pointers down now.
    int touchCount() const { return static_cast<int>(down_.size()); }

protected:
    void Press(int pointerId, Vector2 position) override;
    void Move(int, Vector2) override {}
    void Release(int pointerId, Vector2 position) override;
    void CancelPointer(int pointerId) override;
    void Cancel() override;

private:
    std::vector<int> down_;
};

// One pointer dragged: Began once it has moved minimumDistance pixels from its press, Changed on
// every further move, Ended on its release (Canceled when its touch is canceled). OnPan runs at
// each of them. The pan follows the first pointer pressed; others are ignored until it ends. A
// press released before it moved far enough is no pan and calls nothing.
class PanRecognizer final : public GestureRecognizer {
public:
    float minimumDistance = 10;
    std::function<void(PanRecognizer&)> OnPan;

    // From the press to where the pointer is now, and since the previous call of OnPan.
    Vector2 translation() const { return position_ - start_; }
    Vector2 deltaTranslation() const { return delta_; }
    Vector2 startPosition() const { return start_; }

protected:
    void Press(int pointerId, Vector2 position) override;
    void Move(int pointerId, Vector2 position) override;
    void Release(int pointerId, Vector2 position) override;
    void CancelPointer(int pointerId) override;
    void Cancel() override;

private:
    void report(GestureState state, Vector2 position);

    bool tracking_ = false;  // a pointer is down (pointerId_), the pan may have begun
    Vector2 start_, delta_, reported_;
};

class GestureKit {
public:
    static GestureKit& Instance();

    bool enabled = true;

    // Recognizers get events in the order they were added; adding one twice does nothing. Removing
    // one cancels a gesture it has in progress.
    void Add(std::shared_ptr<GestureRecognizer> recognizer);
    void Remove(const GestureRecognizer& recognizer);
    void Clear();
    const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers() const { return recognizers_; }

    // One event of the input queue (called by the frame's input phase).
    void Process(const InputEvent& event);

private:
    void each(void (*step)(GestureRecognizer&, int, Vector2), int pointerId, Vector2 position);

    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    int mouseHeld_ = 0;  // bit b: mouse button b is down
    bool wasEnabled_ = true;
};

namespace detail {
// Runs a recognizer callback, logging what escapes it.
void CallGesture(const std::function<void()>& call, const char* what);
}  // namespace detail

}  // namespace platform
