// Parts from the drawing layer: every separate drawing of the page as its own image part, the
// drawings lying on a part gathered into it, and the cover cards of the hide and transparent pens.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <span>

#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/CutRegion.h"
#include "board/LayerConversions.h"
#include "board/LayerOps.h"
#include "board/LayerPixel.h"
#include "board/PartCoverage.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Moves drawings between the board's pixel layer and image parts. LayerToImageParts gets clusters
// of ink from DrawingGroups, a wrapper of PixelGroups, and lifts them out of the layer as parts.
// CutLayerIntoImagePart gathers the ink inside a region, and copies of the parts riding there,
// into a target part. BurnPartIntoLayer goes the other way and renders a part into a page's layer,
// while MakeCoverCard paints a cover from the page behind a part. They share LayerPixels, the flag
// plane in the same buffer and LayerDirty, and the two that cut ink call SnapshotLayer before
// pixels change.
constexpr std::array<std::int32_t, 8> kCoverOpacity{0, 32, 64, 96, 128, 160, 224, 255};

}  // namespace

namespace {

// The corners run round the box, 0 to 1 along the top and 0 to 3 down the left side, so the
// distances between them also hold for a turned box.
struct TCorners {
    double x[4], y[4];
    double CentreX() const { return (x[0] + x[2]) / 2; }
    double CentreY() const { return (y[0] + y[2]) / 2; }
    double Width() const { return std::hypot(x[1] - x[0], y[1] - y[0]); }
    double Height() const { return std::hypot(x[3] - x[0], y[3] - y[0]); }
    double Direction() const { return std::atan2(y[1] - y[0], x[1] - x[0]); }
};

TCorners CornersOnBoard(const TObj& part) {
    TCorners c{};
    part.CornersToAncestor(nullptr, c.x, c.y);
    return c;
}

// Brings an angle above -pi and up to pi, so that a difference of two directions is the short way
// round: 350 degrees becomes -10.
double HalfTurn(double radians) {
    while (radians > std::numbers::pi) radians -= 2 * std::numbers::pi;
    while (radians <= -std::numbers::pi) radians += 2 * std::numbers::pi;
    return radians;
}

// Moves, turns and scales the part until its box lies on `want` (corners in the root's frame).
void FitToCorners(TObj& copy, const TCorners& want) {
    // The parent's frame is measured rather than assumed: a unit step of X, Y and the angle is
    // tried and undone, and the differences solved for.
    for (std::int32_t pass = 0; pass < 3; ++pass) {
        // Several passes are needed because under a parent with uneven scale a turn also changes
        // the measured width and height, which the next pass corrects.
        TCorners now = CornersOnBoard(copy);
        if (now.Width() > 1e-9) copy.SetScaleX(copy.GetScaleX() * want.Width() / now.Width());
        if (now.Height() > 1e-9) copy.SetScaleY(copy.GetScaleY() * want.Height() / now.Height());
        now = CornersOnBoard(copy);
        // Angle is stepped by 1 and put back to learn how far, and which way round, the direction
        // on the board moves. Under a mirroring parent the step comes out negative, and the
        // division below allows for that.
        const double angle = copy.Angle;
        copy.SetAngle(angle + 1);
        const double perDegree = HalfTurn(CornersOnBoard(copy).Direction() - now.Direction());
        copy.SetAngle(angle);
        if (std::fabs(perDegree) > 1e-9)
            copy.SetAngle(angle + HalfTurn(want.Direction() - now.Direction()) / perDegree);
        now = CornersOnBoard(copy);
        const double x = copy.X, y = copy.Y;
        copy.SetX(x + 1);
        const TCorners stepX = CornersOnBoard(copy);
        copy.SetX(x);
        copy.SetY(y + 1);
        const TCorners stepY = CornersOnBoard(copy);
        copy.SetY(y);
        const double ax = stepX.CentreX() - now.CentreX(), ay = stepX.CentreY() - now.CentreY();
        const double bx = stepY.CentreX() - now.CentreX(), by = stepY.CentreY() - now.CentreY();
        const double det = ax * by - bx * ay;
        // A determinant near zero means that the two steps don't span the plane, so no position
        // can be solved for.
        if (std::fabs(det) < 1e-12) break;
        const double dx = want.CentreX() - now.CentreX(), dy = want.CentreY() - now.CentreY();
        // Cramer's rule. If a step of X moves the centre by (2, 0) and a step of Y by (0, -2), det
        // is -4, and a missing (10, 6) adds 5 to X and -3 to Y.
        copy.SetX(x + (dx * by - bx * dy) / det);
        copy.SetY(y + (ax * dy - dx * ay) / det);
    }
}

}  // namespace

// The mask keeps the index inside the table whatever the size: 4 gives 128, and 9 wraps round to
// entry 1, which is 32.
std::int32_t CoverOpacity(std::int32_t penSize) {
    return kCoverOpacity[static_cast<std::size_t>(penSize & 7)];
}

// Groups set pixels that lie close together, working on cells of 4 by 4 pixels. A cell with a set
// pixel marks the cells within reach around it, and marked cells that join up are flooded as one
// group. Entry n - 1 of the result is the half-open pixel box of label n; labels holds one label
// per cell, 0 where no group lies.
std::vector<IntRect> PixelGroups(std::int32_t width, std::int32_t height,
                                 const std::function<bool(std::int32_t, std::int32_t)>& isSet,
                                 std::span<const std::int32_t> reach, std::vector<std::int32_t>& labels) {
    // Two spare cells on either side put pixel x in cell x / 4 + 2. Whoever reads labels must use
    // the same grid width and offset, as LayerToImageParts does.
    const std::int32_t gw = width / 4 + 4, gh = height / 4 + 4;
    const auto radius = static_cast<std::int32_t>(reach.size()) - 1;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(gw) * gh, 0);
    labels.assign(grid.size(), 0);
    const auto at = [&](std::int32_t cx, std::int32_t cy) { return static_cast<std::size_t>(cy) * gw + cx; };
    // Kept apart from grid, where marks from neighbours land too: testing grid instead would skip
    // cells that still have to spread their own reach.
    std::vector<std::uint8_t> found(grid.size(), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t cx = x / 4 + 2, cy = y / 4 + 2;
            if (!found[at(cx, cy)] && isSet(x, y)) {
                found[at(cx, cy)] = 1;
                for (std::int32_t dy = -radius; dy <= radius; ++dy) {
                    // reach holds the half width for each row distance, so {4, 4, 4, 3, 2} marks 2
                    // cells to either side in the rows 4 away. It can go past the spare cells,
                    // hence the bounds test.
                    const std::int32_t r = reach[static_cast<std::size_t>(std::abs(dy))];
                    for (std::int32_t dx = -r; dx <= r; ++dx) {
                        const std::int32_t u = cx + dx, v = cy + dy;
                        if (u >= 0 && v >= 0 && u < gw && v < gh) grid[at(u, v)] = 1;
                    }
                }
            }
            // One set pixel is enough for a cell: on to the next cell.
            if (found[at(cx, cy)]) x = (x / 4) * 4 + 3;
        }
    }
    std::vector<IntRect> groups;
    for (std::int32_t cy = 2; cy < gh - 2; ++cy)
        for (std::int32_t cx = 2; cx < gw - 2; ++cx) {
            // A cell is 1 when marked and 2 while its group is being collected. The 2s return to 0
            // before the search goes on, or the next box would take them in.
            if (grid[at(cx, cy)] != 1) continue;
            FloodFillMask(grid.data(), gw, gh, cx, cy);
            IntRect box{gw, gh, -1, -1};
            for (std::int32_t v = 2; v < gh - 2; ++v)
                for (std::int32_t u = 2; u < gw - 2; ++u)
                    if (grid[at(u, v)] == 2) {
                        box.left = std::min(box.left, u);
                        box.top = std::min(box.top, v);
                        box.right = std::max(box.right, u);
                        box.bottom = std::max(box.bottom, v);
                    }
            const auto label = static_cast<std::int32_t>(groups.size()) + 1;
            for (std::int32_t v = 0; v < gh; ++v)
                for (std::int32_t u = 0; u < gw; ++u)
                    if (grid[at(u, v)] == 2) {
                        grid[at(u, v)] = 0;
                        labels[at(u, v)] = label;
                    }
            // Takes the spare cells off again and gives inclusive pixels: cell 5 stands for pixels
            // 12 to 15.
            const IntRect pixels{std::max((box.left - 2) * 4, 0), std::max((box.top - 2) * 4, 0),
                                 std::min((box.right - 2) * 4 + 3, width - 1),
                                 std::min((box.bottom - 2) * 4 + 3, height - 1)};
            // The cell box is wider than the ink by the reach, so the ink is measured again. The
            // label test keeps out another group's pixels inside the same box.
            IntRect ink{width, height, -1, -1};
            for (std::int32_t y = pixels.top; y <= pixels.bottom; ++y)
                for (std::int32_t x = pixels.left; x <= pixels.right; ++x)
                    if (isSet(x, y) && labels[at(x / 4 + 2, y / 4 + 2)] == label) {
                        ink.left = std::min(ink.left, x);
                        ink.top = std::min(ink.top, y);
                        ink.right = std::max(ink.right, x);
                        ink.bottom = std::max(ink.bottom, y);
                    }
            // The inclusive box becomes half-open. A group that finds no ink still gets an empty
            // entry, because dropping it would shift later labels against their index.
            groups.push_back(ink.right >= ink.left ? IntRect{ink.left, ink.top, ink.right + 1, ink.bottom + 1}
                                                   : IntRect{});
        }
    return groups;
}

std::vector<IntRect> DrawingGroups(const std::uint8_t* layer, std::int32_t width, std::int32_t height,
                                   std::vector<std::int32_t>& labels) {
    // A drawn pixel reaches a rounded disc of four cells.
    static constexpr std::array<std::int32_t, 5> reach{4, 4, 4, 3, 2};
    return PixelGroups(
        width, height,
        [&](std::int32_t x, std::int32_t y) { return IsDrawn(layer[std::int64_t{y} * width + x]); }, reach,
        labels);
}

// Turns each group of ink into an image part in the same place and selects the first, or nothing
// when there is no ink. Drag mode 4 lets CutPartsAlongLine split the part later, while 0 keeps it
// out of that.
void TQzExeDM::LayerToImageParts(bool movable) {
    if (!Board || !LayerPixels || Board->Width <= 0 || Board->Height <= 0) return;
    TObj& board = *Board;
    const std::int32_t lw = LayerWidth, lh = LayerHeight;
    const double sx = static_cast<double>(lw) / board.Width, sy = static_cast<double>(lh) / board.Height;
    SnapshotLayer();
    std::vector<std::int32_t> labels;
    const std::vector<IntRect> groups = DrawingGroups(LayerPixels, lw, lh, labels);
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    const std::int32_t gw = lw / 4 + 4;
    TObj* first = nullptr;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const IntRect& box = groups[g];
        if (box.IsEmpty()) continue;
        const auto label = static_cast<std::int32_t>(g) + 1;
        TImg picture(static_cast<std::int32_t>(box.Width()), static_cast<std::int32_t>(box.Height()));
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            for (std::int32_t x = box.left; x < box.right; ++x) {
                const std::int64_t i = std::int64_t{y} * lw + x;
                // Another group's ink inside this box stays for that group.
                if (!IsDrawn(LayerPixels[i]) ||
                    labels[static_cast<std::size_t>(y / 4 + 2) * gw + x / 4 + 2] != label)
                    continue;
                picture.Row(y - box.top)[x - box.left] = LayerPixelToArgb(LayerPixels[i]);
                LayerPixels[i] = 0;
                flags[i] = 1;
            }
        LayerDirty = true;
        TObj& part = NewImagePart(board, "Image", picture);
        MarkImagePageFirst(part);
        SetDragMode(part, movable ? 4 : 0);
        part.SetScaleX(1 / sx);
        part.SetScaleY(1 / sy);
        // The midpoint of the first and last column, in board units from the board's centre:
        // columns 10 to 19 at scale 1 on a board 100 wide give 14.5 - 50 = -35.5. Y changes sign
        // because layer rows count downwards and part positions upwards.
        part.SetX((box.left + box.right - 1) / (2 * sx) - board.Width / 2);
        part.SetY(-((box.top + box.bottom - 1) / (2 * sy) - board.Height / 2));
        ChangeHub().NotifyObjReplaced(nullptr, &part, -1, nullptr);
        if (!first) first = &part;
    }
    SimMainServices().SelectRunObject(first);
    ReportLayerDrawn(nullptr, board.CurPage, nullptr, 1);
    InvalidateBoardRect(ViewImage ? ViewImage->PlaceRect : IntRect{});
}

// Gathers copies of the parts riding on part, then the ink inside the region, as children of
// target, which may be part itself. Without a region, part's own box serves; a region without a
// rect yields no ink, since the scan runs over an empty rect. With move, the ink is cleared from
// the layer and the riders leave their parent. Returns 0 when there is no layer to work on.
std::int32_t TQzExeDM::CutLayerIntoImagePart(TObj& target, TObj& part,
                                             const std::vector<TCutCandidate>* pairs,
                                             const std::uint8_t* region, const IntRect* rect, bool move) {
    if (!Board || !LayerPixels || Board->Width <= 0 || Board->Height <= 0) return 0;
    TObj& board = *Board;
    const std::int32_t lw = LayerWidth, lh = LayerHeight;
    const double sx = static_cast<double>(lw) / board.Width, sy = static_cast<double>(lh) / board.Height;
    // Declared at this level because region may point into it until the method ends.
    LayerBuffer own;
    IntRect layerRect = rect ? *rect : IntRect{};
    TObjMatrix partMatrix;
    const IntRect partBounds = part.GetTransformedBounds(&board, sx, sy, &partMatrix);
    if (!region) {
        // The part's own (possibly turned) box is the region.
        own = NewLayerBuffer(lw, lh, false);
        if (!own) return 0;
        std::memset(own.get(), kRegionOutside, static_cast<std::size_t>(std::int64_t{lw} * lh));
        layerRect = Intersect(IntRect{partBounds.left + lw / 2, partBounds.top + lh / 2,
                                      partBounds.right + lw / 2, partBounds.bottom + lh / 2},
                              IntRect{0, 0, lw, lh});
        const double hw = part.Width / 2, hh = part.Height / 2;
        for (std::int32_t y = layerRect.top; y < layerRect.bottom; ++y)
            for (std::int32_t x = layerRect.left; x < layerRect.right; ++x) {
                // Pixel centres are carried back into part's own frame, so a turned part marks its
                // real outline and not the upright box around it.
                const double px = partMatrix.InverseX(x - lw / 2 + 0.5, y - lh / 2 + 0.5);
                const double py = partMatrix.InverseY(x - lw / 2 + 0.5, y - lh / 2 + 0.5);
                if (px >= -hw && px <= hw && py >= -hh && py <= hh)
                    own[std::int64_t{y} * lw + x] = kRegionInside;
            }
        region = own.get();
    }
    std::vector<TObj*> riders;
    if (pairs) {
        // Just the candidates listed after part count as riders, and of those the ones covered
        // whole.
        bool after = false;
        for (const TCutCandidate& c : *pairs) {
            if (c.Part == &part) {
                after = true;
                continue;
            }
            if (after && c.Coverage == CoverageWhole) riders.push_back(c.Part);
        }
    } else {
        bool after = false;
        const IntRect cut{layerRect.left - lw / 2, layerRect.top - lh / 2, layerRect.right - lw / 2,
                          layerRect.bottom - lh / 2};
        for (TObj* other : PlacedOnCurrentPage(board)) {
            if (other == &target) continue;
            if (other == &part) {
                after = true;
                continue;
            }
            if (!after || other->Kind == KindRecording || other->Kind == KindSound) continue;
            TObjMatrix m;
            const IntRect common =
                Intersect(other->GetTransformedBounds(&board, sx, sy, &m), Intersect(partBounds, cut));
            if (!common.IsEmpty() &&
                PartPixelsInLayerRect(region, lw, lh, common, *other, m, nullptr) == CoverageWhole)
                riders.push_back(other);
        }
    }
    // The originals stay where they are until the end of the method, because the copies take their
    // placement from them.
    for (TObj* rider : riders) {
        TObj& copy = *new TObj(&target, *rider, true, 0x8000);
        SetDragMode(copy, 0);
        ReparentKeepPlacement(copy, *rider);
        if (&target == &part) ChangeHub().NotifyObjReplaced(nullptr, &copy, -1, nullptr);
    }

    bool any = false;
    for (std::int32_t y = layerRect.top; y < layerRect.bottom && !any; ++y)
        for (std::int32_t x = layerRect.left; x < layerRect.right; ++x) {
            const std::int64_t i = std::int64_t{y} * lw + x;
            if (region[i] != kRegionOutside && IsDrawn(LayerPixels[i])) {
                any = true;
                break;
            }
        }
    if (any) {
        SnapshotLayer();
        std::unique_ptr<TImg> ink =
            TakeDrawnPixels(LayerPixels, LayerPixels + FlagPlaneOffset, lw, lh, region, layerRect, move);
        if (ink) {
            if (move) LayerDirty = true;
            const IntRect box = ink->OpaqueBounds();
            std::unique_ptr<TImg> cropped = CopyImageRect(*ink, box);
            TImg picture(cropped->Width, cropped->Height);
            cropped->DrawOnto(picture, picture.PlaceRect, 255);
            TObj& child = NewImagePart(target, "Image", picture);
            SetDragMode(child, 0);
            // The drawing stays where it was on the page, whatever the target's turn and scale.
            if (!board.Parent) {
                // These corners are in the board's own frame, which is the one FitToCorners
                // measures in while the board has no parent. In a layer 800 wide at scale 2,
                // column 500 gives (500 - 400) / 2 = 50.
                TCorners want{};
                const double l = (box.left - lw / 2) / sx, t = (box.top - lh / 2) / sy;
                const double r = (box.right - lw / 2) / sx, b = (box.bottom - lh / 2) / sy;
                const double xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
                std::copy(xs, xs + 4, want.x);
                std::copy(ys, ys + 4, want.y);
                FitToCorners(child, want);
            }
            ReportLayerDrawn(nullptr, board.CurPage, nullptr, 1);
            ChangeHub().NotifyObjReplaced(nullptr, &child, -1, nullptr);
            TObj::SetDirtyFlags(part, static_cast<std::uint8_t>(part.DirtyFlags | 0x73));
        }
    }
    if (move)
        for (TObj* rider : riders)
            if (rider->Parent) rider->RemoveFromParent(rider->Parent->CurPage, nullptr);
    return target.StoreChildrenIntoPage(target.CurPage);
}

// The copy already hangs in its new parent; its scale, angle and position are fitted to the
// corners of source, which must therefore still be in its old place.
void TQzExeDM::ReparentKeepPlacement(TObj& copy, TObj& source) {
    if (copy.Parent) FitToCorners(copy, CornersOnBoard(source));
}

// Gives part a new page 0 with a picture of the page behind it, mixed with the pen's colour inside
// the region. A tool without a pen slot counts as the hide kind with size 0 and colour 0. kx and
// ky are layer pixels per cover pixel; rx and ry are the scale of the renders.
TObj* TQzExeDM::MakeCoverCard(TObj& part, const std::uint8_t* region, std::int32_t regionWidth,
                              std::int32_t regionHeight, double kx, double ky, const IntRect& out, double rx,
                              double ry, bool keepAll) {
    if (!Board) return &part;
    TObj& board = *Board;
    std::int32_t kind = PenKindHide, size = 0, options = 0;
    std::uint32_t colour = 0;
    if (IsPenSlot(ActiveTool)) {
        const auto slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
        kind = PenKind[slot];
        size = PenSize[slot];
        colour = PenColour[slot] & 0xFFFFFFu;
        options = PenOptions[slot];
    }
    if (!IsImageKind(part.Kind)) part.ChangeKind(KindImage, nullptr);
    std::vector<std::pair<TObj*, std::int32_t>> hidden;
    // Each hide needs its restore before the next one: a part hidden twice would have 0 saved as
    // its alpha and stay invisible.
    const auto hide = [&](auto&& which) {
        for (TObj* p : PlacedOnCurrentPage(board))
            if (p != &part && which(*p)) {
                hidden.emplace_back(p, p->Alpha);
                p->Alpha = 0;
            }
    };
    const auto restore = [&] {
        for (auto& [p, alpha] : hidden) p->Alpha = alpha;
        hidden.clear();
    };
    std::unique_ptr<TImg> tint;
    // The alpha of this picture tells where the transparent pen may tint. Without keepAll, parts
    // with drag mode 0 or above 5 are left out of it.
    if (kind == PenKindTransparent && size != 0) {
        if (!keepAll) hide([](const TObj& p) { return DragModeOf(p) == 0 || DragModeOf(p) > 5; });
        tint = std::make_unique<TImg>(out);
        board.RenderTreeSkipping(&board, *tint, board.PagePos, rx, ry);
        restore();
    }
    // The background leaves out movable parts that aren't Local, or with keepAll also the fixed
    // ones. The page snapshot and the render both have to happen before restore.
    hide([&](const TObj& p) { return !p.Local && (keepAll || IsMovable(p)); });
    BoardWindowModes().MakePageSnapshot();
    TImg back(out);
    back.Fill(0xFF000000u | DocumentBackground(board));
    board.RenderPartsOnly(&board, back, rx, ry);
    restore();

    part.InsertPage(0, "", part.NewPageId());
    TImg cover(out);
    // The region is read by layer position, so it must have the layer's size. Otherwise the cover
    // is a plain sheet of the pen's colour.
    if (region && regionWidth == LayerWidth && regionHeight == LayerHeight && board.Width > 0 &&
        board.Height > 0) {
        const IntRect box = part.GetBoundsRect(&board, 1.0, nullptr);
        // Board units from the centre become layer pixels: a left edge at -50 on a board 400 wide,
        // in a layer 800 wide, gives -100 + 400 = 300. With kx at 2, cover column 10 reads layer
        // column 320.
        const double l0 = static_cast<double>(LayerWidth) * box.left / board.Width + LayerWidth / 2;
        const double t0 = static_cast<double>(LayerHeight) * box.top / board.Height + LayerHeight / 2;
        const std::int32_t k = CoverOpacity(size);
        for (std::int32_t y = 0; y < cover.Height; ++y)
            for (std::int32_t x = 0; x < cover.Width; ++x) {
                const auto row = static_cast<std::int32_t>(y * ky + t0),
                           col = static_cast<std::int32_t>(x * kx + l0);
                if (row < 0 || col < 0 || row >= LayerHeight || col >= LayerWidth) continue;
                if (IsOutsideRegion(region[std::int64_t{row} * LayerWidth + col])) continue;
                const std::uint32_t bg = back.Row(y)[x];
                // w is the weight of the pen colour out of 255. The hide pen takes the opacity as
                // it is; the transparent pen scales it by the alpha found, so empty places stay
                // untinted.
                std::uint32_t w = 0;
                if (kind == PenKindTransparent)
                    w = k == 0 ? 0
                               : ((tint ? tint->Row(y)[x] : bg) >> 24) * static_cast<std::uint32_t>(k) / 255;
                else
                    w = static_cast<std::uint32_t>(k);
                // The channels are mixed one by one: 200 under colour 0 with w at 128 gives 200 *
                // 127 / 255, cut down to 99.
                std::uint32_t px = 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const std::uint32_t b = (bg >> shift) & 0xFFu, c = (colour >> shift) & 0xFFu;
                    px |= ((b * (255 - w) + w * c) / 255) << shift;
                }
                cover.Row(y)[x] = w == 0 ? (bg | 0xFF000000u) : px;
            }
    } else {
        cover.Fill(0xFF000000u | colour);
    }
    if ((kind == PenKindHide || kind == PenKindTransparent) && part.KindData)
        part.KindData->SetPageImage(0, cover, nullptr);
    part.SetPageTime(0, 1000);
    part.SetPageTime(1, 1000);
    part.Settings.AutoZeroPage() = 1;
    TObj::ConfigurePageControls(part, true, false, nullptr);
    part.SetMouseParentMode(0, nullptr);
    if (part.PagePos != 0) part.SetPagePos(0);
    part.Settings.AnimModeCode() = (options & 0x04) ? 3 : 1;
    TObj::SetDirtyFlags(part, static_cast<std::uint8_t>(part.DirtyFlags | 0x73));
    return &part;
}

// Draws part into a page's layer as ink and leaves part itself in place; a negative page means the
// current one. Returns false when there is no layer, when part lies off it or when the render
// shows no visible pixel.
bool TQzExeDM::BurnPartIntoLayer(TObj& part, std::int32_t backgroundFlags, std::int32_t page) {
    if (!Board || Board->Width <= 0 || Board->Height <= 0) return false;
    std::uint8_t* pixels = nullptr;
    std::uint8_t* flags = nullptr;
    std::int32_t w = 0, h = 0;
    TQzDrawDataCache* entry = nullptr;
    if (page < 0 || page == Board->CurPage) {
        if (!LayerPixels) SelectPageLayer();
        page = Board->CurPage;
        pixels = LayerPixels;
        flags = LayerPixels ? LayerPixels + FlagPlaneOffset : nullptr;
        w = LayerWidth;
        h = LayerHeight;
    } else if ((entry = FindOrLoadLayer(page)) != nullptr) {
        pixels = entry->LayerPixels();
        flags = entry->FlagPlane();
        w = entry->Width;
        h = entry->Height;
    }
    if (!pixels || w <= 0 || h <= 0) return false;
    const double sx = static_cast<double>(w) / Board->Width, sy = static_cast<double>(h) / Board->Height;
    LayerDirty = true;
    // The layer as a rectangle round the board's centre; w - w / 2 keeps odd sizes whole, so 5
    // runs from -2 to 3. Clipping to it keeps the pixel indexes below in range.
    const IntRect layer{-(w / 2), -(h / 2), w - w / 2, h - h / 2};
    const IntRect r = Intersect(layer, part.GetBoundsWithChildren(Board, sx, sy, false, false));
    if (r.IsEmpty()) return false;
    TImg drawn(r);
    part.RenderTreeSkipping(Board, drawn, part.PagePos, sx, sy);
    if (backgroundFlags != 0) drawn.RemoveBackground(backgroundFlags, DocumentBackground(*Board));
    IntRect box{w, h, -1, -1};
    for (std::int32_t j = 0; j < drawn.Height; ++j) {
        const std::uint32_t* row = drawn.Row(j);
        const std::int32_t y = r.top + j - layer.top;
        for (std::int32_t i = 0; i < drawn.Width; ++i) {
            if ((row[i] >> 24) == 0) continue;
            const std::int32_t x = r.left + i - layer.left;
            const std::int64_t at = std::int64_t{y} * w + x;
            pixels[at] = BurnPixelIntoLayer(pixels[at], row[i]);
            if (flags) flags[at] = 1;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    }
    if (box.right < box.left) return false;
    if (entry) entry->Dirty = true;
    const auto toViewX = [&](std::int64_t x) { return static_cast<std::int32_t>(x * ViewWidth / w); };
    const auto toViewY = [&](std::int64_t y) { return static_cast<std::int32_t>(y * ViewHeight / h); };
    // The divisions round down and the box is inclusive, so the view rectangle is widened: columns
    // 101 to 200 of a layer 1600 wide, in a view 800 wide, become 49 to 102.
    BoardRectToView(toViewX(box.left) - 1, toViewY(box.top) - 1, toViewX(box.right) + 2, toViewY(box.bottom) + 2,
                    true);
    ChangeHub().NotifyLayerDrawn(page, nullptr, nullptr, 1);
    return true;
}

}  // namespace tallisk
