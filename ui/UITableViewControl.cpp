#include "ui/UITableViewControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/widgets/ScrollView.h"
#include "platform/world/Template.h"
#include "platform/world/World.h"

namespace tavimoor {

namespace {

std::string cellName(int32_t k) {
    char buf[16] = "Cell";
    auto [end, ec] = std::to_chars(buf + 4, buf + sizeof buf, k);
    return std::string(buf, end);  // short enough to live inside the string: no allocation
}

// The list runs from the content's top-left corner, and it starts with that corner on the top-left
// corner of the rectangle the content scrolls in (its parent, the scroll view's viewport). Both
// corners are taken in the parent's space, so that no pivot (the view's, the content's or a
// cell's) moves the cells.
struct Corners {
    float contentLeft, contentTop, viewLeft, viewTop;
};

Corners cornersOf(const platform::RectTransform& content) {
    const platform::Rect own = content.rect();  // lays out what is pending first
    platform::Rect view;
    if (const auto* parent = dynamic_cast<const platform::RectTransform*>(content.parent())) view = parent->rect();
    const platform::Vector3 at = content.localPosition, scale = content.localScale;
    return {at.x + own.x * scale.x, at.y + (own.y + own.height) * scale.y, view.x, view.y + view.height};
}

// Moves the content by (dx, dy) in its parent's space.
void shift(platform::RectTransform& content, float dx, float dy) {
    if (dx == 0 && dy == 0) return;
    content.localPosition.x += dx;
    content.localPosition.y += dy;
}

void moveToStart(platform::RectTransform& content) {
    const Corners c = cornersOf(content);
    shift(content, c.viewLeft - c.contentLeft, c.viewTop - c.contentTop);
}

}  // namespace

UITableViewControl::UITableViewControl() { SetWantsUpdate(true); }

void UITableViewControl::Awake() {
    if (!content) {
        if (auto* view = gameObject()->GetComponent<platform::ScrollView>()) content = view->content;
    }
    // The template is hidden here and createOne switches each copy on. With the anchors at the top
    // left corner, the anchored offsets set in place count from there.
    if (platform::GameObject* t = cellTemplate.get()) {
        t->SetActive(false);
        if (platform::RectTransform* rt = t->rectTransform()) rt->SetAnchors({0, 1}, {0, 1});
    }
    if (platform::RectTransform* own = gameObject()->rectTransform()) scrollViewSize = own->size();
    awoken_ = true;
}

void UITableViewControl::Init(GetCellCount gc, UpdateCell uc, bool bLoadData) {
    gcHandler = std::move(gc);
    ucHandler = std::move(uc);
    if (bLoadData) ReloadData();
}

// The negated test refuses NaN as well; liveCount and scroll divide by this value.
void UITableViewControl::checkPitch(const char* op) const {
    if (!(pitch() > 0))
        throw std::runtime_error(std::string("UITableViewControl.") + op + ": cellSize along the scroll axis must be positive, is " +
                                 std::to_string(pitch()));
}

int32_t UITableViewControl::readCount(const char* op) {
    if (!gcHandler) throw std::runtime_error(std::string("UITableViewControl.") + op + " before Init set GetCellCount");
    int32_t n = gcHandler(this);
    if (n < 0) throw std::runtime_error(std::string("UITableViewControl.") + op + ": GetCellCount answered " + std::to_string(n));
    return n;
}

// All n items when they fit, otherwise the whole cells in view plus two for the partly visible
// ends. With a view of 500 and a pitch of 100, 20 items need 5 + 2 = 7 cells and 6 items need 6.
// Comparing in float keeps a huge quotient from being cast to int32_t.
int32_t UITableViewControl::liveCount(int32_t n) const {
    float p = pitch(), length = viewLength();
    if (p * static_cast<float>(n) <= length) return n;
    float fit = std::trunc(length / p) + 2;
    return fit >= static_cast<float>(n) ? n : static_cast<int32_t>(fit);
}

void UITableViewControl::resize() {
    platform::RectTransform* rt = content.get();
    if (rt == nullptr) return;
    float n = static_cast<float>(cellCount);
    // Sized keeping the anchors: the size delta is what the anchors do not already give. The
    // top-left corner stays where it was, so a content whose pivot is not there does not scroll.
    const Corners before = cornersOf(*rt);
    platform::Vector2 size = vertical() ? platform::Vector2{scrollViewSize.x, cellSize.y * n}
                                        : platform::Vector2{cellSize.x * n, scrollViewSize.y};
    rt->SetSizeWithCurrentAnchors(platform::RectAxis::Horizontal, size.x);
    rt->SetSizeWithCurrentAnchors(platform::RectAxis::Vertical, size.y);
    const Corners after = cornersOf(*rt);
    shift(*rt, before.contentLeft - after.contentLeft, before.contentTop - after.contentTop);
}

// Leaves the target count at 0, so Tick stays idle until the caller sets a new one.
void UITableViewControl::destroyCells() {
    for (auto& [key, cell] : activityCells)
        if (platform::GameObject* go = cell.get()) platform::World::Destroy(go);
    activityCells.clear();
    unuseKey.clear();
    activityCellCount = 0;
}

void UITableViewControl::ReloadData() {
    if (!gcHandler) throw std::runtime_error("UITableViewControl.ReloadData before Init set GetCellCount");
    checkPitch("ReloadData");
    newIdx = curIdx = 0;
    destroyCells();
    cellCount = 0;  // an empty, consistent list should the count fail below
    if (platform::RectTransform* rt = content.get()) moveToStart(*rt);
    if (platform::RectTransform* own = gameObject()->rectTransform()) scrollViewSize = own->size();
    int32_t n = readCount("ReloadData");
    cellCount = n;
    resize();
    activityCellCount = liveCount(cellCount);
}

void UITableViewControl::AddData() {
    if (!gcHandler) throw std::runtime_error("UITableViewControl.AddData before Init set GetCellCount");
    checkPitch("AddData");
    platform::Vector2 size = scrollViewSize;
    if (platform::RectTransform* own = gameObject()->rectTransform()) size = own->size();
    int32_t n = readCount("AddData");  // nothing changed yet when it raises
    std::swap(size, scrollViewSize);
    int32_t live = liveCount(n);
    bool fits = live >= static_cast<int32_t>(activityCells.size()) && curIdx <= n - live;
    if (!fits) {
        // A shrunken list: start over with the count just read, as ReloadData would.
        newIdx = curIdx = 0;
        destroyCells();
        if (platform::RectTransform* rt = content.get()) moveToStart(*rt);
    }
    cellCount = n;
    resize();
    activityCellCount = live;
}

platform::GameObject* UITableViewControl::GetCell(int32_t idx) const {
    auto it = activityCells.find(idx);
    return it != activityCells.end() ? it->second.get() : nullptr;
}

void UITableViewControl::place(platform::GameObject& cell, int32_t k) {
    const float along = static_cast<float>(k) * pitch();
    platform::RectTransform* rt = cell.rectTransform();
    if (rt == nullptr) {
        // A plain transform: its origin on the centre line of the view, k pitches down or along.
        platform::RectTransform* parent = content.get();
        const platform::Rect r = parent != nullptr ? parent->rect() : platform::Rect{};
        cell.transform().localPosition = vertical() ? platform::Vector3{r.x + scrollViewSize.x * 0.5f, r.y + r.height - along, 0}
                                                    : platform::Vector3{r.x + along, r.y + r.height - scrollViewSize.y * 0.5f, 0};
        return;
    }
    // Cells are anchored at the content's top-left corner (the template's anchors): the pivot's
    // offset from there puts the cell's own top-left corner on its slot, whatever the pivot.
    const platform::Vector2 pivot = rt->pivot();
    if (vertical()) {
        const float width = rt->size().x;  // centred across the view
        rt->SetAnchoredPosition({(scrollViewSize.x - width) * 0.5f + width * pivot.x, -along - cellSize.y * (1 - pivot.y)});
    } else {
        rt->SetAnchoredPosition({along + cellSize.x * pivot.x, -(cellSize.y * (1 - pivot.y))});
    }
}

void UITableViewControl::createOne() {
    platform::GameObject* t = cellTemplate.get();
    platform::RectTransform* parent = content.get();
    if (t == nullptr || parent == nullptr)
        throw std::runtime_error("UITableViewControl on " + gameObject()->name() + ": no cell template or content to make cells");
    int32_t k = static_cast<int32_t>(activityCells.size());
    std::shared_ptr<platform::GameObject> cell = platform::Instantiate(*t, parent);
    cell->setName(cellName(k));
    place(*cell, k);
    cell->SetActive(true);
    // Stored before the callback, so GetCell already finds the cell there and an error from the
    // callback does not get the same index created twice.
    activityCells.emplace(k, platform::Ref<platform::GameObject>(cell));
    if (ucHandler) ucHandler(this, k, cell.get());
}

void UITableViewControl::Tick() {
    if (activityCellCount < 1) return;
    if (static_cast<int32_t>(activityCells.size()) != activityCellCount) {
        createOne();
        if (static_cast<int32_t>(activityCells.size()) != activityCellCount) return;
    }
    scroll();
}

void UITableViewControl::scroll() {
    platform::RectTransform* rt = content.get();
    float p = pitch();
    if (rt == nullptr || !(p > 0)) return;  // the pitch was changed to nothing after the load
    // How far the content has moved from its start, in pitches.
    const Corners c = cornersOf(*rt);
    float items = vertical() ? (c.contentTop - c.viewTop) / p : (c.viewLeft - c.contentLeft) / p;
    newIdx = static_cast<int32_t>(std::clamp(items, -2.0e9f, 2.0e9f));
    if (newIdx == curIdx) return;
    if (newIdx < 0) {
        if (curIdx == 0) return;
        newIdx = 0;
    } else {
        int32_t last = cellCount - activityCellCount;
        if (newIdx > last) {
            if (curIdx == last) return;
            newIdx = last;
        }
    }
    curIdx = newIdx;
    int32_t end = newIdx + activityCellCount;
    for (const auto& [key, cell] : activityCells)
        if ((key < newIdx || key >= end) && std::find(unuseKey.begin(), unuseKey.end(), key) == unuseKey.end())
            unuseKey.push_back(key);
    size_t next = 0;  // unuseKey is consumed from the front
    struct Consume {  // also when UpdateCell raises, so the queue never holds keys in use
        std::vector<int32_t>& keys;
        size_t& n;
        ~Consume() { keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n)); }
    } consume{unuseKey, next};
    for (int32_t key = newIdx; key < end; ++key) {
        if (activityCells.count(key) != 0) continue;
        if (next >= unuseKey.size()) break;  // not expected: as many keys leave as enter
        auto node = activityCells.extract(unuseKey[next++]);
        node.key() = key;
        auto inserted = activityCells.insert(std::move(node));
        platform::GameObject* cell = inserted.position->second.get();
        ++refills_;
        if (cell == nullptr) continue;  // destroyed by the script; the key stays taken
        cell->setName(cellName(key));
        place(*cell, key);
        if (ucHandler) ucHandler(this, key, cell);
    }
}

}  // namespace tavimoor
