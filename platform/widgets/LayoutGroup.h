#pragma once
// Layout groups place the active children of their object inside its rectangle, minus padding:
// in a row, in a column or in a grid. A child's size comes from its LayoutElement (preferred and
// flexible sizes), else from its graphic's natural size when the group controls that size, else it
// keeps its current size. Placed children are anchored to the group's upper-left corner. A group
// lays out during the layout pass when its rectangle, its settings or its children (added,
// removed, reordered, switched on or off, resized) changed.
#include <string_view>

#include "platform/core/Math.h"
#include "platform/widgets/TextGraphic.h"
#include "platform/world/Behaviour.h"
#include "platform/world/RectTransform.h"

namespace platform {

class RectTransform;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const Padding&, const Padding&) = default;
};

// Sizes a child of a layout group asks for; a negative value means "not set".
class LayoutElement : public Behaviour {
public:
    std::string_view typeName() const override { return "LayoutElement"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<LayoutElement>(*this); }

    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    bool ignoreLayout = false;

    // Call after changing a field at run time: the parent's group lays out again.
    void SetDirty();

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
};

class LayoutGroup : public Behaviour, public ChildPlacer {
public:
    std::string_view typeName() const override { return "LayoutGroup"; }

    Padding padding() const { return padding_; }
    void SetPadding(Padding p) { padding_ = p; SetDirty(); }
    Alignment childAlignment() const { return childAlignment_; }
    void SetChildAlignment(Alignment a) { childAlignment_ = a; SetDirty(); }

    // Marks the group's rectangle for the next layout pass.
    void SetDirty();
    // The layout pass calls this: places the children now.
    void PlaceChildren() override = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
    RectTransform* rect() const;
    // The group's rectangle as the layout pass has just computed it.
    Rect groupRect() const;
    // Children taking part: active, with a RectTransform, not ignoring the layout.
    std::vector<RectTransform*> layoutChildren() const;
    // Places a child with its upper-left corner x right of and y below the group's upper-left
    // corner (inside the rectangle), w × h in size.
    void placeChild(RectTransform& child, float x, float y, float w, float h) const;

    Padding padding_;
    Alignment childAlignment_ = Alignment::UpperLeft;
};

// A row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float s) { spacing_ = s; SetDirty(); }
    bool controlChildWidth() const { return controlWidth_; }
    void SetControlChildWidth(bool on) { controlWidth_ = on; SetDirty(); }
    bool controlChildHeight() const { return controlHeight_; }
    void SetControlChildHeight(bool on) { controlHeight_ = on; SetDirty(); }
    bool childForceExpandWidth() const { return expandWidth_; }
    void SetChildForceExpandWidth(bool on) { expandWidth_ = on; SetDirty(); }
    bool childForceExpandHeight() const { return expandHeight_; }
    void SetChildForceExpandHeight(bool on) { expandHeight_ = on; SetDirty(); }
    bool reverseArrangement() const { return reverse_; }
    void SetReverseArrangement(bool on) { reverse_ = on; SetDirty(); }

    void PlaceChildren() override;

protected:
    virtual bool isVertical() const = 0;

    float spacing_ = 0;
    bool controlWidth_ = false, controlHeight_ = false;
    bool expandWidth_ = true, expandHeight_ = true;
    bool reverse_ = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    std::string_view typeName() const override { return "HorizontalLayoutGroup"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<HorizontalLayoutGroup>(*this); }

protected:
    bool isVertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    std::string_view typeName() const override { return "VerticalLayoutGroup"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<VerticalLayoutGroup>(*this); }

protected:
    bool isVertical() const override { return true; }
};

// Cells of one size, filled along startAxis from startCorner; the number of columns (or rows)
// is fixed by the constraint or, when flexible, as many as fit.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis : int { Horizontal = 0, Vertical = 1 };
    enum class Constraint : int { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    std::string_view typeName() const override { return "GridLayoutGroup"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<GridLayoutGroup>(*this); }

    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 v) { cellSize_ = v; SetDirty(); }
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v) { spacing_ = v; SetDirty(); }
    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner c) { startCorner_ = c; SetDirty(); }
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis a) { startAxis_ = a; SetDirty(); }
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c) { constraint_ = c; SetDirty(); }
    int constraintCount() const { return constraintCount_; }
    // At least 1 (std::invalid_argument otherwise).
    void SetConstraintCount(int n);

    void PlaceChildren() override;

private:
    Vector2 cellSize_{100, 100};
    Vector2 spacing_;
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

}  // namespace platform
