#pragma once
#include <cstdint>
#include <span>

namespace tallisk {

struct IntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct DoublePoint {
    double x = 0;
    double y = 0;
};

double SafeArcTan2(double y, double x);  // 0 when both are 0
double SafeSqrt(double x);               // 0 for x ≤ 0
double SafeHypot(double x, double y);    // 0 when both are 0

// Square roots of sums of squares from a table of 32768 entries: below 32768 the root of the
// integer part, with 15 fraction bits.  The table is filled once, on first use at the latest.
void InitSqrtTable();
double FastSqrt(double x);

// The largest or smallest of the values (at least one).
double MaxOfValues(std::span<const double> values);
double MinOfValues(std::span<const double> values);

void SwapPoints(IntPoint& a, IntPoint& b);
void SwapInts(std::int32_t& a, std::int32_t& b);

// The centre of the arc that rounds the corner at p1 of the outline p0 → p1 → p2: where the
// perpendiculars through the midpoints of both edges meet (the first midpoint when the points are in
// line, the other midpoint when an edge is empty).  True when the outline turns to the positive
// side at p1; false also for an empty edge.
bool ArcCornerPoint(DoublePoint p0, DoublePoint p1, DoublePoint p2, double& x, double& y);
// ArcCornerPoint of the entries index - 1, index and index + 1; false without both neighbours.
bool CornerCurvePoint(std::span<const DoublePoint> points, int index, double& x, double& y);

}  // namespace tallisk
