/*
 * Builds a curve through or along a list of nodes and walks it at even speed. The curve has its
 * own parameter u, from 0 to segments(); rebuild samples it into arc_, a table of the length
 * covered so far, parameterAt turns a fraction of the path into u through that table, and evaluate
 * gives the point. The table depends on the nodes, their order and the flags, so code that changes
 * any of these has to call rebuild afterwards.
 */
#include "platform/tween/Spline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/io/Resources.h"
#include "platform/tween/TweenMath.h"

namespace platform::tween {

namespace {

// Arc-length samples per curve segment: enough for the speed along a game path to look even.
constexpr int kSamplesPerSegment = 32;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Goes from p1 at t = 0 to p2 at t = 1; p0 and p3 only bend the way between. For the values 0, 1,
// 2, 3 and t = 0.5 the result is 1.5.
Vector3 catmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    auto c = [&](float a, float b, float cc, float d) {
        return 0.5f * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
    };
    return {c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y), c(p0.z, p1.z, p2.z, p3.z)};
}

// The carriage return lets files with Windows line ends through, and the comma makes "1,2,3" read
// like "1 2 3".
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ','; }

}  // namespace

Spline::Spline(std::vector<Vector3> nodes, bool useBezierIfPossible, bool useStraightLines)
    : nodes_(std::move(nodes)), bezier_(useBezierIfPossible), straight_(useStraightLines) {
    // With fewer nodes there would be no segment: evaluate would read past the nodes and rebuild
    // would divide by zero.
    if (nodes_.size() < 2) throw std::invalid_argument("a spline needs at least two nodes");
    for (const Vector3& n : nodes_)
        if (!finite(n)) throw std::invalid_argument("a spline node is not a finite point");
    rebuild();
}

std::string Spline::StoredPathOf(std::string_view name) {
    return "Assets/Resources/SplinePath/" + std::string(name) + ".spline";
}

Spline Spline::Load(std::string_view name, bool useBezierIfPossible, bool useStraightLines) {
    const std::string path = StoredPathOf(name);
    std::shared_ptr<TextAsset> text;
    // An empty name or a path that fails the check is never loaded and ends in the same error as a
    // missing file.
    if (!name.empty() && Resources::IsSafeProjectPath(path)) text = Resources::LoadText(path);
    if (!text) throw std::runtime_error("no stored path \"" + std::string(name) + "\" (" + path + ")");
    return Spline(ParseNodes(text->text(), path), useBezierIfPossible, useStraightLines);
}

// Takes one node per line, so "1, 2, 3 # start" gives (1, 2, 3). Blank and comment lines are
// skipped but still counted, which keeps the line numbers in messages true to the text.
std::vector<Vector3> Spline::ParseNodes(std::string_view text, std::string_view what) {
    std::vector<Vector3> nodes;
    int lineNo = 0;
    size_t start = 0;
    // Ends for text with or without a final newline, because start moves to one past the size
    // after the last line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        float v[3];
        int count = 0;
        size_t i = 0;
        auto fail = [&](const std::string& why) {
            throw std::runtime_error(std::string(what) + " line " + std::to_string(lineNo) + ": " + why);
        };
        for (;;) {
            while (i < line.size() && isSpace(line[i])) ++i;
            if (i >= line.size()) break;
            // Checked before the number is read, since v has room for three.
            if (count == 3) fail("more than three numbers");
            const char* first = line.data() + i;
            const char* last = line.data() + line.size();
            if (*first == '+') ++first;  // from_chars takes no plus sign
            const auto [p, ec] = std::from_chars(first, last, v[count]);
            // A number has to end at a separator, so "1.5x" is refused. The finite check is needed
            // because from_chars accepts "inf" and "nan".
            if (ec != std::errc() || (p < last && !isSpace(*p)) || !std::isfinite(v[count]))
                fail("\"" + std::string(line.substr(i)) + "\" is not a number");
            i = static_cast<size_t>(p - line.data());
            ++count;
        }
        if (count == 0) continue;
        if (count != 3) fail("a node is three numbers: x y z");
        nodes.push_back({v[0], v[1], v[2]});
        if (end == text.size()) break;
    }
    if (nodes.size() < 2) throw std::runtime_error(std::string(what) + ": a path needs at least two nodes");
    return nodes;
}

// Adds the first node at the end unless it is there already. The added node counts for the shape:
// three nodes with bezier_ set turn from a quadratic into a cubic curve. closed_ is set before
// rebuild because evaluate reads it.
void Spline::ClosePath() {
    if (closed_) return;
    closed_ = true;
    if (!(nodes_.back() == nodes_.front())) nodes_.push_back(nodes_.front());
    rebuild();
}

void Spline::Reverse() {
    std::reverse(nodes_.begin(), nodes_.end());
    // The lengths in arc_ run from the start of the path, so they no longer fit the reversed
    // nodes. A closed path stays closed, its first and last nodes being equal.
    rebuild();
}

// Straight lines win over Bezier, and Bezier applies to exactly three or four nodes; other counts
// fall back to Catmull-Rom.
Spline::Shape Spline::shape() const {
    if (straight_) return Shape::StraightLines;
    if (bezier_ && nodes_.size() == 3) return Shape::QuadraticBezier;
    if (bezier_ && nodes_.size() == 4) return Shape::CubicBezier;
    return Shape::CatmullRom;
}

int Spline::segments() const {
    switch (shape()) {
        case Shape::QuadraticBezier:
        case Shape::CubicBezier: return 1;
        default: return static_cast<int>(nodes_.size()) - 1;
    }
}

// Bezier curves take u from 0 to 1 and use the inner nodes as control points. Otherwise the whole
// part of u picks the segment and the rest is the place within it.
Vector3 Spline::evaluate(float u) const {
    const std::vector<Vector3>& p = nodes_;
    switch (shape()) {
        case Shape::QuadraticBezier: {
            const float a = 1 - u;
            return p[0] * (a * a) + p[1] * (2 * a * u) + p[2] * (u * u);
        }
        case Shape::CubicBezier: {
            const float a = 1 - u;
            return p[0] * (a * a * a) + p[1] * (3 * a * a * u) + p[2] * (3 * a * u * u) + p[3] * (u * u * u);
        }
        default: break;
    }
    const int n = static_cast<int>(p.size());
    const int segs = n - 1;
    // The clamp puts the end of the path in the last segment: with five nodes, u = 4 gives i = 3
    // and t = 1.
    int i = std::clamp(static_cast<int>(std::floor(u)), 0, segs - 1);
    const float t = u - static_cast<float>(i);
    if (shape() == Shape::StraightLines) return Interpolate(p[i], p[i + 1], t);
    // Neighbours of the segment's ends: a closed path (last node == first) wraps round; an open
    // one mirrors its end nodes so the end tangents point along the first and last segments.
    const bool wrap = closed_ && n >= 3;
    // Wrapping uses n - 2 because n - 1 repeats node 0: for nodes A B C A, the one before the
    // first A is C and the one after the last A is B.
    const Vector3 before = i > 0 ? p[i - 1] : (wrap ? p[n - 2] : p[0] * 2 - p[1]);
    const Vector3 after = i + 2 < n ? p[i + 2] : (wrap ? p[1] : p[n - 1] * 2 - p[n - 2]);
    return catmullRom(before, p[i], p[i + 1], after, t);
}

void Spline::rebuild() {
    const int segs = segments();
    // A straight segment needs only its end for an exact length. Five nodes on a curve give 4 * 32
    // = 128 samples, a step of 1/32 and 129 entries, the first being 0.
    const int samples = segs * (shape() == Shape::StraightLines ? 1 : kSamplesPerSegment);
    step_ = static_cast<float>(segs) / static_cast<float>(samples);
    arc_.assign(static_cast<size_t>(samples) + 1, 0.0f);
    Vector3 prev = evaluate(0);
    double total = 0;
    for (int k = 1; k <= samples; ++k) {
        const Vector3 cur = evaluate(step_ * static_cast<float>(k));
        total += Length(cur - prev);
        arc_[static_cast<size_t>(k)] = static_cast<float>(total);
        prev = cur;
    }
    length_ = static_cast<float>(total);
}

// Finds the table interval holding the wanted length and interpolates in it. Straight segments of
// lengths 1 and 3 give arc_ = 0, 1, 4; t = 0.5 asks for length 2, which lies a third into the
// second, so u is about 1.33.
float Spline::parameterAt(float t) const {
    t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
    const int last = static_cast<int>(arc_.size()) - 1;
    // When all samples coincide there is no length to divide by, so t is spread evenly over u.
    if (length_ <= 0) return step_ * static_cast<float>(last) * t;
    const float d = t * length_;
    const auto it = std::upper_bound(arc_.begin(), arc_.end(), d);
    // At t = 1 the search runs off the table; the clamp brings it back to the last interval.
    const int k = std::clamp(static_cast<int>(it - arc_.begin()) - 1, 0, last - 1);
    const float a = arc_[static_cast<size_t>(k)], b = arc_[static_cast<size_t>(k) + 1];
    // Repeated nodes can give an interval of no length, which would divide by zero.
    const float within = b > a ? std::clamp((d - a) / (b - a), 0.0f, 1.0f) : 0.0f;
    return step_ * (static_cast<float>(k) + within);
}

Vector3 Spline::GetPoint(float t) const { return evaluate(parameterAt(t)); }

Vector3 Spline::GetDirection(float t) const {
    if (length_ <= 0) return {};
    // A short chord along the path, turned round at its end.
    constexpr float kChord = 1e-3f;
    t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
    // The chord starts no later than 0.999, so at t = 1 it still has its full length and points
    // forward.
    const float a = std::max(0.0f, std::min(t, 1 - kChord));
    const Vector3 d = GetPoint(a + kChord) - GetPoint(a);
    const float l = Length(d);
    // The result is zero when both chord ends meet, so callers cannot count on a unit vector.
    return l > 0 ? d * (1 / l) : Vector3{};
}

}  // namespace platform::tween
