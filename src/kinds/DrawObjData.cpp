// Figure parts: the point record, point edits, the bounds and size of the outline and the style
// children.  Drawing lives in DrawObjDataRender.cpp and LineImage.cpp, figures made from strokes
// in DrawObjDataStroke.cpp.
#include "kinds/DrawObjData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Geometry.h"
#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

namespace {

// Keeps a figure's outline as a list of points and derives the rest from it. The constructor and
// Load fill the list from the record, the edit methods change it, and UpdateBounds measures it, so
// that FitSizeToPointsNow can size the part. Pen and paint are looked up through the enclosing
// figures, and each lookup also stores its result in the figure it was asked of. UpdateBounds runs
// both lookups first, so measuring a figure also renews its cached pen, paint and pen size.
constexpr double kPi = std::numbers::pi;

std::unique_ptr<TKindData> MakeDrawData(TObj& owner) { return std::make_unique<TDrawObjData>(owner); }

// A board that holds many damaged figures shows one box, not one per figure: the first report
// leaves this scratch stream (never saved) in the board's container.
constexpr const char* kReportedMarker = "*DrawObjLoadReported";

// Taking cy - py flips the downward y axis, so angles grow counter-clockwise on the screen and lie
// in 0 to 2 pi. A point straight above the centre gives pi / 2, which UpdateBounds relies on when
// it matches quarter turns to sides.
double AngleFrom(double cx, double cy, double px, double py) {
    double a = std::atan2(cy - py, px - cx);
    if (a < 0) a += 2 * kPi;
    return a;
}

// The first child of `kind` on the figure's current page, in placement order.
TObj* FirstPlacedChild(TObj& figure, std::int32_t kind) {
    if (figure.CurPage < 0 || figure.CurPage >= figure.PageCount()) return nullptr;
    for (const auto& placement : figure.PageList[static_cast<std::size_t>(figure.CurPage)].Placements) {
        if (placement->Child && placement->Child->Kind == kind) return placement->Child;
    }
    return nullptr;
}

TDrawObjData* FigureDataOf(TObj* part) {
    if (!part || part->Kind != KindDraw) return nullptr;
    return dynamic_cast<TDrawObjData*>(part->KindData.get());
}

// The style child of `kind`: the figure's own, or its enclosing figure's unless its own is Local.
TObj* FindStyleChild(TObj& figure, std::int32_t kind) {
    // An inherited style wins over a child that is not Local; that child is the fallback when the
    // enclosing figures have none. The call on the outer figure climbs further by the same rule
    // and renews the outer figure's cached style on the way.
    TObj* own = FirstPlacedChild(figure, kind);
    if (!own || !own->Local) {
        if (TDrawObjData* outer = FigureDataOf(figure.Parent)) {
            TObj* inherited = kind == KindPen ? outer->FindPenChild() : outer->FindPaintChild();
            if (inherited) return inherited;
        }
    }
    return own;
}

}  // namespace

TStrokeEndServices& StrokeEndServices() { return platform::SlotOf<TStrokeEndServices>().Get(); }
void SetStrokeEndServices(TStrokeEndServices* services) {
    platform::SlotOf<TStrokeEndServices>().installed = services;
}

void RegisterDrawKind() { RegisterKindData(KindDraw, &MakeDrawData); }

TDrawObjData::TDrawObjData(TObj& owner) : TKindData(owner) {
    LoadRecord(true);
    InitSqrtTable();
}

TDrawObjData::~TDrawObjData() = default;

void TDrawObjData::ReportLoadError(bool once) {
    TObj& owner = Owner();
    TPFile* file = owner.Root ? owner.Root->PFile.get() : nullptr;
    if (once && file) {
        if (file->HasFile(kReportedMarker)) return;
        TVFile marker(file, kReportedMarker);
    }
    std::string message = kLoadError;
    message.append("\r\"").append(owner.GetPath()).append("\"\r");
    ShowErrorBox(message);
}

void TDrawObjData::Load() { LoadRecord(false); }

void TDrawObjData::LoadRecord(bool reportOnce) {
    // Cleared before the checks, so a refused record leaves the figure without points while Bounds
    // and the pen size keep their earlier values.
    Points.clear();
    TObj& owner = Owner();
    if (!owner.Root || !owner.Root->PFile) return;
    TVFile file(owner.Root->PFile.get(), KindFileName(owner, "0"));
    const std::int64_t size = file.GetSize();
    file.Seek(0);
    const std::int32_t n = file.ReadInt();
    // The fixed 38 bytes are the count (4), the reserved bytes (2), the bounds (16) and two
    // doubles (16); three points thus need 38 + 51 = 89 bytes. The 64-bit product cannot overflow
    // for a damaged count, and an exact match is needed before n is used to reserve memory. A
    // count of 0 passes at any size.
    if (n != 0 && (n < 0 || size - std::int64_t{kPointBytes} * n != kRecordHeader)) {
        ReportLoadError(reportOnce);
        return;
    }
    Points.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        TDrawPoint p;
        p.Kind = file.ReadByte();
        p.X = file.ReadDouble();
        p.Y = file.ReadDouble();
        Points.push_back(p);
    }
    std::uint8_t reserved[2];
    file.Read(reserved, 2);
    file.ReadRect(Bounds.left, Bounds.top, Bounds.right, Bounds.bottom);
    PenWidth = file.ReadDouble();
    PenHeight = file.ReadDouble();
    // Written as a negated comparison so that NaN is replaced too, along with zero and negative
    // sizes.
    if (!(PenWidth >= 0.001)) PenWidth = 0.001;
    if (!(PenHeight >= 0.001)) PenHeight = 0.001;
    if (Bounds.IsEmpty()) Bounds = {-2, -2, 2, 2};
}

// The field order and widths must match LoadRecord, and a change of layout must also change
// kRecordHeader or kPointBytes, or the size check there refuses the record.
void TDrawObjData::WriteRecord(TVFile& file) const {
    file.WriteInt(static_cast<std::int32_t>(Points.size()));
    for (const TDrawPoint& p : Points) {
        file.WriteByte(p.Kind);
        file.WriteDouble(p.X);
        file.WriteDouble(p.Y);
    }
    const std::uint8_t reserved[2] = {0, 0};
    file.Write(reserved, 2);
    file.WriteRect(Bounds.left, Bounds.top, Bounds.right, Bounds.bottom);
    file.WriteDouble(PenWidth);
    file.WriteDouble(PenHeight);
}

void TDrawObjData::Save() {
    WriteRecordThroughScratch(Owner(), "0", [this](TVFile& file) { WriteRecord(file); });
}

void TDrawObjData::SaveBeforeWrite(bool skipFigure) {
    if (!skipFigure) Save();
}

void TDrawObjData::CompleteAfterRead() {
    // A figure inside another part does nothing here; a figure at the top refreshes itself and
    // reaches nested figures through RefreshStyle.
    if (!Owner().Parent) RefreshStyle();
}

void TDrawObjData::CompleteAfterOlderRead(std::int32_t /*version*/) { CompleteAfterRead(); }

void TDrawObjData::SetPoint(std::int32_t index, std::uint8_t kind, double x, double y) {
    if (kind == 15) {
        if (index == -1) {
            Points.clear();
        } else if (index == -2) {
            if (!Points.empty()) Points.pop_back();
        } else if (index >= 0 && index < PointCount()) {
            Points.erase(Points.begin() + index);
        }
    } else if (index >= 0 && index < PointCount()) {
        Points[static_cast<std::size_t>(index)] = {kind, x, y};
    } else {
        // Reached for an index past the end and also for a negative one: the special meanings of
        // -1 and -2 hold for kind 15 alone.
        Points.push_back({kind, x, y});
    }
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

void TDrawObjData::PlaceArcPoint(std::int32_t index, double x, double y, bool showArrow) {
    if (index < 0) return;
    const auto at = [this](std::int32_t i) -> TDrawPoint& { return Points[static_cast<std::size_t>(i)]; };
    // An arc needs a plain point on both sides, so an arc point just before the new one becomes a
    // line end.
    if (index > 0 && index - 1 < PointCount() && at(index - 1).Kind == 2) at(index - 1).Kind = 1;
    // The first call on a line of two points with index 1 inserts the arc point and pushes the old
    // end to index 2. Later calls find index 1 before the last point and overwrite it, so dragging
    // does not pile up points.
    if (index < PointCount() - 1) {
        at(index) = {2, x, y};
    } else {
        const std::size_t position = static_cast<std::size_t>(std::min(index, PointCount()));
        Points.insert(Points.begin() + static_cast<std::ptrdiff_t>(position), TDrawPoint{2, x, y});
    }
    const std::int32_t count = PointCount();
    if (index > 0 && index < count - 1) {
        const TDrawPoint p = at(index - 1);
        TDrawPoint& q = at(index + 1);
        const double dx = q.X - p.X, dy = q.Y - p.Y;
        double theta = 0, length = 0, u = 0;
        if (dx != 0 || dy != 0) {
            // Theta turns the chord from p to q onto the x axis; length is then the chord's length
            // and u the position of the new point along it. With p at (0, 0), q at (100, 0) and
            // the point at (130, 5), u is 130 and lies beyond the end. For a zero chord all three
            // stay 0 and the arc is kept.
            theta = -std::atan2(dy, dx);
            length = std::cos(theta) * dx - std::sin(theta) * dy;
            u = (x - p.X) * std::cos(theta) - (y - p.Y) * std::sin(theta);
        }
        if (u < 0) {
            // Dragged back behind p: both points move to the end and start sub-paths there, so no
            // line from p to q remains in the outline.
            at(index) = {0, q.X, q.Y};
            q.Kind = 0;
            HideArrow();
        } else if (u <= length) {
            q.Kind = 1;
            HideArrow();
        } else {
            // Dragged past q: the arc gives way to a straight line to q, and q itself starts an
            // empty sub-path at the same place.
            at(index) = {1, q.X, q.Y};
            q.Kind = 0;
            if (showArrow) {
                ShowArrowAt(q, theta);
            } else {
                HideArrow();
            }
        }
    } else {
        HideArrow();
    }
    TObj::SetDirtyFlags(Owner(), Owner().DirtyFlags | DirtyAll);
}

IntRect TDrawObjData::UpdateBounds() {
    FindPenChild();
    FindPaintChild();
    double minX = 1e100, minY = 1e100, maxX = -1e100, maxY = -1e100;
    bool any = false;
    const auto extend = [&](double x, double y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        any = true;
    };
    std::vector<DoublePoint> corners(Points.size());
    for (std::size_t i = 0; i < Points.size(); ++i) corners[i] = {Points[i].X, Points[i].Y};
    const std::int32_t n = PointCount();
    for (std::int32_t i = 0; i < n; ++i) {
        TDrawPoint& p = Points[static_cast<std::size_t>(i)];
        // Changes the stored point, not a copy. The arc code below reads the points at i - 1 and i
        // + 1, which exist once arcs at either end are ruled out.
        if (p.Kind == 2 && (i == 0 || i == n - 1)) p.Kind = 1;
        if (p.Kind != 2) {
            extend(p.X, p.Y);
            continue;
        }
        double ox = 0, oy = 0;
        CornerCurvePoint(corners, i, ox, oy);
        // The circle's centre comes from CornerCurvePoint, and the arc point itself lies on the
        // circle, so its distance from the centre is the radius.
        const double r = std::hypot(p.X - ox, p.Y - oy);
        const TDrawPoint& before = Points[static_cast<std::size_t>(i - 1)];
        const TDrawPoint& after = Points[static_cast<std::size_t>(i + 1)];
        const double m = AngleFrom(ox, oy, p.X, p.Y);
        double a = AngleFrom(ox, oy, before.X, before.Y);
        double b = AngleFrom(ox, oy, after.X, after.Y);
        // Orders the two end angles and then picks the interval that holds the arc point. With
        // ends at 10 and 350 degrees and the arc point at 0, the interval becomes 350 to 370, and
        // the quarter turn at 360 extends the right side. As b stays below 4 pi, seven quarter
        // turns are enough.
        if (b < a) std::swap(a, b);
        if (m == a || m == b) {
            a = 0;
            b = 2 * kPi;
        } else if (m < a || m > b) {
            std::swap(a, b);
            b += 2 * kPi;
        }
        for (int k = 1; k <= 7; ++k) {
            const double angle = k * kPi / 2;
            if (!(angle > a && angle < b)) continue;
            // The top, left, bottom and right of the circle, y downward.
            switch (k % 4) {
                case 1:
                    minY = std::min(minY, oy - r);
                    break;
                case 2:
                    minX = std::min(minX, ox - r);
                    break;
                case 3:
                    maxY = std::max(maxY, oy + r);
                    break;
                default:
                    maxX = std::max(maxX, ox + r);
                    break;
            }
        }
    }
    if (!any) {
        Bounds = {-12, -12, 12, 12};
    } else {
        Bounds = {TruncToInt32(minX - 12), TruncToInt32(minY - 12), TruncToInt32(maxX + 12),
                  TruncToInt32(maxY + 12)};
    }
    return Bounds;
}

void TDrawObjData::FitSizeToPointsNow() {
    TObj& owner = Owner();
    const IntRect b = UpdateBounds();
    // Points are measured from the part's centre, so the size is twice the larger distance: bounds
    // from -30 to 50 give 100. Working in 64 bits keeps abs and the doubling from overflowing
    // before the clamp.
    const auto fit = [](std::int64_t lo, std::int64_t hi) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(2 * std::max(std::abs(lo), std::abs(hi)), 16, 10000));
    };
    const std::int32_t w = fit(b.left, b.right);
    const std::int32_t h = fit(b.top, b.bottom);
    if (w != owner.Width) {
        owner.Width = w;
        TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
    }
    if (h != owner.Height) {
        owner.Height = h;
        TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
    }
}

TObj* TDrawObjData::FindPenChild() {
    PenChild = FindStyleChild(Owner(), KindPen);
    if (PenChild) {
        // The pen's displayed size is copied here, so the values written by WriteRecord are as
        // recent as the last lookup.
        PenWidth = PenChild->GetScaleX() * PenChild->Width;
        PenHeight = PenChild->GetScaleY() * PenChild->Height;
    } else {
        PenWidth = PenHeight = 1.0;
    }
    return PenChild;
}

TObj* TDrawObjData::FindPaintChild() {
    PaintChild = FindStyleChild(Owner(), KindPaint);
    return PaintChild;
}

void TDrawObjData::RefreshStyle() {
    TObj& owner = Owner();
    TObj::SetDirtyFlags(owner, owner.DirtyFlags | DirtyAll);
    FindPenChild();
    FindPaintChild();
    for (const auto& child : owner.Children) {
        // A Local child figure is passed over together with everything below it.
        if (child->Local) continue;
        if (TDrawObjData* inner = FigureDataOf(child.get())) inner->RefreshStyle();
    }
}

void TDrawObjData::TransformPoints(double f0, double f1, double f3, double f4) {
    for (TDrawPoint& p : Points) {
        // Both results are computed before either is stored, since y still needs the old p.X.
        // There is no translation, so the origin stays at the part's centre.
        const double x = f0 * p.X + f1 * p.Y;
        const double y = f3 * p.X + f4 * p.Y;
        p.X = x;
        p.Y = y;
    }
    FitSizeToPointsNow();
}

void TDrawObjData::ShiftPoints(double dx, double dy) {
    for (TDrawPoint& p : Points) {
        // The shift is subtracted: dx = 5 moves x = 20 to 15. Neither the size nor the dirty flags
        // are touched, which leaves both to the caller.
        p.X -= dx;
        p.Y -= dy;
    }
}

bool TDrawObjData::GetPoint(std::int32_t n, std::uint8_t& kind, double& x, double& y) const {
    // Out of range, the three outputs keep whatever the caller had in them.
    if (n < 0 || n >= PointCount()) return false;
    const TDrawPoint& p = Points[static_cast<std::size_t>(n)];
    kind = p.Kind;
    x = p.X;
    y = p.Y;
    return true;
}

}  // namespace tallisk
