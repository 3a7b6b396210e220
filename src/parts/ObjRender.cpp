// Drawing parts and pages into images: draw lists, the kind dispatch, clipping to the parent, the
// page renderers, page backgrounds and part icons.
#include "parts/ObjRender.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

// Draws a tree of parts into an image in two steps: BuildDrawList walks the tree and records each
// shown part with its bounds and transform, then the page renderers draw those entries in list
// order. Each part's Draw goes through DrawWithAlpha, which clips it to its parent where needed
// and hands over to its kind data. To render another page position, the walk writes that
// position's values into the live parts, so the entries also carry the old values and must be put
// back before anything else reads the parts. Icons use the same path, with a stored copy in the
// container to avoid drawing again.
std::int32_t RenderNesting = 0;
bool TextHighQuality = false;
const TImg* IconRenderTarget = nullptr;

namespace {

bool Meets(const IntRect& a, const IntRect& b) { return !Intersect(a, b).IsEmpty(); }

// A renderer's lifetime: the nesting counter up, and no message pumping while parts may hold the
// values of another page position.
class RenderScope {
public:
    // Since this is a count and not a flag, a renderer started while another is drawing does not
    // end the outer one's state. Renderers declare the scope before their DrawList, so by reverse
    // destruction the parts have their own values back before messages are pumped again.
    RenderScope() {
        ++RenderNesting;
        SuppressMessagePump();
    }
    ~RenderScope() {
        ResumeMessagePump();
        --RenderNesting;
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
};

// Sets a variable for the current block and puts the earlier value back on each way out, early
// returns included. saved_ is filled by the initialiser list, before the body overwrites the slot.
template <class T>
class ValueScope {
public:
    ValueScope(T& slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
    ~ValueScope() { slot_ = saved_; }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

private:
    T& slot_;
    T saved_;
};

// The draw list of a renderer; entries built at a page position are put back when it ends.
class DrawList {
public:
    // A negative pagePos is passed on as exactly -1, the value BuildDrawList compares with when it
    // goes on to the children; the parts then keep their present values and nothing needs
    // restoring.
    DrawList(TObj& part, TObj* reference, double pagePos, double vx, double vy) : restore_(pagePos >= 0) {
        part.BuildDrawList(reference, pagePos < 0 ? -1 : pagePos, vx, vy, entries);
    }
    ~DrawList() {
        if (!restore_) return;
        for (const TDrawEntry& e : entries) TObj::RestoreFromDrawEntry(e);
    }
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    std::vector<TDrawEntry> entries;

private:
    bool restore_;
};

// List order is paint order: a parent comes before its children, and later entries cover earlier
// ones. Bounds and PlaceRect share one coordinate system, so an entry that misses the image is
// skipped without a draw call.
void DrawMeeting(const std::vector<TDrawEntry>& entries, TImg& image, TObj* reference, double vx, double vy) {
    for (const TDrawEntry& e : entries) {
        if (Meets(e.Bounds, image.PlaceRect))
            e.Part->Draw(image, image.PlaceRect, e.Transform, reference, vx, vy);
    }
}

// The part takes the values of its parent's page position (the parent was walked before it).
void TakePagePosition(TObj& part, const TObj* reference, double p) {
    // The reference is the top of the rendered tree and has no placement to consult, so only its
    // page position changes; its own position, scale and alpha stay.
    if (&part == reference) {
        part.PagePos = p;
        return;
    }
    TObj* parent = part.Parent;
    if (!parent) return;
    double f = parent->PagePos;
    // Keeps the position just below the page count, so that truncating it still gives an existing
    // page: with 3 pages, 3.0 becomes 2.99999999 and selects page 2.
    if (f > parent->PageCount() - 1e-8) f = parent->PageCount() - 1e-8;
    const double whole = std::trunc(f);
    TPlacement* q = part.FindPlacement(static_cast<std::int32_t>(whole));
    if (!q) return;
    const auto bounded = [&](double v) {
        if (std::isnan(v) || v < 0) v = 0;
        if (v > part.PageCount() - 1e-8) v = part.PageCount() - 1e-8;
        return v;
    };
    // Practically on a whole page, so the placement's values are taken as they are, without
    // blending. A NaN page position is also repaired in the stored placement here, not just in the
    // part.
    if (f - whole < 1e-8) {
        if (std::isnan(q->PagePos)) q->PagePos = 0;
        part.X = q->X;
        part.Y = q->Y;
        part.ScaleX = q->ScaleX;
        part.ScaleY = q->ScaleY;
        part.Angle = q->Angle;
        part.Alpha = q->Alpha;
        part.PagePos = bounded(q->PagePos);
        return;
    }
    // Between two pages the values are blended by the fraction, and without a next placement the
    // part holds still. At parent position 2.25, an X of 10 on page 2 and 30 in the next placement
    // gives 0.75 * 10 + 0.25 * 30 = 15.
    const TPlacement* r = part.FindNextPlacement();
    if (!r) r = q;
    const double d = f - whole;
    const double e = 1 - d;
    part.X = e * q->X + d * r->X;
    part.Y = e * q->Y + d * r->Y;
    part.ScaleX = e * q->ScaleX + d * r->ScaleX;
    part.ScaleY = e * q->ScaleY + d * r->ScaleY;
    part.Angle = e * q->Angle + d * r->Angle;
    part.PagePos = bounded(e * q->PagePos + d * r->PagePos);
    part.Alpha = static_cast<std::int32_t>(std::trunc(e * q->Alpha + d * r->Alpha));
}

void DrawKind(TObj& part, TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double vx, double vy, TObj* reference) {
    // KindData is used without a check, so the caller must have ruled out null, as DrawWithAlpha
    // does. The second group shows only a symbol, and any other kind draws nothing.
    switch (part.Kind) {
        case KindImage:
        case KindImage8:
        case KindDraw:
        case KindText:
        case KindTable:
        case KindExe:
        case KindWmf:
        case KindTool:
        case KindShape:
            part.KindData->Draw(image, clip, transform, alpha, vx, vy, reference);
            break;
        case KindPen:
        case KindPaint:
        case KindRecording:
        case KindSound:
        case KindMidi:
            part.KindData->DrawIcon(image, clip, transform, alpha);
            break;
        default:
            break;
    }
}

// Coefficients in 1/16384 held small enough that a whole row's arithmetic stays in 64 bits.
std::int64_t Fixed14(double v, double limit) {
    // NaN becomes 0 because clamp would let it through and converting it to an integer is
    // undefined. Otherwise the value is rounded to the nearest step: 1.5 gives 24576.
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(v * 16384.0, -limit, limit) + 0.5));
}

// What a clipped part drew outside its parent's box: cleared in run mode, half alpha in edit mode.
void MaskOutsideParent(TImg& temp, const TObjMatrix& parent, std::int32_t width, std::int32_t height,
                       bool run) {
    // With coefficients up to 2^30, pixel coordinates up to 2^31 and offsets up to 2^60, a sum is
    // at most 2^61 + 2^61 + 2^60, which is below 2^63. Raising either limit needs this sum done
    // again.
    constexpr double kCoefficient = 1073741824.0;      // 2^30
    constexpr double kOffset = 1152921504606846976.0;  // 2^60
    const std::int64_t c0 = Fixed14(parent.m[0], kCoefficient);
    const std::int64_t c1 = Fixed14(parent.m[1], kCoefficient);
    const std::int64_t c2 = Fixed14(parent.m[2], kOffset);
    const std::int64_t c3 = Fixed14(parent.m[3], kCoefficient);
    const std::int64_t c4 = Fixed14(parent.m[4], kCoefficient);
    const std::int64_t c5 = Fixed14(parent.m[5], kOffset);
    // Half the parent's size in 1/16384 units, because the parent's local coordinates have their
    // origin at its centre. A width of 100 gives 819200, which is 50 * 16384.
    const std::int64_t halfW = std::int64_t{width} * 8192;
    const std::int64_t halfH = std::int64_t{height} * 8192;
    for (std::int32_t row = 0; row < temp.Height; ++row) {
        const std::int64_t y = std::int64_t{temp.PlaceRect.top} + row;
        // The first six matrix values take an image point to the parent's local coordinates. They
        // are worked out in full once per row, then stepped by c0 and c3 for each pixel to the
        // right.
        std::int64_t lx = c0 * temp.PlaceRect.left + c1 * y + c2;
        std::int64_t ly = c3 * temp.PlaceRect.left + c4 * y + c5;
        std::uint32_t* out = temp.Row(row);
        for (std::int32_t i = 0; i < temp.Width; ++i, lx += c0, ly += c3) {
            if (lx <= halfW && lx >= -halfW && ly <= halfH && ly >= -halfH) continue;
            // The shift by 25 drops the lowest alpha bit and so halves the alpha, 255 becoming
            // 127, while the colour bits stay as they were.
            out[i] = run ? 0 : (out[i] & 0x00FFFFFFu) | ((out[i] >> 25) << 24);
        }
    }
}

// The desktop behind a transparent page of the shown board, under everything else.
void DrawDesktopBehind(TObj& part, TImg& image, std::int32_t page) {
    TPageKindServices& pageKinds = PageKindServices();
    if (MainWindowServices().OpenBoard() != &part || !pageKinds.IsDesktopPageShown(page)) return;
    TDrawingModuleServices& module = DrawingModuleServices();
    if (module.RenderingView()) return;
    const TImg* view = module.ViewImage();
    const TImg* desktop = pageKinds.DesktopImage();
    // The capture is copied without scaling, so it is used only when the target has the same size
    // as the view image; thumbnails and other sizes go without it.
    if (!view || !desktop || view->Width != image.Width || view->Height != image.Height) return;
    desktop->DrawOnto(image, image.PlaceRect, 255);
}

// Truncates toward zero: 2.75 is on page 2.
std::int32_t PageOf(double pagePos) { return static_cast<std::int32_t>(std::trunc(pagePos)); }

}  // namespace

TRenderWindowServices& RenderWindowServices() { return platform::SlotOf<TRenderWindowServices>().Get(); }
TPageKindServices& PageKindServices() { return platform::SlotOf<TPageKindServices>().Get(); }
TRunViewServices& RunViewServices() { return platform::SlotOf<TRunViewServices>().Get(); }
void SetRenderWindowServices(TRenderWindowServices* services) {
    platform::SlotOf<TRenderWindowServices>().installed = services;
}
void SetRunViewServices(TRunViewServices* services) {
    platform::SlotOf<TRunViewServices>().installed = services;
}

void TObj::BuildDrawList(TObj* reference, double pagePos, double vx, double vy,
                         std::vector<TDrawEntry>& list) {
    // Such a part is left out along with everything below it, since the return comes before the
    // walk over its children.
    if (IsPenOrBucket(Kind) && Parent && Parent->Kind == KindDraw) return;
    // A Local part is listed only when it is the reference itself, or when it has Clip set and
    // sits directly in the reference. ExportHidden hides even the reference. Hiding drops only the
    // part's own entry; its children are still walked.
    const bool hidden = (this != reference && Local && !(Clip && reference == Parent)) || ExportHidden;
    if (!hidden && Kind != KindBare) {
        TDrawEntry e;
        e.Part = this;
        e.ZIndex = GetZOrder(0x8000);
        // The present values must be saved before TakePagePosition overwrites them, and the bounds
        // computed after it, because they depend on the new values.
        e.SavedAlpha = Alpha;
        e.SavedX = X;
        e.SavedY = Y;
        e.SavedScaleX = ScaleX;
        e.SavedScaleY = ScaleY;
        e.SavedAngle = Angle;
        e.SavedPagePos = PagePos;
        if (pagePos >= 0) TakePagePosition(*this, reference, pagePos);
        CurPage = PageOf(PagePos);
        e.Bounds = GetTransformedBounds(reference, vx, vy, &e.Transform);
        list.push_back(e);
    }
    if (IsPenOrBucket(Kind) && !(KindData && KindData->ShowChildren())) return;
    // Read after the part has moved to the requested position, so the children come from the page
    // shown there. A part whose page is out of range contributes no children.
    const std::int32_t page = PageOf(PagePos);
    if (page < 0 || page >= PageCount()) return;
    const auto& placements = PageList[static_cast<std::size_t>(page)].Placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        TObj* child = placements[i]->Child;
        // For a child only the sign of this argument counts: TakePagePosition derives the child's
        // values from its parent's PagePos, which is already up to date because parents are
        // visited first.
        if (child) child->BuildDrawList(reference, pagePos == -1 ? -1 : child->PagePos, vx, vy, list);
    }
}

void TObj::RestoreFromDrawEntry(const TDrawEntry& entry) {
    TObj& part = *entry.Part;
    part.X = entry.SavedX;
    part.Y = entry.SavedY;
    part.ScaleX = entry.SavedScaleX;
    part.ScaleY = entry.SavedScaleY;
    part.Angle = entry.SavedAngle;
    part.Alpha = entry.SavedAlpha;
    part.PagePos = entry.SavedPagePos;
    // CurPage is derived from the page position and not saved separately, so it has to be set
    // again along with it.
    part.CurPage = PageOf(entry.SavedPagePos);
}

void TObj::Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, TObj* reference, double vx,
                double vy) {
    DrawWithAlpha(image, clip, transform, reference, vx, vy, GetEffectiveAlpha(reference));
}

// Hit tests find Local parts and parts under faded parents by their pixels: they draw with the
// part's own alpha.
void TObj::DrawForHitTest(TImg& image, const IntRect& clip, const TObjMatrix& transform, TObj* reference,
                          double vx, double vy) {
    DrawWithAlpha(image, clip, transform, reference, vx, vy, Alpha);
}

void TObj::DrawWithAlpha(TImg& image, const IntRect& clip, const TObjMatrix& transform, TObj* reference,
                         double vx, double vy, std::int32_t alpha) {
    if (Kind == KindControl) return;
    IntRect area = Intersect(clip, image.PlaceRect);
    if (area.IsEmpty() || alpha <= 0 || !KindData || !image.HasBuffer()) return;
    // The reference is exempt because its parent lies outside the rendered tree. Local parts are
    // not cut either.
    const bool clipped = this != reference && Clip && !Local && Parent;
    if (!clipped) {
        DrawKind(*this, image, area, transform, alpha, vx, vy, reference);
        return;
    }
    // While running, whatever falls outside the parent is erased anyway, so the work area can
    // shrink to the parent's bounds. In edit mode those pixels are kept at half alpha, so the full
    // area is needed.
    if (BoardRunning) {
        area = Intersect(area, Parent->GetTransformedBounds(reference, vx, vy, nullptr));
        if (area.IsEmpty()) return;
    }
    // Drawing goes to a separate image because the mask changes pixels outright; applied to the
    // target, it would also erase or fade what lies underneath.
    TImg temp(area);
    if (!temp.HasBuffer()) return;
    DrawKind(*this, temp, area, transform, alpha, vx, vy, reference);
    TObjMatrix parent;
    Parent->GetTransformedBounds(reference, vx, vy, &parent);
    MaskOutsideParent(temp, parent, Parent->Width, Parent->Height, BoardRunning != 0);
    // Drawn at 255 because the part's alpha was already applied when it was drawn into temp;
    // passing it again would fade the part twice.
    temp.DrawOnto(image, temp.PlaceRect, 255);
}

void TObj::RenderPage(TObj* reference, TImg& image, double p, double vx, double vy) {
    RenderScope scope;
    // A negative p means the present position. When p equals PagePos, the parts already hold the
    // right values, so the list is built without moving them.
    if (p < 0) p = PagePos;
    const bool asNow = p == PagePos;
    const std::int32_t page = PageOf(p);
    if (asNow) DrawDesktopBehind(*this, image, page);
    DrawPageBackground(reference, image, vx, vy, page);
    {
        DrawList list(*this, reference, asNow ? -1 : p, vx, vy);
        DrawMeeting(list.entries, image, reference, vx, vy);
    }
    TDrawingModuleServices& module = DrawingModuleServices();
    // The attached board's layer is skipped while the module renders its own view. The second case
    // covers the part being run, and the last one any other part without a parent.
    if (module.AttachedBoard() == this) {
        if (!module.RenderingView()) module.DrawLayerToImage(image, page);
    } else if (BoardRunning && SimMainServices().CurrentPart() == this) {
        module.DrawPageLayerTo(Root ? *Root : *this, image, page);
    } else if (!Parent && module.Exists() && !module.RenderingView()) {
        module.DrawPageLayer(*this, image, p);
    }
}

void TObj::RenderPartsOnly(TObj* reference, TImg& image, double vx, double vy) {
    RenderScope scope;
    const std::int32_t page = Root ? Root->CurPage : CurPage;
    DrawDesktopBehind(*this, image, page);
    DrawPageBackground(reference, image, vx, vy, page);
    // Built at -1, so no part is moved and a plain vector without restoring is enough. Unlike
    // RenderPage, no drawing layer follows.
    std::vector<TDrawEntry> entries;
    BuildDrawList(reference, -1, vx, vy, entries);
    DrawMeeting(entries, image, reference, vx, vy);
}

void TObj::RenderViewArea(TImg& image, double sx, double sy) {
    RenderScope scope;
    const IntRect savedPlace = image.PlaceRect;
    const TViewArea area = RunViewServices().ViewArea();
    if (area.On) {
        const double w = image.Width;
        const double h = image.Height;
        const double m = std::trunc((area.Right - area.Left) * w + 0.5);
        const double n = std::trunc((area.Bottom - area.Top) * h + 0.5);
        // An empty area would divide by zero; the whole board is drawn then.
        if (m > 0 && n > 0) {
            // Zooms so that the area fills the image. With an image 800 wide and an area from 0.5
            // to 1, m is 400, the scale doubles and the whole board becomes 1600 wide; left is 0.5
            // * 1600 - 800 = 0, so the image covers 0 to 800, the right half of a board centred on
            // 0.
            sx *= w / m;
            sy *= h / n;
            const double wide = w * w / m;
            const double high = h * h / n;
            const auto left =
                static_cast<std::int32_t>(std::clamp(std::trunc(area.Left * wide - wide / 2), -1e9, 1e9));
            const auto top =
                static_cast<std::int32_t>(std::clamp(std::trunc(area.Top * high - high / 2), -1e9, 1e9));
            image.PlaceRect = {left, top, left + image.Width, top + image.Height};
        }
    }
    DrawPageBackground(this, image, sx, sy, CurPage);
    {
        std::vector<TDrawEntry> entries;
        BuildDrawList(this, -1, sx, sy, entries);
        DrawMeeting(entries, image, this, sx, sy);
    }
    if (BoardRunning && SimMainServices().CurrentPart() == this)
        DrawingModuleServices().DrawPageLayerTo(Root ? *Root : *this, image, CurPage);
    // Put back only after the page layer is drawn, which needs the shifted placement too.
    image.PlaceRect = savedPlace;
}

void TObj::RenderTiled(TImg& image, const IntRect& rect, double pagePos) {
    if (Width <= 0 || Height <= 0) return;
    // The page is rendered once at its own size and then copied into each cell, so the parts are
    // walked only once however large the rectangle is.
    TImg tile(Width, Height);
    if (!tile.HasBuffer()) return;
    RenderPage(this, tile, pagePos, 1, 1);
    const IntRect area = Intersect(rect, image.PlaceRect);
    if (area.IsEmpty()) return;
    const std::int64_t w = Width;
    const std::int64_t h = Height;
    // Integer division in C++ rounds toward zero, which would start one cell too far right or down
    // for negative distances. With cells 32 wide starting at -16 and rect.left at -20, -4 / 32
    // must give -1, so the first cell starts at -48.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) {
        std::int64_t q = a / b;
        if (a % b != 0 && a < 0) --q;
        return q;
    };
    const std::int64_t firstColumn = floorDiv(std::int64_t{rect.left} - tile.PlaceRect.left, w);
    const std::int64_t firstRow = floorDiv(std::int64_t{rect.top} - tile.PlaceRect.top, h);
    for (std::int64_t cellTop = firstRow * h + tile.PlaceRect.top; cellTop < area.bottom; cellTop += h) {
        for (std::int64_t cellLeft = firstColumn * w + tile.PlaceRect.left; cellLeft < area.right;
             cellLeft += w) {
            // Each cell is cut to the visible area in 64 bits, so adding the tile size near the
            // end of the 32-bit range cannot overflow.
            const std::int64_t l = std::max<std::int64_t>(cellLeft, area.left);
            const std::int64_t t = std::max<std::int64_t>(cellTop, area.top);
            const std::int64_t r = std::min<std::int64_t>(cellLeft + w, area.right);
            const std::int64_t b = std::min<std::int64_t>(cellTop + h, area.bottom);
            if (r <= l || b <= t) continue;
            const IntRect cell{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                               static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
            // The last argument is the index in the tile of the first visible pixel. A cell cut by
            // 3 rows and 5 columns with w = 32 starts at 3 * 32 + 5 = 101.
            tile.DrawRegionOnto(image, cell, 255, (t - cellTop) * w + (l - cellLeft));
        }
    }
}

void TObj::RenderPartsBelow(TImg& image, TObj* stop) {
    RenderScope scope;
    DrawDesktopBehind(*this, image, CurPage);
    DrawPageBackground(this, image, 1.0, 1.0, CurPage);
    std::vector<TDrawEntry> entries;
    BuildDrawList(this, -1, 1.0, 1.0, entries);
    for (const TDrawEntry& e : entries) {
        // Entries are in paint order, so leaving at stop keeps exactly what lies under it. With a
        // null stop, all entries are considered, and only then can the drawing layer go on top.
        if (e.Part == stop) break;
        if (Meets(e.Bounds, image.PlaceRect))
            e.Part->Draw(image, image.PlaceRect, e.Transform, this, 1.0, 1.0);
    }
    if (!stop && MainWindowServices().OpenBoard() == this && !DrawingModuleServices().RenderingView())
        DrawingModuleServices().DrawLayerUnscaled(image);
}

void TObj::RenderPageWithMatrix(TObj* reference, TImg& image, const TDrawMatrix& matrix, double pagePos) {
    if (!reference) reference = this;
    RenderScope scope;
    const IntRect savedPlace = image.PlaceRect;
    // The matrix's translation is applied by moving the image's placement and not the parts; the
    // clamp keeps the conversion to 32 bits defined.
    const auto dx = static_cast<std::int32_t>(std::clamp(std::trunc(matrix.m2), -1e9, 1e9));
    const auto dy = static_cast<std::int32_t>(std::clamp(std::trunc(matrix.m5), -1e9, 1e9));
    image.PlaceRect = {savedPlace.left + dx, savedPlace.top + dy, savedPlace.right + dx,
                       savedPlace.bottom + dy};
    // A zero m0 is taken as a quarter turn, in which case the two scales are in m1 and m3.
    const bool quarter = matrix.m0 == 0;
    const double sx = quarter ? matrix.m1 : matrix.m0;
    const double sy = quarter ? matrix.m3 : matrix.m4;
    {
        DrawList list(*this, reference, pagePos, sx, sy);
        // The swaps change only the transform in the entry, which RestoreFromDrawEntry does not
        // use. Entries are not tested against Bounds here, since those were computed from the
        // transform before the swap. The zoom is already in the transform, hence the 1.0 factors.
        for (TDrawEntry& e : list.entries) {
            if (quarter) {
                auto& m = e.Transform.m;
                std::swap(m[0], m[3]);
                std::swap(m[1], m[4]);
                std::swap(m[6], m[7]);
                std::swap(m[9], m[10]);
            }
            e.Part->Draw(image, image.PlaceRect, e.Transform, reference, 1.0, 1.0);
        }
    }
    image.PlaceRect = savedPlace;
}

void TObj::RenderSelfOnly(TObj* reference, TImg& image, double pagePos, double vx, double vy) {
    RenderScope scope;
    DrawPageBackground(reference, image, vx, vy, pagePos < 0 ? CurPage : PageOf(pagePos));
    DrawList list(*this, reference, pagePos, vx, vy);
    // The part's own entry, if it has one, is the first in the list. A hidden or bare part has
    // none, and then only the background is drawn.
    if (!list.entries.empty() && list.entries.front().Part == this)
        Draw(image, image.PlaceRect, list.entries.front().Transform, reference, vx, vy);
}

void TObj::RenderTreeSkipping(TObj* reference, TImg& image, double pagePos, double vx, double vy) {
    RenderScope scope;
    // Can only raise the text quality: a caller that has already set it keeps it even when the
    // board is not running.
    ValueScope<bool> quality(TextHighQuality, TextHighQuality || BoardRunning != 0);
    DrawList list(*this, reference, pagePos, vx, vy);
    for (const TDrawEntry& e : list.entries) {
        if (e.Part != reference && Meets(e.Bounds, image.PlaceRect))
            e.Part->Draw(image, image.PlaceRect, e.Transform, reference, vx, vy);
    }
}

void TObj::RenderPageToImage(TImg& image, std::int32_t page) {
    if (page < 0) page = CurPage;
    const IntRect bounds = GetBoundsRect(this, 1.0, nullptr);
    const double bw = static_cast<double>(bounds.Width());
    const double bh = static_cast<double>(bounds.Height());
    if (bw <= 0 || bh <= 0) return;
    // Scales by the longer side of the bounds: 200 x 100 in an image of 50 x 50 gives 0.25, so the
    // part covers 50 x 25.
    const double s = bh > bw ? image.Height / bh : image.Width / bw;
    // Thumbnails and the saved preview are kept, so they get full quality.
    ValueScope<bool> quality(FastDraw, false);
    {
        RenderScope scope;
        DrawPageBackground(this, image, s, s, page);
        DrawList list(*this, this, page, s, s);
        DrawMeeting(list.entries, image, this, s, s);
    }
    if (!DrawingToolsOn || Parent) return;
    const double w = image.Width;
    std::int32_t lw, lh;
    // The layer gets the board's proportions, its longer side being the image's width: for a board
    // of 200 x 100 and an image 50 wide, it is 50 x 25.
    if (bh > bw) {
        lh = image.Width;
        lw = static_cast<std::int32_t>(std::floor(w * bw / bh + 0.5));
    } else {
        lw = image.Width;
        lh = static_cast<std::int32_t>(std::floor(w * bh / bw + 0.5));
    }
    TImg layer(lw, lh);
    if (!layer.HasBuffer()) return;
    DrawingModuleServices().DrawPageLayer(*this, layer, page);
    layer.DrawOnto(image, layer.PlaceRect, 255);
}

void TObj::DrawPageBackground(TObj* reference, TImg& image, double vx, double vy, std::int32_t page) {
    if (MainWindowServices().OpenBoard() != this) return;
    TObj* background = PageKindServices().PageBackgroundPart(page);
    if (!background || background == this || background->Width <= 0 || background->Height <= 0) return;
    // The background part has no parent of its own, so it is lent this one while its bounds are
    // computed and it is drawn. There is no return between here and the reset at the end, and none
    // may be added without clearing Parent.
    background->Parent = this;
    const double rx = static_cast<double>(Width) / background->Width;
    const double ry = static_cast<double>(Height) / background->Height;
    // Lock stretches the background over the whole board; otherwise the smaller ratio keeps its
    // proportions and fits it inside. A 500 x 500 background on a 1000 x 500 board has ratios 2
    // and 1, and so is drawn at scale 1.
    if (background->Lock) {
        background->ScaleX = rx;
        background->ScaleY = ry;
    } else {
        background->ScaleX = background->ScaleY = std::min(rx, ry);
    }
    TObjMatrix m;
    const IntRect bounds = background->GetTransformedBounds(reference, vx, vy, &m);
    if (Meets(bounds, image.PlaceRect)) {
        background->Draw(image, image.PlaceRect, m, reference, vx, vy);
        if (PageKindServices().FramesPageBackground(*background))
            background->DrawSelectionRect(image, bounds, m, 11, -12, 0, 0);
    }
    background->Parent = nullptr;
}

// ---- icons ----------------------------------------------------------------------------------

namespace {

constexpr IntRect kIconRect{-16, -16, 16, 16};

TPFile* ContainerOf(const TObj& part) {
    return part.Root && part.Root->PFile ? part.Root->PFile.get() : nullptr;
}

// Reads a stored 32 x 32 icon ("!UserIcon", "!Icon"); false when the file is empty.  `keepSize`
// lays it into the image where the image's placement meets it, else the image becomes the icon.
bool ReadIconFile(TObj& part, const char* suffix, TImg& image, bool keepSize) {
    TPFile* container = ContainerOf(part);
    if (!container) return false;
    TVFile file(container, part.GetPath() + suffix);
    if (file.GetSize() <= 0) return false;
    if (keepSize) {
        image.ReadPixels(file, kIconRect);
    } else {
        image.ReadPixelsAt(file, kIconRect, kIconRect);
    }
    return true;
}

// The part drawn to fit the image, as icons show it.
void DrawFitted(TObj& part, TImg& image, bool withLocal) {
    const IntRect bounds = part.GetBoundsRect(&part, 1.0, nullptr);
    const std::int64_t longer = std::max(bounds.Width(), bounds.Height());
    if (longer <= 0) return;
    const double s = static_cast<double>(image.Width) / static_cast<double>(longer);
    part.DrawPageBackground(&part, image, s, s, part.CurPage);
    // Passing the part's own PagePos instead of -1 makes its children take their placement values
    // for that position; the list puts their live values back afterwards.
    DrawList list(part, &part, part.PagePos, s, s);
    for (const TDrawEntry& e : list.entries) {
        TObj& k = *e.Part;
        // Pens and bucket fills show up only in their own icon, at the centre and unscaled, and
        // not in the icon of a part that contains them.
        if (IsPenOrBucket(k.Kind)) {
            if (&k == &part) k.Draw(image, image.PlaceRect, TObjMatrix::Identity(), &part, s, s);
            continue;
        }
        // BuildDrawList has already dropped most Local parts, so withLocal in effect decides about
        // those with Clip set that sit directly in this part.
        const bool shown = withLocal || &k == &part || !k.Local || (k.Clip && k.Parent != &part);
        if (shown && Meets(e.Bounds, image.PlaceRect))
            k.Draw(image, image.PlaceRect, e.Transform, &part, s, s);
    }
}

}  // namespace

bool TObj::RenderIcon(TImg& image, bool withLocal) {
    // Only the 32 x 32 size is stored. A user icon takes precedence, and the cached one is used
    // only while DirtyIcon is clear. The result is true when a stored icon was read, false when
    // the part was drawn afresh.
    const bool iconSize = image.Width == 32 && image.Height == 32;
    if (iconSize) {
        if (ReadIconFile(*this, "!UserIcon", image, false)) return true;
        if (!(DirtyFlags & DirtyIcon) && ReadIconFile(*this, "!Icon", image, false)) return true;
    }
    {
        RenderScope scope;
        ValueScope<bool> quality(FastDraw, false);
        ValueScope<const TImg*> target(IconRenderTarget, &image);
        DrawFitted(*this, image, withLocal);
    }
    TPFile* container = ContainerOf(*this);
    if (iconSize && container) {
        TVFile file(container, GetPath() + "!Icon");
        file.Clear();
        // Works on a copy so that setting the icon rectangle leaves the caller's image placed as
        // it was.
        TImg icon(image);
        icon.PlaceRect = kIconRect;
        icon.FullRect = kIconRect;
        icon.WritePixels(file, false);
        // Clearing DirtyIcon lets the next call read the stored icon, and DirtyData marks the part
        // as changed because its container entry was just rewritten.
        SetDirtyFlags(*this, static_cast<std::uint8_t>((DirtyFlags & ~DirtyIcon) | DirtyData));
    }
    return false;
}

void TObj::PaintIconPreview(TImg& image) {
    std::uint32_t colour = TPFileHeader::DefaultBackgroundColor;
    if (TPFile* container = ContainerOf(*this)) colour = container->Header.BackgroundColor();
    // The alpha byte is forced to 255, so the preview has an opaque ground whatever the header's
    // colour holds. A part without a parent shows just this ground.
    image.Fill((colour & 0x00FFFFFFu) | 0xFF000000u);
    if (!Parent) return;
    if (ReadIconFile(*this, "!UserIcon", image, true)) return;
    RenderScope scope;
    ValueScope<bool> quality(FastDraw, false);
    ValueScope<const TImg*> target(IconRenderTarget, &image);
    DrawFitted(*this, image, false);
}

void TObj::ClearIconCache() {
    SetDirtyFlags(*this, DirtyFlags | DirtyData);
    if (TPFile* container = ContainerOf(*this)) {
        TVFile file(container, GetPath() + "!Icon");
        // An emptied entry counts as absent in ReadIconFile, so the next RenderIcon draws again
        // even if DirtyIcon is clear. The user's own icon is left alone.
        file.Clear();
    }
}

void TObj::ClearIconCacheDeep() {
    ClearIconCache();
    // Goes through Children and not through a page's placements, so it does not depend on the page
    // being shown.
    for (const auto& child : Children) child->ClearIconCacheDeep();
}

IntRect TObj::DrawFigurePointHandle(TImg* image, std::int32_t n, const TObjMatrix& transform) {
    if (!KindData || n < 0 || n >= KindData->PointCount()) return {};
    std::uint8_t kind = 0;
    double x = 0, y = 0;
    if (!KindData->GetPoint(n, kind, x, y)) return {};
    const auto round = [](double v) {
        return static_cast<std::int32_t>(std::clamp(std::floor(v + 0.5), -1e9, 1e9));
    };
    const std::int32_t cx = round(transform.ForwardX(x, y));
    const std::int32_t cy = round(transform.ForwardY(x, y));
    // A 5 x 5 square around the point, with right and bottom exclusive: cx = 10 covers columns 8
    // to 12. Without an image it is returned uncut, as a pure position query; with one, the result
    // is the part inside the image, or an empty rectangle.
    const IntRect square{cx - 2, cy - 2, cx + 3, cy + 3};
    if (!image) return square;
    const IntRect cut = Intersect(square, image->PlaceRect);
    if (cut.IsEmpty() || !image->HasBuffer()) return cut.IsEmpty() ? IntRect{} : cut;
    // Kinds other than 0, 1 and 2 keep this zero, which leaves the inside fully transparent within
    // the black border.
    std::uint32_t inner = 0;
    switch (kind) {
        case 0:
            inner = 0xFF000000u;
            break;
        case 1:
            inner = 0xFFFFFFFFu;
            break;
        case 2:
            inner = 0xFF00FF00u;
            break;
        default:
            break;
    }
    for (std::int32_t py = cut.top; py < cut.bottom; ++py) {
        std::uint32_t* row = image->Row(py - image->PlaceRect.top);
        for (std::int32_t px = cut.left; px < cut.right; ++px) {
            const bool border = px == cx - 2 || px == cx + 2 || py == cy - 2 || py == cy + 2;
            row[px - image->PlaceRect.left] = border ? 0xFF000000u : inner;
        }
    }
    return cut;
}

}  // namespace tallisk
