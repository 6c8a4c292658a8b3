/*
 * Computes a radar chart's geometry from its rect and data without running a frame, and compares
 * it with points worked out by hand. Four axes fall on up, right, down and left, so direction and
 * scale can be read straight from the coordinates.
 */
#include "platform/widgets/Chart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"

namespace platform::testing {
namespace {

void ExpectNear(Vector2 got, Vector2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

TEST(RadarChart, LaysOutAxesRingsValuesAndLabelsInItsRect) {
    UiWorld ui;
    auto canvas = ui.Canvas();
    auto go = RectChild(*canvas, "Stats", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto* chart = go->AddComponent<RadarChart>();
    chart->axisLabels = {"speed", "charm", "appetite", "naps"};
    // Against a maximum of 10 these become 1, 0.5, 0 and 2 times the radius, the last cut to 1.
    chart->SetValues(0, {10, 5, 0, 20});
    chart->maximum = 10;
    chart->ringCount = 2;

    const RadarChart::Layout l = chart->ComputeLayout();
    ExpectNear(l.center, {0, 0}, "centre of a centred rect");
    // Half the smaller side is 50, and 0.8 of that is 40; the width of 200 plays no part.
    EXPECT_NEAR(l.radius, 40, 1e-4) << "0.8 of half the smaller side";
    ASSERT_EQ(l.axisEnds.size(), 4u);
    ExpectNear(l.axisEnds[0], {0, 40}, "the first axis points up");
    ExpectNear(l.axisEnds[1], {40, 0}, "then clockwise");
    ExpectNear(l.axisEnds[2], {0, -40}, "");
    ASSERT_EQ(l.rings.size(), 2u);
    ExpectNear(l.rings[0][0], {0, 20}, "the inner ring at half the radius");
    ASSERT_EQ(l.seriesPoints.size(), 1u);
    ExpectNear(l.seriesPoints[0][0], {0, 40}, "a value at the maximum reaches the edge");
    ExpectNear(l.seriesPoints[0][1], {20, 0}, "half the maximum, half the radius");
    ExpectNear(l.seriesPoints[0][2], {0, 0}, "zero sits at the centre");
    ExpectNear(l.seriesPoints[0][3], {-40, 0}, "values above the maximum are clamped");
    ExpectNear(l.labelPositions[0], {0, 40 * 1.12f}, "labels just outside the edge");

    chart->maximum = 0;
    EXPECT_EQ(chart->effectiveMaximum(), 20) << "no maximum: the largest value";
    // With labels and series both gone, nothing supplies an axis count and the floor of three
    // applies.
    chart->axisLabels.clear();
    chart->series.clear();
    EXPECT_EQ(chart->axisCount(), 3) << "an empty chart still makes a triangle";
    EXPECT_EQ(chart->ComputeLayout().axisEnds.size(), 3u);
}

}  // namespace
}  // namespace platform::testing
