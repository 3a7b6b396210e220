// Run-mode dragging: the start state a press records, and the drag step that moves a part, pulls
// its handles to scale or turn it, drags one of its wire ports, or scrubs its parent's pages along
// the part's placements.  Every step works from the press state, so repeating it at the same
// point changes nothing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Globals.h"
#include "machine/ConnectorGeometry.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjHitTest.h"
#include "platform/Cursors.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunPointer.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * kPi;
constexpr double kEpsilon = 1e-8;
// Both values are sentinels outside the range they stand in for. kNoCandidate is compared with
// distances and angle differences, while kUnsetAngle lies far beyond atan2's -pi to pi and is
// tested with ==, so it must be stored unmodified.
constexpr double kNoCandidate = 1e6;
constexpr double kUnsetAngle = 1e10;

bool Draggable(std::int32_t mode) { return mode >= 1 && mode <= 5; }
bool LinkDragMode(std::int32_t mode) { return mode == 5 || mode == 9; }
bool LinkRotateMode(std::int32_t mode) { return mode == 6 || mode == 10; }

// An angle difference brought into (-pi, pi].
double Wrap(double delta) {
    while (delta <= -kPi) delta += kTurn;
    while (delta > kPi) delta -= kTurn;
    return delta;
}

void ShowCursor(std::int16_t cursor) { platform::Cursors().ShowCursor(cursor); }

// The three frames of a drag: the part's parent and the part as the press root's view shows them,
// and the part in its parent's frame at scale 1.
void TakeTransforms(TTouchData& c, TObj& part) {
    // The frames are measured from the state at the time of the call, so this has to run at the
    // press, before a drag step changes the part. ParentTransform turns a pointer position into
    // the coordinates that X and Y use, PartTransform turns it into the part's own, and
    // LocalTransform tells where an anchor stood.
    if (part.Parent)
        part.Parent->GetTransformedBounds(c.PressRoot, c.ViewScaleX, c.ViewScaleY, &c.ParentTransform);
    else
        c.ParentTransform = {};
    part.GetTransformedBounds(c.PressRoot, c.ViewScaleX, c.ViewScaleY, &c.PartTransform);
    if (part.Parent)
        part.GetTransformedBounds(part.Parent, 1, 1, &c.LocalTransform);
    else
        c.LocalTransform = {};
}

// Y and Angle are stored negated because the drag frames run Y downward while the part's Y runs
// upward; the steps negate them again when writing back. DragAngleRef starts unset so the first
// turning step supplies its own reference and the part doesn't jump.
void TakeGrab(TTouchData& c, TObj& part) {
    c.StartX = part.X;
    c.StartY = -part.Y;
    c.GrabScaleX = part.ScaleX;
    c.GrabScaleY = part.ScaleY;
    c.DragAngleRef = kUnsetAngle;
    c.GrabAngle = -part.Angle;
}

// The handle a part dragging its parent pulls: the one in the direction of the part from the
// parent's centre.
std::int16_t HandleTowards(const TObj& part) {
    if (part.X == 0 || part.Y == 0) return 7;
    // The shift brings the angle into 0 to 360 degrees, and each handle then owns a 45 degree
    // sector. A part at (10, 10) gives 45 + 360 = 405, reduced to 45, hence handle 5, right and
    // top; at (10, -10) it gives 315, hence handle 7, right and bottom.
    double a = std::atan2(part.Y, part.X) * 180 / kPi + 360;
    if (a > 360) a -= 360;
    if (a < 22.5 || a > 337.5) return 6;
    if (a < 67.5) return 5;
    if (a < 112.5) return 8;
    if (a < 157.5) return 2;
    if (a < 202.5) return 3;
    if (a < 247.5) return 4;
    if (a < 292.5) return 9;
    return 7;
}

// The part's own scale kept at least one pixel wide for its internal size (0 counts as negative).
double AtLeastOnePixel(double scale, std::int32_t size) {
    // With size 100, a scale of 0.004 would show 0.4 pixels and becomes 0.01, and -0.004 becomes
    // -0.01, so a mirrored part stays mirrored. Size 0 returns early because it would be a divisor
    // below.
    if (size == 0 || std::abs(size * scale) >= 1) return scale;
    return scale > 0 ? 1.0 / size : -1.0 / size;
}

// Writes the part's position and reports each coordinate that changed.
void MovePartTo(TObj& part, double x, double y) {
    // Both coordinates are written before either is reported, so whatever the first report sets
    // off already sees the complete new position.
    const double oldX = part.X, oldY = part.Y;
    part.X = x;
    part.Y = y;
    part.SetXFrom(nullptr, &oldX);
    part.SetYFrom(nullptr, &oldY);
}

// Clears the part's Lock flag for one step: a locked part would ignore its parent's scale.
class LockLifted {
public:
    // Restoring in the destructor covers the early returns of HandleDrag as well. Copying is
    // disabled because a second object would write the flag back a second time.
    explicit LockLifted(TObj& part) : part_(part), lock_(part.Lock) { part.Lock = false; }
    ~LockLifted() { part_.Lock = lock_; }
    LockLifted(const LockLifted&) = delete;
    LockLifted& operator=(const LockLifted&) = delete;

private:
    TObj& part_;
    bool lock_;
};

struct Point {
    double x = 0, y = 0;
};

// Where the press grab point lies (parent frame, Y upward) at one placement of the part.
Point GrabPointAt(const TTouchData& c, const TPlacement& at) {
    // The grab offset is scaled and then turned by the placement's angle; gy enters with the
    // opposite sign because it runs downward. With angle 0, scale 2, a grab at (3, 4) and a
    // placement at (10, 10), the point is (10 + 6, 10 - 8) = (16, 2).
    const double gx = c.GrabLocalX * at.ScaleX, gy = c.GrabLocalY * at.ScaleY;
    const double cs = std::cos(at.Angle), sn = std::sin(at.Angle);
    return {at.X + gx * cs + gy * sn, at.Y + gx * sn - gy * cs};
}

}  // namespace

// Picks what the contact will drag and records the start values for DragObject. An ordinary
// candidate is chosen first; parent modes 5, 6 and 9 to 13 then replace it with the pressed part
// or its parent and return early. PressMode must already be set, since its upper bits hold the
// parent mode.
void TSimMainF::PressForDrag(TTouchData& c, TObj& part, TObj* root, std::int32_t x, std::int32_t y) {
    const std::int32_t parentMode = c.PressMode >> 4;
    TObj* candidate = nullptr;
    if (&part == SelectedPart) {
        candidate = &part;
    } else {
        // Climbs from the pressed part and takes the first ancestor that may be dragged. The root
        // itself is excluded, because it is the frame the drag is measured in.
        for (TObj* p = &part; p && p != root; p = p->Parent) {
            if (Draggable(MouseDragMode(*p))) {
                candidate = p;
                break;
            }
            // In these parent modes the press concerns the pressed part's own relation to its
            // parent, so the search ends after the part itself instead of climbing on.
            if (parentMode == 5 || parentMode == 6 || parentMode >= 9) break;
        }
        // A part held by a wire drags the part at the wire's other end.
        for (std::size_t i = 0; !candidate && i < part.Connectors.size(); ++i) {
            const TConnector* port = part.Connectors[i].get();
            if (!port || port->IsConnecting() || port->IsDeforming()) continue;
            for (const TConnector* linked : port->Links) {
                if (linked && linked->Owner && Draggable(MouseDragMode(*linked->Owner))) {
                    candidate = linked->Owner;
                    break;
                }
            }
        }
    }
    c.DragPart = candidate;
    c.PressRoot = root;
    if (candidate) {
        c.DragMode = static_cast<std::uint8_t>(MouseDragMode(*candidate));
        // These press scales are what HandleDrag puts back when an edge pull turns out to be a
        // rotation. The Grab scales that TakeGrab stores are instead the base that the scale
        // factors multiply.
        c.PressScaleX = candidate->GetScaleX();
        c.PressScaleY = candidate->GetScaleY();
        c.PressAngle = candidate->Angle;
        c.StartPagePos = candidate->PagePos;
        c.StartX = candidate->X;
        c.StartY = -candidate->Y;
        c.StartParentPagePos = candidate->Parent ? candidate->Parent->PagePos : 0;
    }

    TObj* parent = part.Parent;
    if (LinkDragMode(parentMode) || LinkRotateMode(parentMode)) {
        const bool rotate = LinkRotateMode(parentMode);
        // DragMode 0 keeps the move and handle branches of DragObject out of play; link drags are
        // recognised there by the parent mode instead.
        c.DragMode = 0;
        c.GrabScaleX = 0;
        if (rotate) c.DragPart = &part;
        if (!parent || parent->PageCount() == 0) {
            SetDragPart(nullptr, &c);
            return;
        }
        if (&part == root) {
            SetDragPart(rotate ? &part : nullptr, &c);
            return;
        }
        // A running animation or glide would change the parent's page position at the same time as
        // the drag, and LinkDrag changes no page while a glide runs, so both are stopped first.
        if (parent->Settings.AnimRunning() != 0 || parent->Settings.GlideRunning() != 0) {
            StopAnimation(*parent, nullptr);
            StopGotoPage(*parent);
        }
        SetDragPart(&part, &c);
        // The grab point is kept in the part's own unscaled coordinates, so GrabPointAt can find
        // the same spot at every placement whatever its scale and angle. The block ends the Lock
        // lift before the parent's frame is taken.
        if (!rotate) {
            LockLifted lifted(part);
            TObjMatrix own;
            part.GetTransformedBounds(root, c.ViewScaleX, c.ViewScaleY, &own);
            c.GrabLocalX = own.InverseX(x, y);
            c.GrabLocalY = own.InverseY(x, y);
        }
        parent->GetTransformedBounds(root, c.ViewScaleX, c.ViewScaleY, &c.ParentTransform);
        c.StartX = part.X;
        c.StartY = -part.Y;
        const double dx = c.ParentTransform.InverseX(x, y) - c.StartX;
        const double dy = c.ParentTransform.InverseY(x, y) - c.StartY;
        // LinkRotate doesn't test for kUnsetAngle, so a real reference angle has to be stored
        // here. At the exact centre there is no direction and 0 stands in.
        c.DragAngleRef = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
        c.GrabAngle = -part.Angle;
        // LinkRotate compares this with the parent's page position to notice that something other
        // than the dial has moved it.
        c.DragWork = parent->PagePos;
        return;
    }
    // The pressed part acts as a grip for its parent: mode 11 moves the parent, 12 scales it and
    // 13 turns it. The hit code is replaced by the handle lying towards the part, so the usual
    // handle code can serve the parent too.
    if (parentMode >= 11 && parentMode <= 13) {
        c.DragMode = 0;
        if (!parent || parent == root) return;
        c.PressRoot = root;
        c.Part = parent;
        c.PressHitCode = HandleTowards(part);
        c.DragMode = parentMode == 11 ? 1 : parentMode == 12 ? 3 : 2;
        SetDragPart(parent, &c);
        TakeTransforms(c, *parent);
        TakeGrab(c, *parent);
        return;
    }
    if (!candidate) return;
    // Mode 4 gives the selected part the full set of zones: its body moves on the grid, its ports
    // can be pulled, and its edge handles decide between scaling and turning by the direction of
    // the pull.
    if (candidate == SelectedPart && (c.DragMode == 0 || c.DragMode >= 5)) c.DragMode = 4;
    if (candidate == root || c.DragMode == 0) {
        // Nothing to drag: the zero frames make every step a no-op.
        c.ParentTransform = {};
        c.PartTransform = {};
        c.LocalTransform = {};
    } else {
        SetDragPart(candidate, &c);
        TakeTransforms(c, *candidate);
    }
    TakeGrab(c, *candidate);
}

// Updates the contact, then hands the step to the first rule that applies: a tool part's own drag,
// a table's handle, a link drag or rotation, and last the drag mode with the zone hit at the
// press. The link tests come before DragMode because PressForDrag sets that to 0 for them.
void TSimMainF::DragObject(std::int32_t x, std::int32_t y, TTouchData* given) {
    if (!EngineRunning) return;
    TTouchData& c = given ? *given : GetCurrentContact();
    // Root's handlers 24 and 25 run only when the point differs from the last step, so a repeated
    // step at the same point doesn't fire them again.
    if (x != c.LastX || y != c.LastY) {
        c.LastX = x;
        c.LastY = y;
        if (Root) {
            RunHandlersOf(*Root, 24);
            RunHandlersOf(*Root, 25);
        }
    }
    const std::int64_t s = SelectionHandleSize();
    const std::int64_t dx = x - c.PressX, dy = y - c.PressY;
    const std::int64_t d2 = dx * dx + dy * dy;
    const bool draggable = c.DragPart && Draggable(MouseDragMode(*c.DragPart) & 7);
    // Compares squared distances, so no root is needed. With a handle size of 10, a draggable part
    // counts as moved from 5 pixels (25 >= 100 / 4) and any other from 10. Moved is only set here,
    // so coming back to the press point doesn't undo it.
    if (d2 >= (draggable ? s * s / 4 : s * s)) c.Moved = 1;

    TObj* part = c.DragPart;
    if (!part) return;
    // A tool part drags itself by its own rules, which its kind owns.
    if (part->Kind == KindTool && part != SelectedPart) {
        if (part->KindData) {
            TToolContact tool;
            tool.HitCode = c.HitCode;
            tool.ParentTransform = c.ParentTransform;
            tool.PressX = c.PressX;
            tool.PressY = c.PressY;
            // LastX and LastY were updated above, so the tool receives the current pointer
            // position in them, next to the press position.
            tool.LastX = c.LastX;
            tool.LastY = c.LastY;
            tool.StartX = c.StartX;
            tool.StartY = c.StartY;
            tool.PressScaleX = c.PressScaleX;
            tool.PressScaleY = c.PressScaleY;
            tool.PressAngle = c.PressAngle;
            part->KindData->DragByContact(tool);
        }
        return;
    }
    if (part->Kind == KindTable && c.PressHitCode == 10) {
        const double u = c.ParentTransform.InverseX(x, y), v = c.ParentTransform.InverseY(x, y);
        if (RunTables().TableHandleMouseDrag(*part, u, v, x, y)) return;
    }
    const std::int32_t parentMode = c.PressMode >> 4;
    if (LinkDragMode(parentMode)) {
        LinkDrag(c, *part, x, y);
        return;
    }
    if (LinkRotateMode(parentMode)) {
        LinkRotate(c, *part, x, y);
        return;
    }
    // Mode 1 moves the part whichever zone was hit and ignores the grid. In modes 2 to 5 the zone
    // decides: 1 is the body, 2 to 9 are the handles, and 12 upward number the deforming ports.
    if (c.DragMode == 1) {
        MoveDrag(c, *part, x, y, false);
    } else if (c.DragMode >= 2 && c.DragMode <= 5) {
        if (c.PressHitCode == 1)
            MoveDrag(c, *part, x, y, true);
        else if (c.PressHitCode >= 12 && c.PressHitCode <= 1012)
            PortDrag(c, *part, x, y);
        else if (c.PressHitCode >= 2 && c.PressHitCode <= 9)
            HandleDrag(c, *part, x, y);
    }
}

// The position is recomputed from the press values each time, so rounding doesn't add up. Matrix
// elements 0, 1, 3 and 4 convert a screen offset, without the translation. If elements 0 and 4 are
// 0.5 and 1 and 3 are 0, a pull of (20, 20) takes a part from (100, 50) to (110, 40), as Y runs
// upward.
void TSimMainF::MoveDrag(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y, bool grid) {
    const double dx = x - c.PressX, dy = y - c.PressY;
    const TObjMatrix& m = c.ParentTransform;
    double nx = c.StartX + m.m[0] * dx + m.m[1] * dy;
    double ny = -(c.StartY + m.m[3] * dx + m.m[4] * dy);
    if (grid && part.Parent == Root) {
        // Rounds to the nearest grid multiple, with halves going up: at spacing 10, 25 becomes 30
        // and -25 becomes -20. A spacing of 0 or less leaves the position alone, which also avoids
        // dividing by zero.
        if (const double g = RunBoard().GridSpacing(); g > 0) {
            nx = g * std::floor(nx / g + 0.5);
            ny = g * std::floor(ny / g + 0.5);
        }
    }
    if (nx == part.X && ny == part.Y) return;
    // Ports of a part that is moved without being selected keep their links: only its own
    // connecting ports pull the ports linked to them.
    TObj* const previous = PortDragPart;
    if (grid && &part != SelectedPart) PortDragPart = &part;
    MovePartTo(part, nx, ny);
    PortDragPart = previous;
}

void TSimMainF::PortDrag(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y) {
    double tx = c.ParentTransform.InverseX(x, y), ty = c.ParentTransform.InverseY(x, y);
    if (const double g = RunBoard().GridSpacing(); g > 0) {
        tx = g * std::floor(tx / g + 0.5);
        ty = g * std::floor(ty / g + 0.5);
    }
    TConnector* port = nullptr;
    // The hit code counts deforming ports alone: 12 is the first and 14 the third. Empty slots and
    // other ports are passed over without counting, so the order and kind of the ports must match
    // those at the press.
    std::int32_t k = c.PressHitCode - 12;
    for (const auto& each : part.Connectors) {
        if (!each || !each->IsDeforming()) continue;
        if (k-- == 0) {
            port = each.get();
            break;
        }
    }
    if (!port) return;
    TObj* const previous = PortDragPart;
    // A selected part is being edited, so just the pulled port moves, with PortDragPart naming the
    // part during the call and restored afterwards.
    if (&part == SelectedPart) {
        PortDragPart = &part;
        DragTo(*port, tx, ty, nullptr);
        PortDragPart = previous;
        return;
    }
    // The turning port lowest on the page leads; the others follow it to the point.
    TConnector* lead = port->Kind == DeformRotate ? port : nullptr;
    std::int32_t leadZ = 0;
    // Height on the current page of the owner's parent; an owner without a parent counts as 0.
    // Equal heights keep the leader found first.
    const auto zOf = [](TConnector& q) {
        TObj* owner = q.Owner;
        return owner && owner->Parent ? owner->GetZOrder(owner->Parent->CurPage) : 0;
    };
    if (lead) leadZ = zOf(*lead);
    for (TConnector* linked : port->Links) {
        if (!linked || linked->Kind != DeformRotate) continue;
        const std::int32_t z = zOf(*linked);
        if (!lead || z < leadZ) {
            lead = linked;
            leadZ = z;
        }
    }
    if (lead) DragTo(*lead, tx, ty, nullptr);
    // The list is copied because DragTo may change the port's links while the loop runs. The
    // pulled port goes last, after the leader and the other linked ports have reached the point.
    const std::vector<TConnector*> links = port->Links;
    for (TConnector* linked : links)
        if (linked && linked != lead) DragTo(*linked, tx, ty, nullptr);
    if (port != lead) DragTo(*port, tx, ty, nullptr);
}

void TSimMainF::HandleDrag(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y) {
    LockLifted lifted(part);
    double sx = part.ScaleX, sy = part.ScaleY, ax = 0, ay = 0;
    const TObjMatrix& own = c.PartTransform;
    // Half the pull, because the factors below compare it with half the size. At width 100, a pull
    // of 20 gives hx = 10 and a factor of (50 + 10) / 50 = 1.2, so the width grows by the 20
    // pulled while the opposite edge stays put.
    double hx = (own.InverseX(x, y) - own.InverseX(c.PressX, c.PressY)) / 2;
    double hy = (own.InverseY(x, y) - own.InverseY(c.PressX, c.PressY)) / 2;
    const double w = part.Width, h = part.Height;
    const std::int32_t s = SelectionHandleSize();
    const std::int16_t zone = c.PressHitCode;
    TObj* const root = c.PressRoot ? c.PressRoot : Root;

    // EdgeDecision is 0 while undecided, 1 for turning and -1 for scaling. Modes 3 and 2 have
    // fixed the choice at the press, so the direction test below is skipped for them.
    if (c.EdgeDecision == 0 && (c.DragMode == 3 || c.DragMode == 2)) {
        if (c.DragMode == 3) c.FreeTransform = 0;
        c.EdgeDecision = -1;
        if (c.Part) ShowCursor(HandleCursor(*c.Part, root, zone, -1));
    }
    const std::int64_t dx = x - c.PressX, dy = y - c.PressY;
    if (c.EdgeDecision == 0 && c.Part && dx * dx + dy * dy >= std::int64_t{s} * s / 4) {
        // An edge handle pulled along its edge turns the part; across it, it scales.
        const double kx = std::hypot(own.m[6], own.m[9]), ky = std::hypot(own.m[7], own.m[10]);
        // Both components are converted to lengths on the screen before comparing, so a part
        // stretched in one direction doesn't bias the choice. For the top and bottom handles, 8
        // and 9, a sideways pull runs along the edge; for 3 and 6 an up or down pull does.
        const bool along = std::abs(hx * kx) > std::abs(hy * ky);
        const bool vertical = zone == 8 || zone == 9;
        if ((vertical || zone == 3 || zone == 6) && (vertical ? along : !along)) {
            c.EdgeDecision = 1;
            ShowCursor(HandleCursor(*c.Part, root, zone, -2));
            c.DragMode = 2;
            if (vertical) {
                // Steps taken before the pull was long enough to decide have already scaled the
                // part. The press scale is put back so that the turn starts from the original
                // size.
                const double old = part.ScaleY;
                part.ScaleY = c.PressScaleY;
                part.SetScaleYFrom(nullptr, &old);
            } else {
                const double old = part.ScaleX;
                part.ScaleX = c.PressScaleX;
                part.SetScaleXFrom(nullptr, &old);
            }
        } else {
            c.EdgeDecision = -1;
            if (vertical || zone == 3 || zone == 6) ShowCursor(HandleCursor(*c.Part, root, zone, -1));
        }
    }
    if (c.DragMode == 2) c.FreeTransform = 1;
    if (c.FreeTransform == 0 && MouseDragMode(part) == 0) {
        // A parent scaled through a child scales about its centre.
        hx *= 2;
        hy *= 2;
    }

    std::int32_t handle = zone;
    // A free transform works from an edge, so these three corners are treated as a neighbouring
    // edge handle. Handle 2 leaves its anchor at (0, 0); FollowFreeHandle then finds the anchor
    // and the grabbed point equal and returns.
    if (c.FreeTransform == 1) {
        if (handle == 4) handle = 3;
        if (handle == 5) handle = 6;
        if (handle == 7) handle = 9;
    }
    if (handle < 2 || handle > 9) return;
    double fx = 1, fy = 1;
    // Here ax and ay, set in the switch, name the point opposite the handle, in the part's own
    // coordinates with Y downward. Handle 2, top left, therefore has its anchor at (w / 2, h / 2).
    const double left = (-w / 2 + hx) / (-w / 2), right = (w / 2 + hx) / (w / 2);
    const double top = (-h / 2 + hy) / (-h / 2), bottom = (h / 2 + hy) / (h / 2);
    switch (handle) {
        case 2:
            if (c.FreeTransform == 1) break;
            fx = left, fy = top, ax = w / 2, ay = h / 2;
            sx = c.GrabScaleX * fx, sy = c.GrabScaleY * fy;
            break;
        case 3:
            fx = left, ax = w / 2, sx = c.GrabScaleX * fx;
            break;
        case 4:
            fx = left, fy = bottom, ax = w / 2, ay = -h / 2;
            sx = c.GrabScaleX * fx, sy = c.GrabScaleY * fy;
            break;
        case 5:
            fx = right, fy = top, ax = -w / 2, ay = h / 2;
            sx = c.GrabScaleX * fx, sy = c.GrabScaleY * fy;
            break;
        case 6:
            fx = right, ax = -w / 2, sx = c.GrabScaleX * fx;
            break;
        case 7:
            fx = right, fy = bottom, ax = -w / 2, ay = -h / 2;
            sx = c.GrabScaleX * fx, sy = c.GrabScaleY * fy;
            break;
        case 8:
            fy = top, ay = h / 2, sy = c.GrabScaleY * fy;
            break;
        case 9:
            fy = bottom, ay = -h / 2, sy = c.GrabScaleY * fy;
            break;
        default:
            break;
    }
    // An edge handle changes one axis, so the aspect lock is dropped. Outside mode 3, taking the
    // pointer past the end of the edge starts a free transform: at height 60, handle 6 does so
    // once the pointer is more than 30 from the middle line. FreeTransform isn't cleared again in
    // such a drag.
    if (handle == 3 || handle == 6 || handle == 8 || handle == 9) {
        c.KeepAspect = 0;
        if (c.FreeTransform == 0 && c.DragMode != 3) {
            const bool outside = handle == 3 || handle == 6 ? std::abs(own.InverseY(x, y)) > h / 2
                                                            : std::abs(own.InverseX(x, y)) > w / 2;
            if (outside) c.FreeTransform = 1;
        }
    }
    // Both axes get the mean factor, which keeps the proportions of the press: factors of 1.2 and
    // 1.4 become 1.3 for each.
    if (c.KeepAspect == 1) {
        sx = c.GrabScaleX * (fx + fy) / 2;
        sy = c.GrabScaleY * (fx + fy) / 2;
    }

    if (c.FreeTransform == 0) {
        ScaleAboutAnchor(c, part, sx, sy, ax, ay);
    } else if (c.DragMode == 2) {
        TurnByHandle(c, part, x, y);
    } else {
        FollowFreeHandle(c, part, x, y, sx, sy, ax, ay);
    }
}

void TSimMainF::ScaleAboutAnchor(TTouchData& c, TObj& part, double sx, double sy, double ax, double ay) {
    // Where the anchor was at the press, in the parent's frame (Y downward).
    const double oldAnchorX = c.LocalTransform.ForwardX(ax, ay);
    const double oldAnchorY = c.LocalTransform.ForwardY(ax, ay);
    // The limit is applied before the position is worked out, so the anchor stays in place for the
    // scale that is really used.
    sx = AtLeastOnePixel(sx, part.Width);
    sy = AtLeastOnePixel(sy, part.Height);
    const double oldScaleX = part.ScaleX, oldScaleY = part.ScaleY;
    part.ScaleX = sx;
    part.ScaleY = sy;
    // The anchor's offset from the part's position with the new scales.
    double xs[2] = {ax, 0}, ys[2] = {ay, 0};
    part.PointsToAncestor(part.Parent, xs, ys, 2);
    // The difference of the two points is the anchor's turned and scaled offset, free of the
    // part's present position. At width 100, X 0 and scale 1.2, the left anchor stood at -50 and
    // its offset is now -60, so X becomes 10 and the left edge is still at -50.
    const double nx = oldAnchorX - (xs[0] - xs[1]);
    const double ny = -(oldAnchorY - (ys[0] - ys[1]));
    const bool scaled = sx != oldScaleX || sy != oldScaleY;
    if (!scaled && std::abs(nx - part.X) <= kEpsilon && std::abs(ny - part.Y) <= kEpsilon) return;
    part.SetScaleXFrom(nullptr, &oldScaleX);
    part.SetScaleYFrom(nullptr, &oldScaleY);
    // A parent scaled through its child stays where it is.
    if (MouseDragMode(part) != 0) MovePartTo(part, nx, ny);
}

// Turns the part about its position at the press. The pointer's angle changes are wrapped and
// summed in GrabAngle, so crossing from pi to -pi causes no jump and several full turns can be
// made.
void TSimMainF::TurnByHandle(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y) {
    c.KeepAspect = 0;
    const double dx = c.ParentTransform.InverseX(x, y) - c.StartX;
    const double dy = c.ParentTransform.InverseY(x, y) - c.StartY;
    // At the centre itself the pointer has no direction, so the step is left out and the sum stays
    // as it was.
    if (dx == 0 && dy == 0) return;
    const double a = std::atan2(dy, dx);
    if (c.DragAngleRef == kUnsetAngle) c.DragAngleRef = a;
    c.GrabAngle += Wrap(a - c.DragAngleRef);
    c.DragAngleRef = a;
    const auto turnTo = [&part](double angle) {
        if (std::abs(part.Angle - angle) <= kEpsilon) return;
        const double old = part.Angle;
        part.Angle = angle;
        part.SetAngleFrom(nullptr, &old);
    };
    turnTo(-c.GrabAngle);
    // Moving the pointer a handle size nearer to or farther from the centre than the press snaps
    // the angle to 15 degree steps.
    const double mx = c.PartTransform.ForwardX(0, 0), my = c.PartTransform.ForwardY(0, 0);
    const double now = std::hypot(x - mx, y - my), atPress = std::hypot(c.PressX - mx, c.PressY - my);
    if (std::abs(now - atPress) > SelectionHandleSize()) {
        // Adding half a step before floor rounds to the nearest 15 degrees: 40 gives (40 + 7.5) /
        // 15 = 3.17, so 3 steps or 45 degrees. GrabAngle keeps the unrounded sum, so the free
        // angle returns when the pointer comes back to its press distance.
        turnTo(-(std::floor((12 / kPi) * (c.GrabAngle + kPi / 24)) * kPi / 12));
    } else {
        if (c.Part) ShowCursor(HandleCursor(*c.Part, c.PressRoot ? c.PressRoot : Root, c.PressHitCode, -2));
        c.EdgeDecision = 1;
    }
}

// Keeps the anchor fixed and makes the handle follow the pointer by turning, stretching and moving
// the part together. With the anchor at (-50, 0), the handle grabbed at (50, 0) and the pointer at
// (-50, 100), the length ratio is 1, the turn is 90 degrees and the centre goes to (-50, 50), Y
// downward.
void TSimMainF::FollowFreeHandle(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y, double sx,
                                 double sy, double ax, double ay) {
    const Point p{c.ParentTransform.InverseX(x, y), c.ParentTransform.InverseY(x, y)};
    const Point anchor{c.LocalTransform.ForwardX(ax, ay), c.LocalTransform.ForwardY(ax, ay)};
    const Point grabbed{c.LocalTransform.ForwardX(-ax, -ay), c.LocalTransform.ForwardY(-ax, -ay)};
    // A pointer on the anchor gives no direction, and a handle on the anchor would make the ratio
    // below divide by zero.
    if ((p.x == anchor.x && p.y == anchor.y) || (grabbed.x == anchor.x && grabbed.y == anchor.y)) return;
    const double a = std::atan2(p.y - anchor.y, p.x - anchor.x);
    if (c.DragAngleRef == kUnsetAngle)
        c.DragAngleRef = std::atan2(grabbed.y - anchor.y, grabbed.x - anchor.x);
    c.GrabAngle += Wrap(a - c.DragAngleRef);
    c.DragAngleRef = a;
    const double ratio =
        std::hypot(p.x - anchor.x, p.y - anchor.y) / std::hypot(grabbed.x - anchor.x, grabbed.y - anchor.y);
    // An anchor with ax 0 belongs to a top or bottom handle, so the height stretches; otherwise
    // the width does. The other scale stays as passed in.
    if (ax == 0)
        sy = ratio * c.GrabScaleY;
    else
        sx = ratio * c.GrabScaleX;
    sx = AtLeastOnePixel(sx, part.Width);
    sy = AtLeastOnePixel(sy, part.Height);
    const double angle = -c.GrabAngle, nx = (p.x + anchor.x) / 2, ny = -(p.y + anchor.y) / 2;
    if (std::abs(sx - part.ScaleX) <= kEpsilon && std::abs(sy - part.ScaleY) <= kEpsilon &&
        std::abs(angle - part.Angle) <= kEpsilon && std::abs(nx - part.X) <= kEpsilon &&
        std::abs(ny - part.Y) <= kEpsilon)
        return;
    // The old values are saved and all three fields written before the first report, so no report
    // is made with the angle new and the scales still old.
    const double oldAngle = part.Angle, oldScaleX = part.ScaleX, oldScaleY = part.ScaleY;
    part.Angle = angle;
    part.ScaleX = sx;
    part.ScaleY = sy;
    part.SetAngleFrom(nullptr, &oldAngle);
    part.SetScaleXFrom(nullptr, &oldScaleX);
    part.SetScaleYFrom(nullptr, &oldScaleY);
    MovePartTo(part, nx, ny);
}

// Treats the part's placements on successive pages as a path for the grabbed point, finds the spot
// on it nearest the pointer and turns that into the parent's page position. Whole numbers are
// pages and the fraction is the way to the next one.
void TSimMainF::LinkDrag(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y) {
    TObj* parent = part.Parent;
    if (!parent) return;
    parent->GetTransformedBounds(c.PressRoot, c.ViewScaleX, c.ViewScaleY, &c.ParentTransform);
    const double px = c.ParentTransform.InverseX(x, y), py = -c.ParentTransform.InverseY(x, y);
    const std::int32_t n = parent->PageCount();
    std::int32_t cur = static_cast<std::int32_t>(std::trunc(parent->PagePos));
    std::int32_t tgt = parent->TargetPage();
    // A target page that doesn't place the part can't end a path segment, so it is dropped. The
    // swap then makes cur the lower page, as segments are listed from their lower end.
    if (tgt >= 0 && !part.FindPlacement(tgt)) tgt = -1;
    if (cur >= 0 && tgt >= 0 && tgt < cur) std::swap(cur, tgt);
    const double past = parent->PagePos - cur;

    double best = kNoCandidate, pos = parent->PagePos;
    std::int32_t bestJ = -1;
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        // Well between two pages, other segments are left out, so a path that crosses itself can't
        // throw the drag onto another page. At position 2.5 with target 3 just the segments from
        // page 2 count; at 2.95 all compete again.
        if (tgt >= 0 && i != cur && past > 0.1 && past < 0.9) continue;
        const TPlacement* at = part.FindPlacement(i);
        if (!at) continue;
        const Point gi = GrabPointAt(c, *at);
        std::int32_t ends[2] = {i + 1, -1};
        // Adds the direct way to a target that isn't the next page: with cur 1 and target 4, both
        // 1 to 2 and 1 to 4 are tried.
        if (i == cur && tgt >= 1 && tgt > i + 1) ends[1] = tgt;
        for (const std::int32_t j : ends) {
            const TPlacement* next = j >= 0 ? part.FindPlacement(j) : nullptr;
            if (!next) continue;
            const Point gj = GrabPointAt(c, *next);
            double distance = 0, length = 1, along = 0;
            if (gi.x == gj.x && gi.y == gj.y) {
                distance = std::hypot(px - gi.x, py - gi.y);
                along = j == cur ? 1 : 0;
            } else {
                const double ux = gj.x - gi.x, uy = gj.y - gi.y;
                length = std::hypot(ux, uy);
                // Projects the pointer onto the segment: from (0, 0) to (10, 0), a pointer at (4,
                // 3) has along 4 and distance 3, giving a position 0.4 past page i. Beyond either
                // end the distance to that end point counts.
                along = ((px - gi.x) * ux + (py - gi.y) * uy) / length;
                const double across = ((px - gi.x) * uy - (py - gi.y) * ux) / length;
                if (along < 0) {
                    distance = std::hypot(px - gi.x, py - gi.y);
                    along = 0;
                } else if (along > length) {
                    distance = std::hypot(px - gj.x, py - gj.y);
                    along = length;
                } else {
                    distance = std::abs(across);
                }
            }
            // Segments away from the current page and skipping pages cost more.
            if (j != i + 1) distance += 2;
            if (i != cur) distance += 1;
            if (j != cur) distance += 1;
            if (cur < tgt && j != tgt) distance += 1;
            if (std::abs(along) < kEpsilon) along = 0;
            if (std::abs(along - length) < kEpsilon) along = length;
            const double candidate = i + along / length;
            if (std::abs(distance) < std::abs(best)) {
                best = distance;
                // A segment followed to its end yields page j itself, so the direct way from 1 to
                // 4 ends at 4 and not at 2.
                pos = candidate > i + 1 - kEpsilon ? j : candidate;
                bestJ = j;
                if (pos >= n) pos = n - kEpsilon;
            }
        }
    }
    // Without a usable segment, or while a glide moves the parent, the page position is left as it
    // is.
    if (parent->Settings.GlideRunning() != 0 || best >= kNoCandidate) return;
    pos = NearestPathPagePos(part, pos, bestJ, c.GrabLocalX, c.GrabLocalY, px, py);
    if (pos != parent->PagePos) parent->ChangePagePos(nullptr, bestJ, pos);
}

// Uses the part as a dial: the pointer's turn gives an angle theta, and the parent goes to the
// page position at which the part's placements would show that angle. Pages that don't place the
// part are passed over.
void TSimMainF::LinkRotate(TTouchData& c, TObj& part, std::int32_t x, std::int32_t y) {
    TObj* parent = part.Parent;
    if (!parent) return;
    parent->GetTransformedBounds(c.PressRoot, c.ViewScaleX, c.ViewScaleY, &c.ParentTransform);
    // Something else moved the parent: the dial starts again from the part's angle now.
    if (c.DragWork != parent->PagePos) c.GrabAngle = -part.Angle;
    const double dx = c.ParentTransform.InverseX(x, y) - c.StartX;
    const double dy = c.ParentTransform.InverseY(x, y) - c.StartY;
    if (dx == 0 && dy == 0) return;
    const double a = std::atan2(dy, dx);
    c.GrabAngle += Wrap(a - c.DragAngleRef);
    c.DragAngleRef = a;
    double theta = -c.GrabAngle;

    const std::int32_t n = parent->PageCount();
    bool everyPage = n > 0;
    double low = 0, high = 0;
    for (std::int32_t i = 0; i < n && everyPage; ++i) {
        const TPlacement* at = part.FindPlacement(i);
        if (!at) {
            everyPage = false;
            break;
        }
        low = i == 0 ? at->Angle : std::min(low, at->Angle);
        high = i == 0 ? at->Angle : std::max(high, at->Angle);
    }
    if (everyPage) {
        // Placements that span whole turns make a dial without an end.
        const double range = high - low;
        const double rest = std::fmod(range, kTurn);
        // The remainder may land just under a full turn through rounding, so both ends count as
        // whole. With placements from 0 to 2 pi, a theta of 2.5 pi becomes 0.5 pi and -0.5 pi
        // becomes 1.5 pi, which lets the dial run on from the last page to the first.
        if (range != 0 && (rest < kEpsilon || rest > kTurn - kEpsilon)) {
            theta = std::fmod(theta - low, range);
            if (theta < 0) theta += range;
            theta += low;
        }
    }

    double best = kNoCandidate;
    std::int32_t page = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const TPlacement* at = part.FindPlacement(i);
        if (!at) continue;
        const double v = at->Angle - theta;
        if (std::abs(v) < std::abs(best)) {
            best = v;
            page = i;
        }
    }
    double pos = parent->PagePos;
    if (page >= 0) {
        double second = kNoCandidate;
        double dir = 1;
        // Theta lies between two placements when their differences have opposite signs. In each
        // direction just the closest page that places the part is examined.
        const auto opposite = [&](double v) { return (v < 0) != (best < 0) && v != 0; };
        for (std::int32_t k = page - 1; k >= 0; --k) {
            const TPlacement* at = part.FindPlacement(k);
            if (!at) continue;
            if (const double v = at->Angle - theta; opposite(v)) {
                dir = -1;
                second = v;
            }
            break;
        }
        for (std::int32_t k = page + 1; k < n; ++k) {
            const TPlacement* at = part.FindPlacement(k);
            if (!at) continue;
            // The nearer of two neighbours on the far side of the pointer's angle wins.
            if (const double v = at->Angle - theta; opposite(v) && std::abs(v) < std::abs(second)) {
                dir = 1;
                second = v;
            }
            break;
        }
        // Interpolates by angle: with page 2 at 1.0, page 3 at 2.0 and theta 1.3, the differences
        // are -0.3 and 0.7, so the position is 2 + 0.3 / 1.0 = 2.3. Without a neighbour on the
        // other side the position rests on the nearest page.
        pos = best == 0 || second == kNoCandidate
                  ? page
                  : page + dir * std::abs(best) / (std::abs(best) + std::abs(second));
    }
    // Stored before the parent changes, so the next step recognises this position as the dial's
    // own doing.
    c.DragWork = pos;
    if (pos != parent->PagePos) parent->ChangePagePos(nullptr, -1, pos);
}

// Joins a dropped port to the part beneath it: finds that part, raises the owner above it if
// allowed, pulls the port inside it or onto a touching port, adds a connector there if none
// exists, and then relinks.
void TSimMainF::SnapDroppedConnector(TConnector& port) {
    TObj* owner = port.Owner;
    if (!owner) return;
    // The main window's hit test leaves out the port's own part while the port is the wire.
    struct WireHeld {
        // Holds a reference to the field, so the former wire comes back on every way out,
        // including the return for an owner without a parent.
        TConnector*& field;
        TConnector* saved;
        ~WireHeld() { field = saved; }
    } held{WireConnector, WireConnector};
    WireConnector = &port;

    port.UpdateAbsolutePosition();
    TObj* parent = owner->Parent;
    if (!parent) return;
    const TTouchData& contact = GetCurrentContact();
    TObjMatrix m;
    owner->GetTransformedBounds(RootOf(*owner), contact.ViewScaleX, contact.ViewScaleY, &m);
    std::int16_t zone = 0;
    TObj* under = RunMainWindow().HitTestParts(m.ForwardX(port.RelX, port.RelY),
                                               m.ForwardY(port.RelX, port.RelY), zone);
    // The hit may be a part nested deep inside another. The connector belongs on the ancestor that
    // shares the owner's parent, while the snapping below still uses the part actually hit.
    TObj* sibling = under;
    while (sibling && sibling->Parent != parent) sibling = sibling->Parent;

    if (sibling) {
        const std::int32_t page = parent->CurPage;
        const bool tableMayRise = owner->Kind != KindTable || RunTables().TableFirstDisplayType(*owner) >= 7;
        if (!owner->IsLinkedTo(sibling) && owner->GetZOrder(page) < sibling->GetZOrder(page) &&
            (owner->CountEndpointConnectors() > 0 || sibling->CountEndpointConnectors() == 0) && tableMayRise)
            owner->SetZOrder(page, sibling->GetZOrder(page) + 1, nullptr);

        double qx = port.AbsX, qy = port.AbsY;
        if (under) {
            TObjMatrix local;
            under->GetTransformedBounds(parent, 1, 1, &local);
            // The port's centre is clamped into the part's rectangle, in that part's own
            // coordinates. Any change by the clamp means the port has to be moved.
            double lx = local.InverseX(qx, qy), ly = local.InverseY(qx, qy);
            const double halfW = under->Width / 2.0, halfH = under->Height / 2.0;
            const double cx = std::clamp(lx, -halfW, halfW), cy = std::clamp(ly, -halfH, halfH);
            bool moveIt = cx != lx || cy != ly;
            lx = cx;
            ly = cy;
            const TConnector* nearest = nullptr;
            double nearestGap = 0;
            for (const auto& other : under->Connectors) {
                if (!other || other->Kind == FixInput || other->Kind == FixOutput) continue;
                // The gap between the rims of the two ports: centres 12 apart with radii 8 and 6
                // give -2, so they overlap and the port snaps to the other's centre; 20 apart
                // gives 6 and it stays.
                const double gap =
                    std::hypot(other->RelX - lx, other->RelY - ly) - other->Radius - port.Radius;
                if (!nearest || gap < nearestGap) {
                    nearest = other.get();
                    nearestGap = gap;
                }
            }
            if (nearest) {
                moveIt = true;
                if (nearestGap <= 0) {
                    lx = nearest->RelX;
                    ly = nearest->RelY;
                }
            }
            if (moveIt) {
                qx = local.ForwardX(lx, ly);
                qy = local.ForwardY(lx, ly);
                DragTo(port, qx, qy, nullptr);
            }
        }
        const double ix = std::trunc(qx), iy = std::trunc(qy);
        const bool fixing = port.Kind == FixInput || port.Kind == FixOutput;
        const TConnector* there = fixing ? TObj::FindConnectorAtKinds0And5(*sibling, ix, iy, 0)
                                         : TObj::FindConnectorAtNotKinds2And4(*sibling, ix, iy, 0);
        // A connector is added when the lookup for the port's kind finds none at the whole-number
        // position, which avoids a duplicate; the new one gets the unrounded position.
        if (!there) TObj::AddConnectorAt(*sibling, qx, qy, nullptr);
    }
    // Relinking comes after the connector was added so that it can take it into account. It also
    // runs when no part lies under the port.
    port.RelinkAfterMove(nullptr);
    // The links are copied because moving linked ports may change the list during the loop.
    const std::vector<TConnector*> links = port.Links;
    for (TConnector* linked : links)
        if (linked && linked->Owner && IsActive(*linked->Owner)) MoveLinkedPorts(*linked, nullptr);
}

}  // namespace tallisk
