/*
 * Plane geometry for drawing: roots and angles with defined results at zero, a table-driven square
 * root, and the arc centre that rounds an outline's corner. CornerCurvePoint picks three
 * neighbouring points and leaves the work to ArcCornerPoint. The root table is the only shared
 * state; FastSqrt fills it when needed.
 */
#include "common/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tallisk {
namespace {

constexpr int kTableSize = 32768;
std::array<std::int32_t, kTableSize> g_sqrtTable;
bool g_sqrtTableFilled = false;

}  // namespace

double SafeArcTan2(double y, double x) { return x == 0 && y == 0 ? 0 : std::atan2(y, x); }

double SafeSqrt(double x) { return x <= 0 ? 0 : std::sqrt(x); }

double SafeHypot(double x, double y) { return x == 0 && y == 0 ? 0 : std::hypot(x, y); }

void InitSqrtTable() {
    if (g_sqrtTableFilled) return;
    for (int i = 0; i < kTableSize; ++i) g_sqrtTable[i] = static_cast<std::int32_t>(std::sqrt(i) * 32768.0);
    g_sqrtTableFilled = true;
}

double FastSqrt(double x) {
    if (x < 0) return 0;  // callers pass sums of squares; keep an odd value inside the table
    if (x < kTableSize) {
        InitSqrtTable();
        // The fraction of x is dropped before the lookup: 2.9 reads entry 2, 46340, and gives
        // about 1.4142.
        return g_sqrtTable[static_cast<int>(x)] / 32768.0;
    }
    return std::sqrt(x);
}

double MaxOfValues(std::span<const double> values) {
    // An empty span has no element to dereference, so it gives 0.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double MinOfValues(std::span<const double> values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void SwapPoints(IntPoint& a, IntPoint& b) { std::swap(a, b); }

void SwapInts(std::int32_t& a, std::int32_t& b) { std::swap(a, b); }

bool ArcCornerPoint(DoublePoint p0, DoublePoint p1, DoublePoint p2, double& x, double& y) {
    const DoublePoint m1{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    const DoublePoint m2{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    // The midpoint equals p0 only when the first edge has no length, and so no direction for the
    // frame below.
    if (m1.x == p0.x && m1.y == p0.y) {
        x = m2.x, y = m2.y;
        return false;
    }
    const double theta = std::atan2(m1.y - p0.y, m1.x - p0.x);
    if (p2.x == p1.x && p2.y == p1.y) {
        x = m1.x, y = m1.y;
        return false;
    }
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Coordinates in the frame with origin p1 and its x axis along p0 → p1.
    const double p = (m1.x - p1.x) * c + (m1.y - p1.y) * s;
    const double q = (m2.x - p1.x) * c + (m2.y - p1.y) * s;
    const double r = -(m2.x - p1.x) * s + (m2.y - p1.y) * c;
    // Solves for the point at x = p on the second edge's perpendicular. For (0,0), (2,0), (2,2): p
    // = -1, q = 0, r = 1, so u = 1 and the centre is (1,1). Near r = 0 the perpendiculars are
    // parallel, and u = 0 leaves the first midpoint.
    const double u = std::fabs(r) <= 1e-8 ? 0 : r + q * (q - p) / r;
    x = p1.x + p * c - u * s;
    y = p1.y + p * s + u * c;
    return r > 0;
}

bool CornerCurvePoint(std::span<const DoublePoint> points, int index, double& x, double& y) {
    if (index < 1 || index + 1 >= static_cast<int>(points.size())) {
        // An end point stands for itself; an index outside the span leaves x and y untouched.
        if (index >= 0 && index < static_cast<int>(points.size())) x = points[index].x, y = points[index].y;
        return false;
    }
    return ArcCornerPoint(points[index - 1], points[index], points[index + 1], x, y);
}

}  // namespace tallisk
