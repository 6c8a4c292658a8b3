#pragma once
// A recycling list on a scroll view: the cells lie along one axis at a fixed pitch (cellSize), are
// created one per frame, and while the player scrolls the cells that leave the visible window are
// moved to the indices that enter it and refilled by the script. The data stays with the script:
// the view asks for the item count (GetCellCount) and hands each cell with its index to UpdateCell.
//
// Invariant once all cells exist: activityCells holds activityCellCount cells under the keys
// curIdx … curIdx + activityCellCount − 1. The per-frame work is bounded by the number of cells
// (at most trunc(view length / pitch) + 2), never by the item count, and scrolling allocates nothing.
//
// Placement: the cells run from the content's top-left corner, one pitch apart, each cell's own
// top-left corner on its slot (a vertical list centres them across the view), and the content
// starts with that corner on the top-left corner of the rectangle it scrolls in; the scroll
// position is how far it has moved from there. No pivot (the view's, the content's or a cell's)
// changes where a cell is seen.
//
// AddData with a smaller item count (the live cells would no longer fit) rebuilds like ReloadData,
// with the count it just read: the list starts over at the top, consistent.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/world/Behaviour.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"

namespace tavimoor {

class UITableViewControl : public platform::Behaviour {
public:
    using GetCellCount = std::function<int32_t(UITableViewControl*)>;
    using UpdateCell = std::function<void(UITableViewControl*, int32_t, platform::GameObject*)>;

    UITableViewControl();
    std::string_view typeName() const override { return "UITableViewControl"; }

    platform::Vector2 cellSize{100, 100};
    int32_t startAxis = 1;  // 1 vertical, anything else horizontal
    platform::Ref<platform::GameObject> cellTemplate;
    platform::Ref<platform::RectTransform> content;  // the scroll view's content, parent of the cells
    platform::Vector2 scrollViewSize;

    UpdateCell ucHandler;
    GetCellCount gcHandler;
    int32_t cellCount = 0;
    int32_t activityCellCount = 0;
    int32_t newIdx = 0;
    int32_t curIdx = 0;
    std::map<int32_t, platform::Ref<platform::GameObject>> activityCells;
    std::vector<int32_t> unuseKey;

    void Init(GetCellCount gc, UpdateCell uc, bool bLoadData);
    // Throw std::runtime_error without GetCellCount, when it raises or answers a negative count, and
    // for a pitch along the scroll axis that is not positive; the view is then left empty and
    // consistent (ReloadData) or unchanged (AddData).
    void ReloadData();
    void AddData();
    platform::GameObject* GetCell(int32_t idx) const;
    std::map<int32_t, platform::Ref<platform::GameObject>>& GetActivityCells() { return activityCells; }
    int32_t CellCount() const { return cellCount; }
    void SetCellCount(int32_t count) { cellCount = count; }
    bool IsLoadFinish() const { return static_cast<int32_t>(activityCells.size()) == activityCellCount; }
    bool vertical() const { return startAxis == 1; }

    // The work of one frame (also the component's Update).
    void Tick();
    // Cells moved to another index since the view was made (tests and benchmarks).
    uint64_t refills() const { return refills_; }

protected:
    void Awake() override;
    void Update() override { Tick(); }

private:
    float pitch() const { return vertical() ? cellSize.y : cellSize.x; }
    float viewLength() const { return vertical() ? scrollViewSize.y : scrollViewSize.x; }
    void checkPitch(const char* op) const;
    int32_t liveCount(int32_t n) const;
    int32_t readCount(const char* op);
    void resize();
    void createOne();
    void scroll();
    void place(platform::GameObject& cell, int32_t k);
    void destroyCells();

    uint64_t refills_ = 0;
    bool awoken_ = false;
};

}  // namespace tavimoor
