// A straight scissors stroke cuts through things: every movable part it crosses splits into two
// image parts along the line; when it crosses none and is long enough, the whole page splits.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/BoardWindow.h"
#include "board/CutLine.h"
#include "board/CutParts.h"
#include "board/CutRegion.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

// Cuts along a straight scissors stroke. BoardCutLine turns the stroke's two view points into a
// line in board units, and the sign of the line's Side decides which half a pixel or corner
// belongs to. CutPartsAlongLine finds the parts under the stroke's region plane and replaces them
// with rendered halves; when it finds none, it hands the plane to CutPageAlongLine, which rebuilds
// the page as one image part per side. The page cut also clears the ink inside the plane from the
// layer, so it takes the layer's snapshot first.
TCutLine::TCutLine(double ax, double ay, double bx, double by, bool snap) : AX(ax), AY(ay) {
    const double dx = bx - ax, dy = by - ay;
    Theta = std::fabs(dx) < 1e-8 && std::fabs(dy) < 1e-8 ? 0 : std::atan2(dy, dx);
    if (snap) {
        // Within 5 degrees of an axis the line lies exactly on it.
        const auto k =
            static_cast<std::int64_t>(std::floor((Theta + 2 * std::numbers::pi) * 5.729577951308232 + 0.5));
        // k is the angle in steps of 10 degrees, rounded, after a full turn is added to keep it
        // positive. Multiples of 9 are the axes: 87 degrees gives 45, and 45 % 36 = 9 steps make
        // it 90 degrees.
        if (k % 9 == 0) Theta = static_cast<double>(k % 36) * 0.17453292519943295;
    }
    const double length = std::hypot(dx, dy);
    // The end point is rebuilt from the angle, so snapping swings the line round its start and
    // keeps its length. It is rounded to whole units even without snapping, while Sin and Cos come
    // from the unrounded angle.
    BX = std::floor(std::cos(Theta) * length + ax + 0.5);
    BY = std::floor(std::sin(Theta) * length + ay + 0.5);
    Sin = std::sin(Theta);
    Cos = std::cos(Theta);
}

namespace {

// Drag modes outside 1 to 5 are passed over by the stroke.
bool SplitsWith(std::int32_t mode) { return mode >= 1 && mode <= 5; }

// Holds the flags that CutPageAlongLine changes for its render, so that they can be put back.
struct TFlagsKept {
    TObj* part;
    bool local, clip;
};

}  // namespace

// Adds the view's origin and divides by its scale: pointer 500 with origin -400 at scale 2 is 50
// on the board. A scale of 0 counts as 1 to avoid dividing by it.
TCutLine TQzExeDM::BoardCutLine(bool snap) const {
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    const double fx = view.ScaleX != 0 ? view.ScaleX : 1, fy = view.ScaleY != 0 ? view.ScaleY : 1;
    return TCutLine((PointerX + view.OriginX) / fx, (PointerY + view.OriginY) / fy,
                    (LastPointX + view.OriginX) / fx, (LastPointY + view.OriginY) / fy, snap);
}

// Takes over RegionBuffer, so the plane is used up even when the method leaves early. Returns
// false only when the stroke crossed no part and the page cut was tried; the early exits return
// true.
bool TQzExeDM::CutPartsAlongLine(TObj* boardPart) {
    LayerBuffer plane = std::move(RegionBuffer);
    if (!plane || RegionWidth != LayerWidth || RegionHeight != LayerHeight || !boardPart || !Board)
        return true;
    if (Settings.MediaFlags & 1) return true;
    TObj& p = *boardPart;
    TSimMainServices& run = SimMainServices();
    run.SelectRunObject(nullptr);
    const TCutLine line = BoardCutLine(true);
    const std::int32_t lw = LayerWidth, lh = LayerHeight;

    struct TCrossed {
        TObj* part;
        std::int32_t z;
    };
    std::vector<TObj*> candidates = PlacedOnCurrentPage(p);
    std::vector<TObjMatrix> records(candidates.size());
    // Called for the matrices, which stay in step with candidates by index; the returned boxes
    // aren't needed.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        candidates[i]->GetTransformedBounds(&p, 1.0, 1.0, &records[i]);
    std::vector<bool> crossed(candidates.size(), false);
    bool precedence = false;
    for (std::int32_t y = 0; y < lh; ++y)
        for (std::int32_t x = 0; x < lw; ++x) {
            if (plane[std::int64_t{y} * lw + x] < kRegionBorder) continue;
            const double px = static_cast<double>((x - lw / 2) * p.Width / lw);
            const double py = static_cast<double>((y - lh / 2) * p.Height / lh);
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (crossed[i] || !SplitsWith(DragModeOf(*candidates[i]))) continue;
                const TObj& c = *candidates[i];
                const double lx = records[i].InverseX(px, py), ly = records[i].InverseY(px, py);
                // The stroke's point is tested in the part's own frame, strictly inside its box,
                // so turned parts are hit by their real shape.
                if (-(c.Width / 2) < lx && lx < c.Width / 2 && -(c.Height / 2) < ly && ly < c.Height / 2) {
                    crossed[i] = true;
                    // Once a part of mode 1 to 4 is crossed, the crossed parts of mode 5 are left
                    // whole in the loop below.
                    if (DragModeOf(c) <= 4) precedence = true;
                }
            }
        }
    std::vector<TCrossed> hits;
    // The z-orders are read before the loop below takes parts off the page and so changes the
    // order.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (crossed[i]) hits.push_back({candidates[i], candidates[i]->GetZOrder(p.CurPage)});

    TObj* firstHalf = nullptr;
    std::int32_t inserted = 0;
    for (const TCrossed& hit : hits) {
        TObj& part = *hit.part;
        if (DragModeOf(part) == 5 && precedence) continue;
        TObjMatrix toBoard;
        part.GetTransformedBounds(Board, 1.0, 1.0, &toBoard);
        // The render scale is never below 1 and grows with the part's matrix on the board; the
        // halves get the inverse as their scale.
        const double dx = std::max({1.0, std::fabs(toBoard.m[0]), std::fabs(toBoard.m[3])});
        const double dy = std::max({1.0, std::fabs(toBoard.m[1]), std::fabs(toBoard.m[4])});
        const IntRect bounds = part.GetBoundsWithChildren(&p, dx, dy, false, false);
        TImg first(IntRect{bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1});
        const bool local = part.Local;
        part.Local = false;
        part.RenderTreeSkipping(&p, first, p.PagePos, dx, dy);
        part.Local = local;
        TImg second(first);
        // The line follows the render scale. It was snapped already, and uneven dx and dy change
        // its angle, so a second snap could move the cut.
        const TCutLine scaled(line.AX * dx, line.AY * dy, line.BX * dx, line.BY * dy, false);
        IntRect boxes[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        bool seen[2] = {false, false};
        const auto extend = [&](std::int32_t k, std::int32_t x, std::int32_t y) {
            boxes[k] = seen[k] ? IntRect{std::min(boxes[k].left, x), std::min(boxes[k].top, y),
                                         std::max(boxes[k].right, x), std::max(boxes[k].bottom, y)}
                               : IntRect{x, y, x, y};
            seen[k] = true;
        };
        const IntRect place = first.PlaceRect;
        for (std::int32_t y = place.top; y < place.bottom; ++y)
            for (std::int32_t x = place.left; x < place.right; ++x) {
                std::uint32_t& a = first.Row(y - place.top)[x - place.left];
                std::uint32_t& b = second.Row(y - place.top)[x - place.left];
                // Both pictures start as the same render, and each pixel is wiped in one of them.
                // Pixels exactly on the line go to the second.
                if (scaled.Side(x, y) < 0) {
                    b = 0;
                    if (a >> 24) extend(0, x, y);
                } else {
                    a = 0;
                    if (b >> 24) extend(1, x, y);
                }
            }
        const std::string name = part.Name, script = part.ExprSource;
        const TObjSettings settings = part.Settings;
        part.RemoveFromParent(p.CurPage, nullptr);
        const TImg* images[2] = {&first, &second};
        for (std::int32_t k = 0; k < 2; ++k) {
            if (!seen[k] || boxes[k].left >= boxes[k].right) continue;
            const IntRect& box = boxes[k];
            const IntRect inclusive{box.left, box.top, box.right + 1, box.bottom + 1};
            TImg picture(static_cast<std::int32_t>(inclusive.Width()),
                         static_cast<std::int32_t>(inclusive.Height()));
            for (std::int32_t y = inclusive.top; y < inclusive.bottom; ++y)
                for (std::int32_t x = inclusive.left; x < inclusive.right; ++x)
                    picture.Row(y - inclusive.top)[x - inclusive.left] = images[k]->PixelAt(x, y);
            TObj& half = NewImagePart(p, name, picture);
            half.SetScaleX(1 / dx);
            half.SetScaleY(1 / dy);
            // The inclusive box is centred in render pixels and scaled back: columns 10 to 19 at
            // dx 2 give 30 * 0.5 / 2 = 7.5. The positions already count from the board's centre,
            // so no half width is taken off.
            half.SetX((box.left + box.right + 1) * 0.5 / dx);
            half.SetY(-(box.top + box.bottom + 1) * 0.5 / dy);
            half.ExprSource = script;
            half.Settings = settings;
            ProgServices().CompileObject(half, true);
            ChangeHub().NotifyObjReplaced(nullptr, &half, -1, nullptr);
            half.SetZOrder(p.CurPage, hit.z + inserted, nullptr);
            ++inserted;
            if (!firstHalf) firstHalf = &half;
        }
    }
    if (firstHalf) {
        if (firstHalf->Parent) ProgServices().RecompileReferrers(*firstHalf->Parent);
        UpdateToolTint();
        run.SelectRunObject(firstHalf);
        BoardWindowServices().RepeatPointerMove();
    }
    if (hits.empty()) {
        TObj& root = p.Root ? *p.Root : p;
        CutPageAlongLine(root, plane.get());
    }
    return !hits.empty();
}

// Splits the current page in two, provided the stroke spans at least a third of the client area in
// width or height: with 900 by 600, a span of 300 across or 200 down is enough. The result is true
// on each path, whether or not a cut was made.
bool TQzExeDM::CutPageAlongLine(TObj& root, const std::uint8_t* plane) {
    const IntRect client = BoardWindowServices().UsableClientRect();
    const double spanX = std::fabs(PointerX - LastPointX), spanY = std::fabs(PointerY - LastPointY);
    if (std::trunc(spanX) < client.Width() / 3.0 && std::trunc(spanY) < client.Height() / 3.0) return true;
    if (!Board || !LayerPixels || !plane || root.Width <= 0 || root.Height <= 0) return true;
    SnapshotLayer();
    SimMainServices().SelectRunObject(nullptr);
    const std::int32_t lw = LayerWidth, lh = LayerHeight;
    const double sx = static_cast<double>(lw) / root.Width, sy = static_cast<double>(lh) / root.Height;
    const TCutLine line = BoardCutLine(true);

    std::vector<TFlagsKept> kept;
    std::vector<TObj*> sides[2];
    TObj* snapshot = nullptr;
    for (TObj* part : PlacedOnCurrentPage(root)) {
        if (DragModeOf(*part) == 7) {
            snapshot = part;
        } else {
            double xs[4], ys[4];
            part->CornersToAncestor(&root, xs, ys);
            std::int32_t nonNegative = 0;
            // Four corners on one side put a part in that side's list, to be copied whole later. A
            // part astride the line is in neither list and keeps its flags; it reaches the halves
            // as pixels of the render.
            for (std::int32_t i = 0; i < 4; ++i)
                if (line.Side(xs[i], ys[i]) >= 0) ++nonNegative;
            if (nonNegative == 4)
                sides[0].push_back(part);
            else if (nonNegative == 0)
                sides[1].push_back(part);
            else
                continue;
        }
        kept.push_back({part, part->Local, part->Clip});
        part->Local = true;
        part->Clip = false;
    }
    const IntRect layerBox{-(lw / 2), -(lh / 2), lw - lw / 2, lh - lh / 2};
    TImg partsImage(layerBox);
    // Raised just for this render, since the ink is collected in a picture of its own below.
    NoLayerDraw = true;
    root.RenderTreeSkipping(&root, partsImage, root.PagePos, sx, sy);
    NoLayerDraw = false;
    for (const TFlagsKept& k : kept) {
        if (k.part == snapshot) continue;
        k.part->Local = k.local;
        k.part->Clip = k.clip;
    }
    TImg drawings(layerBox);
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    for (std::int32_t y = 0; y < lh; ++y)
        for (std::int32_t x = 0; x < lw; ++x) {
            const std::int64_t i = std::int64_t{y} * lw + x;
            // Ink outside the plane stays in the layer and takes no part in the split.
            if (IsOutsideRegion(plane[i])) continue;
            if (AlphaLevel(LayerPixels[i]) != 0) drawings.Row(y)[x] = LayerPixelToArgb(LayerPixels[i]);
            if (LayerPixels[i] != 0) {
                LayerPixels[i] = 0;
                flags[i] = 1;
                LayerDirty = true;
            }
        }
    TImg negativeParts(layerBox), negativeDrawings(layerBox);
    for (std::int32_t y = 0; y < lh; ++y)
        for (std::int32_t x = 0; x < lw; ++x) {
            const double cx = (x + layerBox.left) / sx, cy = (y + layerBox.top) / sy;
            // Pixels on the line or on its positive side stay. The others are swapped into the
            // fresh pictures, which leaves fresh pixels behind in the first pair.
            if (line.Side(cx, cy) >= 0) continue;
            std::swap(partsImage.Row(y)[x], negativeParts.Row(y)[x]);
            std::swap(drawings.Row(y)[x], negativeDrawings.Row(y)[x]);
        }

    TObj* made[2] = {nullptr, nullptr};
    std::vector<TObj*> moved;
    TImg* images[2][2] = {{&partsImage, &drawings}, {&negativeParts, &negativeDrawings}};
    for (std::int32_t side = 0; side < 2; ++side) {
        TImg& parts = *images[side][0];
        TImg& ink = *images[side][1];
        const bool partsShow = !parts.IsFullyTransparent(), inkShows = !ink.IsFullyTransparent();
        if (sides[side].empty() && !partsShow && !inkShows) continue;
        TObj& part = NewImagePart(*Board, "Image", parts);
        part.SetScaleX(1 / sx);
        part.SetScaleY(1 / sy);
        SetDragMode(part, 4);
        MarkImagePageFirst(part);
        for (TObj* source : sides[side]) {
            TObj& copy = *new TObj(&part, *source, true, 0x8000);
            SetDragMode(copy, 0);
            // The new part is scaled by 1 / sx and 1 / sy, so its children are enlarged to cancel
            // that: at sx 2, an X of 30 becomes 60.
            copy.SetX(source->X * sx);
            copy.SetY(source->Y * sy);
            copy.SetScaleX(source->GetScaleX() * sx);
            copy.SetScaleY(source->GetScaleY() * sy);
            moved.push_back(source);
            moved.push_back(&copy);
        }
        if (inkShows) {
            // When ink is the only thing on this side, it becomes the part's own picture;
            // otherwise it gets a child.
            TObj& holder = (sides[side].empty() && !partsShow) ? part : NewImagePart(part, "Image", ink);
            if (&holder == &part && part.KindData) part.KindData->SetPageImage(part.CurPage, ink, nullptr);
            const IntRect fit = holder.GetContentRect(false);
            holder.SetBoundsRect(fit.left, fit.top, fit.right, fit.bottom, nullptr);
        }
        const IntRect fit = part.GetContentRect(true);
        part.SetBoundsRect(fit.left, fit.top, fit.right, fit.bottom, nullptr);
        made[side] = &part;
    }
    if (!moved.empty()) {
        TObj::RelinkCopiedConnectors(moved);
        for (TObj* linked : moved)
            if (!linked->Connectors.empty()) ChangeHub().RecordConnectorUndo(*linked, nullptr);
        // moved holds source and copy in turn, so steps of two from the back reach the sources.
        // One that is placed nowhere else loses its script, which now lives on in the copy.
        for (std::size_t i = moved.size(); i >= 2; i -= 2) {
            TObj& source = *moved[i - 2];
            if (source.Parent && !source.HasOtherPlacement(source.Parent->CurPage)) {
                source.ExprSource.clear();
                ProgServices().CompileObject(source, false);
            }
        }
    }
    if (snapshot)
        for (const TFlagsKept& k : kept)
            if (k.part == snapshot) {
                snapshot->Local = k.local;
                snapshot->Clip = k.clip;
            }
    // The new parts and the mode 7 part stay; the rest goes, including the parts astride the line,
    // whose pixels are now in the halves. The list is a copy, so removing parts doesn't disturb
    // the loop.
    const std::vector<TObj*> placed = PlacedOnCurrentPage(*Board);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        if (*it != made[0] && *it != made[1] && *it != snapshot)
            (*it)->RemoveFromParent(Board->CurPage, nullptr);
    if (made[0] || made[1]) {
        ReportLayerDrawn(nullptr, Board->CurPage, nullptr, 1);
        for (TObj* part : made)
            if (part) {
                TakeIntoRun(*part);
                ChangeHub().NotifyObjReplaced(nullptr, part, -1, nullptr);
            }
        UpdateToolTint();
        SimMainServices().SelectRunObject(made[0] ? made[0] : made[1]);
    }
    BoardWindowServices().RepeatPointerMove();
    return true;
}

}  // namespace tallisk
