// The board view: the main window's picture of the parts (ViewImage) with the current page's
// layer, the grid and the stroke preview composed over it, rendered rectangle by rectangle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "imaging/Image.h"
#include "parts/ObjHitTest.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// The zoom mapping from window pixels to layer pixels in 1/32768 of a layer pixel.
struct ZoomMap {
    // 32768 stands for one whole layer pixel per window pixel; the offsets are in whole layer
    // pixels.
    std::int64_t stepX = 32768, stepY = 32768;
    std::int64_t offX = 0, offY = 0;

    // A step of 16384 is half a layer pixel, so x = 5 gives 81920 >> 15 = 2, plus the offset.
    std::int64_t Column(std::int64_t x) const { return ((x * stepX) >> 15) + offX; }
    std::int64_t Row(std::int64_t y) const { return ((y * stepY) >> 15) + offY; }
    // Takes the 15 bits below the whole pixel and reduces them to 0..255. With a step of 49152, v
    // = 1 leaves 16384, which gives 128, halfway to the next pixel.
    static std::int64_t Fraction(std::int64_t v, std::int64_t step) { return ((v * step) & 0x7FFF) >> 7; }
};

// The step joins two ratios, layer to view and zoom rectangle to view. A layer of 2000, a view of
// 1000 and a zoom rectangle 500 wide starting at 250 give a step of 32768 and an offset of 500.
// The max calls keep a view of size 0 from dividing by zero.
ZoomMap MakeZoomMap(const IntRect& zoom, std::int32_t viewWidth, std::int32_t viewHeight,
                    std::int32_t layerWidth, std::int32_t layerHeight) {
    ZoomMap m;
    const double vw = std::max(viewWidth, 1), vh = std::max(viewHeight, 1);
    m.stepX = static_cast<std::int64_t>(
        std::floor(layerWidth * 32768.0 * static_cast<double>(zoom.Width()) / (vw * vw) + 0.5));
    m.stepY = static_cast<std::int64_t>(
        std::floor(layerHeight * 32768.0 * static_cast<double>(zoom.Height()) / (vh * vh) + 0.5));
    m.offX = std::int64_t{zoom.left} * layerWidth / std::max(viewWidth, 1);
    m.offY = std::int64_t{zoom.top} * layerHeight / std::max(viewHeight, 1);
    return m;
}

// Puts a colour of alpha a (0..256) over an image pixel.
void PutOver(std::uint32_t& pixel, std::int64_t a, std::int64_t r, std::int64_t g, std::int64_t b) {
    if (a <= 0) return;
    const auto pack = [](std::int64_t v) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255));
    };
    if (a >= 255) {
        pixel = 0xFF000000u | pack(r) << 16 | pack(g) << 8 | pack(b);
        return;
    }
    // An empty pixel takes the colour unmixed, because its own colour bytes would otherwise tint
    // the result.
    const std::uint32_t old = pixel >> 24;
    if (old == 0) {
        pixel = pack(a) << 24 | pack(r) << 16 | pack(g) << 8 | pack(b);
        return;
    }
    // The weights a and 256 - a add up to 256, hence the shift by 8: 200 at alpha 128 over 100
    // gives 150.
    const auto mix = [&](std::int64_t n, int shift) {
        return pack((a * n + (256 - a) * ((pixel >> shift) & 0xFF)) >> 8) << shift;
    };
    // The pixel never becomes more transparent than it was.
    pixel = std::max<std::uint32_t>(pack(a), old) << 24 | mix(r, 16) | mix(g, 8) | mix(b, 0);
}

// Blends a grid line colour at alpha f over a pixel of alpha g.
void BlendGridPixel(std::uint32_t& pixel, std::uint32_t colour, std::uint32_t f) {
    const std::uint32_t g = pixel >> 24;
    // Both alphas being 0 would divide by zero below.
    if (f + g == 0) return;
    std::uint32_t out = std::max(f, g) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t o = (pixel >> shift) & 0xFF;
        const std::uint32_t n = (colour >> shift) & 0xFF;
        // Each colour counts by its alpha: black at 60 over white at 180 gives 255 * 180 / 240 =
        // 191.
        out |= ((o * g + n * f) / (f + g)) << shift;
    }
    pixel = out;
}

}  // namespace

// Window pixels per view pixel along x: 1000 pixels showing 500 give 2. Without a picture or with
// an empty ViewRect it is 1.0, never 0, so DrawGrid can divide by it.
double TQzExeDM::ZoomScaleX() const {
    if (!ViewImage || ViewRect.Width() <= 0) return 1.0;
    return static_cast<double>(ViewImage->Width) / static_cast<double>(ViewRect.Width());
}

double TQzExeDM::ZoomScaleY() const {
    if (!ViewImage || ViewRect.Height() <= 0) return 1.0;
    return static_cast<double>(ViewImage->Height) / static_cast<double>(ViewRect.Height());
}

// Nothing is drawn here. The clipped rectangle joins the one already waiting, and a repaint is
// requested; RenderPending or PresentStrokeNow draws it later.
void TQzExeDM::InvalidateBoardRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom) {
    if (!ViewImage) return;
    const IntRect r = Intersect(IntRect{left, top, right, bottom}, ViewImage->PlaceRect);
    if (r.IsEmpty()) return;
    // RenderRect has a meaning only while RenderRequested is set, so a first request replaces the
    // old value instead of joining it.
    RenderRect = RenderRequested ? UnionRect(RenderRect, r) : r;
    RenderRequested = true;
    BoardWindowServices().RequestRepaint();
}

IntRect TQzExeDM::BoardRectToView(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom, bool markLayer) {
    IntRect r{left, top, right, bottom};
    if (IsZoomed() && ViewRect.Width() > 0 && ViewRect.Height() > 0) {
        const std::int64_t w = ViewImage->Width, h = ViewImage->Height;
        const auto mapX = [&](std::int64_t x) {
            return static_cast<std::int32_t>(w * (x - ViewRect.left) / ViewRect.Width());
        };
        const auto mapY = [&](std::int64_t y) {
            return static_cast<std::int32_t>(h * (y - ViewRect.top) / ViewRect.Height());
        };
        // One pixel more on each side makes up for the truncating divisions.
        r = InflateRect({mapX(left), mapY(top), mapX(right), mapY(bottom)}, 1, 1);
    }
    // With markLayer the call also marks the layer as changed and queues the area; without it this
    // is a plain conversion.
    if (markLayer) {
        LayerDirty = true;
        InvalidateBoardRect(r);
    }
    return r;
}

// Copies from the source and leaves it unchanged, unlike TakeViewImage.
void TQzExeDM::UpdateViewImage(const TImg* source, std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom, std::int32_t viewWidth, std::int32_t viewHeight) {
    PlaceViewImage(source, nullptr, {left, top, right, bottom}, viewWidth, viewHeight);
}

// The source may give up its pixels: when it covers the whole view at the same size, the buffers
// are swapped and it is left holding the view's former picture.
void TQzExeDM::TakeViewImage(TImg& source, const IntRect& rect, std::int32_t viewWidth,
                             std::int32_t viewHeight) {
    PlaceViewImage(&source, &source, rect, viewWidth, viewHeight);
}

// Brings new part pixels into ViewImage and queues the area for drawing. A changed view size first
// saves and reselects the layer, carries the zoom over and replaces ViewImage; only then are the
// pixels placed, by swap or by copy.
void TQzExeDM::PlaceViewImage(const TImg* source, TImg* taken, const IntRect& asked, std::int32_t viewWidth,
                              std::int32_t viewHeight) {
    if (!BoardWindowServices().ShowsBoard()) return;
    // During a render the picture must not change, so only the area is queued; the pixels passed
    // in are not taken.
    if (RenderDepth != 0) {
        InvalidateBoardRect(asked);
        return;
    }
    ++RenderDepth;
    if (viewWidth > 0 && viewHeight > 0 && (viewWidth != ViewWidth || viewHeight != ViewHeight)) {
        DragState = DragNone;
        // The old size and the zoom state are read before ViewWidth and ViewHeight are
        // overwritten, since the scaling below needs them.
        const std::int32_t oldWidth = std::max(ViewWidth, 1), oldHeight = std::max(ViewHeight, 1);
        const bool zoomed = IsZoomed();
        ViewWidth = viewWidth;
        ViewHeight = viewHeight;
        // The current layer is saved before SelectPageLayer turns to the layer for the new size.
        SaveCurrentLayer();
        SelectPageLayer();
        if (zoomed) {
            // Each edge scales with the window: going from 1000 to 1200 wide moves a left edge of
            // 250 to 300.
            ViewRect = {static_cast<std::int32_t>(std::int64_t{ViewRect.left} * viewWidth / oldWidth),
                        static_cast<std::int32_t>(std::int64_t{ViewRect.top} * viewHeight / oldHeight),
                        static_cast<std::int32_t>(std::int64_t{ViewRect.right} * viewWidth / oldWidth),
                        static_cast<std::int32_t>(std::int64_t{ViewRect.bottom} * viewHeight / oldHeight)};
        } else {
            ViewRect = {0, 0, viewWidth, viewHeight};
        }
        // The hub measures both rectangles against the new size: the old zoom goes as the view
        // carried it over, so that a new window size is no zoom of its own.
        const IntRect carried = ViewRect;
        ViewImage = std::make_unique<TImg>(IntRect{0, 0, viewWidth, viewHeight});
        OverlayFlag = false;
        // Clipped only after the unclipped rectangle was kept in carried, as the hub gets both.
        ViewRect = Intersect(ViewRect, ViewImage->PlaceRect);
        LayoutToolButtons();
        SnapshotLayer();
        ChangeHub().NotifyViewChanged(ViewRect, viewWidth, viewHeight, nullptr, carried);
    }
    const IntRect r = Intersect(asked, ViewImage->PlaceRect);
    // This early exit must release RenderDepth itself; a request that came in meanwhile still
    // needs its repaint.
    if (r.IsEmpty()) {
        --RenderDepth;
        if (RenderRequested) BoardWindowServices().RequestRepaint();
        return;
    }
    // Swapping replaces every pixel at once, so it is allowed only when the request covers the
    // whole view and both pictures have the same size.
    if (taken && taken->HasBuffer() && ViewImage->HasBuffer() && asked == ViewImage->PlaceRect &&
        taken->Width == ViewImage->Width && taken->Height == ViewImage->Height) {
        std::swap(taken->Pixels, ViewImage->Pixels);
    } else if (source && source->HasBuffer()) {
        // The source holds exactly the asked rectangle, from its top-left corner.
        const std::int64_t dx = r.left - asked.left;
        const std::int64_t dy = r.top - asked.top;
        // The copy is limited by the source's width too. If asked starts at -10 and r at 0, dx is
        // 10 and a source 100 wide gives at most 90 columns.
        const std::int64_t n = std::min<std::int64_t>(r.Width(), source->Width - dx);
        for (std::int32_t y = r.top; y < r.bottom && y - asked.top < source->Height; ++y) {
            if (n <= 0) break;
            std::memcpy(ViewImage->Row(y) + r.left,
                        source->Row(static_cast<std::int32_t>(dy + (y - r.top))) + dx,
                        static_cast<std::size_t>(n) * 4);
        }
    }
    // Released before the invalidation, so that the queued frame can be drawn.
    --RenderDepth;
    InvalidateBoardRect(r);
}

// Draws what InvalidateBoardRect has collected, in one frame.
void TQzExeDM::RenderPending() {
    if (UndoRedoButtonsPending) InvalidateUndoRedoButtons();
    if (!RenderRequested) return;
    IntRect r = RenderRect;
    // Cleared before ServiceDuringWork, so that a flag found set afterwards means new requests;
    // their area joins the same frame.
    RenderRequested = false;
    ServiceDuringWork();
    if (RenderRequested) {
        r = UnionRect(r, RenderRect);
        RenderRequested = false;
    }
    RenderBoardRect(r.left, r.top, r.right, r.bottom, true);
}

// Draws the waiting area of a pen drag at once, outside the update cycle. True means that nothing
// is left waiting; false also covers the cases where nothing was drawn.
bool TQzExeDM::PresentStrokeNow() {
    if (!RenderRequested || RenderDepth != 0 || !IsPenDrag(DragState)) return false;
    const IntRect r = RenderRect;
    // The request flag is left to RenderBoardRect, which clears it because this frame covers
    // RenderRect.
    RenderBoardRect(r.left, r.top, r.right, r.bottom, false);
    // Buttons that changed with the segment are drawn in a frame of their own.
    if (UndoRedoButtonsPending) InvalidateUndoRedoButtons();
    return !RenderRequested;
}

// Composes one frame from the bottom up: parts and layer, display items, frames, grid and preview,
// then buttons, mini panel, players and keypad. RenderDepth is raised throughout, so requests made
// on the way are queued and asked for again at the end.
void TQzExeDM::RenderBoardRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                               bool fromUpdateCycle) {
    if (!Board || !ViewImage || !LayerPixels) return;
    const IntRect r = Intersect(IntRect{left, top, right, bottom}, ViewImage->PlaceRect);
    if (r.IsEmpty()) return;
    // A nested call only adds its area to the waiting one; the outer call requests the repaint
    // when it ends.
    if (RenderDepth != 0) {
        RenderRect = RenderRequested ? UnionRect(RenderRect, r) : r;
        RenderRequested = true;
        return;
    }
    ++RenderDepth;
    if (ButtonImagesStale) {
        ButtonImagesStale = false;
        BuildToolButtonImages();
        DrawPageNumberButton();
        NextPageButtonState += 100;
    } else if (UndoRedoImagesStale) {
        BuildUndoRedoButtonImages();
    }
    UpdateNextPageButton();
    // Paired with the ResumeMessagePump on the last line; no return may be added in between.
    if (!fromUpdateCycle) SuppressMessagePump();
    // Cleared only if this frame covers the whole waiting area, and before the drawing, so that
    // requests made during it survive.
    if (RenderRequested && RectInside(RenderRect, r)) RenderRequested = false;

    const double sx = ZoomScaleX();
    const double sy = ZoomScaleY();
    // A frame covering the whole view is drawn straight into the window's picture when the window
    // lends it: no window message may show or change that picture before the frame is presented.
    TImg* const lent = r == ViewImage->PlaceRect ? BoardWindowServices().FrameTarget(r) : nullptr;
    // The scratch image is a member and is reused from frame to frame; Reshape fits it to the
    // rectangle.
    if (!RenderScratch) RenderScratch = std::make_unique<TImg>(0, 0);
    TImg& image = lent ? *lent : *RenderScratch;
    if (!lent) image.Reshape(r);
    // Its destructor resumes the pump when the method ends, after a lent picture has been
    // presented.
    struct PumpHold {
        bool held;
        ~PumpHold() {
            if (held) ResumeMessagePump();
        }
    } hold{lent != nullptr};
    if (hold.held) SuppressMessagePump();
    if (image.HasBuffer()) {
        const double moved = DragPagePosNow - DragPagePos;
        // Sliding needs a swipe that has moved by at least a hundredth, a direction and a
        // neighbour page in HoverImage of the same size as the view; otherwise the ordinary frame
        // is drawn.
        const bool sliding = DragState == DragPageSwipe && std::fabs(moved) >= 0.01 &&
                             (PageDragState == 1 || PageDragState == 2) && HoverImage &&
                             HoverImage->Width == ViewImage->Width && HoverImage->Height == ViewImage->Height;
        if (sliding) {
            const std::int32_t width = ViewImage->Width;
            const std::int32_t shift = TruncInt(width * moved);
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                std::uint32_t* out = image.Row(y - r.top);
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    // The source column in the current page, shifted by the swipe. With a width of
                    // 1000 and moved = 0.25, x = 800 asks for column 1050, which is off the page.
                    const std::int64_t sxp = std::int64_t{x} + shift;
                    std::uint32_t p = 0;
                    if (sxp >= 0 && sxp < width) {
                        p = ViewImage->Row(y)[sxp];
                    } else {
                        // State 1 continues on the right, so column 1050 becomes 50 of the
                        // neighbour; state 2 continues on the left, so -150 becomes 850. Columns
                        // on neither page stay 0.
                        const std::int64_t hx = PageDragState == 1 ? sxp - width : sxp + width;
                        if (hx >= 0 && hx < width) p = HoverImage->Row(y)[hx];
                    }
                    out[x - r.left] = p;
                }
            }
        } else {
            // A few rows at a time, so that the layer goes over the parts' rows while they are
            // still in the cache.
            constexpr std::int32_t kBandRows = 8;
            for (std::int32_t first = r.top; first < r.bottom; first += kBandRows) {
                const std::int32_t end = std::min(first + kBandRows, r.bottom);
                for (std::int32_t y = first; y < end; ++y)
                    std::memcpy(image.Row(y - r.top), ViewImage->Row(y) + r.left,
                                static_cast<std::size_t>(r.Width()) * 4);
                // The rows of parts are already in the image, since the layer is blended over
                // them. NoLayerDraw leaves a picture of the parts alone.
                if (!NoLayerDraw) ComposeLayer(image, r, first, end);
            }
        }
        if (!sliding) DrawSnapshotFrame(image);
        BoardWindowServices().DrawDisplayItems(image, r);
        // Frames, grid and preview are placed for a page at rest, so a sliding page goes without
        // them.
        if (!sliding) {
            if (ToolTint != 0) DrawTintFrames(image);
            DrawFocusFrame(image);
            DrawConnectorPoints(image);
            DrawGrid(image, r, sx, sy);
            DrawPreview(image, r);
        }
        DrawButtonBar(image, r);
        DrawMiniPanel(image, r);
        ChangeHub().DrawPlayersInRect(image, r);
        // The keypad lies over everything, playing recordings included: its keys must stay visible.
        DrawKeypad(image, r);
        // This may queue new areas; the check after the drawing picks them up.
        if (fromUpdateCycle) ServiceDuringWork();
        // A lent picture only has to be shown. Otherwise PresentImageTaking is tried first, and
        // PresentImage follows if it returns false.
        if (lent)
            BoardWindowServices().PresentDrawnFrame(r);
        else if (!BoardWindowServices().PresentImageTaking(image, r))
            BoardWindowServices().PresentImage(image, r);
    }
    // Lowered before the repaint is requested, so that the next frame is not turned away as
    // nested.
    --RenderDepth;
    if (RenderRequested) BoardWindowServices().RequestRepaint();
    if (!fromUpdateCycle) ResumeMessagePump();
}

namespace {

// The frames and connectors are drawn in the board's view pixels; the image lies in the window's.
template <typename Draw>
void InBoardPixels(TImg& image, const TBoardViewTransform& view, Draw&& draw) {
    // No pixel moves: only PlaceRect is shifted by the view's origin while draw runs, then put
    // back. The drawing code can thus use board view coordinates on a window image.
    const std::int32_t dx = TruncInt(view.OriginX), dy = TruncInt(view.OriginY);
    const IntRect kept = image.PlaceRect;
    image.PlaceRect = {kept.left + dx, kept.top + dy, kept.right + dx, kept.bottom + dy};
    draw();
    image.PlaceRect = kept;
}

// A thin frame around the part as the view shows it.
void DrawThinFrame(TObj& part, TObj* board, TImg& image, const TBoardViewTransform& view, std::int32_t width) {
    TObjMatrix m;
    // Fills m as well as returning the bounds, and DrawSelectionRect needs both.
    const IntRect r = part.GetTransformedBounds(board, view.ScaleX, view.ScaleY, &m);
    part.DrawSelectionRect(image, r, m, SelectionFrameIndex(part), -width, 0, 0);
}

}  // namespace

// The board itself gets no frame, even when it holds the focus.
void TQzExeDM::DrawFocusFrame(TImg& image) {
    TObj* focus = SimMainServices().FocusPart();
    if (!focus || !Board || focus == Board) return;
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    InBoardPixels(image, view, [&] {
        std::int32_t handleWidth = 0, handleHeight = 0;
        focus->DrawSelectionFrame(&image, Board, view.ScaleX, view.ScaleY, handleWidth, handleHeight);
    });
}

// Applies only to a page of kind 1 in window mode 2, and stops after the first part whose drag
// mode is 7.
void TQzExeDM::DrawSnapshotFrame(TImg& image) {
    if (!Board || Board->GetPageKind(Board->CurPage) != 1 || BoardWindowServices().WindowMode() != 2) return;
    // The picture of the desktop under a see-through page is the page's first snapshot part.
    for (TObj* part : PlacedOnCurrentPage(*Board)) {
        if (DragModeOf(*part) != 7) continue;
        const TBoardViewTransform view = BoardWindowServices().ViewTransform();
        InBoardPixels(image, view, [&] { DrawThinFrame(*part, Board, image, view, 12); });
        return;
    }
}

void TQzExeDM::DrawTintFrames(TImg& image) {
    if (!Board) return;
    // The scissors show every part they could cut, by a thin frame inside its edge.
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    InBoardPixels(image, view, [&] {
        for (TObj* part : PlacedOnCurrentPage(*Board)) DrawThinFrame(*part, Board, image, view, 2);
    });
}

// Connectors show while there is a shape grid step, or while the grid is on together with
// GridShowsHidden.
void TQzExeDM::DrawConnectorPoints(TImg& image) {
    if (!Board || (ShapeGridStep() == 0 && !(GridOn && GridShowsHidden))) return;
    TObj* open = SimMainServices().CurrentPart();
    // An open part lends its own children, but only if it lies within this board; otherwise the
    // board's parts are taken.
    TObj& holder = open && open != Board && Board->ContainsPart(open) ? *open : *Board;
    const TBoardViewTransform view = BoardWindowServices().ViewTransform();
    InBoardPixels(image, view, [&] {
        for (TObj* part : PlacedOnCurrentPage(holder)) {
            if (part->Connectors.empty()) continue;
            TObjMatrix m;
            // Called for the matrix alone; the bounds it returns are not needed.
            part->GetTransformedBounds(Board, view.ScaleX, view.ScaleY, &m);
            for (std::size_t i = 0; i < part->Connectors.size(); ++i)
                TObj::DrawConnector(*part, image, static_cast<std::int32_t>(i), m, view.ScaleX);
        }
    });
}

// Lays the layer rows of one band over the image, by the cheapest way that fits: whole rows at
// 1:1, bytes a fixed stride apart, one picked byte per pixel, or a weighted mix of up to four
// bytes. Rows and columns beyond the layer leave the parts' picture as it is.
void TQzExeDM::ComposeLayer(TImg& image, const IntRect& r, std::int32_t firstRow, std::int32_t endRow) {
    const bool unzoomed = ViewWidth == LayerWidth && ViewHeight == LayerHeight &&
                          ViewRect.Width() == ViewWidth && ViewRect.Height() == ViewHeight &&
                          ViewRect.left == 0 && ViewRect.top == 0;
    if (unzoomed) {
        const std::int32_t left = std::max(r.left, 0);
        const std::int32_t right = std::min(r.right, LayerWidth);
        for (std::int32_t y = std::max(firstRow, 0); y < std::min(endRow, LayerHeight) && left < right; ++y)
            CompositeLayerRow(LayerPixels + std::int64_t{y} * LayerWidth + left,
                              image.Row(y - r.top) + (left - r.left), right - left);
        return;
    }
    const ZoomMap m = MakeZoomMap(ViewRect, ViewWidth, ViewHeight, LayerWidth, LayerHeight);
    // Column fractions are 0 everywhere when the step holds no fraction of a layer pixel.
    const bool singleColumns = m.stepX <= 32768 || (m.stepX & 0x7FFF) == 0;
    // A whole number of layer pixels per view pixel (fine drawing at exactly twice the view): the
    // row's bytes are taken where they lie, that many apart.
    const std::int64_t stride = m.stepX >= 32768 && (m.stepX & 0x7FFF) == 0 ? m.stepX >> 15 : 0;
    std::vector<std::uint8_t> picked;
    for (std::int32_t y = firstRow; y < endRow; ++y) {
        const std::int64_t ly = m.Row(y);
        // Layer rows only grow with y, so the first one past the end finishes the band, while a
        // negative one may still be followed by valid rows.
        if (ly >= LayerHeight) break;
        if (ly < 0) continue;
        // Two rows are mixed only when the layer is finer than the window and a next row exists;
        // on the last row lower stays equal to upper, so nothing is read past the plane.
        const bool vertical = m.stepY > 32768 && ly + 1 < LayerHeight;
        const std::int64_t fy = vertical ? ZoomMap::Fraction(y, m.stepY) : 0;
        const std::uint8_t* upper = LayerPixels + ly * LayerWidth;
        const std::uint8_t* lower = vertical ? upper + LayerWidth : upper;
        // Moved back by r.left so that out can be indexed with window columns.
        std::uint32_t* out = image.Row(y - r.top) - r.left;
        if (stride && fy == 0) {
            // The columns whose byte lies inside the layer; beyond it nothing is drawn.
            const std::int64_t first = m.Column(r.left);
            // Rounded up, so that a last partial stride still counts: from column 1997 of 2000
            // with stride 2, (3 + 1) / 2 = 2 columns, 1997 and 1999.
            const std::int64_t inside =
                first >= LayerWidth
                    ? 0
                    : std::min<std::int64_t>(r.Width(), (LayerWidth - first + stride - 1) / stride);
            // A negative first column cannot be addressed this way and falls through to the loops
            // that check each column.
            if (first >= 0 && stride <= INT32_MAX) {
                CompositeLayerBytes(upper + first, static_cast<std::int32_t>(stride), out + r.left,
                                    static_cast<std::int32_t>(inside), true);
                continue;
            }
        }
        if (singleColumns && fy == 0) {
            // Every pixel of the row takes one layer byte alone (zoomed in by whole steps): no
            // mixing, so the bytes go through the row composite.
            picked.resize(static_cast<std::size_t>(r.Width()));
            for (std::int32_t x = r.left; x < r.right; ++x) {
                const std::int64_t lx = m.Column(x);
                // Columns outside the layer get a 0 byte, so the row keeps its full width.
                picked[static_cast<std::size_t>(x - r.left)] = lx >= 0 && lx < LayerWidth ? upper[lx] : 0;
            }
            CompositeLayerRow(picked.data(), out + r.left, static_cast<std::int32_t>(r.Width()), true);
            continue;
        }
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::int64_t lx = m.Column(x);
            if (lx >= LayerWidth || lx < 0) continue;
            const bool horizontal = m.stepX > 32768 && lx + 1 < LayerWidth;
            const std::uint8_t u = upper[lx];
            const std::uint8_t l = lower[lx];
            const std::int64_t fx = horizontal ? ZoomMap::Fraction(x, m.stepX) : 0;
            // Leaves early when none of the bytes involved is drawn, and reads the right-hand
            // neighbours only when they exist.
            if (!horizontal) {
                if (u < kFirstDrawnByte && l < kFirstDrawnByte) continue;
            } else if (u < kFirstDrawnByte && l < kFirstDrawnByte && upper[lx + 1] < kFirstDrawnByte &&
                       lower[lx + 1] < kFirstDrawnByte) {
                continue;
            }
            const LayerSample top = SampleLayerPair(u, horizontal ? upper[lx + 1] : u, fx, 85);
            const LayerSample bottom = SampleLayerPair(l, horizontal ? lower[lx + 1] : l, fx, 85);
            // The row fraction splits the weight: with fy = 64 the upper sample counts 192 parts
            // and the lower one 64.
            const std::int64_t wu = top.weight * (256 - fy);
            const std::int64_t wl = bottom.weight * fy;
            const std::int64_t s = wu + wl;
            // No weight means nothing to draw, and s is the divisor below.
            if (s == 0) continue;
            // Adding half of 768 rounds to nearest: 1151 gives 1 and 1152 gives 2.
            const std::int64_t a = (s + 384) / 768;
            // Each colour is averaged by weight, so a sample of weight 0 has no influence on it.
            PutOver(out[x], a, (top.red * wu + bottom.red * wl) / s, (top.green * wu + bottom.green * wl) / s,
                    (top.blue * wu + bottom.blue * wl) / s);
        }
    }
}

// Shows the stroke held in PreviewPlane, which has the layer's size. Each window pixel takes a
// single cell, without the mixing that ComposeLayer does.
void TQzExeDM::DrawPreview(TImg& image, const IntRect& r) {
    if (!PreviewPlane || !LayerPixels) return;
    const ZoomMap m = MakeZoomMap(ViewRect, ViewWidth, ViewHeight, LayerWidth, LayerHeight);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const std::int64_t ly = m.Row(y);
        if (ly < 0 || ly >= LayerHeight) continue;
        const std::uint8_t* row = PreviewPlane.get() + ly * LayerWidth;
        std::uint32_t* out = image.Row(y - r.top) - r.left;
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::int64_t lx = m.Column(x);
            if (lx < 0 || lx >= LayerWidth || row[lx] < kFirstDrawnByte) continue;
            // Sets the top two bits and keeps the six below, so a cell of 69 is drawn as 197.
            CompositeLayerPixel(static_cast<std::uint8_t>(row[lx] | 0xC0), out[x]);
        }
    }
}

// Finds the grid lines of the rectangle once per row and once per column, then blends them where
// they apply. A negative style, a step below 1 or an alpha of 0 draws nothing.
void TQzExeDM::DrawGrid(TImg& image, const IntRect& r, double sx, double sy) {
    if (GridStyle < 0 || GridStep < 1 || GridAlpha <= 0 || !Board || ViewWidth <= 0 || ViewHeight <= 0)
        return;
    const bool zoomed = IsZoomed();
    const double bx = static_cast<double>(Board->Width) / ViewWidth;
    const double by = static_cast<double>(Board->Height) / ViewHeight;
    if (bx <= 0 || by <= 0) return;
    const auto stepFor = [&](double s, double b) {
        // The distance between lines in window pixels. Under 3 pixels the step is multiplied by a
        // whole number: a step of 10 at 4 board units per pixel is 2.5 pixels apart, so it becomes
        // 20, or 5 pixels.
        const double spacing = GridStep * (zoomed ? s : 1.0) / b;
        double step = GridStep;
        if (spacing < 3) step = std::ceil(3 / spacing) * GridStep;
        return step;
    };
    const double stepX = stepFor(sx, bx), stepY = stepFor(sy, by);
    // For each row (or column) of the rectangle: the line index when it is a line's first row, a
    // mark for its second row, or none.
    constexpr std::int64_t kNoLine = INT64_MIN;
    constexpr std::int64_t kSecond = INT64_MIN + 1;
    const auto walk = [&](std::int32_t from, std::int32_t to, double s, double origin, double step, double b,
                          double half) {
        std::vector<std::int64_t> marks(static_cast<std::size_t>(to - from), kNoLine);
        // Brings a window pixel back to the unzoomed view, so that the grid stays fixed to the
        // page when zoomed.
        const auto coord = [&](std::int32_t i) { return zoomed ? i / s + origin : static_cast<double>(i); };
        const auto position = [&](std::int64_t k) { return static_cast<double>(k) * step / b + half; };
        // The first line beyond the pixel just before the range. Counting from there puts a line
        // on the same pixel wherever the rectangle starts.
        std::int64_t k = static_cast<std::int64_t>(std::floor((coord(from - 1) - half) * b / step)) + 1;
        bool second = false;
        for (std::int32_t i = from; i < to; ++i) {
            const double v = coord(i);
            if (v >= position(k)) {
                marks[static_cast<std::size_t>(i - from)] = k;
                while (v >= position(k)) ++k;
                second = true;
            } else if (second) {
                marks[static_cast<std::size_t>(i - from)] = kSecond;
                second = false;
            }
        }
        return marks;
    };
    const std::vector<std::int64_t> rows =
        walk(r.top, r.bottom, sy, ViewRect.top, stepY, by, ViewHeight / 2.0);
    const std::vector<std::int64_t> cols =
        walk(r.left, r.right, sx, ViewRect.left, stepX, bx, ViewWidth / 2.0);
    const std::uint32_t full = static_cast<std::uint32_t>(std::min(GridAlpha, 255));
    // Ordinary lines get half the alpha, each fifth one the full value.
    const std::uint32_t half = full / 2;
    // The second remainder brings negative indexes into 0..4: -3 gives 2 and -5 gives 0.
    const auto isFifth = [](std::int64_t k) { return ((k % 5) + 5) % 5 == 0; };
    for (std::size_t yi = 0; yi < rows.size(); ++yi) {
        std::uint32_t* out = image.Row(static_cast<std::int32_t>(yi));
        const std::int64_t row = rows[yi];
        for (std::size_t xi = 0; xi < cols.size(); ++xi) {
            const std::int64_t col = cols[xi];
            const bool firstRow = row != kNoLine && row != kSecond;
            const bool firstCol = col != kNoLine && col != kSecond;
            // Where a line's first pixel meets another line's second one, the first wins, so the
            // grid colour runs unbroken through crossings.
            if (firstRow || firstCol) {
                const bool fifth = (firstRow && isFifth(row)) || (firstCol && isFifth(col));
                BlendGridPixel(out[xi], GridColor, fifth ? full : half);
            } else if (row == kSecond || col == kSecond) {
                // The second pixel of a line is blended in white at half alpha.
                BlendGridPixel(out[xi], 0xFFFFFFu, half);
            }
        }
    }
}

}  // namespace tallisk
