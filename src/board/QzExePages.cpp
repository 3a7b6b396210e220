// Page swipes (the neighbour page slides in under the pointer) and inserting a page with its layer
// stream kept in step with the page list.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "platform/Cursors.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace {

// Slides between pages under the pointer and inserts new pages. A swipe prepares a picture of the
// current page and one of its neighbour, its end posts a command, and settling turns the dragged
// position into a page, going through the next-page action when it passes the last one. Insertion
// records undo first, shifts the board's layer streams, changes the page list, then sends the
// notices and closes the undo step. A part that already has 1000 pages is left unchanged.
constexpr std::int32_t kMaxPages = 1000;

// Tints the rim of the image, the outer 4 pixels with the first colour and the rest of the rim
// with the second. Images under 25 pixels either way are left alone, and returning on zero weight
// also avoids dividing by zero on transparent pixels.
void BlendFrameTint(TImg& image, std::uint32_t colour, std::uint32_t colour2, std::uint32_t w) {
    if (image.Width < 25 || image.Height < 25 || w == 0) return;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        const bool band = y < 8 || y >= image.Height - 8;
        std::uint32_t* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) {
            if (!band && x > 8 && x < image.Width - 8) continue;
            const bool outer = y < 4 || y >= image.Height - 4 || x < 4 || x >= image.Width - 4;
            const std::uint32_t c = outer ? colour : colour2;
            const std::uint32_t a = row[x] >> 24;
            std::uint32_t out = std::max(a, w) << 24;
            // An average weighted by the tint's weight and the pixel's own alpha: with both at
            // 128, tint 200 over 100 gives 150. A fully transparent pixel takes the plain tint.
            for (int shift = 0; shift <= 16; shift += 8)
                out |= ((w * ((c >> shift) & 0xFF) + a * ((row[x] >> shift) & 0xFF)) / (a + w)) << shift;
            row[x] = out;
        }
    }
}

}  // namespace

void TQzExeDM::BeginPageDrag(std::int32_t x, std::int32_t y) {
    if (!Board || !ViewImage) return;
    TBoardWindowServices& window = BoardWindowServices();
    if (SwipeKind != 3) BoardWindowModes().MakePageSnapshot();
    // State 1 heads for the next page and 2 for the previous one; SettlePageDrag rounds by the
    // same state. From page 4 the target is 5 or 3.
    PageDragState = SwipeKind == 2 ? 1 : 2;
    PageDragStartX = x;
    PageDragStartY = y;
    DragState = DragPageSwipe;
    SaveCurrentLayer();
    if (CURSIZEH) platform::Cursors().ShowCursor(CURSIZEH);

    const std::int32_t target = Board->CurPage + (PageDragState == 1 ? 1 : -1);
    HoverImage = std::make_unique<TImg>(ViewImage->Width, ViewImage->Height);
    // In transparent mode a neighbour of kind 1 starts from clear pixels; others get an opaque
    // ground, white when the board has no file.
    const bool clear = BoardWindowModes().TransparentMode() && target >= 0 && target < Board->PageCount() &&
                       Board->GetPageKind(target) == 1;
    const std::uint32_t background =
        Board->PFile ? 0xFF000000u | (Board->PFile->Header.BackgroundColor() & 0xFFFFFFu) : 0xFFFFFFFFu;
    HoverImage->Fill(clear ? 0 : background);
    // The slide shows the current page with its ink and the selection's frame; the next render of
    // the window replaces it.
    DrawLayerScaledTo(*ViewImage, -1);
    DrawFocusFrame(*ViewImage);
    // Beyond either end of the page list there is nothing to render, so the plain ground slides
    // in.
    if (target >= 0 && target < Board->PageCount()) {
        const TBoardViewTransform view = window.ViewTransform();
        Board->RenderPage(Board, *HoverImage, target, view.ScaleX, view.ScaleY);
    }
    const std::uint32_t w = static_cast<std::uint32_t>(std::clamp(StyleAlpha[14], 0, 255));
    BlendFrameTint(*ViewImage, StyleColour[14] & 0xFFFFFFu, StyleColour2[14] & 0xFFFFFFu, w);
}

// Resetting DragState first means a second call for the same swipe posts nothing. The page is not
// settled here; the flag travels with the command.
void TQzExeDM::EndPageDrag(bool flag) {
    if (DragState != DragPageSwipe) return;
    DragState = DragNone;
    PostBoardCommand(46, nullptr, flag ? 1 : 0);
}

void TQzExeDM::SettlePageDrag(bool keep) {
    if (!Board) return;
    const double p0 = DragPagePos, p1 = DragPagePosNow;
    const bool whole = p0 == std::trunc(p0);
    // From a whole page, a move under 0.05 counts as a tap: 3.0 to 3.04 stays, while 3.0 to 3.2
    // going forward settles on 4. From a position between pages only an unchanged one stays.
    keep = keep || (whole && std::fabs(p1 - p0) < 0.05) || (!whole && p1 == p0);
    double target = p0;
    if (!keep) {
        if (PageDragState == 1)
            target = std::ceil(p1);
        else if (PageDragState == 2)
            target = std::floor(p1);
    }
    // One swipe reaches at most the neighbouring whole pages: from 2.5 the target lies in 1 to 3.
    // The inner maximum stops a backward swipe on page 0 from going below 0.
    target = std::clamp(std::max(target, 0.0), std::trunc(p0) - 1, std::trunc(p0) + 1);
    if (target >= Board->PageCount()) {
        // The board is put on its last page first, because NextPageOrAppend works from the current
        // page. With three pages, a target of 3 goes to page 2 and on from there.
        Board->SetPagePos(Board->PageCount() - 1);
        NextPageOrAppend();
    } else {
        Board->SetPagePos(target);
    }
    PageDragState = -1;
    ChangeHub().NotifyPropertyChanged(*Board, 1, nullptr, &p0, -1);
    BoardWindowServices().MarkBoardChanged();
    HoverImage.reset();
    if (ViewImage) InvalidateBoardRect(ViewImage->PlaceRect);
    // A tap on the page without moving it offers the page commands.
    if (keep || Board->PagePos == p0) OpenPageMiniPanel();
}

// The new page goes right after the part's current one, as a copy or mostly blank, and is shown if
// asked for. A null part means the board; in standalone mode a part without a parent is refused.
void TQzExeDM::InsertBoardPage(TObj* part, bool copy, bool go) {
    if (!part) part = Board;
    if (!part || part->PageCount() >= kMaxPages || (!part->Parent && StandaloneProgramMode)) return;
    TChangeHub& hub = ChangeHub();
    const bool board = part == Board && !part->Parent;
    const std::int32_t n = part->CurPage;
    // The id is drawn before anything changes, since the undo record, the insertion and the later
    // notice must all name the same page.
    const std::int32_t id = part->NewPageId();
    // The board's own insertion is undone too: the history renames the layer streams with it.
    hub.RecordPageListUndo(*part, NoPage, id, nullptr);
    // A recording on the page would take the new page for one of its own steps.
    if (n >= 0 && n < part->PageCount())
        for (const auto& placement : part->PageList[static_cast<std::size_t>(n)].Placements)
            if (placement->Child && placement->Child->Kind == KindRecording)
                RunRecording().StopRecording(*placement->Child);
    if (board && Board->PFile) {
        // The layer streams follow their pages: S(k) becomes S(k + 1) above the new page.
        ReleaseLayersForRenumbering();
        TPFile& pfile = *Board->PFile;
        // Runs from the top down so that no stream lands on a name still in use: with five pages
        // and n = 1, 4 becomes 5, then 3 becomes 4, then 2 becomes 3. That leaves the name for n +
        // 1 free.
        for (std::int32_t k = Board->PageCount() - 1; k >= n + 1; --k)
            if (pfile.HasFile(LayerStreamName(k)))
                pfile.RenameFile(LayerStreamName(k), LayerStreamName(k + 1));
    }
    if (Board && !board) hub.RecordObjInfoUndo(*Board, nullptr);
    if (copy) {
        // Has to follow the renaming, or the copy would overwrite the layer of the page that stood
        // at n + 1.
        if (board && Board->PFile && Board->PFile->HasFile(LayerStreamName(n))) {
            TVFile from(Board->PFile.get(), LayerStreamName(n));
            TVFile to(Board->PFile.get(), LayerStreamName(n + 1));
            from.CopyTo(to);
        }
        part->InsertPageCopy(n + 1, "", id);
        if (n >= 0 && n + 1 < part->PageCount()) {
            // The copy shows the same parts, timed as the page it copies.
            const auto& from = part->PageList[static_cast<std::size_t>(n)].Placements;
            auto& to = part->PageList[static_cast<std::size_t>(n + 1)].Placements;
            for (const auto& placement : from) to.push_back(std::make_unique<TPlacement>(*placement));
            part->SetPageTime(n + 1, part->GetPageTime(n));
            part->SetPageAnimEffect(n + 1, part->GetPageAnimEffect(n));
        }
        part->StoreChildrenIntoPage(n + 1);
        part->AdjustChildPageRefs(-1, n + 1);
    } else {
        part->InsertPage(n + 1, "", id);
        if (n >= 0 && n < part->PageCount() && n + 1 < part->PageCount()) {
            // Parts set as background, and a figure's strokes and fills, carry over to the new page.
            const auto& from = part->PageList[static_cast<std::size_t>(n)].Placements;
            auto& to = part->PageList[static_cast<std::size_t>(n + 1)].Placements;
            for (const auto& placement : from) {
                TObj* child = placement->Child;
                if (!child) continue;
                // Pens and buckets carry over when the parent is a figure; other children need
                // mouse mode 5 or 6, and bit 10 of MiscFlags switches that second rule off.
                const bool stroke = part->Kind == KindDraw && IsPenOrBucket(child->Kind);
                const std::int32_t mode = child->GetMouseMode();
                const bool background = !(MiscFlags & (1 << 10)) && (mode == 5 || mode == 6);
                if (stroke || background) to.push_back(std::make_unique<TPlacement>(*placement));
            }
            // Unlike a copy, a new page starts with time 1000 instead of its predecessor's; the
            // animation effect is still inherited.
            part->SetPageTime(n + 1, 1000);
            part->SetPageAnimEffect(n + 1, part->GetPageAnimEffect(n));
        }
        part->AdjustChildPageRefs(-1, n + 1);
    }
    hub.NotifyPageListChanged(*part, NoPage, id, nullptr);
    if (Board) hub.NotifyObjInfoChanged(*Board, nullptr);
    if (go) part->ChangePagePos(nullptr, -1, n + 1);
    // Needed even when the page was not turned, since the layers were released for renumbering. It
    // comes after the turn so that the layer chosen belongs to the page now current.
    if (board) SelectPageLayer();
    TObj::SetDirtyFlags(*part, DirtyAll);
    part->FirePageListChanged();
    hub.EndUndoStep();
    if (BoardWindowModes().TransparentMode()) BoardWindowModes().RestartOverlayPageTiming();
}

}  // namespace tallisk
