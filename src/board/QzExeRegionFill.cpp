// Releases that fill regions of the layer: the bucket pen's tap (a fill of the area under it, or
// a figure's fill), the bucket pen's lasso (a filled loop, box or line), and the closed stroke of
// a line pen at its region size.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/FigureParts.h"
#include "board/LayerOps.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/TimeOfDay.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// The gap between press and release, squared in d2, must be under 48 pixels and under half the
// diagonal of the gesture's box. A 30 by 40 box has a diagonal of 50, so its gap must be below 25
// (d2 < 625).
bool IsClosedLoop(std::int64_t d2, const IntRect& gesture) {
    const std::int64_t w = gesture.Width(), h = gesture.Height();
    return d2 < 2304 && 4 * d2 < w * w + h * h;
}

// Climbs the Parent chain to the ancestor lying directly on the board; null comes back for a null
// part or a chain that never reaches the board.
TObj* TopLevelPart(TObj* part, const TObj* board) {
    while (part && part->Parent && part->Parent != board) part = part->Parent;
    return part && part->Parent == board ? part : nullptr;
}

}  // namespace

// Positions are scaled from view to layer size and rounded to nearest: with a view 1000 wide and a
// layer 2000 wide, 10.3 becomes 20.6, then 21. lx and ly are written even when the result is
// false, so test it before indexing with them.
bool TQzExeDM::WindowToLayer(double x, double y, std::int32_t& lx, std::int32_t& ly) const {
    double vx = 0, vy = 0;
    ViewToBoard(x, y, vx, vy);
    const double vw = std::max(ViewWidth, 1), vh = std::max(ViewHeight, 1);
    lx = TruncInt(std::floor(vx * LayerWidth / vw + 0.5));
    ly = TruncInt(std::floor(vy * LayerHeight / vh + 0.5));
    return LayerPixels && lx >= 0 && ly >= 0 && lx < LayerWidth && ly < LayerHeight;
}

// Undoes the zoom first, then scales to layer pixels, truncating both times. With ViewRect from
// 250 to 750, a view of 1000 and a layer of 2000, a left edge of 100 becomes 300, then 600. The
// result is not clipped to the layer.
IntRect TQzExeDM::WindowToLayerRect(const IntRect& window) const {
    IntRect r = window;
    if (IsZoomed()) {
        const std::int64_t zw = ViewRect.Width(), zh = ViewRect.Height();
        r = {static_cast<std::int32_t>(ViewRect.left + r.left * zw / ViewWidth),
             static_cast<std::int32_t>(ViewRect.top + r.top * zh / ViewHeight),
             static_cast<std::int32_t>(ViewRect.left + r.right * zw / ViewWidth),
             static_cast<std::int32_t>(ViewRect.top + r.bottom * zh / ViewHeight)};
    }
    return {static_cast<std::int32_t>(std::int64_t{r.left} * LayerWidth / std::max(ViewWidth, 1)),
            static_cast<std::int32_t>(std::int64_t{r.top} * LayerHeight / std::max(ViewHeight, 1)),
            static_cast<std::int32_t>(std::int64_t{r.right} * LayerWidth / std::max(ViewWidth, 1)),
            static_cast<std::int32_t>(std::int64_t{r.bottom} * LayerHeight / std::max(ViewHeight, 1))};
}

// The margin is 8 layer pixels in view pixels plus 2, enlarged by the whole zoom factor: a 1000
// view on a 2000 layer gives 6, and at double zoom 6 + 2 * 6 = 18. The caller's rectangle itself
// grows.
void TQzExeDM::InvalidateWithPenMargin(IntRect& rect) {
    if (LayerWidth <= 0 || LayerHeight <= 0 || !ViewImage) return;
    std::int32_t dx = TruncInt(ViewWidth * 8.0 / LayerWidth + 2);
    std::int32_t dy = TruncInt(ViewHeight * 8.0 / LayerHeight + 2);
    if (IsZoomed() && ViewRect.Width() > 0 && ViewRect.Height() > 0) {
        const std::int32_t a = static_cast<std::int32_t>(ViewImage->Width / ViewRect.Width());
        dx += dx * a;
        dy += dy * a;
    }
    rect = InflateRect(rect, dx, dy);
    InvalidateBoardRect(rect);
}

// The flood writes into the plane, so the outline in it serves one fill only.
void TQzExeDM::FillClosedLoop(std::uint8_t* plane, bool blend, std::int32_t weight) {
    if (!plane || !LayerPixels) return;
    // The outside is flooded from the corner away from the loop; every other cell is the inside.
    const std::int32_t cx = GestureRect.left < 1 ? LayerWidth - 1 : 0;
    // A loop touching the top or left edge could cover a seed corner there, so the opposite side
    // is taken.
    const std::int32_t cy = GestureRect.top < 1 ? LayerHeight - 1 : 0;
    MaskFillSpan(plane, cx, cy);
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    for (std::int64_t i = 0; i < std::int64_t{LayerWidth} * LayerHeight; ++i) {
        if ((plane[i] & 3) == 3) continue;
        std::uint8_t b = TipByte & 0xFF;
        if (blend) {
            if (StrokeBlendMask && StrokeBlendMask[static_cast<std::size_t>(i)]) continue;
            b = BlendLayerPixel(LayerPixels[i], static_cast<std::uint8_t>(TipBlendByte), weight);
        }
        // Cells that already hold the byte are not flagged as changed.
        if (LayerPixels[i] == b) continue;
        LayerPixels[i] = b;
        flags[i] = 1;
    }
    LayerDirty = true;
}

void TQzExeDM::FinishLineRegion() {
    SaveStrokeDiff(true);
    // RegionBuffer may be null: nothing is filled then, but the rectangle is still repainted and
    // reported.
    FillClosedLoop(RegionBuffer.get(), true, CurrentPenKind() == PenKindLine ? 3 : 1);
    IntRect r = GestureRect;
    InvalidateWithPenMargin(r);
    ReportLayerDrawn(&r, Board ? Board->CurPage : 0, nullptr, 1);
    RegionBuffer.reset();
}

// Sorts the release into tap, closed loop, straight line or box, in that order of precedence. A
// tap returns early; the others change the layer, report the drawn rectangle and then choose a
// mini panel.
void TQzExeDM::FinishBucketStroke(std::int64_t d2, std::int32_t now) {
    TBoardWindowServices& window = BoardWindowServices();
    const std::size_t slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
    const bool translucent = PenSize[slot] & 1;
    TipByte = ColorToLayerPixel(PenColour[slot]);
    if (translucent) {
        // Keeps the low six bits and sets the top two to 01, so 197 becomes 5 + 64 = 69.
        TipByte = (TipByte & 0x3F) + 64;
        PressPenColour = (PressPenColour & 0xFFFFFFu) | 0x54000000u;
    }
    const bool closed = IsClosedLoop(d2, GestureRect);
    // The tolerance grows with the length: a gap of 100 pixels allows 28. The test reads
    // PreviewPlane, so it must come before the resets below.
    const bool straight =
        !closed &&
        IsStraightLasso(PreviewPlane.get(), std::trunc(std::sqrt(static_cast<double>(d2)) * 0.2 + 8));
    const bool tap = !MovedBeyondTap && MsBetween(now, PressTime) <= TapMs;
    DragState = DragNone;
    if (tap) {
        PreviewPlane.reset();
        // On a closed figure over blank paper the figure takes the colour instead.
        const TBoardViewTransform view = window.ViewTransform();
        const double cx = (GestureRect.left + GestureRect.right) / 2.0;
        const double cy = (GestureRect.top + GestureRect.bottom) / 2.0;
        TObj* under = MainWindowServices().PartAtPoint(cx + view.OriginX, cy + view.OriginY, false);
        std::int32_t lx = 0, ly = 0;
        const bool inside = WindowToLayer(cx, cy, lx, ly);
        // The test of inside comes first because the index is valid only then; a point off the
        // layer counts as blank.
        const bool blank = !inside || !IsDrawn(LayerPixels[std::int64_t{ly} * LayerWidth + lx]);
        if (under && under->Kind == KindDraw && FigureParts().PointCount(*under) >= 3 && blank) {
            FigureParts().SetFillColor(*under, PressPenColour);
            return;
        }
        FillAtRelease(translucent);
        return;
    }

    if (closed) {
        FillClosedLoop(PreviewPlane.get(), false, 0);
        PreviewPlane.reset();
    } else {
        PreviewPlane.reset();
        LayerDirty = true;
        if (WorkPlane)
            std::memset(WorkPlane.get(), 0, static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight));
        StrokeDiameter = 5;
        TipBox = 7;
        // The squares belong to 5, 4 and 4.5. DrawSnappedLine passes coordinates in half layer
        // pixels, where a diameter of 5 pixels has a radius of 5.
        TipRadiusSq = 25;
        TipInnerSq = 16;
        TipMidSq = 20.25;
        TipBlendByte = (TipByte & 0x3F) + 64;
        if (straight) {
            DrawSnappedLine(d2);
        } else {
            // An L-shaped or curved open lasso fills its box.
            const IntRect r = ClipToPlane(WindowToLayerRect(GestureRect), LayerWidth, LayerHeight);
            std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    const std::int64_t i = std::int64_t{y} * LayerWidth + x;
                    LayerPixels[i] = static_cast<std::uint8_t>(TipByte);
                    flags[i] = 1;
                    if (WorkPlane) WorkPlane[static_cast<std::size_t>(i)] = 192;
                }
            }
        }
    }
    // Read only now because DrawSnappedLine may have widened GestureRect; the copy keeps the
    // margin out of the member.
    IntRect r = GestureRect;
    InvalidateWithPenMargin(r);
    ReportLayerDrawn(&r, Board ? Board->CurPage : 0, nullptr, 1);

    if (straight) {
        std::int32_t zone = 0, px = 0, py = 0;
        window.PointerClientPoint(px, py);
        TObj* part = TopLevelPart(window.HitTestParts(px, py, zone), Board);
        TObj* atPress =
            TopLevelPart(window.HitTestParts(TruncInt(PointerX), TruncInt(PointerY), zone), Board);
        // A line opens the panel only when it ends on another top-level part than the one it
        // started on.
        if (part && part != atPress) {
            MenuPart = part;
            ShowMiniPanel(4, TruncInt(LastPointX), TruncInt(LastPointY));
        }
    } else if (MovedBeyondTap) {
        MenuPart = nullptr;
        ShowMiniPanel(4, TruncInt(LastPointX), TruncInt(LastPointY));
    } else {
        ShowMiniPanel(3, TruncInt(LastPointX), TruncInt(LastPointY));
    }
}

void TQzExeDM::DrawSnappedLine(std::int64_t d2) {
    const double dx = LastPointX - PointerX, dy = LastPointY - PointerY;
    const double pi = std::acos(-1.0);
    double a = std::atan2(dy, dx);
    // Rounds the angle to steps of 10 degrees; the added full turn keeps n positive. A slope of 4
    // degrees gives n = 36, a multiple of 9, and snaps to 0; 10 degrees gives 37 and stays as
    // drawn.
    const std::int64_t n = static_cast<std::int64_t>(std::floor((a + 2 * pi) * 18 / pi + 0.5));
    // Within 5 degrees of an axis the line is exactly horizontal or vertical.
    if (n % 9 == 0) a = static_cast<double>(n % 36) * pi / 18;
    const double length = std::sqrt(static_cast<double>(d2));
    const double ex = PointerX + length * std::cos(a), ey = PointerY + length * std::sin(a);
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    ViewToBoard(ex, ey, bx0, by0);
    ViewToBoard(PointerX, PointerY, bx1, by1);
    const double sx = 2.0 * LayerWidth / std::max(ViewWidth, 1),
                 sy = 2.0 * LayerHeight / std::max(ViewHeight, 1);
    SegmentWidths = {0, 0};
    StrokeSegment(TruncInt(bx0 * sx), TruncInt(by0 * sy), TruncInt(bx1 * sx), TruncInt(by1 * sy));
    // The turned end can lie outside the gesture, and right and bottom are exclusive, hence the +
    // 1.
    GestureRect = UnionRect(
        GestureRect, IntRect{TruncInt(std::min(ex, PointerX)), TruncInt(std::min(ey, PointerY)),
                             TruncInt(std::max(ex, PointerX)) + 1, TruncInt(std::max(ey, PointerY)) + 1});
}

void TQzExeDM::FillAtRelease(bool translucent) {
    if (!LayerPixels || !ViewImage || !Board) return;
    std::int32_t lx = 0, ly = 0;
    const bool inside = WindowToLayer(LastPointX, LastPointY, lx, ly);
    const std::uint8_t at = inside ? LayerPixels[std::int64_t{ly} * LayerWidth + lx] : 0;
    // A zoomed view shows only part of the page: the colours come from the whole page at 1:1.
    std::unique_ptr<TImg> page;
    if (IsZoomed() && Board->Width > 0 && Board->Height > 0) {
        page = std::make_unique<TImg>(ViewWidth, ViewHeight);
        const std::uint32_t background =
            Board->PFile ? 0xFF000000u | (Board->PFile->Header.BackgroundColor() & 0xFFFFFFu) : 0xFFFFFFFFu;
        page->Fill(background);
        const bool kept = NoLayerDraw;
        // The previous value is put back after the rendering, so a caller that had already set it
        // keeps it.
        NoLayerDraw = true;
        Board->RenderPage(Board, *page, Board->CurPage, static_cast<double>(ViewWidth) / Board->Width,
                          static_cast<double>(ViewHeight) / Board->Height);
        NoLayerDraw = kept;
        // FillPicture only borrows the local page and must be cleared before this method returns.
        FillPicture = page.get();
    }
    std::uint32_t reference = inside ? VisibleColourAt(lx, ly) : PressPenColour;
    if (translucent && inside && at == (TipByte & 0xFF)) PressPenColour = reference;
    // Over ink the comparison uses the ink's own colour, not the one seen through it.
    if (inside && IsDrawn(at)) reference = LayerPixelToArgb(at);
    std::uint8_t fill = static_cast<std::uint8_t>(TipByte);
    // The bucket's own colour again takes it away; white fills white where it is not yet.
    if (SimilarColour(PressPenColour, reference)) fill = fill == 255 && at != 255 ? 255 : 0;
    BucketFill(LastPointX, LastPointY, fill, reference, !translucent);
    FillPicture = nullptr;
}

}  // namespace tallisk
