// The active tool, the pen table's queries, the pointer's cursor, the part frame tint and the grid.
#include <algorithm>
#include <cmath>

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

namespace {

// The index is clamped to the table, so -1 reads the first entry and an index past the end reads
// the last. The table must hold at least one entry.
template <typename Table>
double SizeFrom(const Table& table, std::int32_t index) {
    return table[static_cast<std::size_t>(
        std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(table.size()) - 1))];
}

std::int32_t RegionCode(std::int32_t options) { return (options >> 8) & 0xFF; }

}  // namespace

// SelectTool comes here after switching the toolbar buttons; a direct call leaves the buttons as
// they are. ToolSetTime is stamped even when the drawing tools are off and the tool then stays
// unchanged.
void TQzExeDM::SetTool(std::int32_t tool) {
    if (tool == ActiveTool) return;
    ToolSetTime = MsOfDay();
    if (!DrawingToolsOn) return;
    // The open menu's arrow is no choice of the user's: the next start keeps the board's own tool.
    if (BoardRunning && !BoardWindowServices().OpenMenuShown()) StartTool = tool;
    // The field is cleared before the figure is removed, so code reached from the removal no
    // longer finds it there.
    if (ConnectorPart) {
        TObj* figure = ConnectorPart;
        ConnectorPart = nullptr;
        figure->RemoveFromParent(-1, nullptr);
    }
    ActiveTool = tool;
    // Kept so that SelectToolForPenEnd and SelectToolForPressure can go back to this pen after the
    // eraser.
    if (IsPenSlot(tool)) LastPenSlot = tool;
    if ((IsPenSlot(tool) || tool == ToolScissors) && SimMainServices().FocusPart())
        SimMainServices().SelectRunObject(nullptr);
    if (tool != ToolArrow && tool != ToolEraser) EraseAllArmed = false;
    ShowActiveTool();
}

// ActiveTool must already hold the new tool, since the tint, the grid and the overlay's input are
// all derived from it.
void TQzExeDM::ShowActiveTool() {
    UpdateToolTint();
    UpdateGridState();
    BoardWindowModes().SetOverlayInput(ActiveTool != ToolArrow);
}

void TQzExeDM::SelectTool(std::int32_t tool) {
    if (tool == ActiveTool || !DrawingToolsOn) return;
    if (ConnectorPart) {
        TObj* figure = ConnectorPart;
        ConnectorPart = nullptr;
        figure->RemoveFromParent(-1, nullptr);
    }
    // Both buttons change before SetTool, which overwrites the ActiveTool that names the old
    // button.
    SetButtonPressed(ActiveTool, 0);
    SetButtonPressed(tool, 1);
    SetTool(tool);
}

// The eraser end picks the eraser. The other end keeps an active pen and replaces any other tool
// with the last pen used, or with the first pen if none is remembered.
void TQzExeDM::SelectToolForPenEnd(bool eraserEnd) {
    if (eraserEnd) {
        if (ActiveTool != ToolEraser) SelectTool(ToolEraser);
    } else if (!IsPenSlot(ActiveTool)) {
        SelectTool(IsPenSlot(LastPenSlot) ? LastPenSlot : ToolPenFirst);
    }
    UpdateCursor(true, nullptr);
}

// Swaps between eraser and pen: on turns the eraser into the last pen, off turns a pen into the
// eraser. Other combinations return without touching the tool or the cursor.
void TQzExeDM::SelectToolForPressure(bool on) {
    if (on && ActiveTool == ToolEraser) {
        SelectTool(IsPenSlot(LastPenSlot) ? LastPenSlot : ToolPenFirst);
    } else if (!on && IsPenSlot(ActiveTool)) {
        LastPenSlot = ActiveTool;
        SelectTool(ToolEraser);
    } else {
        return;
    }
    UpdateCursor(true, nullptr);
}

// Steps through the buttons in toolbar order: the next eraser or pen after the active one, then
// the arrow, then the first again. With buttons arrow, eraser, pen, the pen leads to the arrow and
// the arrow to the eraser.
void TQzExeDM::CycleDrawingTool() {
    const auto drawing = [](std::int32_t id) { return id >= ToolEraser && id <= ToolPenLast; };
    const std::int32_t count =
        std::min<std::int32_t>(ButtonCount, static_cast<std::int32_t>(ButtonIds.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        if (ButtonIds[static_cast<std::size_t>(i)] != ActiveTool) continue;
        for (std::int32_t j = i + 1; j < count; ++j) {
            if (drawing(ButtonIds[static_cast<std::size_t>(j)])) {
                SelectTool(ButtonIds[static_cast<std::size_t>(j)]);
                return;
            }
        }
        break;
    }
    if (ActiveTool != ToolArrow) {
        SelectTool(ToolArrow);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (drawing(ButtonIds[static_cast<std::size_t>(i)])) {
            SelectTool(ButtonIds[static_cast<std::size_t>(i)]);
            return;
        }
    }
}

// The pen arrays are indexed from ToolEraser, so slot 0 belongs to the eraser and the pens follow.
// Tools that are no pen give 0 without an array read.
std::int32_t TQzExeDM::CurrentPenKind() const {
    return IsPenSlot(ActiveTool) ? PenKind[static_cast<std::size_t>(ActiveTool - ToolEraser)] : 0;
}

bool TQzExeDM::PenUsesStrokeMask() const {
    const std::size_t slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
    switch (CurrentPenKind()) {
        case PenKindLine:
        case PenKindLineMarker:
            return PenSize[slot] != 7;
        case PenKindHide:
        case PenKindTransparent:
            return RegionCode(PenOptions[slot]) != 0;
        default:
            return false;
    }
}

// 0 means that no shape grid applies. Size indexes 6 and 7 ask for one, and option bit 1 turns it
// off for shapes but not for the bucket. A style size of 0 is raised to 1, so the result still
// tells UpdateGridState that the grid is wanted.
std::int32_t TQzExeDM::ShapeGridStep() const {
    const std::int32_t kind = CurrentPenKind();
    if (kind != PenKindShape && kind != PenKindBucket) return 0;
    const std::size_t slot = static_cast<std::size_t>(ActiveTool - ToolEraser);
    if (PenSize[slot] != 6 && PenSize[slot] != 7) return 0;
    if (kind == PenKindShape && (PenOptions[slot] & 2)) return 0;
    return StyleSize[0] > 0 ? StyleSize[0] : 1;
}

double TQzExeDM::ToolPenDiameter(std::int32_t tool) const {
    if (tool == ToolEraser) return 2.0 * EraserDiameter();
    if (!IsPenSlot(tool)) return 3;
    const std::size_t slot = static_cast<std::size_t>(tool - ToolEraser);
    const std::int32_t size = PenSize[slot];
    switch (PenKind[slot]) {
        case PenKindNone:
        case PenKindPen:
        case PenKindMarker:
        case PenKindPseudoPressure:
            return 2.0 * SizeFrom(PenSizes, size);
        case PenKindHide:
        case PenKindTransparent: {
            // Code 0 has a fixed width of 4; higher codes are one-based, so code 1 reads
            // RegionSizes[0].
            const std::int32_t code = RegionCode(PenOptions[slot]);
            return code == 0 ? 4.0 : 2.0 * SizeFrom(RegionSizes, code - 1);
        }
        case PenKindText:
            return 3;
        default:
            return 2.0 * SizeFrom(LineSizes, size);
    }
}

std::int32_t TQzExeDM::EraserDiameter() const {
    std::int64_t d = static_cast<std::int64_t>(SizeFrom(EraserSizes, PenSize[0]));
    if (IsZoomed() && ViewImage->Width > 0) {
        const std::int64_t w = ViewImage->Width;
        // Scales to the visible part of the view, with w / 2 added to round to nearest: size 15
        // with 500 of 1000 pixels visible gives (7500 + 500) / 1000 = 8.
        d = (d * ViewRect.Width() + w / 2) / w;
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(d, 1));
}

// Returns true when the tool or a button under the pointer chose a cursor. With force the default
// cursor 0 is shown too when nothing was chosen, which replaces the cursor of the previous tool.
bool TQzExeDM::UpdateCursor(bool force, TObj* part) {
    if (!ViewImage) return false;
    TBoardWindowServices& window = BoardWindowServices();
    platform::CursorService& cursors = platform::Cursors();
    std::int16_t cursor = 0;
    bool chosen = false;
    const bool selected = SimMainServices().FocusPart() != nullptr;
    if (ActiveTool == ToolEraser || (IsPenSlot(ActiveTool) && selected)) {
        if (!EraseAllArmed) {
            cursor = IsZoomed() && !NoCursorChange && !selected ? CURSIZEC : CURQzERA;
            chosen = true;
        }
    } else if (ActiveTool == ToolZoom || ActiveTool == ToolScissors) {
        cursor = ActiveTool == ToolZoom ? CURZOOM : CURCUT;
        chosen = true;
    } else if (IsPenSlot(ActiveTool) && !EraseAllArmed) {
        const std::int32_t kind = CurrentPenKind();
        const std::int16_t shown = cursors.ShownCursor();
        const std::int32_t now = MsOfDay();
        const std::int32_t released = window.LastReleaseTime();
        // A negative release time is treated as a release long ago, so the time tests below see
        // INT32_MAX.
        const std::int32_t sinceRelease = released < 0 ? INT32_MAX : MsBetween(now, released);
        if (kind == PenKindBucket) {
            cursor = CURPUTOFF;
        } else if (kind == PenKindShape) {
            cursor = CURLINE;
        } else if (!HideCursorWhileDrawing) {
            // CURMARKER stays for one second after a release, so short gaps between strokes do not
            // change the cursor.
            const bool penShown = shown == CURMARKER || shown == CURMARKER1;
            const bool drawing = PressFlags != 0 || (penShown && sinceRelease <= 1000);
            cursor = drawing ? CURMARKER : CURMARKER1;
        } else if (PressFlags != 0) {
            cursor = CURHIDE;
        } else {
            const std::int64_t d = TapRadius();
            const double dx = PressPointX - LastPointX, dy = PressPointY - LastPointY;
            // Compares squares to avoid a root: true when the pointer is farther than twice the
            // tap radius from the press point. With a radius of 5, a move of (8, 7) passes since
            // 100 < 113, and (8, 6) does not.
            if (4 * d * d < dx * dx + dy * dy) {
                cursor = CURMARKER1;
            } else if (sinceRelease > 2000) {
                cursor = shown == CURMARKER1 ? CURMARKER1 : CURMARKER;
            } else {
                cursor = shown == CURHIDE ? CURHIDE : CURMARKER1;
            }
        }
        if (SpecialPenCursor && cursor == CURMARKER1) cursor = CURPOINT;
        chosen = true;
    }
    std::int32_t x = 0, y = 0;
    window.PointerClientPoint(x, y);
    const std::int32_t button = ToolButtonAt(x, y);
    // A tool button overrides the tool's cursor unless the focus part lies under the pointer.
    if (!window.IsOverFocusPart(x, y) && button != ToolNone) {
        cursor = CURPT;
        chosen = true;
    }
    ToolHintText(button, part, x, y);
    if ((chosen || force) && cursors.ShownCursor() != cursor) cursors.ShowCursor(cursor);
    return chosen;
}

void TQzExeDM::UpdateToolTint() {
    const std::uint32_t tint = ActiveTool == ToolScissors ? 0xFF0000u : 0;
    if (tint == ToolTint) return;
    ToolTint = tint;
    if (!Board) return;
    if (Board->Local && !Board->Clip) TObj::SetDirtyFlags(*Board, DirtyAll);
    for (const auto& child : Board->Children) TObj::SetDirtyFlags(*child, DirtyAll);
}

void TQzExeDM::UpdateGridState() {
    std::int32_t style = -1;
    bool hidden = false;
    // Style 0 is the shape tools' grid and goes first, style 3 is the one switched by GridOn, and
    // -1 means no grid, with step and alpha left at 0.
    if (ShapeGridStep() != 0) {
        style = 0;
        hidden = true;
    } else if (GridOn) {
        style = 3;
        hidden = GridShowsHidden;
    }
    // A shape grid without size or alpha would show nothing, so the ordinary grid stands in if it
    // is on; hidden keeps the value set for the shape grid.
    if (style == 0 && (StyleSize[0] == 0 || StyleAlpha[0] == 0) && GridOn) style = 3;
    std::int32_t step = 0, alpha = 0;
    std::uint32_t colour = 0, colour2 = 0;
    if (style >= 0) {
        step = StyleSize[static_cast<std::size_t>(style)];
        alpha = StyleAlpha[static_cast<std::size_t>(style)];
        colour = StyleColour[static_cast<std::size_t>(style)];
        colour2 = StyleColour2[static_cast<std::size_t>(style)];
    }
    // Worked out before the Grid fields are overwritten below, as it compares old with new. If
    // both alphas are 0 nothing visible changes and no repaint is needed.
    const bool repaint =
        (GridAlpha != 0 || alpha != 0) &&
        (step != GridStep || colour != GridColor || colour2 != GridColor2 || alpha != GridAlpha) && ViewImage;
    if (hidden != GridHiddenShown) {
        GridHiddenShown = hidden;
        if (Board && Board->CurPage >= 0 && Board->CurPage < Board->PageCount()) {
            for (const auto& placement : Board->PageList[static_cast<std::size_t>(Board->CurPage)].Placements)
                if (placement->Child && !placement->Child->Connectors.empty())
                    TObj::SetDirtyFlags(*placement->Child, DirtyAll);
        }
    }
    GridStyle = style;
    GridStep = step;
    GridColor = colour;
    GridColor2 = colour2;
    GridAlpha = alpha;
    if (repaint) InvalidateBoardRect(ViewImage->PlaceRect);
}

void TQzExeDM::ResetDisplayStyles(std::int32_t choice) {
    // A choice whose grid would be wider than any board (the larger style is ten steps) comes only
    // from a damaged settings record: it gets the standard grid, as a missing choice does.
    // (A part's box is never wider than 10000 pixels.)
    constexpr std::int32_t kLargestChoice = (10000 / 10 + 20) / 10;
    if (choice < 0 || choice > kLargestChoice) choice = 2;
    // Choices 0, 1 and 2 give sizes 0, 2 and 10; from 3 on the size grows by ten, so 4 gives 20
    // and the largest choice, 102, gives 1000.
    const std::int32_t base = choice == 0 ? 0 : choice == 1 ? 2 : choice == 2 ? 10 : 10 * choice - 20;
    GridShowsHidden = true;
    struct Style {
        std::int32_t size;
        std::uint32_t colour, colour2;
        std::int32_t alpha;
    };
    // The position in the table is the style index: UpdateGridState reads entries 0 and 3, so the
    // order must stay.
    const Style styles[16] = {
        {base, 0x000000FF, 0x008080FF, 64},
        {10 * base, 0x0000FF00, 0x0090FF90, 128},
        {0, 0x000000FF, 0x008080FF, 64},
        {base, 0x000000FF, 0x008080FF, 64},
        {0, 0, 0, 0},
        {0, 0xFFFF0000, 0xFFFFFFFF, 128},
        {0, 0xFF000000, 0xFFFFFFFF, 32},
        {0, 0xFFFF0000, 0xFFFFFFFF, 32},
        {0, 0xFF00FFFF, 0xFFFFFFFF, 32},
        {0, 0xFF00FF00, 0xFFFFFFFF, 32},
        {0, 0xFF0000FF, 0xFFFFFFFF, 32},
        {0, 0xFF000000, 0xFF00FF00, 128},
        {0, 0xFFC0C000, 0xFFFFFFFF, 32},
        {0, 0xFFFF00FF, 0xFFFFFFFF, 32},
        {0, 0xFF000000, 0xFFFFFFFF, 32},
        {0, 0xFF00C000, 0xFFFFFFFF, 32},
    };
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4) continue;  // entry 4 keeps what it has
        StyleSize[i] = styles[i].size;
        StyleColour[i] = styles[i].colour;
        StyleColour2[i] = styles[i].colour2;
        StyleAlpha[i] = styles[i].alpha;
    }
}

void TQzExeDM::GridMItemClick() {
    if (StandaloneProgramMode) return;
    GridOn = !GridOn;
    WriteExeConfig(nullptr);
    UpdateGridState();
}

void TQzExeDM::FillPenRect() {
    if (!LayerPixels || ViewWidth <= 0 || ViewHeight <= 0) return;
    StrokeDiameter = ToolPenDiameter(ActiveTool);
    const std::uint8_t pen =
        ColorToLayerPixel(PenColour[static_cast<std::size_t>(std::clamp(ActiveTool - ToolEraser, 0, 9))]);
    // Must come before the loop, so that the snapshot holds the layer without this fill.
    SnapshotLayer();
    GestureRect = RegionRect;
    IntRect r = WindowToLayerRect(RegionRect);
    // A rectangle without width or height still covers one pixel: left = right = 40 fills column
    // 40. The cut to the layer comes afterwards, so a region outside the layer fills nothing.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    r = Intersect(r, IntRect{0, 0, LayerWidth, LayerHeight});
    const std::uint32_t weight = CurrentPenKind() == PenKindLine ? 3 : 1;
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::int64_t i = std::int64_t{y} * LayerWidth + x;
            if (StrokeBlendMask) StrokeBlendMask[static_cast<std::size_t>(i)] = 1;
            LayerPixels[i] = BlendLayerPixel(LayerPixels[i], pen, weight);
            flags[i] |= 1;
        }
    }
    LayerDirty = true;
    InvalidateBoardRect(GestureRect);
    ReportLayerDrawn(&GestureRect, Board ? Board->CurPage : 0, nullptr, 1);
}

}  // namespace tallisk
