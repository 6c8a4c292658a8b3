#pragma once
// A path through 3D nodes, walked at constant speed by a fraction of its length.
//
// Shape, decided by the options and the node count at the time of use:
//   straight lines            with useStraightLines (it wins over Bézier): a polyline;
//   quadratic / cubic Bézier  with useBezierIfPossible and exactly 3 / 4 nodes: the first and last
//                             nodes are the ends, the others pull the curve (it does not pass
//                             through them);
//   Catmull-Rom               otherwise: a smooth curve through every node (uniform Catmull-Rom;
//                             an open path extends its end tangents, a closed one wraps round).
// ClosePath joins the end to the start (appends the first node unless the last already equals it)
// and makes a Catmull-Rom path smooth across the join. Reverse reverses the node order (a closed
// path stays closed). Closing then reversing runs the closed path the other way round, the closing
// segment included.
//
// Stored paths are text assets of the packaged resources, "Assets/Resources/SplinePath/<name>.spline"
// (the format is described in docs/content.md, "Stored paths").
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace platform::tween {

class Spline {
public:
    enum class Shape { StraightLines, QuadraticBezier, CubicBezier, CatmullRom };

    // At least two nodes, all finite; else std::invalid_argument.
    explicit Spline(std::vector<Vector3> nodes, bool useBezierIfPossible = false, bool useStraightLines = false);

    // The stored path `name` from the packaged resources (needs a World). A name that names no
    // stored path, an unsafe name and a malformed file throw std::runtime_error.
    static Spline Load(std::string_view name, bool useBezierIfPossible = false, bool useStraightLines = false);
    // The nodes of a stored path's text; throws std::runtime_error naming the line of a fault.
    static std::vector<Vector3> ParseNodes(std::string_view text, std::string_view what = "stored path");
    // The project path a stored path name stands for.
    static std::string StoredPathOf(std::string_view name);

    void ClosePath();
    void Reverse();

    bool closed() const { return closed_; }
    const std::vector<Vector3>& nodes() const { return nodes_; }
    Shape shape() const;
    float length() const { return length_; }

    // The point at fraction t of the length (clamped to [0, 1]).
    Vector3 GetPoint(float t) const;
    // The unit direction of travel at fraction t (zero for a path of no length).
    Vector3 GetDirection(float t) const;

private:
    void rebuild();
    // The point at curve parameter u in [0, segments].
    Vector3 evaluate(float u) const;
    int segments() const;
    float parameterAt(float t) const;

    std::vector<Vector3> nodes_;
    bool bezier_, straight_, closed_ = false;
    // Arc length at evenly spaced curve parameters, for constant speed.
    std::vector<float> arc_;
    float step_ = 1;  // curve parameter between two entries of arc_
    float length_ = 0;
};

}  // namespace platform::tween
