#pragma once
// The line of a straight cut, in board pixels from the page centre (y down): from A toward B,
// optionally snapped to an axis when it runs within 5 degrees of one; B is then recomputed from A
// at the line's length.

namespace tallisk {

struct TCutLine {
    TCutLine(double ax, double ay, double bx, double by, bool snap);

    // Negative on one side of the line, zero or positive on the other.
    double Side(double x, double y) const { return -Sin * (x - AX) + (y - AY) * Cos; }

    double AX = 0, AY = 0, BX = 0, BY = 0;
    double Theta = 0;
    double Sin = 0, Cos = 1;
};

}  // namespace tallisk
