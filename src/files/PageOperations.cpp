/*
 * Inserts pages into a board or a part and keeps page pictures, placements, page times, effects
 * and ink layers in step with them. InsertPages is the shared loop; InsertPagesFromPart and
 * InsertPagesFromBoard choose its range, scale and mode, and AddPagesOfPart prepares the target
 * and decides what happens afterwards. A board's layers are streams in its PFile named by page
 * number, so on a board the streams are shifted and filled first, the pages are inserted next, and
 * the gap is closed if the user cancelled. New pages go in behind the target's CurPage, which the
 * loop itself moves, so the insertion index is read beforehand.
 */
#include "files/PageOperations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/LayerConversions.h"
#include "board/LayerStream.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/ShownLook.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::int32_t PropertyPagePos = 1;
constexpr std::int32_t TextCommandSize = 63;

// A box centred on the origin. An odd size puts its spare pixel on the right and bottom: a width
// of 5 runs from -2 to 3, which is still 5 wide.
IntRect OwnBoxOf(std::int32_t width, std::int32_t height) {
    return {-(width / 2), -(height / 2), width - width / 2, height - height / 2};
}

// Falls back to white when there is no board or the board has no file.
std::uint32_t BoardBackground(const TObj* board) {
    return board && board->PFile ? board->PFile->Header.BackgroundColor() : 0xFFFFFF;
}

// Returns a separate list, so that a caller may append placements to the part while walking it.
// The pointers stay good as the vector grows, since each placement is its own heap object. A page
// out of range gives an empty list.
std::vector<TPlacement*> PlacementsOf(TObj& part, std::int32_t page) {
    std::vector<TPlacement*> list;
    if (page < 0 || page >= part.PageCount()) return list;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements)
        if (placement->Child) list.push_back(placement.get());
    return list;
}

// `page` must exist, as it is not checked here. The look is copied, so the caller may pass a
// placement of the same page.
TPlacement& AppendPlacement(TObj& part, std::int32_t page, const TPlacement& look) {
    auto placement = std::make_unique<TPlacement>(look);
    TPlacement& made = *placement;
    part.PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
    return made;
}

// Position and scale change together, which keeps a child at the same relative spot: with sx 0.5,
// X 100 and ScaleX 1 become 50 and 0.5.
TPlacement Scaled(const TPlacement& from, TObj* child, double sx, double sy) {
    TPlacement look = from;
    look.Child = child;
    look.X *= sx;
    look.ScaleX *= sx;
    look.Y *= sy;
    look.ScaleY *= sy;
    return look;
}

// The page's own picture, without children, as a background part of the board or as the target's
// page picture.
void InsertPagePicture(const TAddOrReplaceRequest& request, TObj& target, TObj& source, std::int32_t page,
                       std::int32_t at, double sx, double sy, std::int32_t flags) {
    // On the board the page is drawn at the source's own size and the scale goes onto the new
    // part. For any other target the scale goes into the drawing, since the picture has to fill
    // the target's own box.
    const bool onBoard = &target == request.Board;
    const IntRect box =
        onBoard ? OwnBoxOf(source.Width, source.Height) : OwnBoxOf(target.Width, target.Height);
    TImg image(box);
    image.Fill(0);
    source.RenderSelfOnly(&source, image, page, onBoard ? 1.0 : sx, onBoard ? 1.0 : sy);
    if (flags != 0) image.RemoveBackground(flags, BoardBackground(request.Board));
    // A page without visible content adds no picture, neither a part nor a page image.
    if (image.IsFullyTransparent()) return;
    if (onBoard) {
        auto* picture = new TObj(&target, "Image", KindImage, -1);
        picture->SetSize(image.Width, image.Height, nullptr);
        if (picture->KindData) picture->KindData->SetPageImage(0, image, nullptr);
        picture->SetScaleX(sx);
        picture->SetScaleY(sy);
        // A background part, without the pointer-over animation.
        picture->Settings.DragByte() = 7;
        return;
    }
    if (!target.KindData) return;
    target.KindData->SetPageImage(at, image, nullptr);
    // The page was inserted just before and had no picture yet, so a blank image is passed as its
    // earlier state.
    TImg previous(box);
    previous.Fill(0);
    ChangeHub().NotifyObjImageChanged(target, image, at, nullptr, &previous);
}

// The source's layer of `page` (with `pad` widened or heightened to the board's aspect) as the
// board's layer `at`; a page without a layer leaves an empty one.
void CopyLayer(TObj& board, TObj& sourceRoot, std::int32_t page, std::int32_t at, bool pad) {
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(sourceRoot, page, w, h);
    // The stream is removed so that the new page does not show ink left under its number.
    if (!layer) {
        if (board.PFile && board.PFile->HasFile(LayerStreamName(at)))
            board.PFile->DeleteFile(LayerStreamName(at));
        return;
    }
    // The widths and heights are compared as ratios, and a difference within one percent counts as
    // equal. A layer of 800 x 600 on a 1600 x 900 board has f = 1.33 against e = 1.78, so nw
    // becomes 1066 and nh stays 600. Only one side ever grows, so no ink is cut off.
    const double e = static_cast<double>(board.Width) / std::max(board.Height, 1);
    const double f = static_cast<double>(w) / h;
    std::int32_t nw = w, nh = h;
    if (f * 1.01 < e)
        nw = static_cast<std::int32_t>(e / f * w);
    else if (e * 1.01 < f)
        nh = static_cast<std::int32_t>(f / e * h);
    if (pad && (nw != w || nh != h)) {
        LayerBuffer padded = NewLayerBuffer(nw, nh, false);
        if (!padded) return;
        // The old layer is centred in the larger one, one byte per pixel: going from 800 to 1066
        // wide puts 133 columns before each row.
        const std::int32_t dx = (nw - w) / 2, dy = (nh - h) / 2;
        for (std::int32_t y = 0; y < h; ++y)
            std::memcpy(padded.get() + static_cast<std::size_t>(y + dy) * nw + dx,
                        layer.get() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
        layer = std::move(padded);
        w = nw;
        h = nh;
    }
    WriteDrawData(board, at, w, h, layer.get());
}

// Every layer from the insertion point on moves up by `count` pages.
void ShiftLayersUp(TObj& board, std::int32_t ins, std::int32_t count) {
    if (!board.PFile) return;
    TPFile& file = *board.PFile;
    // Runs from the top down so that a layer is moved away before its number is needed. With 5
    // pages, ins 2 and count 2, the moves are 4 to 6, 3 to 5 and 2 to 4.
    for (std::int32_t n = board.PageCount() - 1 + count; n >= ins + count; --n) {
        const std::string to = LayerStreamName(n);
        const std::string from = LayerStreamName(n - count);
        if (file.HasFile(to)) file.DeleteFile(to);
        if (file.HasFile(from)) file.RenameFile(from, to);
    }
}

// The layers from `from` on move down by `count` pages, over the layers there; the board's pages
// already stand where they belong, and no layer is left past the last page.
void ShiftLayersDown(TObj& board, std::int32_t from, std::int32_t count) {
    if (!board.PFile || count <= 0) return;
    TPFile& file = *board.PFile;
    const std::int32_t end = board.PageCount() + count;
    for (std::int32_t n = from; n < end; ++n) {
        const std::string to = LayerStreamName(n - count);
        const std::string was = LayerStreamName(n);
        if (file.HasFile(to)) file.DeleteFile(to);
        if (file.HasFile(was)) file.RenameFile(was, to);
    }
    // Needed when the pages were to go at the end: with no later layers to move down, those
    // written for the pages that never came still lie past the last page.
    for (std::int32_t n = board.PageCount(); n < end; ++n)
        if (file.HasFile(LayerStreamName(n))) file.DeleteFile(LayerStreamName(n));
}

}  // namespace

namespace {

// What differs between pages taken from a part of the board and pages of a received board.
struct TPageCopy {
    // Factors from the source's size to the target's. Pages of a part get the same one for both
    // axes, pages of a received board one for each.
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    // Zero leaves the page pictures as they are drawn.
    std::int32_t BackgroundFlags = 0;
    bool SkipDrawImageParts = false;
    // Pages of a received board: the copies are compiled by their copy and are not prepared for the
    // run one by one, and connectors between them are linked again at the end.
    bool WholeBoard = false;
};

// Returns how many pages went in (fewer when the user cancelled).
std::int32_t InsertPages(const TAddOrReplaceRequest& request, TObj& target, TObj& source, std::int32_t first,
                         std::int32_t last, const TPageCopy& how) {
    // Kept because the loop moves the target to each new page; a copy of the target itself is put
    // back to this position.
    const double targetPagePos = target.PagePos;
    const std::int32_t ins = target.CurPage + 1;
    const double sx = how.ScaleX, sy = how.ScaleY;
    // Pages of a part of the open board that is being resized are read from a detached copy, so that
    // what the insertion changes on the board cannot reach what it still reads.
    std::unique_ptr<TObj> detached;
    if ((sx != 1.0 || sy != 1.0) && &target != &source && request.Board &&
        request.Board->ContainsPart(&source))
        detached = std::make_unique<TObj>(nullptr, source, true, 0x8000);
    TObj& from = detached ? *detached : source;

    if (!how.WholeBoard) BeginProgress("", false);
    BeginProgress("ﾍﾟｰｼﾞ追加中", true);
    // Each source child with the copy made of it. A child shown on several of the inserted pages
    // is copied once and afterwards only gets further placements, so it remains one part across
    // them.
    std::vector<std::pair<TObj*, TObj*>> pairs;
    TChangeHub& hub = ChangeHub();
    // One step more for a whole board, so the display stops lower: four pages show 0, 25, 50 and
    // 75 percent for a part, but 0, 20, 40 and 60 for a board.
    const std::int32_t span = how.WholeBoard ? last - first + 2 : last - first + 1;
    std::int32_t inserted = 0;
    for (std::int32_t k = first; k <= last; ++k) {
        const std::int32_t p = ins + (k - first);
        if (UpdateProgress("ﾍﾟｰｼﾞ追加中", (k - first) * 100 / span)) break;
        // Pages of the target itself that lie behind the insertion point have moved on by the pages
        // inserted so far: the range is read as it was before the first insertion.
        const std::int32_t i = &target == &from && k >= ins ? k + inserted : k;
        // One id serves the undo record, the insertion and the later notification, which ties the
        // three to the same page. The undo record has to come before the page list changes.
        const std::int32_t id = target.NewPageId();
        hub.RecordPageListUndo(target, NoPage, id, nullptr);
        target.InsertPage(p, from.GetPageName(i), id);
        if (target.PageTimes && p < static_cast<std::int32_t>(target.PageTimes->size()))
            (*target.PageTimes)[static_cast<std::size_t>(p)] =
                from.Kind == KindExe ? 1000 : from.GetPageTime(i);
        // A page with no effect entry of its own takes the source's default, so the new page gets
        // a definite value.
        if (target.PageEffects && p < static_cast<std::int32_t>(target.PageEffects->size()))
            (*target.PageEffects)[static_cast<std::size_t>(p)] =
                from.PageEffects && i < static_cast<std::int32_t>(from.PageEffects->size())
                    ? (*from.PageEffects)[static_cast<std::size_t>(i)]
                    : from.Settings.DefaultEffect();
        // The target has to stand on the new page while it is filled: a fresh copy's placement is
        // looked up on page `p` below.
        target.SetPagePos(p);
        if (IsImageKind(target.Kind))
            InsertPagePicture(request, target, from, i, p, sx, sy, how.BackgroundFlags);

        for (TPlacement* placement : PlacementsOf(from, i)) {
            TObj* child = placement->Child;
            // Pen and bucket parts are left out unless the target is itself of KindDraw.
            if (IsPenOrBucket(child->Kind) && target.Kind != KindDraw) continue;
            if (how.SkipDrawImageParts && child->Name.rfind("$DrawImage", 0) == 0) continue;
            TObj* placed = child;
            // Within one part the new page shows the very same children, so only the placement is
            // duplicated and no part is copied. The scale plays no role here.
            if (&target == &from) {
                AppendPlacement(target, p, *placement);
            } else {
                const auto known = std::find_if(pairs.begin(), pairs.end(),
                                                [child](const auto& pair) { return pair.first == child; });
                if (known == pairs.end()) {
                    placed = new TObj(&target, *child, true, -1);
                    // The new part's own placement on this page is overwritten with the source's
                    // look, scaled. Its Child must be the copy, which is why Scaled takes it as an
                    // argument.
                    if (TPlacement* own = placed->FindPlacement(p)) *own = Scaled(*placement, placed, sx, sy);
                    pairs.emplace_back(child, placed);
                } else {
                    placed = known->second;
                    AppendPlacement(target, p, Scaled(*placement, placed, sx, sy));
                }
                // The target can itself lie on a source page. Its copy is taken when page `p` is
                // already in the target, so the copy is set back to the earlier position and loses
                // that page.
                if (child == &target) {
                    placed->SetPagePos(targetPagePos);
                    placed->DeletePage(p, nullptr);
                }
                if (how.WholeBoard) continue;
                ProgServices().CompileTree(*placed, false);
                ProgServices().RecompileReferrers(*placed);
                TObj::UpdatePageConnectorPositions(*placed, nullptr);
            }
            if (how.WholeBoard) continue;
            if (SimMainF) SimMainF->PrepareObjectsForRun(*placed);
            SimMainServices().ChangeObjectPage(*placed, static_cast<std::int32_t>(placed->PagePos));
        }
        target.AssignPageIds();
        target.ApplyPage(0, nullptr);
        // Sent once the page holds its picture and its parts, under the id recorded before the
        // insertion.
        hub.NotifyPageListChanged(target, NoPage, id, nullptr);
        ++inserted;
    }
    target.FirePageListChanged();
    if (how.WholeBoard) {
        // Each source part is followed by its copy: A, A', B, B'. The linking waits until every
        // page is in, because a connector may be copied before the part it joins.
        std::vector<TObj*> list;
        for (const auto& [copied, copy] : pairs) {
            list.push_back(copied);
            list.push_back(copy);
        }
        TObj::RelinkCopiedConnectors(list);
        // A recorder of a received board kept the layer of one of its pages: that page now lies
        // on the board as the last one inserted.
        for (const auto& [copied, copy] : pairs)
            if (copy->Kind == KindRecording && copy->KindData) copy->KindData->MoveRecordedLayerPage(target.CurPage);
    }
    if (SimMainF) SimMainF->ActivateObjectTree(&target);
    if (!how.WholeBoard) TObj::UpdatePageConnectorPositions(target, nullptr);
    BeginProgress("", false);
    TObj::SetDirtyFlags(target, target.DirtyFlags | DirtyAll);
    return inserted;
}

}  // namespace

// A bound of -1 means the source's current page. Both bounds are then clamped to existing pages,
// and `last` never falls below `first`: on a 4-page source, 2 to 0 becomes 2 to 2.
void InsertPagesFromPart(const TAddOrReplaceRequest& request, TObj& target, TObj& source, std::int32_t first,
                         std::int32_t last, std::int32_t backgroundFlags, bool skipDrawImageParts) {
    if (source.PageCount() == 0) return;
    // Done before the sizes are compared below, so that the scale is worked out from the part as
    // it stands after baking.
    if (source.Kind == KindDraw) source.BakeScaleOrRotation(true, nullptr);
    if (first == -1) first = source.CurPage;
    if (last == -1) last = source.CurPage;
    first = std::clamp(first, 0, source.PageCount() - 1);
    last = std::clamp(last, first, source.PageCount() - 1);
    TPageCopy how;
    how.BackgroundFlags = backgroundFlags;
    how.SkipDrawImageParts = skipDrawImageParts;
    if (&target != &source && (target.Width != source.Width || target.Height != source.Height) &&
        source.Width > 0 && source.Height > 0) {
        // The smaller ratio keeps the proportions and lets the whole page fit: 800 x 400 into 400
        // x 300 gives 0.5 and 0.75, so 0.5 is used for both axes.
        how.ScaleX = how.ScaleY = std::min(static_cast<double>(target.Width) / source.Width,
                                           static_cast<double>(target.Height) / source.Height);
    }
    InsertPages(request, target, source, first, last, how);
}

// The order matters: the layers are moved and written while the target still has its old page
// count, then the pages go in, and only after that is it known how many layers have to move back.
void InsertPagesFromBoard(const TAddOrReplaceRequest& request, TObj& target, TObj& sourceBoard) {
    const std::int32_t n = sourceBoard.PageCount();
    if (n == 0) return;
    const std::int32_t ins = target.CurPage + 1;
    DrawingModuleServices().DropLayerCaches(false);
    ShiftLayersUp(target, ins, n);
    for (std::int32_t k = ins; k < ins + n; ++k) CopyLayer(target, sourceBoard, k - ins, k, false);
    TPageCopy how;
    how.WholeBoard = true;
    // Unlike pages of a part, these are stretched to the target on each axis: 1000 x 500 onto 2000
    // x 1500 gives 2 and 3. A source side of zero keeps the factor 1.
    if (target.Width != sourceBoard.Width || target.Height != sourceBoard.Height) {
        if (sourceBoard.Width > 0) how.ScaleX = static_cast<double>(target.Width) / sourceBoard.Width;
        if (sourceBoard.Height > 0) how.ScaleY = static_cast<double>(target.Height) / sourceBoard.Height;
    }
    const std::int32_t inserted = InsertPages(request, target, sourceBoard, 0, n - 1, how);
    // A cancel leaves layers written for pages that never came: the layers of the pages after
    // them move back down to their own pages.
    if (inserted < n) ShiftLayersDown(target, ins + n, n - inserted);
    DrawingModuleServices().SelectPageLayer();
}

void AddPagesOfPart(const TAddOrReplaceRequest& request, TObj& source, TObj& target0, std::int32_t code) {
    TObj* target = &target0;
    // When ShowsOnCurrentPage ties the target to the source, the source becomes its own target,
    // and the pages are added to it from itself.
    if (&source != target && target->ShowsOnCurrentPage(&source)) target = &source;
    const bool onBoard = target == request.Board;
    if (&source != target) {
        if (!IsImageKind(target->Kind)) {
            target->BakeScaleOrRotation(true, nullptr);
            target->ChangeKind(KindImage, nullptr);
        }
        if (!onBoard) {
            // The target only grows. The sizes are compared as shown and converted back to the
            // target's own units: a source 300 wide at scale 2 shows 600, a target 200 wide at 1.5
            // shows 300, so the new width is 600 / 1.5 = 400.
            const double sw = source.Width * source.GetScaleX(), sh = source.Height * source.GetScaleY();
            const std::int32_t w = sw > target->Width * target->GetScaleX()
                                       ? static_cast<std::int32_t>(sw / target->GetScaleX())
                                       : target->Width;
            const std::int32_t h = sh > target->Height * target->GetScaleY()
                                       ? static_cast<std::int32_t>(sh / target->GetScaleY())
                                       : target->Height;
            if (w != target->Width || h != target->Height) {
                target->SetSize(w, h, nullptr);
                char box[64];
                // The same centred box as OwnBoxOf, as text: 400 x 300 gives "-200,-150,200,150".
                std::snprintf(box, sizeof box, "%d,%d,%d,%d", -(w / 2), -(h / 2), w - w / 2, h - h / 2);
                ChangeHub().NotifyTextCommand(*target, TextCommandSize, box, nullptr, -1, "");
            }
        }
    }
    // Codes 120 and 126 take every page of the source. The others take one: page 0 of a KindExe
    // part, otherwise the current page.
    const bool all = code == 120 || code == 126;
    std::int32_t first = all ? 0 : (source.Kind == KindExe ? 0 : source.CurPage);
    std::int32_t last = all ? source.PageCount() - 1 : first;
    // Reached when every page was asked for and the source has none, as `last` is then -1.
    if (last < first) return;
    const std::int32_t count = last - first + 1;
    const std::int32_t ins = target->CurPage + 1;
    // Worked out before the insertion, which moves the target's PagePos, and so the source's too
    // when both are the same part.
    const double position = ins + source.PagePos;

    if (onBoard) {
        DrawingModuleServices().DropLayerCaches(false);
        ShiftLayersUp(*target, ins, count);
        TObj& sourceRoot = source.Root ? *source.Root : source;
        for (std::int32_t k = ins; k < ins + count; ++k) {
            // The board's own layers behind the insertion point have just moved up.
            const std::int32_t page = k - ins + first;
            // With the board as its own source, ins 2 and count 5, page 3 has its layer at 8 by
            // now, while page 1 is still read at 1. The layer is padded here, so its ink is not
            // stretched to the board's shape.
            CopyLayer(*target, sourceRoot, &sourceRoot == target && page >= ins ? page + count : page, k,
                      true);
        }
        // InsertPagesFromPart returns nothing, so a cancel is noticed by the growth of the page
        // count.
        const std::int32_t before = target->PageCount();
        InsertPagesFromPart(request, *target, source, first, last, request.BackgroundFlags, true);
        const std::int32_t inserted = target->PageCount() - before;
        if (inserted < count) ShiftLayersDown(*target, ins + count, count - inserted);
        // The source's ink kept as "$DrawImage" parts, which did not come along as parts, goes
        // into the new pages' layers.
        if (inserted > 0 && &source != target) PartsToDrawDataRange(source, *target, first, first + inserted - 1, ins);
        target->ChangePagePos(nullptr, -1, position);
        DrawingModuleServices().SelectPageLayer();
    } else {
        // A board brought in from outside keeps its handwriting as picture parts of its pages,
        // which come along with them.
        if (!source.Parent && &source != request.Board) DrawDataToParts(source, nullptr, -1);
        InsertPagesFromPart(request, *target, source, first, last, request.BackgroundFlags, false);
        // Shows the first of the new pages.
        target->SetPagePos(ins);
        // Codes 125 and 126 choose the click mode. Exactly one of the two flags given to
        // ConfigurePageControls is set.
        const bool clickMode = code == 125 || code == 126;
        TObj::ConfigurePageControls(*target, clickMode, !clickMode, nullptr);
        if (clickMode) target->SetMouseParentMode(0, nullptr);
    }
    SimMainServices().ChangeObjectPage(*target, static_cast<std::int32_t>(target->PagePos));
    const double pagePos = target->PagePos;
    ChangeHub().NotifyPropertyChanged(*target, PropertyPagePos, nullptr, &pagePos, -1);
    TObj::SetDirtyFlags(*target, target->DirtyFlags | DirtyAll);
}

// Puts a cover on page 0 and leaves the part showing it. Code 112 makes the cover opaque light
// grey, any other code a fully transparent one.
void AddHidingPage(TObj& source, std::int32_t code) {
    // The copy has to be taken before the kind or the pages change, as it is reported at the end
    // as the earlier state. It is released when the method returns.
    auto before = std::make_unique<TObj>(nullptr, source, true, 0x8000);
    if (!IsImageKind(source.Kind)) source.ChangeKind(KindImage, &source);
    const std::uint32_t colour = code == 112 ? 0xFFC0C0C0u : 0;
    // A part with a single page gets a new page in front, so its content moves to page 1. With
    // more pages nothing is inserted, and the cover becomes the picture of the present page 0.
    if (source.PageCount() == 1) source.InsertPage(0, "", -1);
    TImg cover(OwnBoxOf(source.Width, source.Height));
    cover.Fill(colour);
    if (source.KindData) source.KindData->SetPageImage(0, cover, nullptr);
    source.SetPageTime(0, 1000);
    if (source.PageCount() > 1) source.SetPageTime(1, 1000);
    TObj::ConfigurePageControls(source, true, false, nullptr);
    source.SetMouseParentMode(0, nullptr);
    if (source.PagePos != 0) source.SetPagePos(0);
    TObj::SetDirtyFlags(source, source.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjReplaced(before.get(), &source, -1, nullptr);
}

// Returns the part that now lies on the new page: the source itself when it is a child of the
// board, otherwise a copy. Returns null without a board, or when the board has no valid current
// page to place the source on.
TObj* CopyOntoNewBoardPage(const TAddOrReplaceRequest& request, TObj& source, TObj& target) {
    TObj* board = request.Board;
    if (!board) return nullptr;
    if (&source != &target && !IsImageKind(target.Kind)) target.ChangeKind(KindImage, nullptr);
    DrawingModuleServices().InsertBoardPage(board, false, true);
    BeginProgress("複写中 - " + source.Name, false);
    TObj* placed = nullptr;
    bool copied = false;
    if (source.Parent != board) {
        placed = new TObj(board, source, true, 0x8000);
        copied = true;
    } else if (board->CurPage >= 0 && board->CurPage < board->PageCount()) {
        // A part of the board is not duplicated; it gets a second placement on the new page and
        // stays one object.
        TPlacement look;
        look.Child = &source;
        StoreShownLook(source, look);
        AppendPlacement(*board, board->CurPage, look);
        placed = &source;
    }
    BeginProgress("", false);
    if (!placed) return nullptr;
    TObj::SetDirtyFlags(*placed, placed->DirtyFlags | DirtyAll);
    TObj::UpdateConnectorPositions(*placed, nullptr);
    // Only a copy is new to the board, so only it is prepared for the run and reported, with null
    // as the earlier part.
    if (copied) {
        if (SimMainF) SimMainF->PrepareObjectsForRun(*placed);
        SimMainServices().ChangeObjectPage(*placed, static_cast<std::int32_t>(placed->PagePos));
        if (SimMainF) SimMainF->ActivateObjectTree(placed);
        ChangeHub().NotifyObjReplaced(nullptr, placed, -1, nullptr);
    }
    if (request.BackgroundFlags != 0) RemovePartBackground(*placed, request.BackgroundFlags, true);
    SimMainServices().ChangeObjectPage(target, static_cast<std::int32_t>(target.PagePos));
    TObj::SetDirtyFlags(target, target.DirtyFlags | DirtyAll);
    return placed;
}

// For recordings and sounds this only flips DispAnim between 0 and 1, with the undo record taken
// before the change. Any other part has its current page duplicated behind itself.
void PlayWhenShownOrCopyPage(const TAddOrReplaceRequest& request, TObj& source) {
    if (source.Kind == KindRecording || source.Kind == KindSound) {
        ChangeHub().RecordObjInfoUndo(source, nullptr);
        source.Settings.DispAnim() = source.Settings.DispAnim() ? 0 : 1;
        TObj::SetDirtyFlags(source, source.DirtyFlags | DirtyAll);
        ChangeHub().NotifyObjInfoChanged(source, nullptr);
        return;
    }
    if (&source == request.Board)
        DrawingModuleServices().InsertBoardPage(&source, true, true);
    else
        InsertPagesFromPart(request, source, source, source.CurPage, source.CurPage, 0, false);
    source.SetMouseMode(1, nullptr);
    SimMainServices().ChangeObjectPage(source, static_cast<std::int32_t>(source.PagePos));
    TObj::SetDirtyFlags(source, source.DirtyFlags | DirtyAll);
}

// Only the board itself gets a page; for another target just the page display is refreshed.
void AddBlankBoardPage(const TAddOrReplaceRequest& request, TObj& target) {
    if (&target == request.Board) DrawingModuleServices().InsertBoardPage(&target, false, true);
    SimMainServices().ChangeObjectPage(target, static_cast<std::int32_t>(target.PagePos));
    TObj::SetDirtyFlags(target, target.DirtyFlags | DirtyAll);
}

// The target moves to its new page before the copy is added. Were the order reversed, the copy
// would be added while the previous page is still current.
TObj* AddOnNewPage(const TAddOrReplaceRequest& request, TObj& source, TObj& target, std::int32_t x,
                   std::int32_t y) {
    if (!IsImageKind(target.Kind)) target.ChangeKind(KindImage, &target);
    const std::int32_t id = target.NewPageId();
    ChangeHub().RecordPageListUndo(target, NoPage, id, nullptr);
    const std::int32_t at = target.CurPage + 1;
    target.InsertPage(at, "", id);
    ChangeHub().NotifyPageListChanged(target, NoPage, id, nullptr);
    target.ChangePagePos(&target, -1, at);
    target.SetMouseMode(1, nullptr);
    TObj* copy = AddOrReplaceParts(request, &source, &target, AddCopy, x, y);
    // Clears the low four bits and keeps the high ones: 0x37 becomes 0x30. The copy may be null,
    // which is then also the result.
    if (copy) copy->Settings.DragByte() = static_cast<std::uint8_t>(copy->Settings.DragByte() & 0xF0);
    TObj::SetDirtyFlags(target, target.DirtyFlags | DirtyAll);
    return copy;
}

}  // namespace tallisk
