/*
 * Works out how canvases nest, scale and sort, and fits root canvases to the screen. Nesting is
 * found by walking up the transforms on each query, so reparenting or disabling a canvas takes
 * effect without any cached root to refresh. Scale and event camera are decided by the root;
 * drawing order is decided by the sorting canvas. UpdateRootCanvases writes the results into the
 * root's RectTransform, and enabling a canvas marks its layout dirty.
 */
#include "platform/widgets/Canvas.h"

#include <cmath>

#include "platform/widgets/Camera.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/UiMath.h"
#include "platform/widgets/UiState.h"
#include "platform/world/CloneMap.h"
#include "platform/world/GameObject.h"
#include "platform/world/RectTransform.h"

namespace platform {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// The search starts at the parent, so a canvas never finds itself. Inactive or disabled canvases
// are passed over, which makes a nested canvas a root while those above it are disabled.
Canvas* canvasAbove(const Canvas& c) {
    const GameObject* go = c.gameObject();
    if (go == nullptr) return nullptr;
    for (Transform* t = go->transform().parent(); t != nullptr; t = t->parent())
        if (GameObject* g = t->gameObject())
            if (auto* p = g->GetComponent<Canvas>(); p != nullptr && p->isActiveAndEnabled()) return p;
    return nullptr;
}

}  // namespace

std::shared_ptr<Component> Canvas::Clone() const {
    auto c = std::make_shared<Canvas>(*this);
    // The copied number belongs to the original's place in the order; the clone gets its own in
    // OnEnable.
    c->enableOrder_ = 0;
    return c;
}

void Canvas::RemapReferences(const CloneMap& map) { worldCamera = detail::RefOf(map(worldCamera.get())); }

void Canvas::OnEnable() {
    detail::UiState& ui = detail::Ui();
    // Numbers start at 1 and grow, so re-enabling a canvas moves it above its equals.
    enableOrder_ = ++ui.enableCounter;
    ui.canvases.push_back(this);
    if (GameObject* go = gameObject())
        if (RectTransform* r = go->rectTransform()) r->MarkLayoutDirty();
}

void Canvas::OnDisable() { std::erase(detail::Ui().canvases, this); }

const std::vector<Canvas*>& Canvas::allCanvases() { return detail::Ui().canvases; }

bool Canvas::isRootCanvas() const { return canvasAbove(*this) == nullptr; }

Canvas* Canvas::rootCanvas() const {
    const Canvas* c = this;
    while (Canvas* p = canvasAbove(*c)) c = p;
    return const_cast<Canvas*>(c);
}

Canvas* Canvas::sortingCanvas() const {
    const Canvas* c = this;
    // Climbs until a canvas overrides sorting or nothing is above; a root therefore returns
    // itself.
    while (!c->overrideSorting) {
        Canvas* p = canvasAbove(*c);
        if (p == nullptr) break;
        c = p;
    }
    return const_cast<Canvas*>(c);
}

float Canvas::effectiveScaleFactor() const {
    const Canvas* root = rootCanvas();
    // The root is its own root, so this recursion goes one level deep.
    if (root != this) return root->effectiveScaleFactor();
    if (scaleMode == CanvasScaleMode::ConstantPixelSize || renderMode == CanvasRenderMode::WorldSpace)
        return scaleFactor > 0 ? scaleFactor : 1.0f;
    const Vector2 screen = Screen::size();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    const float m = detail::Clamp01(matchWidthOrHeight);
    // Interpolating logarithms weighs doubling and halving equally. For reference 1080x1920,
    // screen 2160x1920 and match 0.5, logW is 1 and logH is 0, giving 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == CanvasRenderMode::ScreenSpaceOverlay) return nullptr;
    if (Camera* c = root->worldCamera.get()) return c;
    if (root->renderMode == CanvasRenderMode::WorldSpace) return Camera::main();
    return nullptr;  // a camera canvas without a camera is drawn as an overlay
}

bool Canvas::DrawsAbove(const Canvas& a, const Canvas& b) {
    auto rank = [](const Canvas& c) {
        // A camera canvas without a camera ranks with the overlays; a world canvas stays in the
        // lower rank even when no camera is found.
        return c.rootCanvas()->eventCamera() == nullptr && c.rootCanvas()->renderMode != CanvasRenderMode::WorldSpace ? 1 : 0;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra > rb;
    if (a.renderLayer != b.renderLayer) return a.renderLayer > b.renderLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // The later enabled canvas is on top. A canvas never draws above itself, which the sort in
    // RaycastAll needs from its comparison.
    return a.enableOrder_ > b.enableOrder_;
}

// Unlike canvasAbove, this includes the starting object.
Canvas* Canvas::Of(const GameObject& go) {
    for (const Transform* t = &go.transform(); t != nullptr; t = t->parent())
        if (GameObject* g = t->gameObject())
            if (auto* c = g->GetComponent<Canvas>(); c != nullptr && c->isActiveAndEnabled()) return c;
    return nullptr;
}

namespace detail {

void UpdateRootCanvases(UiState& ui) {
    const Vector2 screen = Screen::size();
    for (Canvas* c : ui.canvases) {
        if (c->renderMode == CanvasRenderMode::WorldSpace || !c->isRootCanvas()) continue;
        GameObject* go = c->gameObject();
        RectTransform* r = go != nullptr ? go->rectTransform() : nullptr;
        if (r == nullptr) continue;
        const float s = c->effectiveScaleFactor();
        r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        r->SetPivot({0.5f, 0.5f});
        // The size is divided by the scale that localScale multiplies back in: a 1080x1920 screen
        // at scale 2 gives 540x960 units, which still cover the screen.
        r->SetSizeDelta({screen.x / s, screen.y / s});
        Vector3 position{screen.x * 0.5f, screen.y * 0.5f, 0};
        Quaternion rotation;
        float worldScale = s;
        if (Camera* cam = c->eventCamera(); cam != nullptr && c->renderMode == CanvasRenderMode::ScreenSpaceCamera) {
            const Transform& ct = cam->transform();
            const float d = c->planeDistance;
            position = ct.position() + ct.rotation() * Vector3{0, 0, d};
            rotation = ct.rotation();
            const float halfHeight = cam->orthographic ? cam->orthographicSize : d * std::tan(cam->fieldOfView * 0.5f * kDegToRad);
            const float pixels = cam->pixelHeight();
            // World units per canvas unit at the plane distance. With orthographicSize 5, 1000
            // pixels and s = 2, this is 2 * 2 * 5 / 1000 = 0.02, and the 500-unit height spans 10
            // world units, the full view.
            worldScale = pixels > 0 ? s * 2 * halfHeight / pixels : s;
        }
        if (!(r->position() == position)) r->SetPosition(position);
        if (!(r->rotation() == rotation)) r->SetRotation(rotation);
        const Vector3 parentScale = r->parent() ? r->parent()->lossyScale() : Vector3{1, 1, 1};
        auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
        // Dividing by the parent's scale keeps the resulting world scale independent of the
        // parent; a zero parent scale yields 0 instead of infinity.
        r->localScale = {div(worldScale, parentScale.x), div(worldScale, parentScale.y), div(worldScale, parentScale.z)};
    }
}

}  // namespace detail
}  // namespace platform
