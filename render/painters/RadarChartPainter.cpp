// Radar charts, from the chart's own layout: the rings and the spokes in the axis colour, each
// series' polygon filled and outlined in its colours (later series above), the axis labels at the
// spokes' tips. The chart's colour's alpha and the group alphas fade the chart as one picture.
#include <cmath>
#include <vector>

#include "platform/widgets/Chart.h"
#include "render/DrawingLibrary.h"
#include "render/PainterTable.h"
#include "render/painters/paint_text.h"

namespace render {

namespace {

using platform::RadarChart;

// Line widths in the chart's own units, so that a chart scaled up draws thicker lines.
constexpr double kGridLineWidth = 1;
constexpr double kSeriesLineWidth = 2;

class RadarChartPainter final : public GraphicPainterFor<RadarChart> {
public:
    void Paint(Frame& f, const RadarChart& chart, const Area& area) const override;
};

void setColor(cairo_t* cr, const platform::Color& c) { drawing().cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void polygon(cairo_t* cr, const Area& area, const std::vector<platform::Vector2>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        const Point p = area.at(points[i]);
        if (i == 0) drawing().cairo_move_to(cr, p.x, p.y);
        else drawing().cairo_line_to(cr, p.x, p.y);
    }
    if (!points.empty()) drawing().cairo_close_path(cr);
}

// A label's box is the point it is given: aligned so that the text lies outside the chart,
// beside a spoke that points sideways, above one that points up, below one that points down.
platform::Alignment labelAlignment(platform::Vector2 center, platform::Vector2 at) {
    const double dx = at.x - center.x, dy = at.y - center.y, length = std::hypot(dx, dy);
    const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
    const int column = ux > 0.25 ? 0 : ux < -0.25 ? 2 : 1;
    const int row = uy > 0.5 ? 2 : uy < -0.5 ? 0 : 1;
    return static_cast<platform::Alignment>(row * 3 + column);
}

void RadarChartPainter::Paint(Frame& f, const RadarChart& chart, const Area& area) const {
    const RadarChart::Layout layout = chart.ComputeLayout();
    if (!(layout.radius > 0)) return;
    cairo_t* cr = f.cr;
    drawing().cairo_save(cr);
    // Faded, the chart is drawn whole first: spokes must not show through a fill more than they
    // do unfaded.
    const bool faded = area.alpha < 1;
    if (faded) drawing().cairo_push_group(cr);
    drawing().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    drawing().cairo_set_line_width(cr, kGridLineWidth);
    for (const auto& ring : layout.rings) polygon(cr, area, ring);
    const Point center = area.at(layout.center);
    for (const platform::Vector2& end : layout.axisEnds) {
        const Point p = area.at(end);
        drawing().cairo_move_to(cr, center.x, center.y);
        drawing().cairo_line_to(cr, p.x, p.y);
    }
    setColor(cr, chart.axisColor);
    drawing().cairo_stroke(cr);

    drawing().cairo_set_line_width(cr, kSeriesLineWidth);
    for (size_t i = 0; i < layout.seriesPoints.size(); ++i) {
        polygon(cr, area, layout.seriesPoints[i]);
        setColor(cr, chart.series[i].fillColor);
        drawing().cairo_fill_preserve(cr);
        setColor(cr, chart.series[i].lineColor);
        drawing().cairo_stroke(cr);
    }

    TextRequest label;
    label.wrap = false;
    label.fontSize = chart.labelFontSize;
    label.color = {chart.labelColor.r, chart.labelColor.g, chart.labelColor.b, 1};
    cairo_matrix_t chartSpace;
    drawing().cairo_get_matrix(cr, &chartSpace);
    for (size_t i = 0; i < chart.axisLabels.size() && i < layout.labelPositions.size(); ++i) {
        if (chart.axisLabels[i].empty()) continue;
        const Point p = area.at(layout.labelPositions[i]);
        label.text = chart.axisLabels[i];
        label.alignment = labelAlignment(layout.center, layout.labelPositions[i]);
        drawing().cairo_translate(cr, p.x, p.y);
        // Keyed by the label's own string: each label keeps its shaped image between frames.
        paintText(f, &chart.axisLabels[i], label, chart.labelColor.a);
        drawing().cairo_set_matrix(cr, &chartSpace);
    }

    if (faded) {
        drawing().cairo_pop_group_to_source(cr);
        drawing().cairo_paint_with_alpha(cr, area.alpha);
    }
    drawing().cairo_restore(cr);
}

}  // namespace

void AddRadarChartPainter(PainterTable& table) {
    static const RadarChartPainter painter{};
    table.Add(painter);
}

}  // namespace render
