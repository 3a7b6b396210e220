/*
 * Turns parts into picture or pen-layer pixels, and a board page into a part. The drawing
 * functions render a part's tree in the coordinates of the receiving part, merge it there, send
 * the change notices and take the painted parts off their page. Part coordinates have their origin
 * at the middle, while layer pixels count from the top left, so layer drawing adds half the size.
 * Old pictures are copied before the merge because the notices carry them, and removal comes last
 * because rendering needs the parts still in place.
 */
#include "files/AddOrReplaceDraw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "board/BoardGeometry.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExeRunLink.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace {

IntRect OwnBox(const TObj& part) {
    const std::int32_t left = -(part.Width / 2);
    const std::int32_t top = -(part.Height / 2);
    return {left, top, left + part.Width, top + part.Height};
}

std::uint32_t BackgroundColourOf(const TObj& part) {
    // A part without a root is taken as the board itself; without a file the key colour is white.
    const TObj* board = part.Root ? part.Root : &part;
    return board->PFile ? board->PFile->Header.BackgroundColor() : 0xFFFFFF;
}

// The part's tree drawn as it shows, its Local flag left out for the duration.
void RenderTreeShown(TObj& part, TObj* reference, TImg& image, double pagePos, double scaleX, double scaleY) {
    // The flag is changed on the part itself, so it must be put back once the tree is drawn.
    const bool local = part.Local;
    part.Local = false;
    part.RenderTreeSkipping(reference, image, pagePos, scaleX, scaleY);
    part.Local = local;
}

// The stored picture of an image part's current page, or the look of an execution part, in `box`.
TImg PictureOf(TObj& part, const IntRect& box) {
    TImg picture(box);
    if (IsImageKind(part.Kind)) {
        if (part.KindData)
            if (std::unique_ptr<TImg> stored =
                    part.KindData->ReadPageImage(part.CurPage, part.Width, part.Height))
                stored->DrawOnto(picture, stored->PlaceRect, 255);
    } else {
        part.RenderSelfOnly(&part, picture, part.PagePos, 1.0, 1.0);
    }
    return picture;
}

// The part is marked for a redraw: the window may never have shown the source painted in (a
// piece cut out and painted in before the next repaint), so only the part's own mark repaints there.
void StorePicture(TObj& part, const TImg& picture) {
    if (!part.KindData) return;
    if (auto* exe = dynamic_cast<TExeObjData*>(part.KindData.get()))
        exe->SetImage(&picture);
    else
        part.KindData->SetPageImage(-1, picture, nullptr);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

// One source sample composed over a picture pixel.
std::uint32_t Over(std::uint32_t d, std::uint32_t s) {
    const std::uint32_t sa = s >> 24;
    const std::uint32_t da = d >> 24;
    // A clear source changes nothing; an opaque source or a clear picture pixel takes the source
    // as it is. These exits also keep alpha above 0 for the division below.
    if (sa == 0) return d;
    if (sa == 255 || da == 0) return s;
    const auto mix = [](std::uint32_t sc, std::uint32_t dc, std::uint32_t w) {
        return (sc * w + dc * (255 - w) + 127) / 255;
    };
    std::uint32_t alpha = 255;
    std::uint32_t w = sa;
    // On a partly clear pixel the alphas join, and the source weight is its share of the result:
    // sa 128 over da 128 gives alpha 192 and w 170, so a channel of 200 over 100 becomes 167.
    if (da != 255) {
        alpha = 255 - (255 - sa) * (255 - da) / 255;
        w = (sa * 255 / alpha) & 0xFF;
    }
    std::uint32_t out = alpha << 24;
    for (const std::uint32_t shift : {0u, 8u, 16u})
        out |= mix((s >> shift) & 0xFF, (d >> shift) & 0xFF, w) << shift;
    return out;
}

// The source painted into a background image part of the board at that part's own resolution and
// rotation.
void DrawIntoBackgroundPart(const TAddOrReplaceRequest& request, TObj& board, TObj& part, TObj& source) {
    const IntRect own = OwnBox(part);
    TImg picture(own);
    part.RenderSelfOnly(&part, picture, -1.0, 1.0, 1.0);
    const TImg old(picture);

    TObjMatrix m;
    part.GetTransformedBounds(&board, 1.0, 1.0, &m);
    // The source is drawn as large as the part's own pixels need. For a part shown at half size,
    // m[0] of 2 and m[6] of 0.5 give sx 2 and f0 1, so one picture pixel steps one sample.
    const double sx = std::max(std::abs(m.m[0]), std::abs(m.m[3]));
    const double sy = std::max(std::abs(m.m[1]), std::abs(m.m[4]));
    if (sx <= 0 || sy <= 0) return;
    const IntRect bounds = source.GetBoundsWithChildren(&board, sx, sy, false, false);
    if (bounds.IsEmpty()) return;
    TImg drawn(bounds);
    RenderTreeShown(source, &board, drawn, source.PagePos, sx, sy);
    if (request.BackgroundFlags != 0)
        drawn.RemoveBackground(request.BackgroundFlags, BackgroundColourOf(board));

    // These carry a point of the part's picture to the scaled board coordinates of `drawn`. Each
    // picture pixel looks up its own source sample, so rotation leaves no gaps.
    const double f0 = m.m[6] * sx, f1 = m.m[7] * sx, f2 = m.m[8] * sx;
    const double f3 = m.m[9] * sy, f4 = m.m[10] * sy, f5 = m.m[11] * sy;
    for (std::int32_t j = 0; j < picture.Height; ++j) {
        std::uint32_t* row = picture.Row(j);
        const double pj = own.top + j;
        for (std::int32_t i = 0; i < picture.Width; ++i) {
            const double pi = own.left + i;
            const double x = f0 * pi + f1 * pj + f2;
            const double y = f3 * pi + f4 * pj + f5;
            if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) continue;
            // Sample positions are in 1/1024 of a pixel: 2.5 pixels from the left becomes 2560.
            const std::uint32_t sample =
                drawn.SampleBilinear(static_cast<std::int32_t>((x - bounds.left) * 1024),
                                     static_cast<std::int32_t>((y - bounds.top) * 1024));
            row[i] = Over(row[i], sample);
        }
    }
    if (part.KindData) part.KindData->SetPageImage(-1, picture, nullptr);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjImageChanged(part, picture, part.CurPage, nullptr, &old);
}

// Takes every part placed on the part's current page off it, last first, recording parts stopped
// before any part leaves.
void TakeOffPlaced(TObj& part) {
    const std::vector<TObj*> placed = PlacedOnCurrentPage(part);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        if ((*it)->Kind == KindRecording) SimMainServices().DeactivateObjectTree(**it);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        SimMainServices().DeactivateObjectTree(**it);
        (*it)->RemoveFromParent(part.CurPage, nullptr);
    }
}

// The board's current pen layer as stored, the drawing module's dirty layers written first; a page
// without drawing gives a blank layer of the size the page's layer takes.
LayerBuffer CurrentLayer(TObj& board, std::int32_t& w, std::int32_t& h) {
    // Flushed first, or the stored layer read next would lack strokes still held by the drawing
    // module.
    DrawingModuleServices().FlushLayers();
    LayerBuffer layer = ReadDrawData(board, board.CurPage, w, h);
    if (layer) return layer;
    // Without a stored layer the size comes from the running board, and from LayerSizeRule when
    // that gives none. The result can be null, and callers test for it.
    if (!RunBoard().LayerSize(w, h) || w <= 0 || h <= 0) LayerSizeRule(&board, false, w, h);
    return NewLayerBuffer(w, h, false);
}

// Empties the board's current pen layer; the drawing module reads it again.
void EraseCurrentLayer(TObj& board, std::int32_t w, std::int32_t h) {
    if (const LayerBuffer blank = NewLayerBuffer(w, h, false))
        WriteDrawData(board, board.CurPage, w, h, blank.get());
    // The caches go even when no blank could be written, so the next read comes from the store.
    DrawingModuleServices().DropLayerCaches(true);
}

// The drawn pixels of a layer composited over the image (of the layer's size).
void CompositeLayer(const std::uint8_t* layer, TImg& image) {
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint32_t* row = image.Row(y);
        // The row offset uses the image width, so an image of another width than the layer would
        // read the wrong bytes.
        const std::uint8_t* bytes = layer + std::int64_t{y} * image.Width;
        for (std::int32_t x = 0; x < image.Width; ++x) CompositeLayerPixel(bytes[x], row[x]);
    }
}

// Paints the part with its children into the board's current pen layer at layer resolution, as the
// layer's colours.  The board itself stands for the parts on its current page: its own picture is the
// page under the layer and is never copied into it.  A board the drawing module does not hold has its
// layer changed through the stored stream, the module's dirty layers written first and its caches
// read again.
void DrawIntoPenLayer(const TAddOrReplaceRequest& request, TObj& board, TObj& part, bool snapshotFirst) {
    if (board.Width <= 0 || board.Height <= 0) return;
    const std::vector<TObj*> painted = &part == &board ? PlacedOnCurrentPage(board) : std::vector<TObj*>{&part};
    if (DrawingModuleServices().AttachedBoard() == &board) {
        // The drawing module holds the board: its shown layer takes the parts, undoably.
        for (TObj* one : painted) {
            const bool local = one->Local;
            one->Local = false;
            DrawingModuleServices().BurnPartIntoLayer(*one, request.BackgroundFlags, -1, snapshotFirst);
            // Only the first part may ask for the snapshot, so several parts share the one taken
            // before them all.
            snapshotFirst = false;
            one->Local = local;
        }
        return;
    }
    std::int32_t w = 0;
    std::int32_t h = 0;
    LayerBuffer layer = CurrentLayer(board, w, h);
    if (!layer) return;
    // Layer pixels for each board unit. `ox` and `oy` then move the board's middle to the layer's:
    // 800 units on a 1600 pixel layer give sx 2 and ox 800, so a scaled left edge of -200 lands in
    // column 600.
    const double sx = static_cast<double>(w) / board.Width;
    const double sy = static_cast<double>(h) / board.Height;
    const auto ox = static_cast<std::int32_t>(std::lround((board.Width / 2) * sx));
    const auto oy = static_cast<std::int32_t>(std::lround((board.Height / 2) * sy));
    IntRect changed{};
    for (TObj* one : painted) {
        const IntRect bounds = one->GetBoundsWithChildren(&board, sx, sy, false, false);
        if (bounds.IsEmpty()) continue;
        TImg drawn(bounds);
        RenderTreeShown(*one, &board, drawn, one->PagePos, sx, sy);
        if (request.BackgroundFlags != 0)
            drawn.RemoveBackground(request.BackgroundFlags, BackgroundColourOf(board));
        const IntRect placed{bounds.left + ox, bounds.top + oy, bounds.right + ox, bounds.bottom + oy};
        const IntRect area = Intersect(placed, IntRect{0, 0, w, h});
        if (area.IsEmpty()) continue;
        // The offsets skip what the layer's edge cuts off: a part placed at column -10 is read
        // from 10 columns into `drawn`.
        changed = UnionNonEmpty(changed, StampIntoLayer(layer.get(), w, &drawn, area, area.left - placed.left,
                                                        area.top - placed.top, 255));
    }
    // If no pixel was stamped the stored layer is left alone. Otherwise it is written before the
    // caches drop, since dropping first could let the old layer be read again.
    if (changed.IsEmpty()) return;
    WriteDrawData(board, board.CurPage, w, h, layer.get());
    DrawingModuleServices().DropLayerCaches(true);
    ChangeHub().NotifyLayerDrawn(board.CurPage, &changed, nullptr, 0);
}

// The new part takes the board's expression, is compiled without running and takes the values of
// the board's variables.
void TakeOverProgram(TObj& part, TObj& board) {
    // The order matters: values can be copied only once compiling has given the part its
    // variables.
    part.Text = board.Text;
    ProgServices().CompileObject(part, false);
    ProgServices().CopyVariableValues(part, board);
}

}  // namespace

// With parts on the page, the new part gets the page picture, copies of those parts and the pen
// drawing as a child picture; without parts, page and drawing are merged into a single picture.
// Either way the board's page and layer are blanked. Null is returned when the board has no area,
// no picture data or no layer.
TObj* PageToPart(const TAddOrReplaceRequest& request, TObj& source) {
    TObj* boardPtr = request.Board;
    if (!boardPtr || boardPtr->Width <= 0 || boardPtr->Height <= 0) return nullptr;
    TObj& board = *boardPtr;
    if (!IsImageKind(board.Kind)) {
        board.ChangeKind(KindImage, nullptr);
        TObj::SetDirtyFlags(board, board.DirtyFlags | DirtyAll);
    }
    if (!board.KindData) return nullptr;
    std::int32_t lw = 0;
    std::int32_t lh = 0;
    const LayerBuffer layer = CurrentLayer(board, lw, lh);
    if (!layer) return nullptr;
    const double sx = static_cast<double>(lw) / board.Width;
    const double sy = static_cast<double>(lh) / board.Height;
    const std::vector<TObj*> placed = PlacedOnCurrentPage(source);

    TObj& part = *new TObj(&board, "PageImage", KindImage, 0x8000);
    if (!placed.empty()) {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            if ((*it)->Kind == KindRecording) SimMainServices().DeactivateObjectTree(**it);
        part.SetSize(board.Width, board.Height, nullptr);
        TImg picture(OwnBox(board));
        board.RenderSelfOnly(&board, picture, -1.0, 1.0, 1.0);
        // Copied now, since the same image is blanked below to become the board's empty page.
        const TImg old(picture);
        if (part.KindData) part.KindData->SetPageImage(-1, picture, nullptr);
        picture.Fill(0);
        board.KindData->SetPageImage(-1, picture, nullptr);
        ChangeHub().NotifyObjImageChanged(board, picture, board.CurPage, nullptr, &old);
        TakeOverProgram(part, board);

        // Children and copies alternate: child, copy, child, copy. RelinkCopiedConnectors below
        // takes this list to match one to the other.
        std::vector<TObj*> pairs;
        for (TObj* child : placed) {
            // A locked child is unlocked for the copying, and the copy gets the lock.
            const bool locked = child->Lock;
            if (locked) TObj::SetLockFlag(*child, false);
            TObj& copy = *new TObj(&part, *child, true, 0x8000);
            if (locked) TObj::SetLockFlag(copy, true);
            pairs.push_back(child);
            pairs.push_back(&copy);
        }
        // The drawing of the page becomes a picture part over the copies, at the layer's resolution.
        if (HasDrawnPixel(layer.get(), std::int64_t{lw} * lh)) {
            TObj& drawing = *new TObj(&part, "$DrawImage", KindImage, 0x8000);
            drawing.SetSize(lw, lh, nullptr);
            TImg ink(IntRect{-(lw / 2), -(lh / 2), lw - lw / 2, lh - lh / 2});
            CompositeLayer(layer.get(), ink);
            if (drawing.KindData) drawing.KindData->SetPageImage(-1, ink, nullptr);
            // Scaling by the inverse brings the drawing back to board size: 1600 layer pixels on
            // 800 units give sx 2 and scale 0.5.
            drawing.SetScaleX(1.0 / sx);
            drawing.SetScaleY(1.0 / sy);
        }
        EraseCurrentLayer(board, lw, lh);
        // Programs are compiled after all copies exist, so that references among them can be
        // found; connectors are placed and relinked after that.
        ProgServices().CompileTree(part, false);
        ProgServices().RecompileReferrers(part);
        TObj::UpdatePageConnectorPositions(part, nullptr);
        TObj::RelinkCopiedConnectors(pairs);
        for (TObj* linked : pairs)
            if (!linked->Connectors.empty()) ChangeHub().RecordConnectorUndo(*linked, nullptr);
        // A child with no other placement loses its expression and is compiled empty before it
        // leaves, so its program does not go on beside that of its copy.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            TObj& child = **it;
            if (child.Parent && !child.HasOtherPlacement(child.Parent->CurPage)) {
                child.Text.clear();
                ProgServices().CompileObject(child, false);
            }
        }
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            (*it)->RemoveFromParent((*it)->Parent ? (*it)->Parent->CurPage : -2, nullptr);
    } else {
        // The page and its drawing at the layer's resolution, shown back at the board's scale.
        part.SetSize(lw, lh, nullptr);
        const IntRect layerBox{-(lw / 2), -(lh / 2), lw - lw / 2, lh - lh / 2};
        TImg picture(layerBox);
        board.RenderSelfOnly(&board, picture, -1.0, sx, sy);
        // Kept before the drawing is laid over it, so the old picture shows the page alone.
        const TImg old(picture);
        CompositeLayer(layer.get(), picture);
        if (part.KindData) part.KindData->SetPageImage(-1, picture, nullptr);
        part.SetScaleX(1.0 / sx);
        part.SetScaleY(1.0 / sy);
        TImg cleared(OwnBox(board));
        board.KindData->SetPageImage(-1, cleared, nullptr);
        ChangeHub().NotifyObjImageChanged(board, cleared, board.CurPage, nullptr, &old);
        EraseCurrentLayer(board, lw, lh);
        TakeOverProgram(part, board);
    }

    IntRect fit = part.GetContentRect(true);
    // At least 16 by 16, so that an empty page does not give a part without size.
    fit.right = std::max(fit.right, fit.left + 16);
    fit.bottom = std::max(fit.bottom, fit.top + 16);
    part.SetBoundsRect(fit.left, fit.top, fit.right, fit.bottom, nullptr);
    TObj::UpdateConnectorPositions(part, nullptr);
    // A drag mode of 0 becomes 4 while the upper bits stay: 0x20 turns into 0x24. A mode already
    // set is kept.
    if ((part.Settings.DragByte() & 0x0F) == 0)
        part.Settings.DragByte() = static_cast<std::uint8_t>(part.Settings.DragByte() | 4);
    part.Settings.MouseByte() = 0;
    RefreshPartForRun(part);
    ChangeHub().NotifyObjReplaced(nullptr, &part, -1, nullptr);
    ChangeHub().NotifyLayerDrawn(board.CurPage, nullptr, nullptr, 1);
    return &part;
}

void DrawIntoPenLayerInFront(const TAddOrReplaceRequest& request, TObj& source) {
    if (!request.Board) return;
    DrawIntoPenLayer(request, *request.Board, source, false);
    // A source without a parent, such as the board, cannot leave a page; the parts placed on it go
    // instead.
    if (source.Parent)
        source.RemoveFromParent(-2, nullptr);
    else
        TakeOffPlaced(source);
    TObj::SetDirtyFlags(*request.Board, request.Board->DirtyFlags | DirtyAll);
}

void DrawPageIntoPenLayer(const TAddOrReplaceRequest& request, TObj& part) {
    if (!request.Board) return;
    if (!IsImageKind(part.Kind)) part.ChangeKind(KindImage, nullptr);
    if (part.KindData) part.KindData->DropPixelCache();
    DrawIntoPenLayer(request, *request.Board, part, true);
    TakeOffPlaced(part);
}

void DrawIntoParent(const TAddOrReplaceRequest& request, TObj& source) {
    TObj* parent = source.Parent;
    if (!parent) return;
    const bool onBoard = parent == request.Board;
    if (!parent->IsImageLike()) parent->ChangeKind(KindImage, nullptr);

    IntRect box = OwnBox(*parent);
    IntRect bounds = source.GetBoundsWithChildren(parent, 1.0, 1.0, false, false);
    if (!onBoard) {
        // The parent grows to take in the source, which moves its middle, so both boxes are
        // measured again. A parent of -50 to 50 with a source at 30 to 90 becomes -50 to 90, then
        // -70 to 70 about its new middle, and the source lies at 10 to 70.
        const IntRect grown = UnionNonEmpty(box, bounds);
        parent->SetBoundsRect(grown.left, grown.top, grown.right, grown.bottom, nullptr);
        box = OwnBox(*parent);
        bounds = source.GetBoundsWithChildren(parent, 1.0, 1.0, false, false);
    }

    if (!bounds.IsEmpty()) {
        TImg drawn(bounds);
        RenderTreeShown(source, parent, drawn, source.PagePos, 1.0, 1.0);
        TImg picture = PictureOf(*parent, box);
        const TImg old(picture);
        // What sticks out past the left and top edges is skipped in `drawn`: a source edge at -410
        // and a box edge at -400 give dx 10. The start index is whole rows plus columns.
        const std::int32_t dx = std::max(0, box.left - bounds.left);
        const std::int32_t dy = std::max(0, box.top - bounds.top);
        const IntRect clipped = Intersect(bounds, box);
        if (request.BackgroundFlags != 0)
            drawn.RemoveBackground(request.BackgroundFlags, BackgroundColourOf(*parent));
        if (!clipped.IsEmpty())
            drawn.DrawRegionOnto(picture, clipped, 255, std::int64_t{drawn.Width} * dy + dx);
        StorePicture(*parent, picture);
        ChangeHub().NotifyObjImageChanged(*parent, picture, parent->CurPage, nullptr, &old);
    }

    // Background image parts lie over the page picture and would hide the source, so it is painted
    // into each of them too.
    if (onBoard)
        for (TObj* part : PlacedOnCurrentPage(*parent))
            if (part != &source && IsBackgroundPart(*part) && IsImageKind(part->Kind))
                DrawIntoBackgroundPart(request, *parent, *part, source);

    // Last, because the drawing above still uses the source's place under its parent.
    source.RemoveFromParent(-2, nullptr);
}

void DrawChildrenIntoPart(const TAddOrReplaceRequest& request, TObj& part) {
    // Copied before any change, for the notice that reports the part as replaced. It lives only
    // until the function returns.
    const auto before = std::make_unique<TObj>(nullptr, part, true, 0x8000);
    const bool isBoard = &part == request.Board;
    if (!IsImageKind(part.Kind)) part.ChangeKind(KindImage, nullptr);
    if (!part.KindData) return;
    part.KindData->DropPixelCache();

    if (!isBoard) {
        const IntRect fit = part.GetBoundsWithChildren(&part, 1.0, 1.0, false, false);
        if (!fit.IsEmpty()) part.SetBoundsRect(fit.left, fit.top, fit.right, fit.bottom, nullptr);
    }
    const IntRect bounds = part.GetBoundsWithChildren(&part, 1.0, 1.0, false, false);
    const std::vector<TObj*> placed = PlacedOnCurrentPage(part);
    if (!bounds.IsEmpty() && part.Width > 0 && part.Height > 0) {
        const double sx = static_cast<double>(part.Width) / bounds.Width();
        const double sy = static_cast<double>(part.Height) / bounds.Height();
        const auto left = static_cast<std::int32_t>(bounds.left * sx);
        const auto top = static_cast<std::int32_t>(bounds.top * sy);
        TImg picture = PictureOf(part, IntRect{left, top, left + part.Width, top + part.Height});
        const TImg old(picture);
        const IntRect own = OwnBox(part);
        for (TObj* child : placed) {
            // Each child is cut to the part's own box, which on the board leaves out what hangs
            // over the edge.
            const IntRect area = Intersect(child->GetBoundsWithChildren(&part, 1.0, 1.0, false, false), own);
            if (area.IsEmpty()) continue;
            TImg drawn(area);
            child->RenderTreeSkipping(&part, drawn, child->PagePos, 1.0, 1.0);
            if (request.BackgroundFlags != 0)
                drawn.RemoveBackground(request.BackgroundFlags, BackgroundColourOf(part));
            drawn.DrawOnto(picture, area, 255);
        }
        part.KindData->SetPageImage(-1, picture, nullptr);
        // The board reports a changed picture; another part may also have a new box, so it is
        // reported as replaced as a whole.
        if (isBoard)
            ChangeHub().NotifyObjImageChanged(part, picture, part.CurPage, nullptr, &old);
        else
            ChangeHub().NotifyObjReplaced(before.get(), &part, -1, nullptr);
        TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    }
    TakeOffPlaced(part);
}

}  // namespace tallisk
