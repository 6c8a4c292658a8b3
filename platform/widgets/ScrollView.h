#pragma once
// A scroll view: dragging inside it moves its content within the viewport, horizontally and/or
// vertically. When the content is released past its bounds it springs back (Elastic, elasticity =
// seconds of the spring), stops at the bounds (Clamped) or stays (Unrestricted). After a release
// the content coasts on with the drag's velocity, which decays by decelerationRate per second
// (inertia). onValueChanged(normalizedPosition) follows every frame in which the content moved;
// normalizedPosition is (0, 0) at the left/bottom end and (1, 1) at the right/top end.
//
// The view works per frame only while something moves (a drag, a coast, a spring); it goes to sleep
// when the content is at rest inside its bounds. Code that moves the content itself calls Wake()
// (the setters here do so).
#include "platform/core/Object.h"
#include "platform/widgets/Event.h"
#include "platform/widgets/PointerEvents.h"
#include "platform/world/Behaviour.h"

namespace platform {

class RectTransform;

class ScrollView : public Behaviour, public DragHandler, public ScrollHandler {
public:
    enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    std::string_view typeName() const override { return "ScrollView"; }
    std::shared_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // unset: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    // How far one notch of the wheel moves the content; 0: one line of it (lineStep).
    float scrollSensitivity = 0;
    Event<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v);
    void StopMovement();
    bool dragging() const { return dragging_; }
    // True while the view works every frame.
    bool awake() const { return wantsPhase(FramePhase::LateUpdate); }
    void Wake();

    // One line of the content along each axis: its first active child's size plus the spacing of
    // its layout group (a grid's cell and spacing); a tenth of the view without a child.
    Vector2 lineStep() const;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vector2 contentMin, contentMax, viewMin, viewMax;
    };
    RectTransform* view() const;
    bool bounds(Bounds& b) const;
    Vector2 offsetFor(const Bounds& b, Vector2 delta) const;
    void setContentPosition(Vector2 p);
    void setNormalized(int axis, float value);

    bool dragging_ = false;
    Vector2 velocity_;
    Vector2 pointerStart_, contentStart_;
    Vector2 previousPosition_;
    Vector2 lastNormalized_{-1, -1};
};

}  // namespace platform
