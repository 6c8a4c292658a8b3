/*
 * Turns chart values into point positions for a renderer. ComputeLayout builds one unit direction
 * per axis and scales it for the axis ends, labels, rings and series points, so these stay
 * aligned. It caches nothing, so changes to values or rect show in the next call.
 */
#include "platform/widgets/Chart.h"

#include <algorithm>
#include <cmath>

#include "platform/world/RectTransform.h"

namespace platform {

namespace {
constexpr float kTwoPi = 6.283185307179586f;
// Labels sit this far outside the outer ring, as a fraction of the radius.
constexpr float kLabelGap = 0.12f;
}  // namespace

float BaseChart::effectiveMaximum() const {
    if (maximum > 0) return maximum;
    // Starting at 0 ignores negative values, and the fallback of 1 keeps the result positive, so
    // ComputeLayout can divide by it.
    float largest = 0;
    for (const ChartSeries& s : series)
        for (float v : s.values) largest = std::max(largest, v);
    return largest > 0 ? largest : 1;
}

void BaseChart::SetValues(size_t seriesIndex, std::vector<float> values) {
    // Growing to index 2 on an empty chart also creates empty series 0 and 1.
    if (series.size() <= seriesIndex) series.resize(seriesIndex + 1);
    series[seriesIndex].values = std::move(values);
}

int32_t RadarChart::axisCount() const {
    size_t n = axisLabels.size();
    for (const ChartSeries& s : series) n = std::max(n, s.values.size());
    return static_cast<int32_t>(std::max<size_t>(n, 3));
}

RadarChart::Layout RadarChart::ComputeLayout() const {
    Layout out;
    const RectTransform* rt = rectTransform();
    const Rect r = rt != nullptr ? rt->rect() : Rect{-50, -50, 100, 100};
    out.center = {r.x + r.width / 2, r.y + r.height / 2};
    // A 200x100 rect with fraction 0.8 gives min(200, 100) / 2 * 0.8 = 40.
    out.radius = std::max(0.0f, std::min(r.width, r.height) / 2 * radiusFraction);
    const int32_t n = axisCount();
    // Axis i points at angle 90° - i × 360°/n: the first straight up, then clockwise.
    std::vector<Vector2> unit(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const float a = kTwoPi / 4 - kTwoPi * static_cast<float>(i) / static_cast<float>(n);
        unit[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
    }
    const auto at = [&](Vector2 u, float fraction) { return out.center + u * (out.radius * fraction); };
    for (const Vector2& u : unit) {
        out.axisEnds.push_back(at(u, 1));
        out.labelPositions.push_back(at(u, 1 + kLabelGap));
    }
    // With 4 rings the fractions are 0.25, 0.5, 0.75 and 1, the last passing through the axis
    // ends. A count of 0 skips the loop and its division.
    for (int32_t k = 1; k <= ringCount; ++k) {
        std::vector<Vector2> ring;
        for (const Vector2& u : unit) ring.push_back(at(u, static_cast<float>(k) / static_cast<float>(ringCount)));
        out.rings.push_back(std::move(ring));
    }
    const float max = effectiveMaximum();
    for (const ChartSeries& s : series) {
        std::vector<Vector2> points;
        for (int32_t i = 0; i < n; ++i) {
            // A series shorter than the axis count is filled with zeros, so its polygon still has
            // a point on each axis, the extra ones at the centre.
            const float v = static_cast<size_t>(i) < s.values.size() ? s.values[static_cast<size_t>(i)] : 0;
            points.push_back(at(unit[static_cast<size_t>(i)], std::clamp(v / max, 0.0f, 1.0f)));
        }
        out.seriesPoints.push_back(std::move(points));
    }
    return out;
}

}  // namespace platform
