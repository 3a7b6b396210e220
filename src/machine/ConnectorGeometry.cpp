// Dragging parts by their connectors: moving, stretching and turning a part so that a connector
// lands where it is dragged, and carrying pinned parts along.
#include "machine/ConnectorGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Globals.h"
#include "parts/Connector.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

constexpr double kPi = std::numbers::pi;
// Squared distances: a drag shorter than the dead zone does nothing, and the target must lie
// further than this from the pivot.
constexpr double kDeadZone = 0.01;
constexpr double kPivotZone = 1.0;

bool ActiveInRun(const TObj& part) { return BoardRunning && (part.Settings.Bytes[0] & 0x10); }

// Where a point of the part's own frame lies in the parent's frame with the given values.
void ToParent(double sx, double sy, double angle, double x0, double y0, double relX, double relY, double& x,
              double& y) {
    const double ex = sx * relX;
    const double ey = sy * relY;
    if (angle == 0) {
        x = ex + x0;
        y = ey - y0;
    } else {
        x = ex * std::cos(angle) + ey * std::sin(angle) + x0;
        y = -ex * std::sin(angle) + ey * std::cos(angle) - y0;
    }
}

// The direction of (dx, dy); a zero dy gives 0 or pi exactly.
double Direction(double dy, double dx) {
    if (dy == 0) return dx > 0 ? 0.0 : kPi;
    return std::atan2(dy, dx);
}

// The turn of least size equal to `turn` modulo a whole turn, in [-pi, pi].
double Wrap(double turn) {
    if (turn >= 0) return std::fmod(turn + kPi, 2 * kPi) - kPi;
    return -(std::fmod(-turn + kPi, 2 * kPi) - kPi);
}

// The direction class of the line from `q` to the pivot in the part's frame, 0 to 179 degrees.
int AxisDegrees(const TConnector& q, const TConnector& pivot) {
    const double theta = std::atan2(pivot.RelY - q.RelY, pivot.RelX - q.RelX);
    return static_cast<int>(theta * 180 / kPi + 360) % 180;
}

// The part's only other deforming connector; null unless there is exactly one.
TConnector* FindPivot(const TConnector& q) {
    TConnector* pivot = nullptr;
    int count = 0;
    for (const auto& held : q.Owner->Connectors) {
        if (held.get() == &q || !held->IsDeforming()) continue;
        pivot = held.get();
        ++count;
    }
    return count == 1 ? pivot : nullptr;
}

void Translate(TObj& part, double dx, double dy, TObj* source) {
    const double oldX = part.X;
    const double oldY = part.Y;
    part.X += dx;
    part.Y -= dy;
    part.SetXFrom(source, &oldX);
    part.SetYFrom(source, &oldY);
}

// The pivot a drag of `q` to (x, y), by (dx, dy), turns or stretches the part about.  Without
// one the whole part moves by (dx, dy); null then, and when (x, y) lies too near the pivot.
TConnector* PivotOrTranslate(const TConnector& q, double x, double y, double dx, double dy, TObj* source) {
    TConnector* pivot = FindPivot(q);
    if (!pivot) {
        Translate(*q.Owner, dx, dy, source);
        return nullptr;
    }
    const double ddx = x - pivot->AbsX;
    const double ddy = y - pivot->AbsY;
    return ddx * ddx + ddy * ddy <= kPivotZone ? nullptr : pivot;
}

// Moves the part so that `q`, placed with the part's present values, lands on (x, y).
void Land(TObj& part, const TConnector& q, double x, double y) {
    double nx, ny;
    ToParent(part.GetScaleX(), part.GetScaleY(), part.Angle, part.X, part.Y, q.RelX, q.RelY, nx, ny);
    part.X += x - nx;
    part.Y -= y - ny;
}

// Clears the drag mark however the drag ends.
struct DragMark {
    explicit DragMark(TConnector& c) : connector(c) { connector.DragBusy = true; }
    ~DragMark() { connector.DragBusy = false; }
    DragMark(const DragMark&) = delete;
    DragMark& operator=(const DragMark&) = delete;
    TConnector& connector;
};

}  // namespace

void DragTo(TConnector& q, double x, double y, TObj* source) {
    if (!q.Owner || !ActiveInRun(*q.Owner) || q.IsConnecting()) return;
    TObj& part = *q.Owner;
    q.UpdateAbsolutePosition();
    const double dx = x - q.AbsX;
    const double dy = y - q.AbsY;
    if (dx * dx + dy * dy < kDeadZone) return;
    for (const auto& held : part.Connectors) {
        if (held->DragBusy) return;
    }
    DragMark mark(q);

    TConnector* pivot = PivotOrTranslate(q, x, y, dx, dy, source);
    if (!pivot) return;
    const double ddx = x - pivot->AbsX;
    const double ddy = y - pivot->AbsY;

    int deg = AxisDegrees(q, *pivot);
    if (q.Kind == DeformRotate) deg = deg >= 45 && deg <= 135 ? 90 : 0;
    const double angle = part.Angle;
    const double oldX = part.X;
    const double oldY = part.Y;
    const double a1 = Direction(ddy, ddx);

    if (deg < 15 || deg > 165) {
        // Along x: stretch the part's width and turn it about the pivot.
        const double oldScale = part.ScaleX;
        const double lx = q.RelX - pivot->RelX;
        const double ly = part.GetScaleY() * (q.RelY - pivot->RelY);
        const double m = ddx * ddx + ddy * ddy - ly * ly;
        if (lx * lx < 1) {
            Translate(part, ddx, ddy, source);
            return;
        }
        double s = std::sqrt(std::fabs(m) / (lx * lx));
        if (part.GetScaleX() < 0) s = -s;
        if (q.Kind == DeformRotate) s = part.GetScaleX();
        const double a2 = Direction(ly, lx * s);
        part.ScaleX = s;
        part.Angle = angle - Wrap(a1 - a2 + angle);
        Land(part, q, x, y);
        part.SetXFrom(source, &oldX);
        part.SetYFrom(source, &oldY);
        part.SetScaleXFrom(source, &oldScale);
        part.SetAngleFrom(source, &angle);
    } else if (deg > 75 && deg < 105) {
        // Along y: the same with the roles of x and y exchanged.
        const double oldScale = part.ScaleY;
        const double lx = part.GetScaleX() * (q.RelX - pivot->RelX);
        const double ly = q.RelY - pivot->RelY;
        const double m = ddx * ddx + ddy * ddy - lx * lx;
        if (ly * ly < 1) {
            Translate(part, ddx, ddy, source);
            return;
        }
        double s = std::sqrt(std::fabs(m) / (ly * ly));
        if (part.GetScaleY() < 0) s = -s;
        if (q.Kind == DeformRotate) s = part.GetScaleY();
        const double a2 = Direction(ly * s, lx);
        part.ScaleY = s;
        part.Angle = angle - Wrap(a1 - a2 + angle);
        Land(part, q, x, y);
        part.SetXFrom(source, &oldX);
        part.SetYFrom(source, &oldY);
        part.SetScaleYFrom(source, &oldScale);
        part.SetAngleFrom(source, &angle);
    } else {
        // Diagonal: stretch both ways without turning.  The connector and the pivot differ in
        // both coordinates here, so the divisions are defined.
        const double oldScaleX = part.ScaleX;
        const double oldScaleY = part.ScaleY;
        const double lx = ddx * std::cos(angle) - ddy * std::sin(angle);
        const double ly = ddx * std::sin(angle) + ddy * std::cos(angle);
        part.ScaleX = lx / (q.RelX - pivot->RelX);
        part.ScaleY = ly / (q.RelY - pivot->RelY);
        Land(part, q, x, y);
        part.SetXFrom(source, &oldX);
        part.SetYFrom(source, &oldY);
        part.SetScaleXFrom(source, &oldScaleX);
        part.SetScaleYFrom(source, &oldScaleY);
    }
}

void RotateTo(TConnector& q, double& x, double& y, TObj* source) {
    if (!q.Owner) return;
    TObj& part = *q.Owner;
    q.UpdateAbsolutePosition();
    const double dx = x - q.AbsX;
    const double dy = y - q.AbsY;
    if (dx * dx + dy * dy < kDeadZone) return;
    TConnector* pivot = PivotOrTranslate(q, x, y, dx, dy, source);
    if (!pivot) return;
    const double ddx = x - pivot->AbsX;
    const double ddy = y - pivot->AbsY;

    const int deg = AxisDegrees(q, *pivot);
    const double offX = q.RelX - pivot->RelX;
    const double offY = q.RelY - pivot->RelY;
    const bool horizontal = deg < 45 || deg > 135;
    if ((horizontal ? offX * offX : offY * offY) < 1) {
        Translate(part, ddx, ddy, source);
        return;
    }
    const double lx = part.GetScaleX() * offX;
    const double ly = part.GetScaleY() * offY;
    const double angle = part.Angle;
    const double oldX = part.X;
    const double oldY = part.Y;
    const double a1 = Direction(ddy, ddx);
    const double a2 = Direction(ly, lx);
    part.Angle = angle - Wrap(a1 - a2 + angle);

    // The pivot stays where it was.
    double px, py;
    ToParent(part.GetScaleX(), part.GetScaleY(), part.Angle, part.X, part.Y, pivot->RelX, pivot->RelY, px,
             py);
    part.X -= px - pivot->AbsX;
    part.Y += py - pivot->AbsY;
    part.SetXFrom(source, &oldX);
    part.SetYFrom(source, &oldY);
    part.SetAngleFrom(source, &angle);
    ToParent(part.GetScaleX(), part.GetScaleY(), part.Angle, part.X, part.Y, q.RelX, q.RelY, x, y);
}

void MoveLinkedPorts(TConnector& q, TObj* source) {
    if (q.DragBusy) return;
    DragMark mark(q);
    const std::vector<TConnector*> links = q.Links;
    for (TConnector* linked : links) {
        if (!linked || linked->IsConnecting()) continue;
        // Held together through a third part: the linked connector stays where it is.
        bool heldElsewhere = false;
        for (const TConnector* far : linked->Links) {
            for (const TConnector* near : q.Links) {
                if (far && near && far != &q && near != linked && far->Owner == near->Owner)
                    heldElsewhere = true;
            }
        }
        if (!heldElsewhere && q.IsConnecting()) DragTo(*linked, q.AbsX, q.AbsY, source);
    }
}

}  // namespace tallisk
