/*
 * Sets up, resets and tears down the drawing engine's state and carries it across page turns. The
 * command posters fill a command and hand it to the window services. Construction sets the
 * defaults, AttachBoard puts the engine back to a fresh state for another board, and
 * OnBoardPageChanged swaps the page layer while keeping a selected part and a running stroke
 * going. These steps share the layer cache, the snapshot and the view image, and a page turn is
 * ignored until AttachBoard has made a view image.
 */
#include "board/QzExe.h"

#include <cstring>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/LayerOps.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

// Points to the engine constructed last and is null once that one is destroyed.
TQzExeDM* QzExeDM = nullptr;

TBoardWindowServices& BoardWindowServices() { return platform::SlotOf<TBoardWindowServices>().Get(); }
void SetBoardWindowServices(TBoardWindowServices* services) {
    platform::SlotOf<TBoardWindowServices>().installed = services;
}

TBoardWindowModes& BoardWindowModes() { return platform::SlotOf<TBoardWindowModes>().Get(); }
TBoardRecordingControl& BoardRecordingControl() { return platform::SlotOf<TBoardRecordingControl>().Get(); }
TBoardTransfer& BoardTransfer() { return platform::SlotOf<TBoardTransfer>().Get(); }

TToolButtonCatalogue& ToolButtonCatalogue() { return platform::SlotOf<TToolButtonCatalogue>().Get(); }
TBoardPartCommands& BoardPartCommands() { return platform::SlotOf<TBoardPartCommands>().Get(); }
TPageEditDialog& PageEditDialog() { return platform::SlotOf<TPageEditDialog>().Get(); }
TBoardNetServices& BoardNetServices() { return platform::SlotOf<TBoardNetServices>().Get(); }
TBoardEditorServices& BoardEditorServices() { return platform::SlotOf<TBoardEditorServices>().Get(); }
void SetBoardEditorServices(TBoardEditorServices* services) {
    platform::SlotOf<TBoardEditorServices>().installed = services;
}
TBoardMediaServices& BoardMediaServices() { return platform::SlotOf<TBoardMediaServices>().Get(); }
void SetBoardNetServices(TBoardNetServices* services) {
    platform::SlotOf<TBoardNetServices>().installed = services;
}
void SetBoardMediaServices(TBoardMediaServices* services) {
    platform::SlotOf<TBoardMediaServices>().installed = services;
}

void PostBoardCommand(std::int32_t code, TObj* part, std::int64_t value) {
    TBoardCommand command;
    command.Code = code;
    command.Part = part;
    command.Value = value;
    BoardWindowServices().PostCommand(command);
}

void PostTextPartCommand(std::int64_t style, TObj* part) {
    TBoardCommand command;
    command.Code = 66;
    // The part travels in Other, not in Part as with PostBoardCommand, and NumberFirst is raised
    // along with it, so a receiver has to look for it there.
    command.Other = part;
    command.Value = style;
    command.NumberFirst = true;
    BoardWindowServices().PostCommand(command);
}

TQzExeDM::TQzExeDM() {
    // The defaults are set before the engine is published through QzExeDM.
    DataModuleCreate();
    QzExeDM = this;
}

TQzExeDM::~TQzExeDM() {
    DataModuleDestroy();
    if (QzExeDM == this) QzExeDM = nullptr;
}

void TQzExeDM::DataModuleCreate() {
    EraserSizes = {1, 2, 4, 8, 12, 16, 20, 24, 28, 32};
    PenSizes = {1, 1.5, 2, 3, 5, 10, 20, 30};
    LineSizes = {1, 2, 3, 5, 10, 20, 40, 2};
    RegionSizes = {10, 15, 20, 25, 30, 35, 40, 45};
    ActiveTool = ToolAtPress = PressedButton = ToolEraser;
    LastPenSlot = NextPenSlot = ToolPenFirst;
    GridStyle = -1;
    PageAtPress = -1;
    PressureOn = 1;
    MiniPanelHot = -1;
    ArrowDragTurnsPage = true;
    IdleButtonAlpha = 128;
    // The visible part in 65536ths of the view image: left, top, right, bottom, here the whole.
    ZoomFraction = {0, 0, 65536, 65536};
    NextPageButtonState = 0;
    ButtonSize = 50;
    ZoomButtonDrawn = -1;
    WheelMode = 1;
    ResetDisplayStyles(-1);
}

void TQzExeDM::DataModuleDestroy() {
    // The board may have been freed before the engine: nothing here looks at it.
    Board = nullptr;
    // The reference held through LayerCache is given back before the caches are dropped; the test
    // for 0 keeps the count from going negative.
    if (LayerCache && LayerCache->RefCount() != 0) LayerCache->Release();
    DropLayerCaches(true);
    DropSnapshot();
    LastAddedPart = nullptr;
    for (auto& image : ButtonImages) image.reset();
    ViewImage.reset();
    HoverImage.reset();
    KeypadImage.reset();
    FreeLayerPlanes();
    SnapshotPixels.reset();
    SnapshotWidth = SnapshotHeight = 0;
    PageLayerCache.reset();
    PageLayerCacheBoard = nullptr;
    SavedStrokeAfter.clear();
    SavedStrokeBefore.clear();
    StrokePoints.clear();
    StrokePointsDone.clear();
}

void TQzExeDM::FreeLayerPlanes() {
    FillMask.reset();
    WorkPlane.reset();
    PreviewPlane.reset();
    RegionBuffer.reset();
    StrokeBlendMask.reset();
}

std::int32_t TQzExeDM::TapRadius() { return DisplayPercent * 24 / 100; }

bool TQzExeDM::IsZoomed() const {
    if (!ViewImage) return false;
    return !(ViewRect == IntRect{0, 0, ViewImage->Width, ViewImage->Height});
}

void TQzExeDM::AttachBoard(TObj* board) {
    // The keypad types into a table of the board it was opened on.
    KeypadKind = 0;
    KeypadImage.reset();
    KeypadPart = nullptr;
    KeypadKey = -1;
    KeypadText.clear();
    AttachMainBoard(board);
    // An open menu forces the arrow. Otherwise StartTool holds if it lies from ToolScissors to
    // ToolPenLast, and any other value falls back to the first pen.
    const std::int32_t start = BoardWindowServices().OpenMenuShown()                   ? ToolArrow
                               : StartTool >= ToolScissors && StartTool <= ToolPenLast ? StartTool
                                                                                       : ToolPenFirst;
    ActiveTool = ToolAtPress = PressedButton = start;
    LastPenSlot = IsPenSlot(start) ? start : ToolPenFirst;

    ViewWidth = ViewHeight = 1;
    LayerDirty = false;
    BoardLayerChanged = false;
    NextPageButtonState = -1;
    LastAddedPart = nullptr;
    RefreshPart = nullptr;
    // A 1 x 1 image serves as the view for now, with ViewRect covering it, so IsZoomed is false
    // and a page turn does not stop at the check for a view image.
    ViewImage = std::make_unique<TImg>(IntRect{0, 0, 1, 1});
    ViewRect = {0, 0, 1, 1};
    DropLayerCaches(true);
    // A bare pointer that owns nothing, so it is cleared by hand once the caches are dropped.
    LayerPixels = nullptr;
    SnapshotPixels.reset();
    SnapshotWidth = SnapshotHeight = 0;
    DropSnapshot();
    FreeLayerPlanes();
    HoverImage.reset();
    PageLayerCache.reset();
    PageLayerCacheBoard = nullptr;
    DragState = DragNone;
    PressFlags = 0;
    BuildToolButtonImages();
    SetButtonPressed(ActiveTool, 1);
    ShowToolButtons((BarDisplay & 0xFF) != 1, true);
    // The board's own start tool and grid show from the first frame, not at the first tool change.
    if (DrawingToolsOn) ShowActiveTool();
}

// Null stands for the current ViewRect. In a view 800 wide a left edge of 200 gives 200 x 65536 /
// 800 = 16384; the product is taken in 64 bits, and the sides count as at least 1 to keep the
// division defined.
void TQzExeDM::StoreZoomFraction(const IntRect* rect) {
    const IntRect r = rect ? *rect : ViewRect;
    if (!ViewImage || r == ViewImage->PlaceRect) {
        ZoomFraction = {0, 0, 65536, 65536};
        return;
    }
    const std::int64_t w = std::max(ViewImage->Width, 1);
    const std::int64_t h = std::max(ViewImage->Height, 1);
    ZoomFraction = {
        static_cast<std::int32_t>(r.left * 65536LL / w), static_cast<std::int32_t>(r.top * 65536LL / h),
        static_cast<std::int32_t>(r.right * 65536LL / w), static_cast<std::int32_t>(r.bottom * 65536LL / h)};
}

// Runs after the turn: the board's CurPage is already the new page, while LayerPixels and the
// snapshot still belong to oldPage until the second half swaps them.
void TQzExeDM::OnBoardPageChanged(TObj* part, std::int32_t oldPage) {
    if (!part || part != Board || !ViewImage) return;
    TChangeHub& hub = ChangeHub();

    // A selected top-level part travels with the page turn; the copy it left on the old page goes
    // unless it was moved or scaled there meanwhile.
    TObj* top = SimMainServices().FocusPart();
    while (top && top->Parent && top->Parent != Board) top = top->Parent;
    // The climb ends at a child of the board or at a root; a root, the board itself included, is
    // not carried.
    if (top && top->Parent != Board) top = nullptr;
    // Only the part still selected is being carried: one let go of (or gone since) stays on every
    // page it is on, its own page among them.
    if (RefreshPart != top) RefreshPart = nullptr;
    TObj* candidate = nullptr;
    if (RefreshPart) {
        const TPlacement* kept = RefreshPart->FindPlacement(oldPage);
        // RefreshPlacement is a copy of the placement made at an earlier turn, so untouched values
        // are exactly equal. Alpha is not compared: a change of alpha alone does not keep the old
        // copy.
        if (kept && kept->X == RefreshPlacement.X && kept->Y == RefreshPlacement.Y &&
            kept->ScaleX == RefreshPlacement.ScaleX && kept->ScaleY == RefreshPlacement.ScaleY &&
            kept->Angle == RefreshPlacement.Angle && kept->PagePos == RefreshPlacement.PagePos)
            candidate = RefreshPart;
    }
    if (top) {
        const std::int32_t page = Board->CurPage;
        if (top->FindPlacement(page)) {
            // The placement on the new page was there before this turn, so it must not be taken
            // for a carried copy at the next one.
            RefreshPart = nullptr;
        } else if (page >= 0 && page < Board->PageCount()) {
            hub.RecordParentChildUndo(*top, nullptr);
            auto placement = std::make_unique<TPlacement>();
            placement->Child = top;
            placement->Alpha = static_cast<std::int16_t>(top->Alpha);
            placement->X = top->X;
            placement->Y = top->Y;
            placement->ScaleX = top->ScaleX;
            placement->ScaleY = top->ScaleY;
            placement->Angle = top->Angle;
            placement->PagePos = top->PagePos;
            // Copied by value before the move below empties the pointer.
            RefreshPlacement = *placement;
            RefreshPlacement.Child = top;
            Board->PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
            TObj::SetDirtyFlags(*Board, DirtyAll);
            RefreshPart = top;
            hub.NotifyParentChildChanged(*top, nullptr);
        }
    }
    if (candidate) candidate->RemoveFromParent(oldPage, nullptr);

    // A stroke under way goes on on the new page.  The undo of each reported piece takes its old
    // pixels from the snapshot: what was drawn on the old page is reported against it while the
    // snapshot still holds that page, and the new page's layer becomes the snapshot of the rest.
    const bool stroking = DragState >= DragEraser && DragState <= DragPenLast;
    FlushReport(oldPage);
    DropSnapshot();
    // A copy, since SelectPageLayer puts another page's layer behind LayerPixels and the old bytes
    // are needed for the comparison at the end.
    std::vector<std::uint8_t> old;
    const std::int32_t oldWidth = LayerWidth;
    const std::int32_t oldHeight = LayerHeight;
    if (LayerCache && LayerPixels)
        old.assign(LayerPixels, LayerPixels + std::int64_t{LayerWidth} * LayerHeight);
    // Saved while the cache still holds the old page; after the selection the current layer is the
    // new one.
    SaveCurrentLayer();
    SelectPageLayer();
    if (StrokeBlendMask) StrokeBlendMask = NewLayerBuffer(LayerWidth, LayerHeight, false);
    if (stroking) SnapshotLayer();
    DrawPageNumberButton();
    if (ButtonsShown) {
        InvalidateButton(ToolPageNumber);
        InvalidateButton(ToolNextPage);
    }
    BoardWindowServices().MarkBoardChanged();

    // With nothing to compare, or with layers of different size, the whole view is repainted.
    if (old.empty() || !LayerPixels || oldWidth != LayerWidth || oldHeight != LayerHeight) {
        InvalidateBoardRect(ViewImage->PlaceRect);
        return;
    }
    IntRect r = DifferingRect(old.data(), LayerPixels, LayerWidth, LayerHeight);
    if (r.IsEmpty()) return;
    if (ViewWidth != LayerWidth) {
        // Layer to view coordinates with a margin for the rounded division: with a view of 800 and
        // a layer of 1600, 101 to 201 becomes 49 to 101, and the right edge 102 after the step
        // below.
        r.left = ViewWidth * r.left / LayerWidth - 1;
        r.right = ViewWidth * r.right / LayerWidth + 1;
    }
    if (ViewHeight != LayerHeight) {
        r.top = ViewHeight * r.top / LayerHeight - 1;
        r.bottom = ViewHeight * r.bottom / LayerHeight + 1;
    }
    r.right += 1;
    r.bottom += 1;
    if (IsZoomed()) r = BoardRectToView(r.left, r.top, r.right, r.bottom, false);
    InvalidateBoardRect(r);
}

}  // namespace tallisk
