// The scissors: a region of the current page (a lasso, a rectangle or a shape-pen figure) becomes
// one new image part holding the drawn pixels inside it, the pieces of the parts it crosses and the
// parts wholly inside.  The pieces leave their sources.  The same cut gathers drawings into a part,
// copies what a rectangle shows, and starts the cover cards of the hide and transparent pens.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/BoardScreenGrab.h"
#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/CutRegion.h"
#include "board/LayerPixel.h"
#include "board/PartCoverage.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "parts/ObjData.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Cuts a region out of the current page and turns it into a new part. CutWithScissors builds a
// region mask in layer pixels, gathers the parts it touches, picks one output scale, and renders
// background, crossed parts and ink in turn through a shared canvas into pieces. Wholly covered
// parts are copied as parts instead, and the pieces are then assembled under one new image part.
// Three coordinate systems meet here: board units, layer pixels and output pixels, the last two
// centred on the board's middle. Lock flags are cleared while the cut runs and must be restored
// before each return.
bool SkipsExtent(std::int32_t kind) {
    return kind == KindPen || kind == KindPaint || kind == KindDraw || kind == KindRecording ||
           kind == KindSound || kind == KindMidi;
}

// What one cut collects and must give back on every way out.
struct TCutWork {
    // The parts the region touches, each with how far it is covered.
    std::vector<TCutCandidate> candidates;
    // Parts whose Lock flag this cut has cleared and still owes back.
    std::vector<TObj*> unlocked;
    // A piece holds either a rendered image or a wholly covered part to be moved, never both.
    struct Piece {
        std::unique_ptr<TImg> image;
        TObj* part = nullptr;
    };
    // In stacking order, background first and ink last; the first one may become the new part's
    // own picture.
    std::vector<Piece> pieces;

    bool WasUnlocked(const TObj* part) const {
        return std::find(unlocked.begin(), unlocked.end(), part) != unlocked.end();
    }
    // Parts that stay where they are get their Lock flag back.
    void Relock(TObj* part) {
        const auto it = std::find(unlocked.begin(), unlocked.end(), part);
        if (it == unlocked.end()) return;
        TObj::SetLockFlag(*part, true);
        unlocked.erase(it);
    }
    void RelockAll() {
        for (TObj* part : unlocked) TObj::SetLockFlag(*part, true);
        // Clearing the list makes a second call harmless.
        unlocked.clear();
    }
};

// Renders with the part's Local flag cleared for the call.
template <typename Render>
void Shown(TObj& part, Render&& render) {
    // The earlier value is put back rather than a fixed one, so a part that was not Local stays
    // that way.
    const bool local = part.Local;
    part.Local = false;
    render();
    part.Local = local;
}

}  // namespace

// Raises rx and ry to the finest scale found among the part and its children under the cut, so
// that rendering does not lose their detail. The values are only ever raised, which lets the
// caller run several parts into the same pair.
void TQzExeDM::PartExtentInRect(TObj& part, const std::uint8_t* region, const IntRect& cut, double sx,
                                double sy, double& rx, double& ry) {
    // Leaving here also skips the children, so nothing below a Local or fully transparent part
    // counts.
    if (part.Local || part.GetEffectiveAlpha(Board) == 0) return;
    // The skipped kinds do not raise the scale themselves, but their children are still visited
    // below.
    if (!SkipsExtent(part.Kind)) {
        TObjMatrix m;
        const IntRect bounds = part.GetTransformedBounds(Board, sx, sy, &m);
        const IntRect common = Intersect(bounds, cut);
        if (!common.IsEmpty() && PartPixelsInLayerRect(region, LayerWidth, LayerHeight, common, part, m,
                                                       nullptr) != CoverageNone) {
            // Both matrix entries of the axis are compared, so a turned part whose first entry is
            // near zero still counts with its real scale.
            rx = std::max({rx, std::fabs(m.m[0]) * sx, std::fabs(m.m[3]) * sx});
            ry = std::max({ry, std::fabs(m.m[1]) * sy, std::fabs(m.m[4]) * sy});
        }
    }
    for (TObj* child : PlacedOnCurrentPage(part)) PartExtentInRect(*child, region, cut, sx, sy, rx, ry);
}

// Fills the plane with the region: mode 0 is the lasso, 1 the rectangle in RegionRect, anything
// else the figure from the finished stroke points.
void TQzExeDM::BuildCutRegion(std::int32_t mode, std::uint8_t* plane) {
    if (mode == 0) {
        BuildLassoRegion(plane, LayerWidth, LayerHeight, RegionRect);
    } else if (mode == 1) {
        double l = RegionRect.left, t = RegionRect.top, r = RegionRect.right, b = RegionRect.bottom;
        // RegionRect is in view pixels, so under zoom it is first mapped into the shown part of
        // the view image and widened by a pixel on each side. With ViewRect 400 wide from 200 in
        // an 800 pixel image, 100..300 becomes 249..351.
        if (IsZoomed() && ViewImage && ViewImage->Width > 0 && ViewImage->Height > 0) {
            const double fx = static_cast<double>(ViewRect.Width()) / ViewImage->Width;
            const double fy = static_cast<double>(ViewRect.Height()) / ViewImage->Height;
            l = l * fx + ViewRect.left - 1;
            r = r * fx + ViewRect.left + 1;
            t = t * fy + ViewRect.top - 1;
            b = b * fy + ViewRect.top + 1;
        }
        const double kx = static_cast<double>(LayerWidth) / std::max(ViewWidth, 1);
        const double ky = static_cast<double>(LayerHeight) / std::max(ViewHeight, 1);
        // Clamped to the layer's first and last column and row, since the widened rectangle can
        // reach past the edges.
        BuildRectRegion(plane, LayerWidth, LayerHeight, static_cast<std::int32_t>(std::max(l * kx, 0.0)),
                        static_cast<std::int32_t>(std::max(t * ky, 0.0)),
                        static_cast<std::int32_t>(std::min(r * kx, LayerWidth - 1.0)),
                        static_cast<std::int32_t>(std::min(b * ky, LayerHeight - 1.0)));
    } else {
        BuildFigureRegion(plane, LayerWidth, LayerHeight, StrokePointsDone);
    }
}

// Returns true when a part was made, filled or just selected, and false when the layer or board is
// unusable or the region yields nothing. With wholeArea an empty region still gives a part; with
// coverCard the result is turned into a cover card and is not selected.
bool TQzExeDM::CutWithScissors(std::int32_t mode, bool wholeArea, bool coverCard) {
    if (!Board || !LayerPixels || LayerWidth <= 0 || LayerHeight <= 0 || Board->Width <= 0 ||
        Board->Height <= 0)
        return false;
    TObj& board = *Board;
    // Taken before TakeDrawnPixels below changes the layer.
    SnapshotLayer();
    LayerBuffer plane = std::move(RegionBuffer);
    // A missing or wrongly sized plane is replaced, and a lasso then falls back to the rectangle
    // of its region.
    if (!plane || RegionWidth != LayerWidth || RegionHeight != LayerHeight) {
        plane = NewLayerBuffer(LayerWidth, LayerHeight, false);
        if (!plane) return false;
        RegionWidth = LayerWidth;
        RegionHeight = LayerHeight;
        if (mode == 0) mode = 1;
    }
    // Worked out after the fallback above, so a lasso that became a rectangle no longer gathers.
    const bool gather = mode == 0 && !wholeArea && !coverCard;
    const bool rectPicture = mode == 1 && wholeArea && !coverCard;
    TSimMainServices& run = SimMainServices();
    run.SelectRunObject(nullptr);
    BuildCutRegion(mode, plane.get());
    const std::uint8_t* region = plane.get();
    const std::int32_t lw = LayerWidth, lh = LayerHeight;

    IntRect layerRect = RegionInsideBounds(region, lw, lh);
    // When the mask has no pixel inside, the gesture's own rectangle, clipped to the layer, stands
    // in for it.
    if (layerRect.IsEmpty()) layerRect = Intersect(WindowToLayerRect(GestureRect), IntRect{0, 0, lw, lh});
    // The same rectangle with the layer's middle as origin, to match the part bounds: in a 1000
    // pixel layer, left 600 becomes 100.
    const IntRect cut{layerRect.left - lw / 2, layerRect.top - lh / 2, layerRect.right - lw / 2,
                      layerRect.bottom - lh / 2};
    // sx and sy are layer pixels per board unit, while rx and ry are output pixels per board unit
    // and start at 1.
    const double sx = static_cast<double>(lw) / board.Width, sy = static_cast<double>(lh) / board.Height;
    double rx = 1, ry = 1;

    bool drawn = false;
    // Looks for a single drawn pixel inside the region. One is enough, and the output scale is
    // then raised to at least the layer's so the ink is not shrunk.
    for (std::int32_t y = std::max(layerRect.top, 0); y < std::min(layerRect.bottom, lh) && !drawn; ++y)
        for (std::int32_t x = std::max(layerRect.left, 0); x < std::min(layerRect.right, lw); ++x) {
            const std::int64_t i = std::int64_t{y} * lw + x;
            if (!IsOutsideRegion(region[i]) && IsDrawn(LayerPixels[i])) {
                drawn = true;
                rx = std::max(rx, sx);
                ry = std::max(ry, sy);
                break;
            }
        }

    TCutWork work;
    for (TObj* part : PlacedOnCurrentPage(board)) {
        TObjMatrix m;
        // The bounds include the children, while the matrix taken next is the part's own.
        const IntRect bounds = part->GetBoundsWithChildren(&board, sx, sy, false, false);
        part->GetTransformedBounds(&board, sx, sy, &m);
        const IntRect common = Intersect(bounds, cut);
        if (common.IsEmpty()) continue;
        const std::int32_t coverage = PartPixelsInLayerRect(region, lw, lh, common, *part, m, nullptr);
        if (coverage == CoverageNone) continue;
        // When a lasso gathers ink, parts it merely crosses are left out.
        if (gather && drawn && coverage != CoverageWhole) continue;
        // From here on the cleared flags are owed back, so each return below is preceded by
        // RelockAll.
        if (part->Lock) {
            TObj::SetLockFlag(*part, false);
            work.unlocked.push_back(part);
        }
        work.candidates.push_back({part, coverage});
    }

    const auto selectAsScissors = [&](TObj* part) {
        // The selection is made with the scissors as the active tool, whatever tool started the
        // cut, and the real tool is put back straight after.
        const std::int32_t tool = ActiveTool;
        ActiveTool = ToolScissors;
        run.SelectRunObject(part);
        ActiveTool = tool;
    };
    if (gather) {
        TObj* target = nullptr;
        // The first wholly covered, movable part that is not Local becomes the one that receives
        // the drawing.
        for (const TCutCandidate& c : work.candidates)
            if (!c.Part->Local && c.Coverage == CoverageWhole && IsMovable(*c.Part)) {
                target = c.Part;
                break;
            }
        // A lasso around one part and no ink is a plain selection; nothing is cut.
        if (!drawn && work.candidates.size() <= 1 && target) {
            work.RelockAll();
            selectAsScissors(target);
            return true;
        }
        // The part held as MenuPart takes precedence over gathering and is simply selected.
        if (MenuPart) {
            work.RelockAll();
            selectAsScissors(MenuPart);
            return true;
        }
        // Ink, or several parts, are gathered into the target; without a target the code goes on
        // to make a new part.
        if (target) {
            work.RelockAll();
            CutLayerIntoImagePart(*target, *target, &work.candidates, region, &layerRect, true);
            selectAsScissors(target);
            return true;
        }
    }

    // With nothing movable involved the board's own look is part of the cut.
    bool background = !drawn;
    for (const TCutCandidate& c : work.candidates)
        if (IsMovable(*c.Part)) background = false;
    bool coverKeepsAll = false;
    if (coverCard) {
        // A cover card takes no parts and no background piece, but remembers whether it would have
        // had one for MakeCoverCard.
        coverKeepsAll = background;
        background = false;
        for (const TCutCandidate& c : work.candidates) work.Relock(c.Part);
        work.candidates.clear();
    }
    if (rectPicture) background = true;
    // Without a background the immovable parts drop out and get their locks back; with one they
    // stay and appear in the picture.
    if (!background) {
        std::vector<TCutCandidate> kept;
        for (const TCutCandidate& c : work.candidates) {
            if (IsMovable(*c.Part))
                kept.push_back(c);
            else
                work.Relock(c.Part);
        }
        work.candidates.swap(kept);
    }

    for (const TCutCandidate& c : work.candidates) PartExtentInRect(*c.Part, region, cut, sx, sy, rx, ry);
    // A background can be finer than the board too: its page part, or else the view image on a
    // desktop page, may raise the scale.
    const bool desktop = PageKindServices().IsDesktopPageShown(-1);
    if (background) {
        if (TObj* back =
                PageKindServices().PageBackgroundPart(board.Root ? board.Root->CurPage : board.CurPage)) {
            rx = std::max(rx, static_cast<double>(back->Width) / board.Width);
            ry = std::max(ry, static_cast<double>(back->Height) / board.Height);
        } else if (desktop && ViewImage) {
            rx = std::max(rx, static_cast<double>(ViewImage->Width) / board.Width);
            ry = std::max(ry, static_cast<double>(ViewImage->Height) / board.Height);
        }
    }
    // The cut's picture is never larger in pixels than the board.
    const std::int64_t cutW = std::int64_t{board.Width} * layerRect.Width() / lw;
    const std::int64_t cutH = std::int64_t{board.Height} * layerRect.Height() / lh;
    // For a board 1000 wide and a cut of 500 units, a scale of 3 would give 1500 pixels and is
    // brought down to 2.
    if (cutW > 0 && cutW * rx > board.Width) rx = static_cast<double>(board.Width) / cutW;
    if (cutH > 0 && cutH * ry > board.Height) ry = static_cast<double>(board.Height) / cutH;
    rx = std::max(rx, 1.0);
    ry = std::max(ry, 1.0);
    // Both axes share the larger scale so that the picture keeps its proportions.
    rx = ry = std::max(rx, ry);
    // Layer pixels to output pixels, rounded outwards so that edge pixels are not lost: with sx
    // 1.5 and rx 2, -10..10 becomes -14..14.
    const IntRect out{static_cast<std::int32_t>(std::floor(cut.left * rx / sx)),
                      static_cast<std::int32_t>(std::floor(cut.top * ry / sy)),
                      static_cast<std::int32_t>(std::ceil(cut.right * rx / sx)),
                      static_cast<std::int32_t>(std::ceil(cut.bottom * ry / sy))};
    // Layer pixels per output pixel, 0.75 in the same example; used to look up the mask for an
    // output pixel.
    const double kx = sx / rx, ky = sy / ry;
    std::int32_t wholeCount = 0;
    for (const TCutCandidate& c : work.candidates)
        if (c.Coverage == CoverageWhole) ++wholeCount;

    const std::uint32_t paper = DocumentBackground(board);
    // One canvas serves all renderings in turn, so each piece has to be extracted before the next
    // one is rendered.
    TImg canvas(out);
    if (background) {
        Shown(board, [&] { board.RenderSelfOnly(&board, canvas, board.PagePos, rx, ry); });
        if (desktop) {
            TDrawMatrix matrix;
            if (std::unique_ptr<TImg> screen = CaptureScreenUnderCut(layerRect, out, matrix)) {
                // With a matrix within 0.01 of unscaled and unturned, the quick drawing path is
                // switched on for this one draw; the shift does not matter.
                const bool fast = std::fabs(matrix.m0 - 1) < 0.01 && std::fabs(matrix.m4 - 1) < 0.01 &&
                                  std::fabs(matrix.m1) < 0.01 && std::fabs(matrix.m3) < 0.01;
                const bool keep = FastDraw;
                if (fast) FastDraw = true;
                DrawImageTransformed(*screen, canvas, canvas.PlaceRect, matrix, 255, 0, 0);
                FastDraw = keep;
            }
        }
        if (std::unique_ptr<TImg> piece =
                ExtractCutPiece(region, lw, lh, canvas, kx, ky, !coverCard, paper)) {
            // Only a free cut from a board that is itself an image also removes the piece from the
            // board.
            if (!rectPicture && !coverCard && !gather && !board.Local && IsImageKind(board.Kind) &&
                board.KindData) {
                // The piece also leaves the board's own picture.
                const IntRect box{-(board.Width / 2), -(board.Height / 2), board.Width - board.Width / 2,
                                  board.Height - board.Height / 2};
                auto own = std::make_unique<TImg>(box);
                board.RenderSelfOnly(&board, *own, board.PagePos, 1.0, 1.0);
                // A copy from before the erasing, because the change notice needs both pictures.
                const TImg old(*own);
                TObjMatrix m;
                board.GetTransformedBounds(&board, sx, sy, &m);
                own = EraseCutFromImage(region, lw, lh, std::move(own), layerRect, m, false);
                board.KindData->SetPageImage(board.CurPage, *own, nullptr);
                ChangeHub().NotifyObjImageChanged(board, *own, board.CurPage, nullptr, &old);
            }
            work.pieces.push_back({std::move(piece), nullptr});
        }
    }

    std::string inheritedName, inheritedScript;
    TObjSettings inheritedSettings;
    // Read now, because CutPieceOutOfPart may change or remove the part later. A wholly covered
    // part brings its own script along in its copy, so nothing is inherited then.
    if (!work.candidates.empty() && wholeCount == 0) {
        TObj& first = *work.candidates.front().Part;
        inheritedName = first.Name;
        inheritedScript = first.ExprSource;
        inheritedSettings = first.Settings;
    }
    // Gathering and rectangle pictures only copy what they cross.
    const bool cutsSources = !gather && !rectPicture;
    std::vector<TCutCandidate> remaining;
    for (const TCutCandidate& c : work.candidates) {
        TObj& part = *c.Part;
        if (IsCrossed(c.Coverage) && cutsSources && !part.Local) TObj::DeleteConnectors(part, -1, nullptr);
        // A wholly covered part is moved as it is and stays unlocked until its copy exists.
        if (wholeCount >= 1 && c.Coverage == CoverageWhole) {
            work.pieces.push_back({nullptr, &part});
            remaining.push_back(c);
            continue;
        }
        Shown(part, [&] { part.RenderPage(&board, canvas, part.PagePos, rx, ry); });
        std::unique_ptr<TImg> piece = ExtractCutPiece(region, lw, lh, canvas, kx, ky, !coverCard, paper);
        // Nothing of the part shows inside the region, so it gives no piece and keeps its picture.
        if (!piece) {
            work.Relock(&part);
            continue;
        }
        work.pieces.push_back({std::move(piece), nullptr});
        // The lock goes back before CutPieceOutOfPart, which may remove the part from the page.
        work.Relock(&part);
        if (!cutsSources || part.Local) continue;
        CutPieceOutOfPart(part, region, layerRect);
    }
    work.candidates.swap(remaining);

    // Ink is taken last so that it ends up above the other pieces.
    if (drawn) {
        std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
        if (std::unique_ptr<TImg> ink =
                TakeDrawnPixels(LayerPixels, flags, lw, lh, region, layerRect, true)) {
            LayerDirty = true;
            // Layer pixels onto output pixels: both rectangles centred for the draw.
            const TDrawMatrix matrix{kx, 0, static_cast<double>(lw / 2), 0, ky, static_cast<double>(lh / 2)};
            DrawImageTransformed(*ink, canvas, canvas.PlaceRect, matrix, 255, 0, 0);
            if (std::unique_ptr<TImg> piece =
                    ExtractCutPiece(region, lw, lh, canvas, kx, ky, !coverCard, paper))
                work.pieces.push_back({std::move(piece), nullptr});
        }
    }

    IntRect unionRect;
    for (const TCutWork::Piece& p : work.pieces) {
        const IntRect r =
            p.image ? p.image->PlaceRect : p.part->GetBoundsWithChildren(&board, rx, ry, false, false);
        unionRect = unionRect.IsEmpty() ? r : UnionNonEmpty(unionRect, r);
    }
    // A whole-area cut that found nothing still makes an empty part of the cut's size.
    if (unionRect.IsEmpty() && wholeArea) unionRect = out;
    if (unionRect.IsEmpty()) {
        work.RelockAll();
        InvalidateWithPenMargin(RegionRect);
        return false;
    }

    TObj* made = new TObj(&board, "Image", KindImage, 0x8000);
    // Script and settings are handed on only when the first crossed part had a name.
    if (!inheritedName.empty()) {
        made->ExprSource = inheritedScript;
        made->Settings = inheritedSettings;
    }
    const auto width = static_cast<std::int32_t>(unionRect.Width()),
               height = static_cast<std::int32_t>(unionRect.Height());
    made->SetSize(std::max(width, 32), std::max(height, 32), nullptr);
    // Centre of the pieces in board units, with y negated because board y runs upwards. A union
    // from 100, 200 wide, at scale 2 gives X = 100.
    made->SetX((unionRect.left + width / 2) / rx);
    made->SetY(-(unionRect.top + height / 2) / ry);
    // The picture has rx pixels per board unit, so the part is scaled down by the same factor to
    // show at its old size.
    made->SetScaleX(1 / rx);
    made->SetScaleY(1 / ry);
    TImg sheet(unionRect);
    std::vector<TObj*> moved;
    // A rectangle picture with neither whole parts nor ink has image pieces only, and these merge
    // into one sheet without children.
    const bool flatten = rectPicture && wholeCount == 0 && !drawn;
    for (std::size_t i = 0; i < work.pieces.size(); ++i) {
        TCutWork::Piece& p = work.pieces[i];
        if (flatten) {
            p.image->DrawOnto(sheet, p.image->PlaceRect, 255);
            continue;
        }
        // Only the very first piece can become the new part's own picture; later images become
        // children above it.
        if (p.image && i == 0) {
            p.image->DrawOnto(sheet, p.image->PlaceRect, 255);
            if (made->KindData) made->KindData->SetPageImage(0, sheet, nullptr);
        } else if (p.image) {
            TObj& child = NewImagePart(*made, "Image", *p.image);
            const IntRect& r = p.image->PlaceRect;
            // Child positions are in the new part's scaled-down space, hence the factor rx: a
            // piece at 300..400 with scale 2 and made->X 100 sits at (175 - 100) * 2 = 150.
            child.SetX(((r.left + r.right) / 2.0 / rx - made->X) * rx);
            child.SetY((-(r.top + r.bottom) / 2.0 / ry - made->Y) * ry);
            SetDragMode(child, 0);
        } else {
            TObj& source = *p.part;
            TObj& copy = *new TObj(made, source, true, 0x8000);
            copy.SetX((source.X - made->X) * rx);
            copy.SetY((source.Y - made->Y) * ry);
            // Cancels the 1 / rx of the new parent, so the copy appears at its source's size.
            copy.SetScaleX(source.GetScaleX() * rx);
            copy.SetScaleY(source.GetScaleY() * ry);
            SetDragMode(copy, 0);
            // Sources and copies are stored in pairs, source first; the loops below rely on that
            // when they read i - 2 and i - 1.
            moved.push_back(&source);
            moved.push_back(&copy);
        }
    }
    if (flatten && made->KindData) made->KindData->SetPageImage(0, sheet, nullptr);

    if (!moved.empty()) {
        // Done while the sources are still on the page, with connector undo recorded before
        // anything is removed.
        TObj::RelinkCopiedConnectors(moved);
        for (TObj* linked : moved)
            if (!linked->Connectors.empty()) ChangeHub().RecordConnectorUndo(*linked, nullptr);
        // The copy was made from an unlocked source, so the lock has to be set on both.
        for (std::size_t i = moved.size(); i >= 2; i -= 2)
            if (work.WasUnlocked(moved[i - 2])) {
                TObj::SetLockFlag(*moved[i - 2], true);
                TObj::SetLockFlag(*moved[i - 1], true);
            }
        for (std::size_t i = moved.size(); i >= 2; i -= 2) {
            TObj& source = *moved[i - 2];
            // A source that is still placed elsewhere keeps its script; otherwise it is emptied,
            // as the copy now stands in for it.
            if (source.Parent && !source.HasOtherPlacement(source.Parent->CurPage)) {
                source.ExprSource.clear();
                ProgServices().CompileObject(source, false);
            }
        }
        for (std::size_t i = moved.size(); i >= 2; i -= 2) {
            TObj& source = *moved[i - 2];
            // Dropped from the list before removal, so that RelockAll below does not touch a part
            // that has left the page.
            work.unlocked.erase(std::remove(work.unlocked.begin(), work.unlocked.end(), &source),
                                work.unlocked.end());
            source.RemoveFromParent(source.Parent ? source.Parent->CurPage : -1, nullptr);
        }
    }
    work.RelockAll();

    // The card takes the place of the plain image part, so the steps below must use the returned
    // pointer.
    if (coverCard) made = MakeCoverCard(*made, region, lw, lh, kx, ky, out, rx, ry, coverKeepsAll);
    if (coverCard)
        SetDragMode(*made, 0);
    else if (!IsMovable(*made))
        SetDragMode(*made, 4);
    MarkImagePageFirst(*made);
    TakeIntoRun(*made);
    UpdateToolTint();
    ReportLayerDrawn(nullptr, board.CurPage, nullptr, 1);
    ChangeHub().NotifyObjReplaced(nullptr, made, -1, nullptr);
    if (!coverCard) selectAsScissors(made);
    BoardWindowServices().RepeatPointerMove();
    InvalidateWithPenMargin(RegionRect);
    return true;
}

// Leaves a crossed part as an image of itself, children included, with the region erased. The
// order matters: the part is rendered before its kind changes and its children are removed, since
// the picture is all that remains of them.
void TQzExeDM::CutPieceOutOfPart(TObj& part, const std::uint8_t* region, const IntRect& layerRect) {
    TObj& board = *Board;
    IntRect own = part.GetBoundsWithChildren(&part, 1.0, 1.0, false, false);
    auto image = std::make_unique<TImg>(own);
    // Clipping by Local children is switched off for the rendering and restored right after it.
    std::vector<TObj*> clipped;
    for (auto& child : part.Children)
        if (child->Local && child->Clip) {
            child->Clip = false;
            clipped.push_back(child.get());
        }
    Shown(part, [&] { part.RenderPage(&part, *image, part.PagePos, 1.0, 1.0); });
    for (TObj* child : clipped) child->Clip = true;
    if (!IsImageKind(part.Kind)) part.ChangeKind(KindImage, nullptr);
    // Works from a separate list, last child first, because removal changes the part's own list.
    const std::vector<TObj*> children = PlacedOnCurrentPage(part);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->RemoveFromParent(part.CurPage, nullptr);
    const double sx = static_cast<double>(LayerWidth) / board.Width,
                 sy = static_cast<double>(LayerHeight) / board.Height;
    TObjMatrix m;
    part.GetTransformedBounds(&board, sx, sy, &m);
    const bool onePage = part.PageCount() == 1;
    image = EraseCutFromImage(region, LayerWidth, LayerHeight, std::move(image), layerRect, m, onePage);
    // A one-page part with nothing left is removed from its parent; a part with more pages stays,
    // with this page's picture empty.
    if (image->OpaqueBounds().IsEmpty() && onePage) {
        if (part.Parent) part.RemoveFromParent(part.Parent->CurPage, nullptr);
        return;
    }
    // The state before the new size and picture, kept only for the change notice and freed on
    // return.
    std::unique_ptr<TObj> old(new TObj(nullptr, part, false, -2));
    // Erasing can return an image of another size, so the bounds follow it before the picture is
    // set.
    if (part.Width != image->Width || part.Height != image->Height) {
        const IntRect& r = image->PlaceRect;
        part.SetBoundsRect(r.left, r.top, r.right, r.bottom, nullptr);
    }
    if (part.KindData) part.KindData->SetPageImage(part.CurPage, *image, nullptr);
    ChangeHub().NotifyObjReplaced(old.get(), &part, -1, nullptr);
}

// Fetches what the screen shows behind the cut, with the matrix that maps output pixels onto it.
// Returns null when there is nothing to grab, and the caller then keeps the board's own background
// alone.
std::unique_ptr<TImg> TQzExeDM::CaptureScreenUnderCut(const IntRect& layerRect, const IntRect& out,
                                                      TDrawMatrix& matrix) {
    if (!Board || LayerWidth <= 0 || LayerHeight <= 0 || out.IsEmpty()) return nullptr;
    for (TObj* part : PlacedOnCurrentPage(*Board))
        if (IsImageKind(part->Kind) && DragModeOf(*part) == 7) return nullptr;
    // Layer pixels to view pixels, multiplied in 64 bits so that large coordinates do not overflow
    // before the division.
    const IntRect view{static_cast<std::int32_t>(std::int64_t{layerRect.left} * ViewWidth / LayerWidth),
                       static_cast<std::int32_t>(std::int64_t{layerRect.top} * ViewHeight / LayerHeight),
                       static_cast<std::int32_t>(std::int64_t{layerRect.right} * ViewWidth / LayerWidth),
                       static_cast<std::int32_t>(std::int64_t{layerRect.bottom} * ViewHeight / LayerHeight)};
    if (view.IsEmpty()) return nullptr;
    const double fx = static_cast<double>(view.Width()) / out.Width(),
                 fy = static_cast<double>(view.Height()) / out.Height();
    auto image = std::make_unique<TImg>(static_cast<std::int32_t>(view.Width()),
                                        static_cast<std::int32_t>(view.Height()));
    // The shift sends out.left to the image's left edge: for out -14..14 and a view 56 wide, fx is
    // 2 and -28 + 28 leaves just PlaceRect.left.
    matrix = TDrawMatrix{fx, 0,  -fx * out.left + image->PlaceRect.left,
                         0,  fy, -fy * out.top + image->PlaceRect.top};
    if (!BoardScreenGrab().GrabBehindView(view, *image)) return nullptr;
    return image;
}

}  // namespace tallisk
