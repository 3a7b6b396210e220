#pragma once
#include <array>

#include "imaging/Resample.h"

namespace tallisk {

// The transform between a part and a reference part, as renderers, hit tests and selection frames
// use it:
//   m0..m2   part-local x = m0 X + m1 Y + m2 for a view point (X, Y) of the reference
//   m3..m5   part-local y = m3 X + m4 Y + m5
//   m6..m8   view X = m6 x + m7 y + m8 for a local point (x, y) of the part
//   m9..m11  view Y = m9 x + m10 y + m11
// An inverse row that cannot be solved is all zeros.
struct TObjMatrix {
    std::array<double, 12> m{};

    static TObjMatrix Identity() { return TObjMatrix{{1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0}}; }

    // The inverse rows in the form the transformed draw of a picture takes.
    TDrawMatrix Inverse() const { return TDrawMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}; }
    double ForwardX(double x, double y) const { return m[6] * x + m[7] * y + m[8]; }
    double ForwardY(double x, double y) const { return m[9] * x + m[10] * y + m[11]; }
    double InverseX(double x, double y) const { return m[0] * x + m[1] * y + m[2]; }
    double InverseY(double x, double y) const { return m[3] * x + m[4] * y + m[5]; }

    // Fills the inverse rows from the forward ones; a row whose determinant is not above 1e-8 in
    // magnitude becomes zeros.
    void SolveInverse();
};

}  // namespace tallisk
