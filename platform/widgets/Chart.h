#pragma once
// Charts as UI graphics, headless: a chart holds its values and styling and lays out the points,
// lines and labels a renderer draws, in the local space of its rect transform. Nothing is drawn
// here; the layout is computed when asked for and depends only on the chart and its rect.
//
// BaseChart: series of values against a shared maximum, with axis labels and colours.
// RadarChart: one axis per value, spread evenly round the centre from the top, clockwise; a
// value's point lies at value / maximum of the radius along its axis (clamped to 0..1).
#include <string>
#include <vector>

#include "platform/widgets/Graphic.h"

namespace platform {

struct ChartSeries {
    std::string name;
    std::vector<float> values;
    Color lineColor{0.2f, 0.5f, 1, 1};
    Color fillColor{0.2f, 0.5f, 1, 0.35f};
};

class BaseChart : public MaskableGraphic {
public:
    std::string_view typeName() const override { return "BaseChart"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<BaseChart>(*this); }

    std::vector<ChartSeries> series;
    // The value at the outer edge; 0 or less: the largest value shown (1 when there is none).
    float maximum = 0;
    std::vector<std::string> axisLabels;
    Color axisColor{0.6f, 0.6f, 0.6f, 1};
    Color labelColor{0.2f, 0.2f, 0.2f, 1};
    int32_t labelFontSize = 20;

    // The maximum in use (see `maximum`).
    float effectiveMaximum() const;
    // Sets one series' values (made when missing).
    void SetValues(size_t seriesIndex, std::vector<float> values);
};

class RadarChart : public BaseChart {
public:
    std::string_view typeName() const override { return "RadarChart"; }
    std::shared_ptr<Component> Clone() const override { return std::make_shared<RadarChart>(*this); }

    // Concentric rings drawn between the centre and the edge (0: none).
    int32_t ringCount = 4;
    // The chart's radius as a fraction of half the smaller side of its rect; the rest leaves room
    // for the labels.
    float radiusFraction = 0.8f;

    struct Layout {
        Vector2 center;
        float radius = 0;
        std::vector<Vector2> axisEnds;                 // one per axis, on the outer ring
        std::vector<std::vector<Vector2>> rings;        // ringCount polygons, inner first
        std::vector<std::vector<Vector2>> seriesPoints;  // per series, one point per axis
        std::vector<Vector2> labelPositions;            // just outside each axis end
    };
    // The axes are as many as the longest series or the labels (at least 3 to make a shape).
    int32_t axisCount() const;
    Layout ComputeLayout() const;
};

}  // namespace platform
