// The release that ends a gesture: the last segment and the last report piece, the on-board
// button's action, the zoom range, the scissors lasso, the pen stroke's ending, and the clean-up
// that leaves the engine idle.  What changes parts or opens windows is posted to the main window.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {

namespace {

// The part climbed up to the board's direct child.
TObj* TopLevel(TObj* part, TObj* board) {
    while (part && part->Parent && part->Parent != board) part = part->Parent;
    // Null comes back for a null part, for the board itself when it has no parent, and for a part
    // whose chain of parents never reaches the board, so callers must test the result.
    return part && part->Parent == board ? part : nullptr;
}

}  // namespace

// Puts the state shared by one gesture back to idle. The changed rectangle is first merged into
// SnapshotStaleRect, because it is emptied here and the snapshot would otherwise miss those
// pixels.
void TQzExeDM::CleanUpGesture() {
    const IntRect whole{0, 0, LayerWidth, LayerHeight};
    if (!LayerChangedRect.IsEmpty()) {
        SnapshotStaleRect = UnionNonEmpty(SnapshotStaleRect, LayerChangedRect);
        const IntRect r = Intersect(LayerChangedRect, whole);
        if (LayerPixels && !r.IsEmpty()) {
            // The flag plane holds one byte per layer pixel, set by StampPenTip while it draws.
            // Only the rows and columns of the clipped changed rectangle are zeroed, which keeps
            // the cost in proportion to the stroke.
            std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
            for (std::int32_t y = r.top; y < r.bottom; ++y)
                std::memset(flags + std::int64_t{y} * LayerWidth + r.left, 0,
                            static_cast<std::size_t>(r.Width()));
        }
        LayerChangedRect = {};
    }
    UpdateToolTint();
    UndoPending = ZoomedSecondPress = false;
    DragState = DragNone;
    // StampPenTip draws into PreviewPlane instead of the layer for as long as it exists, and skips
    // pixels already set in StrokeBlendMask. Both must go before the next stroke, or it would land
    // in the wrong plane or leave gaps.
    PreviewPlane.reset();
    StrokeBlendMask.reset();
}

// Tells whether every strongly marked pixel of the plane lies within tolerance of the line through
// the PointerX, PointerY point and the last point. The line is endless, so pixels past either end
// still count as straight, and a plane without marks gives true.
bool TQzExeDM::IsStraightLasso(const std::uint8_t* plane, double tolerance) const {
    if (!plane || ViewWidth <= 0 || ViewHeight <= 0) return false;
    double ax = 0, ay = 0, bx = 0, by = 0;
    ViewToBoard(PointerX, PointerY, ax, ay);
    ViewToBoard(LastPointX, LastPointY, bx, by);
    // The points are in view units and the plane in layer pixels. A layer 800 wide shown in a view
    // 400 wide gives a factor of 2.
    const double sx = static_cast<double>(LayerWidth) / ViewWidth,
                 sy = static_cast<double>(LayerHeight) / ViewHeight;
    ax *= sx, bx *= sx, ay *= sy, by *= sy;
    double dx = bx - ax, dy = by - ay;
    const double length = std::hypot(dx, dy);
    // Two equal ends have no direction and a length of zero. Zeroing dx and dy avoids the division
    // and makes each distance below 0.
    if (std::fabs(dx) < 1e-8 && std::fabs(dy) < 1e-8) {
        dx = dy = 0;
    } else {
        dx /= length;
        dy /= length;
    }
    for (std::int32_t y = 0; y < LayerHeight; ++y) {
        const std::uint8_t* row = plane + std::int64_t{y} * LayerWidth;
        for (std::int32_t x = 0; x < LayerWidth; ++x) {
            if (row[x] < 192) continue;
            // With a unit direction the cross product is the distance itself. For a line along x,
            // with dx 1, dy 0 and ay 0, the pixel (5, 3) gives 3 and fails a tolerance of 2.
            const double distance = std::fabs((y - ay) * dx - (x - ax) * dy);
            if (distance > tolerance) return false;
        }
    }
    return true;
}

bool TQzExeDM::PointerUp(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) {
    (void)part;
    double px = 0, py = 0;
    ReadPoint(x, y, px, py);
    if (!DrawingToolsOn || !ViewImage) {
        DragState = DragNone;
        return false;
    }
    TBoardWindowServices& window = BoardWindowServices();
    TObj* selected = SimMainServices().FocusPart();
    // Without a press flag the release would return early, before ReleaseOnMiniPanel is asked.
    // Setting it to 1 lets the hot panel entry be chosen.
    if (ActiveTool == ToolScissors && selected && MiniPanelHot >= 0) PressFlags = 1;
    const std::int32_t now = MsOfDay();
    // The remaining ink is drawn through PointerMove while the gesture is still open. The true
    // release point is stored only afterwards, so the tail does not replace it.
    ExtendStrokeTail(TruncInt(px), TruncInt(py), now);
    // A release that belongs to the keypad ends here and touches none of the drawing state. The
    // key acts only when both the press and the keypad kind are set.
    if (KeypadPressed || KeypadKind != 0) {
        if (KeypadPressed && KeypadKind != 0) ReleaseKeypadKey();
        KeypadPressed = false;
        window.ClearButtonSet();
        return true;
    }
    LastPointX = px;
    LastPointY = py;
    UpdateGridState();
    // This relies on the enum order: the drag kinds from DragZoom to DragPenLast must stay one
    // unbroken run. A view position of 150 with origin 50 and scale 2 is stored as 100.
    if (DragState >= DragZoom && DragState <= DragPenLast) {
        const TBoardViewTransform view = window.ViewTransform();
        ReleaseBoardX = (LastPointX + view.OriginX) / view.ScaleX;
        ReleaseBoardY = (LastPointY + view.OriginY) / view.ScaleY;
    }
    std::int32_t releasedButton = -1;
    // In this form x carries a button id, not a coordinate. The point is put back to the press
    // point, and the id later takes the place of the hit test on the buttons.
    if (buttons == 256) {
        buttons = 1;
        releasedButton = x;
        px = LastPointX = PressPointX;
        py = LastPointY = PressPointY;
    }
    if (PageAtPress != -1) {
        PageAtPress = -1;
        if (Board) Board->ChangePagePos(nullptr, -1, PageShown);
    }
    if (DragCopy && DragState == DragCopyOut) FinishCopyDrag();
    if (DragState == DragTyped) SimMainServices().SelectRunObject(nullptr);
    // Worked out once, before the calls below can change the panel's state. The zoom range and the
    // lasso are not finished when the release chose a panel entry.
    const bool panelChoice = buttons == 1 && MiniPanelKind != 0 && MiniPanelHot >= 0;

    if (ActiveTool >= 14 && !panelChoice) {
        // A custom button, or undo and redo, are the active tool only while they are held.
        if (!MovedBeyondDrag) PostBoardCommand(59, nullptr, ActiveTool);
        if (MovedBeyondDrag && !StandaloneProgramMode) ShowLayoutForDraggedButton(ActiveTool, px, py);
        // The held button must be released before SetTool, since ActiveTool names it only until
        // then.
        SetButtonPressed(ActiveTool, 0);
        SetTool(ToolAtPress);
        SetButtonPressed(ToolAtPress, 1);
        PressFlags = 0;
        DragState = DragNone;
        if (PressSelected && !SimMainServices().FocusPart()) SimMainServices().SelectRunObject(PressSelected);
        return true;
    }

    // The last segment is drawn before FlushReport, so the report's final piece includes it.
    bool result = PointerMove(TruncInt(px), TruncInt(py), PressFlags, nullptr);
    FlushReport(Board ? Board->CurPage : 0);
    if (PressFlags == 0) {
        DragState = DragNone;
        return result;
    }
    // Remembered before the release reaches the panel, so an eraser tap made while a panel was
    // open does not open one again further down.
    const bool panelOpen = MiniPanelKind != 0;
    if (panelOpen && ReleaseOnMiniPanel(buttons)) {
        CleanUpGesture();
        return true;
    }
    if (ConnectorPart) {
        FinishShapeFigure(now);
        return true;
    }

    const std::int64_t d2 = SquaredDistance(PointerX, PointerY, px, py);
    // Closes the outline by drawing back to the start and round a small square. A start at (100,
    // 50) visits that point, then (99, 49), (101, 49), (101, 51), (99, 51) and (99, 49). Scissors
    // close only when the release is under 48 units away, as 48 squared is 2304; otherwise their
    // line stays open.
    if (PreviewPlane && (ActiveTool != ToolScissors || d2 < 2304)) {
        const std::int32_t ax = TruncInt(PointerX), ay = TruncInt(PointerY);
        for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}})
            PointerMove(ax + dx, ay + dy, PressFlags, nullptr);
    }

    if (PressFlags == 2 && !BoardWindowModes().SlideShowRunning() &&
        (DragState == DragNone || DragState == DragOnSelection)) {
        if (ToolButtonAt(TruncInt(px), TruncInt(py)) == ToolNextPage) {
            if (Board && Board->Settings.AnimRunning()) {
                SimMainUnits().StopAnimation(*Board, nullptr);
                Board->ChangePagePos(nullptr, -1, std::trunc(Board->PagePos));
            } else if (Board && Board->PagePos > 0) {
                // Steps back to the previous whole page: position 3 goes to 2, and 2.4 also goes
                // to 2. The test above keeps the result from falling below 0.
                Board->ChangePagePos(nullptr, -1, std::ceil(Board->PagePos) - 1);
            }
        } else if (!ConnectorPart) {
            if (UiFlags & 0x10) {
                if ((ActiveTool == ToolEraser && selected) ||
                    (ActiveTool >= ToolZoom && ActiveTool <= ToolArrow))
                    PostBoardCommand(9);
            } else {
                std::int32_t zone = 0, cx = 0, cy = 0;
                window.PointerClientPoint(cx, cy);
                const std::int32_t tool = ActiveTool;
                // The hit test and the selection run with the scissors as active tool. The real
                // tool is restored before anything else reads it, and the test after that uses the
                // saved copy.
                ActiveTool = ToolScissors;
                TObj* target = window.HitTestParts(cx, cy, zone);
                // With nothing selected the press picks the outermost part under the pointer. Once
                // there is a selection, the part that was hit is taken as it is, so nested parts
                // can be reached.
                if (!selected) target = TopLevel(target, Board);
                const bool already = target && target == selected;
                if (target) SimMainServices().SelectRunObject(target);
                ActiveTool = tool;
                // A first press on a part only selects it; pressing the selected part again posts
                // the command. An empty spot posts it too, but only with the arrow or the
                // scissors.
                if (already || (!target && (tool == ToolArrow || tool == ToolScissors))) PostBoardCommand(9);
            }
        }
        PressFlags = 0;
        DragState = DragNone;
        if (PreviewPlane) {
            PreviewPlane.reset();
            InvalidateBoardRect(ViewImage->PlaceRect);
        }
        return result;
    }

    if (DragState == DragDialogButton || DragState == DragRecordButton) {
        if (!MovedBeyondDrag) {
            if (DragState == DragDialogButton) {
                PostBoardCommand(0);
            } else if (!BoardRecordingControl().BoardRecordingRunning()) {
                BoardRecordingControl().StartBoardRecording();
            } else if (BoardRecording().IsRecordingArmed()) {
                BoardRecording().StartArmedRecording();
            } else {
                PostBoardCommand(40);
            }
        }
        if (MovedBeyondDrag && !StandaloneProgramMode) {
            if (DragState == DragRecordButton)
                MakeRecPart();
            else
                MoveBarNear(TruncInt(px), TruncInt(py));
        }
        // The button is chosen from DragState, so this has to come before the state is
        // overwritten.
        SetButtonPressed(DragState == DragDialogButton ? ToolDialog : ToolRecord, 0);
        DragState = DragConsumed;
        ConsumedByRelease = true;
        PressFlags = 0;
        return true;
    }

    // Everything below goes by this copy, so the ending stays the same even if a handler changes
    // DragState.
    const std::int32_t state = DragState;
    if (state != DragNone && state != DragZoom && state != DragLasso) {
        const std::int32_t id =
            releasedButton >= 0 ? releasedButton : ToolButtonAt(TruncInt(px), TruncInt(py));
        if (id != ToolNone) {
            ReleaseButton(id, state, now);
            result = true;
        }
    }
    PressFlags = 0;
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions); ++i) {
        const std::int32_t id = ButtonIds[static_cast<std::size_t>(i)];
        // This button keeps its look for now; the block near the end releases it and selects the
        // zoom tool.
        if (id == ActiveTool && state == DragToolButton && ZoomedSecondPress) continue;
        const std::int32_t look = id == ActiveTool ? 1 : 0;
        const auto k = static_cast<std::size_t>(i);
        if (ButtonPressed[k] == look) continue;
        ButtonPressed[k] = look;
        InvalidateBoardRect(ButtonRects[k]);
        InvalidateBoardRect(ButtonRects2[k]);
    }
    if (ArrowDragTurnsPage && SwipeKind == 1 && state == DragNone) {
        result = true;
        if (PageDragState == 1 || PageDragState == 2) {
            ShowMiniPanel(8, TruncInt(px), TruncInt(py));
            if (Board) TObj::SetDirtyFlags(*Board, DirtyAll);
        }
    }

    switch (state) {
        case DragPageSwipe:
            EndPageDrag(false);
            break;
        case DragEraser: {
            const bool tap = !MovedBeyondTap;
            if (tap && selected) SimMainServices().SelectRunObject(nullptr);
            // The focus is asked for again instead of using the earlier pointer, because the line
            // above may just have cleared the selection.
            if (tap && !SimMainServices().FocusPart() && MsBetween(now, PressTime) <= TapMs && !panelOpen &&
                !window.MovedSincePress() && ActiveTool == ToolEraser)
                ShowMiniPanel(2, TruncInt(px), TruncInt(py));
            break;
        }
        case DragZoom:
            // The pan's last place belongs to this gesture's undo step, which ends with the release.
            if (!PreviewPlane) ApplyPendingZoom();
            if (!panelChoice) FinishZoomRange();
            break;
        case DragLasso:
            // A scissors release that chose a panel entry, or has no preview plane, goes on to the
            // pen kind test instead.
            if (ActiveTool == ToolScissors && !panelChoice && PreviewPlane)
                FinishScissorsLasso(d2);
            else if (CurrentPenKind() == PenKindBucket)
                FinishBucketStroke(d2, now);
            break;
        default:
            if (IsPenDrag(state)) FinishPenStroke(d2, now, panelOpen);
            break;
    }
    if (state == DragSecondPress) {
        if (MovedBeyondDrag && !StandaloneProgramMode) ShowLayoutForDraggedButton(PressedButton, px, py);
        // Called after a drag as well: FinishSecondPress ignores drags for the other tools, but
        // for the zoom tool a drag switches the grid.
        FinishSecondPress(now);
    }
    if (state == DragPageNumberScrub) {
        SetButtonPressed(ToolPageNumber, 0);
        BoardNetServices().ReleasePageHold();
    }
    // Must run before CleanUpGesture, which clears ZoomedSecondPress.
    if (state == DragToolButton && ZoomedSecondPress && ActiveTool >= ToolScissors) {
        SetButtonPressed(ActiveTool, 0);
        SelectTool(ToolZoom);
    }
    CleanUpGesture();
    return result;
}

void TQzExeDM::ShowLayoutForDraggedButton(std::int32_t id, double px, double py) {
    // The bar's page, zoom, dialog and history buttons drag for their own purposes.
    for (const std::int32_t own : {ToolRecord, ToolDialog, ToolZoom, ToolPrevPage, ToolPageNumber, ToolNextPage,
                                   ToolUndo, ToolRedo})
        if (id == own) return;
    const std::int64_t radius = TapRadius();
    // Comparing squares avoids a root. The drag must cover three tap radii: a radius of 8 gives
    // 576, which is 24 squared.
    if (SquaredDistance(PointerX, PointerY, px, py) < 9 * radius * radius) return;
    const std::int32_t index = ButtonImageIndex(id, true);
    const TImg* image = index >= 0 ? ButtonImages[static_cast<std::size_t>(index)].get() : nullptr;
    ToolButtonCatalogue().ShowForButton(id, TruncInt(px), TruncInt(py), image);
}

// The id is the button under the release and state is the drag that the press began. The page
// buttons act only when the two belong together.
void TQzExeDM::ReleaseButton(std::int32_t id, std::int32_t state, std::int32_t now) {
    (void)now;
    TBoardWindowModes& modes = BoardWindowModes();
    const bool animating = Board && Board->Settings.AnimRunning();
    // Uses Board without a test, so it may be called only when animating is true, which implies a
    // board.
    const auto stopAnimation = [&] {
        SimMainUnits().StopAnimation(*Board, nullptr);
        Board->ChangePagePos(nullptr, -1, std::trunc(Board->PagePos));
    };
    switch (id) {
        case ToolPrevPage:
            modes.EndSlideShow();
            // A scrub counts as a tap only if it came back to the page it started from, that is,
            // when PageShown equals CurPage.
            if ((state == DragPrevPageButton || state == DragPrevPageScrub) && Board &&
                (state == DragPrevPageButton || PageShown == Board->CurPage)) {
                if (animating)
                    stopAnimation();
                else if (Board->PagePos > 0)
                    Board->ChangePagePos(nullptr, -1, std::ceil(Board->PagePos) - 1);
            }
            break;
        case ToolPageNumber:
            modes.EndSlideShow();
            // A tap while the board glides to a page goes on to the next one.
            if (animating)
                stopAnimation();
            else if (Board && Board->Settings.GlideRunning())
                PostBoardCommand(47);
            PostBoardCommand((UiFlags & 0x20) ? 47 : 7);
            break;
        case ToolNextPage:
            modes.EndSlideShow();
            if (Board && (state == DragNextPageButton ||
                          (state == DragNextPageScrub && PageShown == Board->CurPage))) {
                if (animating)
                    stopAnimation();
                else
                    PostBoardCommand(47);
            }
            break;
        case ToolEraser:
            // Covers the press that has just switched to the eraser. When the eraser was already
            // active, the whole-layer erase is left to FinishSecondPress.
            if (ToolAtPress != ToolEraser && EraseButtonAction == 2) EraseWholeLayer();
            break;
        default:
            break;
    }
    // The layer change is committed here because CleanUpGesture drops UndoPending at the end of
    // the release.
    if (state == DragToolButton && UndoPending) CommitLayerChange();
}

void TQzExeDM::FinishSecondPress(std::int32_t now) {
    const std::int32_t elapsed = MsBetween(now, ToolSetTime);
    const bool editing = !StandaloneProgramMode;
    const bool secondPressOff = (UiFlags & 0x20) != 0;
    if (ActiveTool == ToolZoom) {
        // The zoom tool is handled before the time check: a drag flips the grid and saves the
        // setting, a tap resets the zoom.
        if (MovedBeyondDrag && editing) {
            GridOn = !GridOn;
            WriteExeConfig(nullptr);
            UpdateGridState();
            if (Board) TObj::SetDirtyFlags(*Board, DirtyAll);
        } else if (!MovedBeyondDrag && IsZoomed()) {
            ResetZoom();
        }
        return;
    }
    // A press less than 11 ms after the tool was set does not count as a second press.
    if (MovedBeyondDrag || elapsed < 11) return;
    if (ActiveTool == ToolScissors) {
        if (editing) PostBoardCommand(24, nullptr, ToolScissors);
    } else if (ActiveTool == ToolArrow) {
        if (editing) {
            CloseMiniPanel();
            PostBoardCommand(1, SimMainServices().FocusPart(), 4);
        }
    } else if (ActiveTool == ToolEraser && (EraseButtonAction == 1 || EraseButtonAction == 2)) {
        // The command is posted only when EraseWholeLayer returns false.
        if (!EraseWholeLayer()) PostBoardCommand(24, nullptr, ToolEraser);
    } else if (ActiveTool == ToolEraser || IsPenSlot(ActiveTool)) {
        // Only standalone mode together with the 0x20 flag suppresses this command.
        if (editing || !secondPressOff) PostBoardCommand(24, nullptr, ActiveTool);
    }
}

}  // namespace tallisk
