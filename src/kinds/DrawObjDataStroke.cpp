// Figures made from pen strokes: lines, rectangles and circles, wires with their connectors and
// generated scripts, the arrow heads, negation bubbles and rings they carry, and a figure's own
// fill colour.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Globals.h"
#include "container/VFile.h"
#include "expr/Prog.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "kinds/StrokeFigures.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kCopyScript = "if(@p||(@PageCount==1)){ Out#=In; }\r\n";
constexpr const char* kNegateScript = "if(@p||(@PageCount==1)){ Out#=!In; }\r\n";
constexpr const char* kWeightScript = "w=1;\r\nif(@p||(@PageCount==1)){ Out#=w*In; }\r\n";
constexpr const char* kInOutScript = "InOut;\r\n";

// The reference form of dynamic_cast throws std::bad_cast when the part's data is of another kind,
// so pass KindDraw parts here.
TDrawObjData& FigureData(TObj& part) { return dynamic_cast<TDrawObjData&>(*part.KindData); }

// Fixed in place on the figure: locked to its size and deaf to the mouse.
void Pin(TObj& part) {
    TObj::SetLockFlag(part, true);
    part.Settings.MouseByte() = 0;
}

// A copy of the pen under a marker figure, which then draws with it.  A solid copy never draws a
// picture pattern: its picture tip becomes the solid tip of the same ends, and it keeps its own
// line even inside a figure with a pen of its own.
void CopyPenInto(TObj* pen, TObj& marker, bool solid) {
    if (!pen) return;
    // The new object is handed the marker as its parent and is not deleted here.
    auto* copy = new TObj(&marker, *pen, true, -1);
    copy->Local = false;
    if (!solid) return;
    if (auto* data = dynamic_cast<TPenObjData*>(copy->KindData.get())) {
        // Shapes 2 and 3 become 0 and 1. Local is set again for these alone; a pen that already
        // had a lower shape keeps the false set above.
        if (data->TipShape >= 2) {
            data->TipShape = static_cast<std::uint8_t>(data->TipShape - 2);
            copy->Local = true;
        }
        data->Save();
    }
    // The pointers are collected first because RemoveFromParent changes the child list that a
    // direct loop would be walking.
    std::vector<TObj*> children;
    for (const auto& child : copy->Children) children.push_back(child.get());
    for (TObj* child : children) child->RemoveFromParent(-1, nullptr);
}

// True when the first and the last point are apart; false for fewer than two points.
bool HasEnds(const std::vector<TDrawPoint>& points) {
    // Closed outlines such as rectangles and rings end on their starting point, so they count as
    // having no ends and get neither alignment nor a wire script.
    if (points.size() < 2) return false;
    const TDrawPoint& f = points.front();
    const TDrawPoint& z = points.back();
    return std::fabs(z.X - f.X) + std::fabs(z.Y - f.Y) >= 0.001;
}

}  // namespace

// Half the width of an arrow head and the radius of a ring, taken from the pen's scaled height:
// height 32 at scale 0.5 gives 16. Without a pen, or with a thinner one, it is 4, so markers stay
// visible on hairlines.
double TDrawObjData::MarkerSize() {
    TObj* pen = FindPenChild();
    const double a = pen ? pen->GetScaleY() * pen->Height : 4;
    return std::max(a, 4.0);
}

// The tip sits on the origin, so placing the part at a line's end puts the tip exactly there and
// turning it pivots about the tip. Each barb leaves the axis at about 15 degrees: for a = 4 they
// end at (-14.928, 4) and (-14.928, -4).
void TDrawObjData::MakeArrowHead() {
    const double a = MarkerSize();
    SetPoint(0, 1, -3.732 * a, a);
    SetPoint(1, 1, 0, 0);
    SetPoint(2, 1, -3.732 * a, -a);
    FitSizeToPointsNow();
    Save();
}

void TDrawObjData::MakeNegatedArrowHead() {
    const double a = MarkerSize();
    SetPoint(0, 1, -3.732 * a, a);
    SetPoint(1, 1, 0, 0);
    SetPoint(2, 1, -3.732 * a, -a);
    // The bubble is centred on the arrow's tip and is half as large as the figure of MakeRing: it
    // reaches 0.5a above and below the origin, where the ring reaches a.
    SetPoint(4, 0, 0, 0.5 * a);
    SetPoint(5, 2, 0, -0.5 * a);
    SetPoint(6, 1, 0, 0.5 * a);
    FitSizeToPointsNow();
    Save();
}

// The two opposite points lie at equal distance from the origin, so the part's position is the
// centre of the ring. The last point repeats the first to close it.
void TDrawObjData::MakeRing() {
    const double a = MarkerSize();
    SetPoint(0, 1, 0, a);
    SetPoint(1, 2, 0, -a);
    SetPoint(2, 1, 0, a);
    FitSizeToPointsNow();
    Save();
}

// The outline is built on the marker's own data before the caller places it or copies a pen into
// it, so MarkerSize looks up its pen starting from the marker.
TObj& TDrawObjData::AddMarkerChild(const std::string& name, void (TDrawObjData::*make)()) {
    auto* marker = new TObj(&Owner(), name, KindDraw, -1);
    (FigureData(*marker).*make)();
    return *marker;
}

// Can be called repeatedly while a line changes: the first drawn child is reused whatever its
// name, and a new arrow with a pen copy is made when there is none.
void TDrawObjData::ShowArrowAt(const TDrawPoint& q, double angle) {
    TObj& owner = Owner();
    TObj* arrow = nullptr;
    for (const auto& child : owner.Children) {
        if (child->Kind == KindDraw) {
            arrow = child.get();
            break;
        }
    }
    if (!arrow) {
        arrow = &AddMarkerChild("Arrow", &TDrawObjData::MakeArrowHead);
        CopyPenInto(FindPenChild(), *arrow, false);
    }
    arrow->SetX(q.X);
    // Points count Y downwards while parts count it upwards, hence the sign change. The same flip
    // appears wherever a marker is put on a point.
    arrow->SetY(-q.Y);
    arrow->SetAngle(angle);
    // Undoes HideArrow, which leaves the arrow in place with alpha 0.
    arrow->SetAlpha(255);
    Pin(*arrow);
}

void TDrawObjData::HideArrow() {
    for (const auto& child : Owner().Children) {
        if (child->Kind == KindDraw) {
            child->SetAlpha(0);
            return;
        }
    }
}

// x and y are in the figure's point coordinates, so Y is not flipped as it is for child parts. A
// named variable must already exist, which means compiling the script first; an empty name leaves
// the index to be set later.
void TDrawObjData::AddConnector(double x, double y, const std::string& variable) {
    TObj& owner = Owner();
    auto connector = std::make_unique<TConnector>();
    connector->Kind = Deform;
    connector->Owner = &owner;
    connector->RelX = x;
    connector->RelY = y;
    connector->Radius = 10;
    // Moving the unique_ptr into the list does not move the connector itself, so this reference
    // stays valid.
    TConnector& added = *connector;
    owner.Connectors.push_back(std::move(connector));
    if (!variable.empty()) added.SetVariableIndex(TProgF::FindVariableEntry(owner, variable));
    added.UpdateAbsolutePosition();
}

// Takes the first two points of the stroke, in tenths of a layer pixel from the top left corner.
// Types 2 and 3 give a rectangle and a circle; the others give a line with two connectors, where 0
// adds an arrow and a copying script, and 1 a shared variable. Bad input leaves the figure without
// points.
void TDrawObjData::BuildFromStroke(const std::vector<std::int32_t>& stroke, std::int32_t layerWidth,
                                   std::int32_t layerHeight, std::int32_t type) {
    Points.clear();
    TObj& owner = Owner();
    if (!owner.Parent || stroke.size() < 4 || layerWidth <= 0 || layerHeight <= 0) return;
    const double w = owner.Parent->Width, h = owner.Parent->Height;
    const double a = layerWidth, b = layerHeight;
    const auto toParent = [&](std::int32_t x, std::int32_t y) {
        // Moves the origin to the layer's centre and scales to the parent's size. On an 800 wide
        // layer over a parent 400 wide, x = 6000 is pixel 600, and (600 - 400) * 400 / 800 = 100.
        return TDrawPoint{1, (0.1 * x - layerWidth / 2) * w / a, (0.1 * y - layerHeight / 2) * h / b};
    };
    TDrawPoint p1 = toParent(stroke[0], stroke[1]);
    TDrawPoint p2 = toParent(stroke[2], stroke[3]);
    // The figure is placed at the middle of the stroke and its points are made relative to that,
    // so it turns about its own centre.
    const double mx = (p1.X + p2.X) / 2, my = (p1.Y + p2.Y) / 2;
    owner.SetX(mx);
    owner.SetY(-my);
    p1.X -= mx;
    p1.Y -= my;
    p2.X -= mx;
    p2.Y -= my;
    if (type == 2) {
        for (const auto& [x, y] :
             {std::pair{p1.X, p1.Y}, {p2.X, p1.Y}, {p2.X, p2.Y}, {p1.X, p2.Y}, {p1.X, p1.Y}})
            Points.push_back({1, x, y});
        FitSizeToPointsNow();
        return;
    }
    if (type == 3) {
        Points = {{1, p1.X, p1.Y}, {2, p2.X, p2.Y}, {1, p1.X, p1.Y}};
        FitSizeToPointsNow();
        return;
    }
    // The slope goes into the part's angle and the points stay on the local X axis. From (-30, 40)
    // to (30, -40) the angle is atan2(80, 60), about 53 degrees, and half is 50.
    owner.SetAngle(std::atan2(-(p2.Y - p1.Y), p2.X - p1.X));
    const double half = std::hypot(p2.X - p1.X, p2.Y - p1.Y) / 2;
    Points = {{1, -half, 0}, {1, half, 0}};
    FitSizeToPointsNow();
    // The figure may already hold connectors, so the two new ones are addressed from this index.
    const std::size_t first = owner.Connectors.size();
    AddConnector(-half, 0, {});
    AddConnector(half, 0, {});
    TConnector& start = *owner.Connectors[first];
    TConnector& end = *owner.Connectors[first + 1];
    if (type == 0) {
        TObj& arrow = AddMarkerChild("Arrow", &TDrawObjData::MakeArrowHead);
        arrow.SetX(half);
        arrow.SetY(0);
        arrow.SetAngle(0);
        arrow.SetAlpha(255);
        Pin(arrow);
        owner.ExprSource += kCopyScript;
        // Compiling has to come before the lookups below, since In and Out are introduced by the
        // script just appended.
        ProgServices().CompileObject(owner, true);
        start.SetVariableIndex(TProgF::FindVariableEntry(owner, "In"));
        end.SetVariableIndex(TProgF::FindVariableEntry(owner, "Out"));
        CopyPenInto(FindPenChild(), arrow, false);
    } else if (type == 1) {
        owner.ExprSource += kInOutScript;
        ProgServices().CompileObject(owner, false);
        // Both ends are bound to the same variable, so this wire has no direction.
        start.SetVariableIndex(TProgF::FindVariableEntry(owner, "InOut"));
        end.SetVariableIndex(TProgF::FindVariableEntry(owner, "InOut"));
    }
    // Each end gives the part it lies on (below the same parent) a port of its own.
    TObj::UpdateConnectorPositions(owner, nullptr);
    TConnector* ends[2] = {owner.Connectors[first].get(), owner.Connectors[first + 1].get()};
    for (int k = 0; k < 2; ++k) {
        const std::int32_t x = stroke[static_cast<std::size_t>(2 * k)];
        const std::int32_t y = stroke[static_cast<std::size_t>(2 * k + 1)];
        TObj* hit = StrokeEndServices().PartUnderStrokeEnd(owner, *ends[k], x, y, layerWidth, layerHeight);
        while (hit && hit->Parent != owner.Parent) hit = hit->Parent;
        // The climb above stops at a sibling of the wire, or at null when the part found lies
        // elsewhere; neither that nor the wire itself receives a port.
        if (!hit || hit == &owner) continue;
        const double px = 0.1 * x * w / a - static_cast<std::int32_t>(w) / 2;
        const double py = 0.1 * y * h / b - static_cast<std::int32_t>(h) / 2;
        // A port already at this spot is kept, so wires ending on the same place do not pile up
        // ports.
        if (!TObj::FindConnectorAt(*hit, std::trunc(px), std::trunc(py), 0))
            TObj::AddConnectorAt(*hit, px, py, nullptr);
    }
    TObj::UpdateConnectorPositions(owner, nullptr);
}

// Turns a long, thin figure so that its first-to-last direction lies on the local X axis, and
// gives the part the opposite turn. MakeWire depends on such a layout, because it sets its heads
// at angles 0 and pi.
void TDrawObjData::AlignToMainAxis() {
    if (!HasEnds(Points)) return;
    TObj& owner = Owner();
    const TDrawPoint& f = Points.front();
    const TDrawPoint& z = Points.back();
    const double phi = std::atan2(z.Y - f.Y, z.X - f.X);
    const double c = std::cos(phi), s = std::sin(phi);
    double u0 = 1e10, u1 = -1e10, v0 = 1e10, v1 = -1e10;
    for (const TDrawPoint& p : Points) {
        const double u = c * p.X + s * p.Y, v = -s * p.X + c * p.Y;
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
    }
    const double du = u1 - u0, dv = v1 - v0;
    // One extent must be at most a fifth of the other: 100 by 15 is turned, 100 by 30 is left as
    // drawn.
    if (!(du <= 0.2 * dv || dv <= 0.2 * du)) return;
    owner.SetAngle(-phi);
    for (TDrawPoint& p : Points) {
        const double u = c * p.X + s * p.Y, v = -s * p.X + c * p.Y;
        p.X = u;
        p.Y = v;
    }
    // Children count Y upwards, so the same turn has the opposite sign for them and their own
    // angle grows by phi.
    for (const auto& child : owner.Children) {
        const double x = child->X, y = child->Y;
        child->SetX(c * x - s * y);
        child->SetY(s * x + c * y);
        child->SetAngle(child->Angle + phi);
    }
}

void TDrawObjData::AddWireScript(std::int32_t type) {
    if (!HasEnds(Points)) return;
    TObj& owner = Owner();
    const char* script = type == 1   ? kCopyScript
                         : type == 3 ? kNegateScript
                         : type == 4 ? kWeightScript
                                     : kInOutScript;
    // Compares pointers, not text, which works because script was assigned from these same
    // constants.
    const bool inOut = script == kInOutScript;
    owner.ExprSource += script;
    ProgServices().CompileObject(owner, !inOut);
    const TDrawPoint last = Points.back();
    const TDrawPoint first = Points.front();
    // The connector at the last point is added first, so the output precedes the input in the
    // list.
    AddConnector(last.X, last.Y, inOut ? "InOut" : "Out");
    AddConnector(first.X, first.Y, inOut ? "InOut" : "In");
}

// Types 1 to 4 and 6 are handled, and just for figures of exactly two points; other types return
// before anything is stored or announced.
void TDrawObjData::MakeWire(std::int32_t type) {
    if (Points.size() != 2) return;
    TObj& owner = Owner();
    TObj* pen = FindPenChild();
    const auto arrowAt = [&](const TDrawPoint& p, double angle, void (TDrawObjData::*make)()) -> TObj& {
        TObj& arrow = AddMarkerChild("Arrow", make);
        CopyPenInto(pen, arrow, true);
        arrow.SetX(p.X);
        arrow.SetY(-p.Y);
        arrow.SetAngle(angle);
        Pin(arrow);
        return arrow;
    };
    const TDrawPoint first = Points[0];
    const TDrawPoint second = Points[1];
    TObj* last = nullptr;
    switch (type) {
        case 1:
            last = &arrowAt(second, 0, &TDrawObjData::MakeArrowHead);
            AddWireScript(1);
            break;
        case 2:
        case 6:
            // Type 6 gets the two heads of type 2 but no script and no connectors.
            if (type == 2) AddWireScript(2);
            arrowAt(first, kPi, &TDrawObjData::MakeArrowHead);
            last = &arrowAt(second, 0, &TDrawObjData::MakeArrowHead);
            break;
        case 3:
            // The negated head goes to the figure's origin instead of an end.
            last = &arrowAt(TDrawPoint{1, 0, 0}, 0, &TDrawObjData::MakeNegatedArrowHead);
            AddWireScript(3);
            break;
        case 4: {
            arrowAt(second, 0, &TDrawObjData::MakeArrowHead);
            auto* table = new TObj(&owner, "w", KindTable, -1);
            table->SetSize(80, 40, nullptr);
            Pin(*table);
            AddWireScript(4);
            // The table's script refers to w, which the wire's script sets, so it is appended and
            // compiled after AddWireScript.
            table->ExprSource += "@D=@@w;\r\n@@w=@D;\r\n";
            ProgServices().CompileObject(*table, true);
            last = table;
            break;
        }
        default:
            return;
    }
    // Runs once the markers have their final place and size, so the page records them as they are
    // announced.
    owner.StoreChildrenIntoPage(owner.CurPage);
    ChangeHub().NotifyObjReplaced(nullptr, last, -1, nullptr);
}

void TDrawObjData::AddInputOutputFigure() {
    if (Points.empty()) return;
    TObj& owner = Owner();
    TObj& ring = AddMarkerChild("InputAndOutput", &TDrawObjData::MakeRing);
    CopyPenInto(FindPenChild(), ring, true);
    ring.SetX(Points[0].X);
    ring.SetY(-Points[0].Y);
    Pin(ring);
    owner.StoreChildrenIntoPage(owner.CurPage);
    ChangeHub().NotifyObjReplaced(nullptr, &ring, -1, nullptr);
}

// Works as a toggle: the paint on the current page is removed in either case, and a new one is
// added unless the old had this very colour. Setting the same colour twice therefore clears the
// fill.
void TDrawObjData::SetFillColor(std::uint32_t colour) {
    TObj& owner = Owner();
    // The copy must be taken before any change, as listeners receive it as the former state.
    auto before = std::make_unique<TObj>(nullptr, owner, false, -1);
    bool same = false;
    TObj* paint = nullptr;
    if (owner.CurPage >= 0 && owner.CurPage < owner.PageCount()) {
        for (const auto& placement : owner.PageList[static_cast<std::size_t>(owner.CurPage)].Placements) {
            if (placement->Child && placement->Child->Kind == KindPaint) {
                paint = placement->Child;
                break;
            }
        }
    }
    if (paint) {
        // The colour is read before the removal, after which the paint may no longer exist.
        if (auto* data = dynamic_cast<TPaintObjData*>(paint->KindData.get())) same = data->Color1 == colour;
        paint->RemoveFromParent(-2, nullptr);
    }
    if (!same) {
        auto* fill = new TObj(&owner, "Paint", KindPaint, -1);
        fill->Local = true;
        if (auto* data = dynamic_cast<TPaintObjData*>(fill->KindData.get())) {
            data->FillMode = 0;
            data->Color1 = colour;
            data->Save();
        }
        // The top byte of the colour is the opacity: 0x80FF0000 gives alpha 128.
        fill->SetAlpha(static_cast<std::int32_t>(colour >> 24));
    }
    RefreshStyle();
    ChangeHub().NotifyObjReplaced(before.get(), &owner, -1, nullptr);
}

// The returned part is already a child of the board. A stroke of other than two points gives a
// line part without points, which the caller has to fill.
TObj* MakeLinePartFromStroke(TObj& board, const std::vector<std::int32_t>& points, std::int32_t layerWidth,
                             std::int32_t layerHeight, std::int32_t marker, double diameter,
                             std::uint32_t colour) {
    auto* line = new TObj(&board, "Line", KindDraw, -1);
    line->SetMouseDragMode(4, nullptr);
    // The pen has to exist before BuildFromStroke, which looks it up for the arrow.
    auto* pen = new TObj(line, "Pen", KindPen, -1);
    pen->ScaleX = pen->ScaleY = diameter / 32;
    pen->Alpha = static_cast<std::int32_t>(colour >> 24);
    if (auto* data = dynamic_cast<TPenObjData*>(pen->KindData.get())) {
        data->TipShape = 0;
        data->Color = colour;
        data->Save();
    }
    TDrawObjData& figure = FigureData(*line);
    if (points.size() == 4) {
        // Type 5 matches no special case there, so it yields a bare line whose connectors have no
        // variable.
        figure.BuildFromStroke(points, layerWidth, layerHeight, marker == 1 ? 0 : 5);
        // The wire's ends take hold of the parts they lie on: each links to the port there.
        if (BoardRunning && SimMainF)
            for (std::size_t i = 0; i < line->Connectors.size(); ++i)
                if (TConnector* end = line->Connectors[i].get(); end && end->Kind % 5 != 0)
                    SimMainF->SnapDroppedConnector(*end);
        TObj::UpdateConnectorPositions(*line, nullptr);
    }
    figure.Save();
    return line;
}

}  // namespace tallisk
