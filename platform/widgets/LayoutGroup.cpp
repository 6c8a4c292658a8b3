/*
 * Places the children of a layout group in a row, a column or a grid. An enabled group registers
 * itself as its rectangle's child placer, and changes only mark that rectangle dirty; the layout
 * pass then calls PlaceChildren. There the participating children are gathered, sizes and offsets
 * are computed from the group's laid-out rectangle, and placeChild writes them, measured from the
 * upper-left corner. Settings on a LayoutElement take precedence over what a child's graphic or
 * current size suggests.
 */
#include "platform/widgets/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/widgets/Graphic.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"

namespace platform {

namespace {

// Upper-left origin: 0 at the left/top edge, 1 at the right/bottom edge.
float alignX(Alignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// Alignment counts row by row, three to a row: value 5 is column 2 and row 1, giving x 1 and y
// 0.5.
float alignY(Alignment a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

// The first active and enabled element decides; disabled ones are passed over as if absent.
const LayoutElement* elementOf(const RectTransform& r) {
    const GameObject* go = r.gameObject();
    if (go == nullptr) return nullptr;
    for (const LayoutElement* e : go->GetComponents<LayoutElement>())
        if (e->isActiveAndEnabled()) return e;
    return nullptr;
}

}  // namespace

// The element's sizes matter only to the group above, so it is the parent that is marked, and only
// if it has a placer.
void LayoutElement::SetDirty() {
    GameObject* go = gameObject();
    if (go == nullptr) return;
    if (auto* p = dynamic_cast<RectTransform*>(go->transform().parent()); p != nullptr && p->childPlacer() != nullptr)
        p->MarkLayoutDirty();
}

void LayoutGroup::SetDirty() {
    if (RectTransform* r = rect()) r->MarkLayoutDirty();
}

void LayoutGroup::OnEnable() {
    if (RectTransform* r = rect()) {
        r->SetChildPlacer(this);
        r->MarkLayoutDirty();
    }
}

void LayoutGroup::OnDisable() {
    // Clears the slot only while it still holds this group, so another group that has since
    // registered stays in place.
    if (RectTransform* r = rect(); r != nullptr && r->childPlacer() == this) r->SetChildPlacer(nullptr);
}

// Needs a rectangle; both PlaceChildren methods check rect() before they call this.
Rect LayoutGroup::groupRect() const { return rect()->laidOutRect(); }

RectTransform* LayoutGroup::rect() const { return gameObject() != nullptr ? gameObject()->rectTransform() : nullptr; }

std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    RectTransform* r = rect();
    if (r == nullptr) return out;
    for (int i = 0; i < r->childCount(); ++i) {
        auto* c = dynamic_cast<RectTransform*>(r->GetChild(i));
        // activeSelf looks at the child's own switch alone, so an inactive ancestor does not empty
        // the list.
        if (c == nullptr || c->destroyed() || c->gameObject() == nullptr || !c->gameObject()->activeSelf()) continue;
        if (const LayoutElement* e = elementOf(*c); e != nullptr && e->ignoreLayout) continue;
        out.push_back(c);
    }
    return out;
}

void LayoutGroup::placeChild(RectTransform& c, float x, float y, float w, float h) const {
    c.PlaceInParent(x, y, w, h);
}

void HorizontalOrVerticalLayoutGroup::PlaceChildren() {
    RectTransform* r = rect();
    if (r == nullptr) return;
    std::vector<RectTransform*> kids = layoutChildren();
    // Returning here also keeps kids.size() - 1 below from wrapping around.
    if (kids.empty()) return;
    // Reverses the local list only; the hierarchy keeps its order.
    if (reverse_) std::reverse(kids.begin(), kids.end());
    const Rect rr = groupRect();
    // The arrays below hold the horizontal value at 0 and the vertical one at 1, so one piece of
    // code serves both directions.
    const int main = isVertical() ? 1 : 0;
    const int cross = 1 - main;
    const float inner[2] = {rr.width - padding_.left - padding_.right, rr.height - padding_.top - padding_.bottom};
    const bool control[2] = {controlWidth_, controlHeight_};
    const bool expand[2] = {expandWidth_, expandHeight_};
    const float align[2] = {alignX(childAlignment_), alignY(childAlignment_)};

    struct Sizes {
        float pref[2], min[2], flex[2], current[2];
    };
    std::vector<Sizes> sizes(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) {
        const RectTransform& c = *kids[i];
        const LayoutElement* e = elementOf(c);
        const Graphic* g = c.gameObject()->GetComponent<Graphic>();
        const Vector2 natural = g != nullptr ? g->preferredSize() : Vector2{};
        Sizes& s = sizes[i];
        // The size the child has through its anchors: a sizeDelta of -20 with anchors from 0 to 1
        // in a group 300 wide gives 280.
        s.current[0] = c.sizeDelta().x + (c.anchorMax().x - c.anchorMin().x) * rr.width;
        s.current[1] = c.sizeDelta().y + (c.anchorMax().y - c.anchorMin().y) * rr.height;
        // -1 stands for not set, so that 0 remains a usable setting.
        const float elemPref[2] = {e ? e->preferredWidth : -1, e ? e->preferredHeight : -1};
        const float elemMin[2] = {e ? e->minWidth : -1, e ? e->minHeight : -1};
        const float elemFlex[2] = {e ? e->flexibleWidth : -1, e ? e->flexibleHeight : -1};
        for (int a = 0; a < 2; ++a) {
            s.min[a] = elemMin[a] >= 0 ? elemMin[a] : 0;
            // The element's preference wins, then the graphic's natural size if the group controls
            // this axis, then the current size.
            s.pref[a] = elemPref[a] >= 0 ? elemPref[a] : (g != nullptr && control[a] ? (a == 0 ? natural.x : natural.y) : s.current[a]);
            s.pref[a] = std::max(s.pref[a], s.min[a]);
            // Expanding gives a child weight 1 unless its element names its own; an explicit 0
            // opts it out.
            s.flex[a] = elemFlex[a] >= 0 ? elemFlex[a] : (expand[a] ? 1.0f : 0.0f);
        }
    }

    // Main axis: sizes (controlled) or slots (expanded), then positions.
    const float gaps = spacing_ * static_cast<float>(kids.size() - 1);
    float used = gaps, flexSum = 0;
    for (const Sizes& s : sizes) {
        used += control[main] ? s.pref[main] : s.current[main];
        flexSum += s.flex[main];
    }
    // Inner width 300, spacing 10 and two controlled children preferring 50 and 100 use 160,
    // leaving 140. With equal weights each gets 70, so they become 120 and 170 wide.
    const float extra = inner[main] - used;
    std::vector<float> size(kids.size()), slot(kids.size());
    float block = gaps;
    for (size_t i = 0; i < kids.size(); ++i) {
        const Sizes& s = sizes[i];
        // Only spare room is shared out: when space is short the children keep their sizes and run
        // past the edge. The flexSum test also avoids a division by zero.
        const float share = extra > 0 && flexSum > 0 ? extra * s.flex[main] / flexSum : 0;
        size[i] = control[main] ? s.pref[main] + share : s.current[main];
        // An uncontrolled child keeps its size and only its slot grows: a child of 50 in a centred
        // slot of 120 sits 35 from the slot's start.
        slot[i] = control[main] ? size[i] : s.current[main] + share;
        block += slot[i];
    }
    // Aligns the whole block in the room left over; a block that is too long starts at the
    // padding.
    float pos = (main == 0 ? padding_.left : padding_.top) + std::max(0.0f, inner[main] - block) * align[main];
    for (size_t i = 0; i < kids.size(); ++i) {
        const Sizes& s = sizes[i];
        // Across the main axis nothing is shared, so a controlled child with any flexible weight
        // fills the inner space and the others take their preferred size.
        const float crossSize = control[cross] ? (s.flex[cross] > 0 ? inner[cross] : s.pref[cross]) : s.current[cross];
        const float crossPos = (cross == 0 ? padding_.left : padding_.top) + (inner[cross] - crossSize) * align[cross];
        const float mainPos = pos + (slot[i] - size[i]) * align[main];
        if (main == 0) placeChild(*kids[i], mainPos, crossPos, size[i], crossSize);
        else placeChild(*kids[i], crossPos, mainPos, crossSize, size[i]);
        pos += slot[i] + spacing_;
    }
}

void GridLayoutGroup::SetConstraintCount(int n) {
    // The count is used as a divisor when the children are placed, so 0 must not get in.
    if (n < 1) throw std::invalid_argument("GridLayoutGroup: constraintCount must be at least 1");
    constraintCount_ = n;
    SetDirty();
}

void GridLayoutGroup::PlaceChildren() {
    RectTransform* r = rect();
    if (r == nullptr) return;
    const std::vector<RectTransform*> kids = layoutChildren();
    if (kids.empty()) return;
    const Rect rr = groupRect();
    const int n = static_cast<int>(kids.size());
    const float w = rr.width - padding_.left - padding_.right;
    const float h = rr.height - padding_.top - padding_.bottom;
    // Counts the cells that fit. The last cell needs no gap after it, so one gap is added to the
    // space: cells of 100 with gaps of 10 in 320 give 330 / 110 = 3. The small addend keeps
    // rounding from losing an exact fit, and the result is at least 1, even for a pitch that is
    // not positive.
    auto fit = [](float space, float cell, float gap) {
        const float pitch = cell + gap;
        return pitch > 0 ? std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / pitch))) : 1;
    };
    int cols = 1, rows = 1;
    const bool horizontal = startAxis_ == Axis::Horizontal;
    if (constraint_ == Constraint::FixedColumnCount) {
        cols = constraintCount_;
        // Division rounded up: 7 children in 3 columns need 3 rows.
        rows = (n + cols - 1) / cols;
    } else if (constraint_ == Constraint::FixedRowCount) {
        rows = constraintCount_;
        cols = (n + rows - 1) / rows;
    } else if (horizontal) {
        cols = fit(w, cellSize_.x, spacing_.x);
        rows = (n + cols - 1) / cols;
    } else {
        rows = fit(h, cellSize_.y, spacing_.y);
        cols = (n + rows - 1) / rows;
    }
    // Counts the columns really filled, so that alignment works on the visible block: 2 children
    // with room for 5 columns form a block 2 wide.
    const int usedCols = horizontal ? std::min(cols, n) : (n + rows - 1) / rows;
    const int usedRows = horizontal ? (n + cols - 1) / cols : std::min(rows, n);
    const float blockW = static_cast<float>(usedCols) * cellSize_.x + static_cast<float>(usedCols - 1) * spacing_.x;
    const float blockH = static_cast<float>(usedRows) * cellSize_.y + static_cast<float>(usedRows - 1) * spacing_.y;
    const float startX = padding_.left + (w - blockW) * alignX(childAlignment_);
    const float startY = padding_.top + (h - blockH) * alignY(childAlignment_);
    const bool fromRight = startCorner_ == Corner::UpperRight || startCorner_ == Corner::LowerRight;
    const bool fromBottom = startCorner_ == Corner::LowerLeft || startCorner_ == Corner::LowerRight;
    for (int i = 0; i < n; ++i) {
        // The start axis fills up first: with 3 columns, child 3 lands in column 0 of row 1.
        int x = horizontal ? i % cols : i / rows;
        int y = horizontal ? i / cols : i % rows;
        // Mirrors within the used cells, so with 3 used columns column 0 becomes 2; the block
        // itself stays where the alignment put it.
        if (fromRight) x = usedCols - 1 - x;
        if (fromBottom) y = usedRows - 1 - y;
        placeChild(*kids[static_cast<size_t>(i)], startX + static_cast<float>(x) * (cellSize_.x + spacing_.x),
                   startY + static_cast<float>(y) * (cellSize_.y + spacing_.y), cellSize_.x, cellSize_.y);
    }
}

}  // namespace platform
