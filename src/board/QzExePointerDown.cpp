// The press that starts a gesture: a pen or eraser stroke, a lasso, an on-board button, a tool
// switch by the right or middle button.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "imaging/Cursor.h"
#include "imaging/Image.h"
#include "parts/Services.h"
#include "platform/Cursors.h"

namespace tallisk {

// The window reports whole pixels; a stylus adds its fraction, so strokes can be finer than the
// pixel grid.
void TQzExeDM::ReadPoint(std::int32_t x, std::int32_t y, double& px, double& py) const {
    const TStylusState stylus = BoardWindowServices().Stylus();
    px = x + (stylus.Present ? stylus.SubPixelX : 0.0);
    py = y + (stylus.Present ? stylus.SubPixelY : 0.0);
}

// Maps a window point into ViewRect, the stretch of the board now shown. With ViewRect from 100 to
// 500 and a view 800 wide, x = 200 gives 400 * 200 / 800 + 100 = 200. The floor of 1 avoids a
// division by zero before the view has a size.
void TQzExeDM::ViewToBoard(double x, double y, double& bx, double& by) const {
    const double vw = std::max(ViewWidth, 1), vh = std::max(ViewHeight, 1);
    bx = static_cast<double>(ViewRect.Width()) * x / vw + ViewRect.left;
    by = static_cast<double>(ViewRect.Height()) * y / vh + ViewRect.top;
}

// Derives the tip's size, pixel byte and squared limits from the drag state. It may also replace
// DragState, for shape and bucket pens, so PointerDown has to store its state before calling here.
void TQzExeDM::SetUpTip(std::int32_t state) {
    if (state == DragEraser) {
        StrokeDiameter = ToolPenDiameter(ToolEraser);
        TipByte = 0;
        if (CURQzERA) platform::Cursors().ShowCursor(CURQzERA);
    } else if (IsPenDrag(state)) {
        const std::size_t slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
        StrokeDiameter = ToolPenDiameter(ActiveTool);
        TipByte = ColorToLayerPixel(PenColour[slot]);
        const std::int32_t kind = CurrentPenKind();
        if (SpecialPenCursor)
            platform::Cursors().ShowCursor(CURPOINT);
        else if ((kind >= PenKindPen && kind <= PenKindHide) || kind == PenKindPseudoPressure ||
                 kind == PenKindTransparent)
            platform::Cursors().ShowCursor(CURMARKER);
        // The halving is an integer division, so a bucket pen of size 0 or 1 goes on to the fill
        // lasso below, while size 2 and up draws a figure like the shape pen.
        if (kind == PenKindShape || (kind == PenKindBucket && PenSize[slot] / 2 != 0)) {
            // A figure of the shape pen instead of ink.
            DragState = state = DragNone;
            BeginShapeFigure();
        } else if (kind == PenKindBucket) {
            if (!PreviewPlane) PreviewPlane = NewLayerBuffer(LayerWidth, LayerHeight, false);
            // Changing the local state as well lets the last block of this method give the bucket
            // the lasso's tip.
            DragState = state = DragLasso;
        }
    }
    const double d = StrokeDiameter;
    if (d < 1) {
        TipBox = 3;
        TipRadiusSq = TipInnerSq = TipMidSq = 0;
    } else {
        // The diameter is squared where a radius might be expected, because MoveStroke hands
        // StrokeSegment doubled coordinates. For d = 6 the box is 8 and the limits are 36, 25 and
        // 30.25.
        TipBox = TruncInt(d + 2);
        TipRadiusSq = d * d;
        TipInnerSq = (d - 1) * (d - 1);
        TipMidSq = (d - 0.5) * (d - 0.5);
    }
    if (IsPenDrag(state)) {
        // Keeps the low six bits and moves them to the range 64 to 127: a TipByte of 0x85 gives
        // 0x45, and the line pen's extra bits make that 0xC5.
        TipBlendByte = (TipByte & 0x3F) + 64;
        switch (CurrentPenKind()) {
            case PenKindLine:
                TipBlendByte |= 0xC0;
                [[fallthrough]];
            case PenKindMarker:
            case PenKindLineMarker:
            case PenKindHide:
            case PenKindTransparent:
                // No squared distance is as low as -1, so these pens have no inner or middle zone.
                // Their mask is new for each press, so nothing of the last stroke carries over.
                TipInnerSq = TipMidSq = -1.0;
                StrokeBlendMask = NewLayerBuffer(LayerWidth, LayerHeight, false);
                break;
            default:
                break;
        }
    } else if ((TipByte & 0xFF) == 0) {
        TipBlendByte = 0;
        // Equal limits leave no band between inside and edge, so an erasing tip has a hard rim.
        TipInnerSq = TipMidSq = TipRadiusSq;
        PressPenColour = 0;
    }
    // Zoom and lasso strokes have a fixed tip, whatever the pen size. The block comes last so that
    // it overrides the values set above.
    if (state == DragZoom || state == DragLasso) {
        StrokeDiameter = 5.0;
        TipBox = 7;
        TipRadiusSq = 25;
        TipInnerSq = TipMidSq = 4;
        TipByte = 192;
        TipBlendByte = 112;
    }
}

// Looks for an on-board button under the press and, on a hit, sets DragState so that PointerDown
// starts no stroke. A wantedButton of 0 or more is matched by its id alone, whatever the position
// and even while the buttons are hidden.
bool TQzExeDM::PressLeftButton(double px, double py, std::int32_t wantedButton) {
    TBoardWindowServices& window = BoardWindowServices();
    const std::int32_t ix = TruncInt(px), iy = TruncInt(py);
    if (MiniPanelKind != 0) {
        for (std::int32_t i = 0; i < std::min(MiniPanelCount, 8); ++i) {
            if (!MiniPanelRects[static_cast<std::size_t>(i)].Contains(ix, iy)) continue;
            MiniPanelHot = i;
            InvalidateBoardRect(MiniPanelRects[static_cast<std::size_t>(i)]);
        }
    }
    bool hit = false;
    // With the arrow or scissors, a focused part lying over a button gets the press instead of the
    // button.
    const bool overSelection =
        (ActiveTool == ToolArrow || ActiveTool == ToolScissors) && window.IsOverFocusPart(ix, iy);
    for (std::int32_t i = 0; i < std::min(ButtonCount, ButtonPositions) && !hit; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t id = ButtonIds[k];
        if (wantedButton >= 0) {
            hit = id == wantedButton;
        } else if (!overSelection) {
            // While the buttons are hidden only the next-page button still reacts, and not when
            // BarDisplay is 1.
            hit = ButtonsShown ? (ButtonRects[k].Contains(ix, iy) || ButtonRects2[k].Contains(ix, iy))
                               : (id == ToolNextPage && BarDisplay != 1 && ButtonRects[k].Contains(ix, iy));
        }
        if (!hit) continue;
        PressedButton = id;
        switch (id) {
            case ToolDialog:
            case ToolRecord:
            case ToolPrevPage:
            case ToolPageNumber:
            case ToolNextPage:
                SetButtonPressed(id, 1);
                // The last case relies on the three page tools and their three drag states being
                // numbered in the same order without gaps.
                DragState = id == ToolDialog   ? DragDialogButton
                            : id == ToolRecord ? DragRecordButton
                                               : DragPrevPageButton + (id - ToolPrevPage);
                break;
            case ToolUndo:
            case ToolRedo:
                if (id == ToolUndo ? CanUndo : CanRedo) {
                    SetButtonPressed(id, 1);
                    SetTool(id);
                    DragState = DragToolButton;
                } else {
                    // Nothing to undo or redo: the press still counts as a hit, so it can't fall
                    // through and draw on the board.
                    DragState = DragConsumed;
                }
                break;
            default:
                // A press on another tool switches to it; a press on the tool already active takes
                // the else branch, which clears up and marks a second press.
                if (id != ActiveTool) {
                    SetButtonPressed(ActiveTool, 0);
                    if (id == ToolEraser && EraseButtonAction == 2) {
                        EraseWholeLayer();
                    } else {
                        SetTool(id);
                        SetButtonPressed(id, 1);
                    }
                    DragState = DragToolButton;
                } else {
                    if (IsPenSlot(id) && SimMainServices().FocusPart())
                        SimMainServices().SelectRunObject(nullptr);
                    if (ConnectorPart) {
                        TObj* figure = ConnectorPart;
                        // The member is cleared before the figure is removed, so nothing called
                        // during the removal can reach it through ConnectorPart.
                        ConnectorPart = nullptr;
                        figure->RemoveFromParent(-1, nullptr);
                    }
                    SetButtonPressed(id, 0);
                    if (id == ToolEraser) UndoPending = (SnapshotValid & 1) != 0;
                    if (id >= ToolScissors && IsZoomed()) ZoomedSecondPress = true;
                    DragState = (UiFlags & 0x20) || KeyToolSwitch ? DragToolButton : DragSecondPress;
                }
                break;
        }
    }
    return hit;
}

// Deals in turn with the keypad, a focused part under the scissors, the right and middle buttons,
// a drag already running, the on-board buttons and last a new stroke. False leaves the press to
// the caller, as when the drawing tools are off.
bool TQzExeDM::PointerDown(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) {
    double px = 0, py = 0;
    ReadPoint(x, y, px, py);
    if (!DrawingToolsOn || !ViewImage) return false;
    TBoardWindowServices& window = BoardWindowServices();
    TObj* selected = SimMainServices().FocusPart();
    if (ConsumedByRelease) {
        // The dialog's or recorder's button ended with its release; what it opened has closed since.
        ConsumedByRelease = false;
        if (DragState == DragConsumed) DragState = DragNone;
    }
    if (KeypadKind != 0) {
        // The on-screen keypad takes every press while it is open; a press outside closes it.
        PointerX = px;
        PointerY = py;
        MovedBeyondTap = MovedBeyondDrag = false;
        KeypadPressed = KeypadImage && KeypadImage->PlaceRect.Contains(TruncInt(px), TruncInt(py));
        if (KeypadPressed)
            KeypadInput(TruncInt(px), TruncInt(py));
        else
            CloseKeypad();
        return true;
    }
    // With the scissors and a focused part the press is left to the caller, unless it hits a tool
    // button.
    if (ActiveTool == ToolScissors && selected) {
        if (MiniPanelKind != 0) {
            for (std::int32_t i = 0; i < std::min(MiniPanelCount, 8); ++i)
                if (MiniPanelRects[static_cast<std::size_t>(i)].Contains(TruncInt(px), TruncInt(py)))
                    MiniPanelHot = i;
        }
        if (buttons == 2) PressFlags |= 2;
        if (ToolButtonAt(TruncInt(px), TruncInt(py)) == ToolNone) return false;
    }
    const std::int32_t now = MsOfDay();
    ResetPenSpeed(TruncInt(px), TruncInt(py), now);
    std::int32_t wanted = -1;
    // A value of 256 marks a press made by button id: x then carries the id, not a position, and
    // the last point PointerMove stored stands in for the pointer. It continues as a left press.
    if (buttons == 256) {
        buttons = 1;
        wanted = x;
        px = PressPointX;
        py = PressPointY;
        DragState = DragNone;
    }
    PressCursor = platform::Cursors().ShownCursor();
    PointerX = px;
    PointerY = py;
    DragPagePos = DragPagePosNow = Board ? Board->PagePos : 0;
    // Panning in PointerMove measures from this copy, so its offsets don't add up from move to
    // move.
    ViewRectAtPress = ViewRect;
    if (ActiveTool >= ToolScissors && ActiveTool <= ToolPenLast) ToolAtPress = ActiveTool;
    PressPart = part;
    PageAtPress = -1;
    // The clamp keeps the index within 0 to 9 for tools outside that range, since the arrays are
    // read by it.
    const std::size_t slot = static_cast<std::size_t>(std::clamp(ActiveTool - ToolEraser, 0, 9));
    PressureOn = IsPenSlot(ActiveTool) && (PenOptions[slot] & 1) ? 1 : -1;
    PressSelected = selected;

    // Runs with the flags of the previous event, before they are replaced, to bring the move state
    // up to this point. Its result is what the method returns if no button is hit.
    bool result = PointerMove(TruncInt(px), TruncInt(py), PressFlags, part);

    PressFlags = buttons;
    PressTime = now;
    MovedBeyondTap = MovedBeyondDrag = false;
    SwipeKind = 0;
    SwipeExtent = {};
    UndoPending = ZoomedSecondPress = LayerTouched = false;
    StrokeFirstMove = true;
    PageDragState = -1;
    ChordPress = (buttons & 3) == 3;
    // Left and right pressed together are treated as the middle button, which cycles the tools.
    if (ChordPress) PressFlags = 4;

    if (PressFlags == 2) {
        const std::int32_t oldTool = ActiveTool;
        if (!ConnectorPart) {
            if (ToolButtonAt(TruncInt(px), TruncInt(py)) != ToolNone) return true;
            if (ActiveTool == ToolZoom || ActiveTool == ToolScissors || ActiveTool == ToolArrow) return true;
            if (ActiveTool != ToolEraser) {
                // A right click switches to the eraser; the right button itself draws nothing.
                SetButtonPressed(ActiveTool, 0);
                SetTool(ToolEraser);
                SetButtonPressed(ToolEraser, 1);
            } else if (!selected) {
                // A second right click goes back from the eraser to the last pen, unless a part is
                // focused.
                SetButtonPressed(ToolEraser, 0);
                SetTool(LastPenSlot);
                SetButtonPressed(LastPenSlot, 1);
            }
        } else {
            // While a figure is being drawn, the right button takes back its last point and the
            // tool stays.
            RemoveLastShapePoint();
        }
        if (oldTool != ActiveTool) {
            SetButtonPressed(oldTool, 0);
            SetButtonPressed(ActiveTool, 1);
        }
        UpdateCursor(true, part);
        UpdateToolTint();
        return true;
    }
    if (PressFlags == 4) {
        CycleDrawingTool();
        UpdateToolTint();
        UpdateCursor(true, part);
        return true;
    }
    if (DragState != DragNone) {
        // A drag is already running: only the stroke's starting point moves here, and its
        // snapshot, state and tip stay as they are.
        ViewToBoard(px, py, StrokePrevX, StrokePrevY);
        return true;
    }

    const bool buttonHit = PressLeftButton(px, py, wanted);
    if (IsPenSlot(ActiveTool)) {
        const std::uint32_t alpha = CurrentPenKind() == PenKindMarker ? 0x80u : 0xFFu;
        // The top byte of the pen colour is replaced by the alpha: a marker turns 0x0000FF into
        // 0x800000FF, other pens into 0xFF0000FF.
        PressPenColour = (PenColour[slot] & 0x00FFFFFFu) | alpha << 24;
    }
    if (!buttonHit) {
        if (ActiveTool == ToolEraser && !part && !selected && !NoCursorChange && IsZoomed()) {
            DropSnapshot();
        } else if (ActiveTool >= ToolEraser) {
            window.RaiseLayerEditFlag();
            // The snapshot must be taken before the first dot is drawn: MoveStroke goes back to it
            // when a line pen changes direction.
            SnapshotLayer();
            if (WorkPlane)
                std::memset(WorkPlane.get(), 0,
                            static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight));
        }
        std::int32_t state = DragNone;
        switch (ActiveTool) {
            case ToolScissors:
                if (!PreviewPlane) PreviewPlane = NewLayerBuffer(LayerWidth, LayerHeight, false);
                state = DragLasso;
                break;
            case ToolZoom:
                // The plane is made only for picking an area in the unzoomed view. PointerMove
                // takes a zoom drag without a plane as panning.
                if (!IsZoomed()) PreviewPlane = NewLayerBuffer(LayerWidth, LayerHeight, false);
                state = DragZoom;
                break;
            case ToolArrow:
                break;
            default:
                // The eraser and pen tools and their drag states run in the same order, eight
                // apart, so both lists must change together.
                state = ActiveTool + 8;
                // Pens don't draw while a part is focused; as an eraser drag, the press can still
                // turn into a drag of that part in PointerMove.
                if (IsPenSlot(ActiveTool) && selected) state = DragEraser;
                break;
        }
        DragState = state;
        SetUpTip(state);
    }
    GestureRect = {TruncInt(px), TruncInt(py), TruncInt(px), TruncInt(py)};
    ViewToBoard(px, py, StrokePrevX, StrokePrevY);
    // The last stroke's points move to StrokePointsDone, and clearing the swapped-in list reuses
    // its memory.
    std::swap(StrokePoints, StrokePointsDone);
    StrokePoints.clear();
    // Second call, now with the new flags and state, so a press without any movement still leaves
    // a dot.
    const bool moved = PointerMove(TruncInt(px), TruncInt(py), PressFlags, part);
    (void)moved;
    return buttonHit ? true : result;
}

}  // namespace tallisk
