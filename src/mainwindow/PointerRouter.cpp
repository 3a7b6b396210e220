/*
 * Turns presses, moves and releases into calls on the drawing engine and the run units. While the
 * engine owns the pointer it is asked first, and the run units mostly get what it did not take.
 * The guarded Form handlers lead to Down, Move and Up, which call each other: Down and Up first
 * run a Move to their point, and Move or Up may deliver a press that was held back. They share the
 * button bits, the press point, the axis lock and the part hit. A part dragged off the board ends
 * its drag here through Up and goes on as a posted command.
 */
#include "mainwindow/PointerRouter.h"

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PointerState.h"
#include "net/Net.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The test is strictly greater, so 4 pixels still count as standing still and 5 move the window.
constexpr std::int32_t kWindowDragSlop = 4;
// Fired on the board root at a left press and again at its release.
constexpr std::int32_t kRootPressEvent = 16;
constexpr std::uint8_t kCommandDragOut = 56;
constexpr std::uint8_t kCommandPopupMenu = 9;
// The engine's gesture states of a page drag and of a drag taken over from a drag-out.
constexpr std::int32_t kDragPage = 102;
constexpr std::int32_t kDragOnSelection = 103;

// Only the low four bits count: a byte of 0x25 gives 5. The hover tests treat 1 to 5 as a part
// that can be dragged.
std::int32_t DragModeOf(const TObj& part) { return part.Settings.Bytes[6] & 0x0F; }
// Only the selection and its direct children count, not deeper parts; null on either side gives
// false.
bool IsFocusOrChild(const TObj* part, const TObj* focus) {
    return part && focus && (part == focus || part->Parent == focus);
}
// The child of the board root that holds `part`.
TObj* TopLevelOf(TObj* part) {
    while (part && part->Parent && part->Parent->Parent) part = part->Parent;
    // With a root holding A and A holding B, B gives A. The root itself and null come back
    // unchanged.
    return part;
}

}  // namespace

THitContext TPointerRouter::HitContext() const {
    THitContext context;
    context.Focus = SimMainServices().FocusPart();
    context.DragMoved = DragMoved;
    // With the drawing tools off, -1 stands for no tool.
    const std::int32_t tool = DrawingToolsOn ? view_.Engine().ActiveTool() : -1;
    context.SlideClickArrow = SlideClickMode && tool == kToolArrow;
    context.ScissorsTool = tool == kToolScissors;
    return context;
}

// Takes window coordinates and adds the view origin, so x = 10 with an origin of 200 tests 210.
// Besides its answer it writes HitZone, which later calls pass on, so an extra Hit changes what
// they see.
TObj* TPointerRouter::Hit(std::int32_t x, std::int32_t y, bool exact) {
    return HitTestParts(view_.Display, HitContext(), x + ViewOriginX, y + ViewOriginY, HitZone, nullptr,
                        exact);
}

bool TPointerRouter::EngineOwnsPointer() const { return DrawingToolsOn && !RuntimeOnlyBoard; }

bool TPointerRouter::TapTimeKept() const { return IsTapTime(PressTime, ReleaseTime); }

void TPointerRouter::EndUndoStep() { ChangeHub().EndUndoStep(); }

// Answers false while no board runs, and the caller must then stop. Shift flags from the window
// are remembered; any other sender has its own flags replaced by the remembered ones, through the
// reference.
bool TPointerRouter::Enter(TPointerSender sender, std::uint32_t& shift) {
    if (!BoardRunning) return false;
    if (sender == TPointerSender::Window) {
        LastShiftState = shift;
    } else {
        OtherSourceInput = true;
        shift = LastShiftState;
    }
    return true;
}

// --- press ---

void TPointerRouter::FormMouseDown(TPointerSender sender, TMouseButton button, std::uint32_t shift,
                                   std::int32_t x, std::int32_t y) {
    GuardInput(
        "FormMouseDown", [&] { Down(sender, button, shift, x, y); }, [this] { ResetInputState(); });
}

// Button bits are 1 for left, 2 for right and 4 for any other. A press may be held back (double
// click, Shift) or dropped before its bit is set; a later Up then finds no bit and stops early.
void TPointerRouter::Down(TPointerSender sender, TMouseButton button, std::uint32_t shift, std::int32_t x,
                          std::int32_t y) {
    if (!Enter(sender, shift)) return;
    DragOutSource = nullptr;
    DragOutArmed = false;
    DragTurnedBack = false;
    EndUndoStep();
    if (NetF) NetF->NoteFirstInput();
    const bool doubleClick = (shift & ssDouble) != 0;
    if (button == mbLeft) {
        if (sender == TPointerSender::Window) {
            // A new press while the mouse still counts as holding the button means its release
            // never arrived, so that release is made up first.
            if (LeftHeldByMouse && !doubleClick) ReleaseLeftButton();
            LeftHeldByMouse = true;
        } else if (LeftHeldByMouse && !doubleClick && sender != TPointerSender::RunEngine) {
            // The pen's own press while the mouse holds the button is the same press twice; the
            // window's held-back Shift press is not.
            return;
        }
    }
    PressStartPart = nullptr;
    if (button == mbLeft && doubleClick) {
        // Held back until a move or release comes without the double-click flag; that one delivers
        // it as an ordinary press.
        PendingDoubleClick = true;
        return;
    }
    if (button == mbLeft && (shift & ssShift) && AxisLock == 0) {
        // 1 means the press is held and the axis is still open; 2 later fixes y and 3 fixes x at
        // the anchor. No button bit is set yet, so nothing is drawn or dragged meanwhile.
        AxisLock = 1;
        AxisAnchorX = x;
        AxisAnchorY = y;
        return;
    }
    PressPointX = x;
    PressPointY = y;
    TBoardEngineLink& engine = view_.Engine();
    engine.SetPointerPosition(x, y);
    // Runs before this button's bit is set, so with no other button down the board sees a plain
    // hover at the point before the press.
    Move(sender, shift, x, y);
    if (!host_.WindowActive()) host_.BringToFront();
    if (!BoardRunning) return;
    // A right press during a left one cancels both. The releases that follow find no bit set and
    // reach neither engine.
    if (button == mbRight && (PressedButtons & 1)) {
        PressedButtons = 0;
        MouseButtonsMirror = 0;
        return;
    }
    if (button == mbLeft) {
        PressedButtons |= 1;
        PressTime = MsOfDay();
        if (view_.BoardRoot) TObj::FireEvent(*view_.BoardRoot, kRootPressEvent);
        // On a tool button only the left bit stays, whatever else was held.
        if (engine.IsOnToolButton(x, y)) PressedButtons = 1;
    } else {
        PressedButtons |= button == mbRight ? 2 : 4;
    }
    MouseButtonsMirror = PressedButtons;
    DragMoved = false;
    if (WindowDrag) return;
    host_.SetMouseCapture(true);
    // The window's place and the press point on the screen are the fixed base of a window drag, so
    // they are taken at the press and not changed by moves.
    host_.WindowPosition(PressWindowLeft, PressWindowTop);
    host_.ClientToScreen(x, y, PressScreenX, PressScreenY);

    TObj* focus = SimMainServices().FocusPart();
    bool toRunEngine = true;
    if (EngineOwnsPointer()) {
        PointerHitPart = Hit(x, y, false);
        PressStartPart = PointerHitPart;
        // This null lasts only if the engine keeps the press for itself; further down
        // PressStartPart is set from the part hit.
        if (x < 0 || y < 0 || x >= host_.ClientWidth() || y >= host_.ClientHeight()) PressStartPart = nullptr;
        // A local part in mouse mode 2 that is neither the selection nor its direct child. Its
        // press goes on to the run units even when the engine took it, except with the scissors.
        const bool localInput = PointerHitPart && PointerHitPart->Local &&
                                PointerHitPart->GetMouseMode() == 2 && !IsFocusOrChild(PointerHitPart, focus);
        if (localInput) engine.SetEraseAllArmed(false);
        // While erase-all is armed, a left press off the mini panel only updates the engine's
        // position. The engine gets no PointerDown, and the press goes on to the run units.
        if (button == mbLeft && engine.EraseAllArmed() && !engine.IsOnMiniPanel(x, y)) {
            engine.SetPointerPosition(x, y);
        } else {
            engine.SetEraseAllArmed(false);
            if (engine.IsOnMiniPanel(x, y)) {
                engine.PointerDown(x, y, PressedButtons, PointerHitPart);
                WindowDrag = WindowDragMoved = false;
                return;
            }
            if (engine.PointerDown(x, y, PressedButtons, PointerHitPart)) {
                WindowDrag = WindowDragMoved = false;
                toRunEngine = localInput && engine.ActiveTool() != kToolScissors;
                if (!toRunEngine) return;
            }
        }
    } else {
        PointerHitPart = Hit(x, y, false);
    }
    PressStartPart = PointerHitPart;
    const double bx = x + ViewOriginX, by = y + ViewOriginY;
    if (button != mbRight) {
        // The mini panel covers the parts below it, so the run units are told that nothing was
        // hit.
        if (engine.IsOnMiniPanel(x, y)) PointerHitPart = nullptr;
        // The run units get the move to the point first and the press after it, both with the same
        // part and zone.
        SimMainUnits().RunMouseMove(bx, by, PointerHitPart, view_.ShownPart, HitZone, ViewScaleX, ViewScaleY);
        SimMainUnits().RunMouseDown(bx, by, PointerHitPart, view_.ShownPart, HitZone, button, ViewScaleX,
                                    ViewScaleY);
    }
    WindowDrag = WindowDragMoved = false;
    // Only a window without border, not maximised and without drawing tools can be dragged by its
    // content: by a press on no part, or with the right button anywhere.
    if (!host_.Maximised() && !host_.Bordered() && !DrawingToolsOn && (!PointerHitPart || button == mbRight))
        WindowDrag = true;
}

// --- move ---

void TPointerRouter::FormMouseMove(TPointerSender sender, std::uint32_t shift, std::int32_t x,
                                   std::int32_t y) {
    GuardInput(
        "FormMouseMove", [&] { Move(sender, shift, x, y); }, [this] { ResetInputState(); });
}

void TPointerRouter::Move(TPointerSender sender, std::uint32_t shift, std::int32_t x, std::int32_t y) {
    if (!Enter(sender, shift)) return;
    if (PendingDoubleClick && !(shift & ssDouble)) {
        // Cleared before Down is called, because Down runs a Move, which would find it still set
        // and call Down again without end.
        PendingDoubleClick = false;
        Down(TPointerSender::Window, mbLeft, shift, x, y);
    }
    if (AxisLock == 1 && ReachesDragThreshold(x - AxisAnchorX, y - AxisAnchorY)) {
        // The drag is now long enough to choose an axis, and the held press is delivered at the
        // anchor where it began. The lock is no longer 0, which is what keeps Down from holding
        // the press a second time.
        AxisLock = AxisOf(x - AxisAnchorX, y - AxisAnchorY);
        Down(TPointerSender::RunEngine, mbLeft, shift & ~ssShift, AxisAnchorX, AxisAnchorY);
    }
    // With the anchor at (100, 50) and lock 2, a pointer at (130, 58) is handled as (130, 50).
    if (AxisLock == 2) y = AxisAnchorY;
    if (AxisLock == 3) x = AxisAnchorX;
    LastPointerX = x;
    LastPointerY = y;
    MoveTime = MsOfDay();
    // In a window 800 wide, x = 0 and x = 799 both count as the edge. The flag stays set when the
    // pointer comes back inside, until a new press or StartDragOut decides again.
    if (x <= 0 || y <= 0 || x >= host_.ClientWidth() - 1 || y >= host_.ClientHeight() - 1)
        DragOutArmed = true;
    if (!SimMainF || !SimMainF->EngineRunning) return;
    // A move without a real source passes while Ctrl is down. Without Ctrl one more gets through,
    // which marks the pointer as not live, and those after it stop here. A window drag is exempt.
    if (sender == TPointerSender::None) {
        if (!WindowDrag) {
            if (shift & ssCtrl) {
                PointerLive = true;
            } else if (!PointerLive) {
                return;
            } else {
                PointerLive = false;
            }
        }
    } else {
        PointerLive = true;
    }
    // Once set it stays set for the press, so dragging back to the starting point does not turn
    // the drag into a tap.
    if (PressedButtons && !DragMoved && ReachesDragThreshold(x - PressPointX, y - PressPointY))
        DragMoved = true;
    if (WindowDrag) {
        std::int32_t sx = 0, sy = 0;
        // Screen coordinates are needed because client coordinates shift with the window. With the
        // window pressed at left 100 and screen x 300, a pointer at 310 puts it at 110; measuring
        // from the press keeps errors from adding up.
        host_.ClientToScreen(x, y, sx, sy);
        if (std::abs(sx - PressScreenX) > kWindowDragSlop || std::abs(sy - PressScreenY) > kWindowDragSlop)
            WindowDragMoved = true;
        if (WindowDragMoved)
            host_.MoveWindow(PressWindowLeft + sx - PressScreenX, PressWindowTop + sy - PressScreenY);
        return;
    }
    const double bx = x + ViewOriginX, by = y + ViewOriginY;
    TObj* focus = SimMainServices().FocusPart();
    TBoardEngineLink& engine = view_.Engine();
    if (EngineOwnsPointer()) {
        const std::int32_t tool = engine.ActiveTool();
        if (!PressedButtons) {
            PointerHitPart = Hit(x, y, false);
            // Climbs from the part hit to the nearest one that reacts: a mouse mode set, a drag
            // mode of 1 to 5, or a table with input enabled. The climb ends at the child of the
            // root; if none reacts, the hover is over no part.
            if (PointerHitPart && HitZone != ZoneTable && !IsFocusOrChild(PointerHitPart, focus)) {
                TObj* p = PointerHitPart;
                PointerHitPart = nullptr;
                for (; p && p->Parent; p = p->Parent) {
                    const bool table = p->Kind == KindTable;
                    if ((p->GetMouseMode() != 0 && !table) || (DragModeOf(*p) >= 1 && DragModeOf(*p) <= 5) ||
                        (table && TableHasInputEnabled(*p))) {
                        PointerHitPart = p;
                        break;
                    }
                    if (!p->Parent->Parent) break;
                }
            }
            engine.PointerHover(x, y, PointerHitPart, HitZone);
        }
        if (PressedButtons && DragMoved && PointerHitPart && engine.DragState() == 0 && tool == kToolEraser) {
            // A drag begun on a part erases instead.
            PointerHitPart = nullptr;
            engine.SetEraseAllArmed(false);
            engine.PointerDown(x, y, PressedButtons, nullptr);
        }
        if (PressedButtons && DragMoved && engine.MiniPanelShown()) engine.CloseMiniPanel();
        // When the engine takes the move, the run units get only a pointer update and no mouse
        // move, and not even that for a move without a real source.
        if (engine.PointerMove(x, y, PressedButtons, PointerHitPart)) {
            if (sender != TPointerSender::None)
                SimMainUnits().RunPointerUpdate(bx, by, PointerHitPart, view_.ShownPart, ViewScaleX,
                                                ViewScaleY);
            UpdateHint();
            return;
        }
    }
    if (PressedButtons & 1) {
        if (!engine.IsOnMiniPanel(x, y)) SimMainUnits().RunMouseDrag(bx, by);
        // A drag on a borderless window's empty board moves the window.
        if (!DrawingToolsOn && !host_.Bordered() && !host_.Maximised() &&
            !SimMainUnits().CurrentContactPart()) {
            // The window follows from the next Move on. That one measures from the press, so the
            // distance already dragged is caught up.
            WindowDrag = true;
            WindowDragMoved = false;
            SimMainUnits().KeepDraggedObjectInside();
            return;
        }
        StartDragOut(shift, x, y);
        return;
    }
    if ((!DrawingToolsOn || RuntimeOnlyBoard) && !PressedButtons) {
        PointerHitPart = Hit(x, y, false);
        TObj* p = PointerHitPart;
        // Unlike the hover with drawing tools, this looks at the part hit alone and does not climb
        // to its parents.
        if (p && !IsFocusOrChild(p, focus) && p->GetMouseMode() == 0 &&
            !(DragModeOf(*p) >= 1 && DragModeOf(*p) <= 5))
            PointerHitPart = nullptr;
    }
    SimMainUnits().RunMouseMove(bx, by, PointerHitPart, view_.ShownPart, HitZone, ViewScaleX, ViewScaleY);
    UpdateHint();
}

// A maximised or borderless window arms only when the pointer reaches the edge from a press that
// was not on it; a bordered one also over another window or the selected part. Arming from before
// is kept, but with no part held and no page to turn the answer is false.
bool DragOutArmedBy(const TDragOutSight& sight) {
    bool armed = sight.armed;
    if (sight.maximisedOrBorderless) {
        if (sight.pointOnEdge && !sight.pressOnEdge) armed = true;
    } else if (sight.pointOnEdge || (!sight.overlayMode && sight.overOtherWindow) || sight.inFocusBox) {
        armed = true;
    }
    return armed && (sight.holdsPart || sight.arrowTurnsPage);
}

// A part dragged onto the window's edge or over another window leaves the board: its drag here
// ends, and command 56 drags it on into other programs and windows.
void TPointerRouter::StartDragOut(std::uint32_t shift, std::int32_t x, std::int32_t y) {
    // Up runs a Move that can lead back here. DragOutStarting blocks that for the drag-out's own
    // Up, and releasing_ for an ordinary release, which must not begin a drag-out.
    if (DragOutStarting || releasing_ || !DragMoved || StandaloneProgramMode || view_.OpenMenuShown) return;
    TObj* part = SimMainUnits().CurrentContactPart();
    TBoardEngineLink& engine = view_.Engine();
    TDragOutSight sight;
    sight.armed = DragOutArmed;
    sight.maximisedOrBorderless = host_.Maximised() || !host_.Bordered();
    const auto onEdge = [this](std::int32_t px, std::int32_t py) {
        return px <= 0 || py <= 0 || px >= host_.ClientWidth() - 1 || py >= host_.ClientHeight() - 1;
    };
    sight.pressOnEdge = onEdge(PressPointX, PressPointY);
    sight.pointOnEdge = onEdge(x, y);
    sight.overlayMode = view_.OverlayMode;
    // Asked only where the answer counts: it looks at the screen.
    sight.overOtherWindow = !sight.maximisedOrBorderless && !sight.pointOnEdge && !sight.overlayMode &&
                            host_.PointerOverOtherWindow(x, y);
    sight.holdsPart = part && part != view_.BoardRoot.get();
    sight.arrowTurnsPage = DrawingToolsOn && engine.ActiveTool() == kToolArrow && engine.ArrowDragTurnsPage();
    // A part dragged onto the selected part leaves, to be dropped into it.
    TObj* focus = SimMainServices().FocusPart();
    sight.inFocusBox = !sight.maximisedOrBorderless && !sight.pointOnEdge && !sight.overOtherWindow &&
                       focus && focus != part && IsOverFocusPart(view_.Display, focus, x, y);
    // Written back, so a drag that carries nothing also loses the arming it had.
    DragOutArmed = DragOutArmedBy(sight);
    if (!DragOutArmed) return;
    // Without a part of its own the drag carries the page shown.
    if (!sight.holdsPart) part = view_.ShownPart;
    if (!part) return;
    DragOutSource = part;
    SimMainUnits().KeepDraggedObjectInside();
    // The board's own drag ends as a release would end it: the part stays inside the window.
    DragOutStarting = true;
    // This clears the left button's bit, so a drag that goes on afterwards has to set its own
    // state again.
    Up(TPointerSender::RunEngine, mbLeft, shift, x, y);
    DragOutStarting = false;
    if (view_.NoPartDragOut) {
        // The board keeps its parts: the drag ends at the edge, and a window without a border is
        // dragged on by the pointer instead.
        DragOutBackOver = false;
        if (host_.Maximised() || host_.Bordered()) {
            host_.ShowDefaultCursor();
            return;
        }
        std::int32_t sx = 0, sy = 0;
        host_.ClientToScreen(x, y, sx, sy);
        // Up has just ended any window drag, so it is switched on here, already past the slop.
        // Move checks WindowDrag before the button bits, and the real release ends it even though
        // the bit is gone.
        WindowDrag = WindowDragMoved = true;
        host_.SetMouseCapture(true);
        host_.MoveWindow(PressWindowLeft + sx - PressScreenX, PressWindowTop + sy - PressScreenY);
        return;
    }
    // The window system's release goes to the drag, not to this window.
    LeftHeldByMouse = false;
    DragOutActive = true;
    DragOutBackOver = false;
    // The part goes along as a bare address, so it has to outlive the wait for the command.
    view_.PostCommand(0, reinterpret_cast<std::intptr_t>(part), kCommandDragOut);
}

// Follows a drag-out that is still active and answers true once the board has taken it back. That
// needs two steps: the pointer comes over the selected part in a zone other than 0, then leaves it
// again. Until then the answer is false.
bool TPointerRouter::DragOutOver(std::int32_t x, std::int32_t y) {
    if (!DragOutActive || !BoardRunning || !EngineOwnsPointer()) return false;
    TBoardEngineLink& engine = view_.Engine();
    TObj* focus = SimMainServices().FocusPart();
    const std::int32_t tool = engine.ActiveTool();
    const bool pen = tool > kToolEraser && tool <= kToolLastPen;
    if (!focus || !(tool == kToolEraser || tool == kToolArrow || tool == kToolScissors || pen)) return false;
    LastPointerX = x;
    LastPointerY = y;
    // A zone of its own, so this look does not change HitZone.
    std::int16_t zone = 0;
    const TObj* over =
        HitTestParts(view_.Display, HitContext(), x + ViewOriginX, y + ViewOriginY, zone, nullptr, false);
    if (over == focus && zone != 0) {
        DragOutBackOver = true;
        return false;
    }
    if (!DragOutBackOver) return false;
    // Back over the selected part and off it again: the board's engine drags the selection on.
    DragOutActive = false;
    DragOutBackOver = false;
    DragTurnedBack = true;
    DragOutArmed = false;
    PointerHitPart = nullptr;
    // The Up in StartDragOut cleared the button, which is in fact still held, so the press is
    // marked again by hand.
    PressedButtons = MouseButtonsMirror = 1;
    LeftHeldByMouse = true;
    engine.SetDragState(-1);
    engine.SetEraseAllArmed(false);
    engine.PointerDown(x, y, 1, nullptr);
    // Set after PointerDown, so it replaces whatever state that press chose, and before
    // PointerMove, which then goes on as a drag of the selection.
    engine.SetDragState(kDragOnSelection);
    engine.PointerMove(x, y, 1, nullptr);
    host_.SetMouseCapture(true);
    return true;
}

// Drops control characters and turns each line end into one newline: "a", CR, LF, "b" becomes "a",
// newline, "b", and a lone CR gives a newline too. Bytes from 0x80 up pass, so UTF-8 text stays
// whole.
std::string HintForDisplay(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i == 0 && (c == 7 || c == 8 || c == 9 || c == 11 || c == 12)) {
            // The marker that tells the hint window what kind of hint this is.
            shown += static_cast<char>(c);
        } else if (c == '\r') {
            shown += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F)) {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// The engine's hint comes first, then the run units', then the board's own text. The filtered text
// is compared with the last one shown, so an unchanged hint is not sent again at every move.
void TPointerRouter::UpdateHint() {
    std::string text = view_.Engine().HintText();
    if (text.empty()) text = SimMainUnits().PointerInfoText();
    if (text.empty() && view_.BoardRoot) text = view_.BoardRoot->GetInfoText();
    text = HintForDisplay(text);
    if (text == Hint) return;
    Hint = text;
    host_.SetHint(text);
}

// --- release ---

void TPointerRouter::FormMouseUp(TPointerSender sender, TMouseButton button, std::uint32_t shift,
                                 std::int32_t x, std::int32_t y) {
    GuardInput(
        "FormMouseUp", [&] { Up(sender, button, shift, x, y); }, [this] { ResetInputState(); });
}

// Delivers a press still held back, moves to the release point, then offers the release to the
// engine and, unless that stops it, to the run units.
void TPointerRouter::Up(TPointerSender sender, TMouseButton button, std::uint32_t shift, std::int32_t x,
                        std::int32_t y) {
    TBoardEngineLink& engine = view_.Engine();
    const bool panelAtStart = engine.MiniPanelShown();
    if (!Enter(sender, shift)) return;
    if (sender == TPointerSender::Window && button == mbLeft) LeftHeldByMouse = false;
    if (PendingDoubleClick && !(shift & ssDouble)) {
        // A held double click gets its press here, just before its release, so the board sees a
        // complete pair.
        PendingDoubleClick = false;
        Down(TPointerSender::Window, mbLeft, shift, x, y);
    }
    if (AxisLock != 0) {
        // The release point is put on the chosen axis while the lock still tells which one.
        if (AxisLock == 2) y = AxisAnchorY;
        if (AxisLock == 3) x = AxisAnchorX;
        // The pointer never moved far enough to choose an axis, so this is a plain click. The lock
        // is cleared only after Down, which would otherwise hold the press again.
        if (AxisLock == 1)
            Down(TPointerSender::RunEngine, mbLeft, shift & ~ssShift, AxisAnchorX, AxisAnchorY);
        AxisLock = 0;
    }
    {
        // Cleared however the move ends.
        struct TReleasing {
            bool& Flag;
            ~TReleasing() { Flag = false; }
        } releasing{releasing_};
        releasing_ = true;
        Move(sender, shift, x, y);
    }
    // Done before the button is checked, so a window drag and the capture end even for a release
    // whose press was cancelled.
    WindowDrag = false;
    ReleasePointX = x;
    ReleasePointY = y;
    ReleaseTime = MsOfDay();
    ReleasedMark = true;
    TakeBackOnRelease = false;
    DragOutBackOver = false;
    if (PressedButtons) host_.SetMouseCapture(false);
    if (!BoardRunning) return;
    const std::uint8_t bit = button == mbLeft ? 1 : button == mbRight ? 2 : 4;
    // No bit means the press was dropped or cancelled, so there is nothing to release.
    if (!(PressedButtons & bit)) return;
    if (bit == 1) DragTurnedBack = false;
    PressedButtons &= static_cast<std::uint8_t>(~bit);
    MouseButtonsMirror = PressedButtons;
    if (button == mbLeft && view_.BoardRoot) TObj::FireEvent(*view_.BoardRoot, kRootPressEvent);
    const double bx = x + ViewOriginX, by = y + ViewOriginY;
    TObj* under = PartUnderFocusPart(view_.Display, SimMainServices().FocusPart(), bx, by);
    if (DrawingToolsOn || host_.Bordered()) {
        bool stop = false;
        EngineRelease(sender, bit, x, y, under, stop);
        if (stop) return;
    }
    (void)panelAtStart;
    RunRelease(sender, button, x, y, under);
}

// Sets stop when the release is finished here and RunRelease must not run. The message pump is
// held back for the whole method, so each way out has to resume it.
void TPointerRouter::EngineRelease(TPointerSender sender, std::uint8_t released, std::int32_t x,
                                   std::int32_t y, TObj* under, bool& stop) {
    TBoardEngineLink& engine = view_.Engine();
    TObj* focus = SimMainServices().FocusPart();
    SuppressMessagePump();
    const double bx = x + ViewOriginX, by = y + ViewOriginY;
    PointerHitPart = Hit(x, y, true);
    // A part inside the selection stays the exact hit; any other is replaced by the child of the
    // root that holds it.
    if (PointerHitPart && !(focus && focus->ContainsPart(PointerHitPart)))
        PointerHitPart = TopLevelOf(PointerHitPart);
    const std::int32_t tool = engine.ActiveTool();
    bool select = false;
    if (!engine.EraseAllArmed()) {
        const std::int32_t state = engine.DragState();
        const std::int32_t kind = engine.ActivePenKind();
        const bool penSelects = kind != 3 && kind != 4 && kind != 5 && kind != 7 && kind != 8 && kind != 10;
        // Worked out before PointerUp, while the engine still has the drag state of the press. It
        // needs a release on another part than the press began on, and one not sent by the run
        // engine.
        select = PointerHitPart != PressStartPart && engine.MiniPanelHot() == -1 &&
                 engine.StrokeFirstMove() &&
                 (state == 13 || (state >= 14 && state <= 18 && penSelects) ||
                  (state == 0 && (tool == kToolArrow || tool == kToolScissors))) &&
                 sender != TPointerSender::RunEngine;
        // The engine took the release, so hover and move are run once more for the buttons still
        // down.
        if (engine.PointerUp(x, y, released, view_.ShownPart)) {
            EndUndoStep();
            engine.PointerHover(x, y, PointerHitPart, HitZone);
            if (!engine.PointerMove(x, y, PressedButtons, PointerHitPart))
                SimMainUnits().RunMouseMove(bx, by, PointerHitPart, view_.ShownPart, HitZone, ViewScaleX,
                                            ViewScaleY);
            WindowDrag = false;
            EndUndoStep();
            // A short tap without a drag selects the part below the selection and opens the mini
            // panel for it.
            if (select && under && under != view_.BoardRoot.get() && !DragMoved && TapTimeKept()) {
                SimMainServices().SelectRunObject(under);
                view_.SynthMoveRequest = true;
                engine.PopupMiniPanel(SimMainServices().FocusPart(), LastPointerX, LastPointerY);
            } else if (view_.BoardRoot && focus && view_.BoardRoot->ContainsPart(focus)) {
                engine.PopupMiniPanel(PointerHitPart, LastPointerX, LastPointerY);
            }
            ResumeMessagePump();
            DragMoved = false;
            stop = true;
            return;
        }
        EndUndoStep();
        if (select && PointerHitPart && DragMoved && PointerHitPart->Parent) {
            TObj* top = TopLevelOf(PointerHitPart);
            // Selects only if the press point lay outside this top-level part, so the drag came
            // onto it from elsewhere.
            if (top &&
                !PartHasPoint(view_.Display, top, PressPointX + ViewOriginX, PressPointY + ViewOriginY, 0)) {
                SimMainServices().SelectRunObject(PointerHitPart);
                view_.SynthMoveRequest = true;
            }
            engine.PopupMiniPanel(PointerHitPart, LastPointerX, LastPointerY);
        }
        // The right button is still held, so the run units do not get this release.
        if (PressedButtons & 2) {
            ResumeMessagePump();
            DragMoved = false;
            stop = true;
            return;
        }
    }
    if (engine.MiniPanelShown()) engine.CloseMiniPanel();
    // Nothing took the release, so a drag state left over would carry on into the next move.
    if (engine.DragState() != 0) engine.SetDragState(0);
    ResumeMessagePump();
}

void TPointerRouter::RunRelease(TPointerSender sender, TMouseButton button, std::int32_t x, std::int32_t y,
                                TObj* under) {
    const double bx = x + ViewOriginX, by = y + ViewOriginY;
    TObj* focus = SimMainServices().FocusPart();
    TObj* hit = Hit(x, y, true);
    // After a move that marked the pointer as not live, no part counts as being under it.
    if (!PointerLive) hit = nullptr;
    TObj* hit2 = nullptr;
    if (button != mbRight) {
        TObj* selection = focus;
        const std::int32_t tool = DrawingToolsOn ? view_.Engine().ActiveTool() : -1;
        if (!DragMoved && TapTimeKept() && (tool == kToolArrow || focus)) {
            TObj* t = under ? under : (PointerLive ? Hit(x, y, false) : nullptr);
            // A tap on the selected part itself leaves null here, which clears the selection; a
            // tap on another part selects that one.
            if (t == focus) t = nullptr;
            if (focus && sender != TPointerSender::RunEngine) {
                selection = t;
                view_.SynthMoveRequest = true;
            }
        }
        // The run units see the release before the selection changes, and it then changes only if
        // they hold no contact part.
        SimMainUnits().RunMouseUp(bx, by, PointerHitPart, view_.ShownPart, hit, under, DragMoved, button);
        if (focus != selection && SimMainUnits().CurrentContactPart() == nullptr)
            SimMainServices().SelectRunObject(selection);
        hit2 = PointerLive ? Hit(x, y, false) : nullptr;
        SimMainUnits().RunMouseMove(bx, by, hit2, view_.ShownPart, HitZone, ViewScaleX, ViewScaleY);
    }
    PointerHitPart = hit2;
    WindowDrag = false;
    EndUndoStep();
    // Without the drawing tools a right click opens the run-time menu.
    if (button == mbRight && !DrawingToolsOn && !view_.OpenMenuShown && !StandaloneProgramMode)
        view_.PostCommand(0, 0, kCommandPopupMenu);
    // Cleared last, because the tap test and RunMouseUp above still need it.
    DragMoved = false;
}

// --- the rest of the road ---

void TPointerRouter::FormMouseWheel(bool up, std::uint32_t shift, std::int32_t x, std::int32_t y) {
    GuardInput(
        "FormMouseWheel",
        [&] {
            if (!BoardRunning) return;
            if (DrawingToolsOn) {
                view_.Engine().ZoomAtPoint(up, x, y);
                // Zooming moves the parts under a still pointer, so a move without a real source
                // follows at the same point.
                Move(TPointerSender::None, shift | LastShiftState, x, y);
            } else if (view_.OpenMenuShown && view_.BoardRoot) {
                TObj& board = *view_.BoardRoot;
                // Turning stops at the first and the last page and does not wrap: on page 2 of 0
                // to 2, wheel down does nothing.
                if (!up && board.PagePos + 1 < board.PageCount()) board.SetPagePos(board.PagePos + 1);
                if (up && board.PagePos >= 1) board.SetPagePos(board.PagePos - 1);
            }
            EndUndoStep();
        },
        [this] { ResetInputState(); });
}

void TPointerRouter::FormMouseLeave() {
    GuardInput(
        "FormMouseLeave",
        [&] {
            if (!BoardRunning) return;
            // Forgotten, so the same hint is sent again when the pointer comes back.
            Hint.clear();
            host_.CancelHint();
            // The drag out that turned back left the window's drag with the button still down.
            if (DragTurnedBack) return;
            ReleaseLeftButton();
        },
        [this] { ResetInputState(); });
}

// Makes up a left release that the window did not get, at the last known pointer position. Does
// nothing when the left bit is not set.
void TPointerRouter::ReleaseLeftButton() {
    if (!(PressedButtons & 1)) return;
    // Read now, because Up sets it back to false.
    const bool takeBack = TakeBackOnRelease;
    TObj* const focus = SimMainServices().FocusPart();
    TBoardEngineLink& engine = view_.Engine();
    if (engine.DragState() == kDragPage) engine.EndPageDrag(true);
    engine.ClearPageAtPress();
    // Marked as a drag, so Up does not take this release for a tap and change the selection.
    DragMoved = true;
    engine.SetDragState(0);
    Up(TPointerSender::None, mbLeft, LastShiftState, LastPointerX, LastPointerY);
    // The release the window never saw takes back what the held press was drawing.
    if (takeBack) engine.SwapLayerIfDrawing();
    engine.CloseMiniPanel();
    // The selection the press found stays, as long as its part is still on the board.
    TObj* const root = view_.BoardRoot.get();
    SimMainUnits().SelectRunObject(focus && root && root->ContainsPart(focus) ? focus : nullptr);
}

// Repeats hover and move at the point with the part already known; no new hit test is made.
void TPointerRouter::RefreshPointerAt(std::int32_t x, std::int32_t y) {
    GuardInput(
        "RefreshPointerAt",
        [&] {
            TBoardEngineLink& engine = view_.Engine();
            engine.PointerHover(x, y, PointerHitPart, HitZone);
            if (!engine.PointerMove(x, y, PressedButtons, PointerHitPart))
                SimMainUnits().RunMouseMove(x + ViewOriginX, y + ViewOriginY, PointerHitPart, view_.ShownPart,
                                            HitZone, ViewScaleX, ViewScaleY);
        },
        [this] { ResetInputState(); });
}

// Drops the held buttons and held-back presses without sending any release to the board. An
// exception is logged and goes no further, so the reset itself cannot fail its caller.
void TPointerRouter::ResetInputState() {
    try {
        ResetMessagePumpGuard();
        WorkNesting = 0;
        PressedButtons = 0;
        MouseButtonsMirror = 0;
        LastShiftState = 0;
        PendingDoubleClick = false;
        AxisLock = 0;
        AxisAnchorX = AxisAnchorY = 0;
    } catch (...) {
        LogSwallowedException("ResetInputState");
    }
}

// Call it while the part is still alive, since the part itself is asked what it contains.
// Otherwise the three bare pointers could outlast what they point to.
void TPointerRouter::ForgetPart(const TObj* part) {
    if (!part) return;
    if (part->ContainsPart(PointerHitPart)) PointerHitPart = nullptr;
    if (part->ContainsPart(PressStartPart)) PressStartPart = nullptr;
    if (part->ContainsPart(DragOutSource)) DragOutSource = nullptr;
}

}  // namespace tallisk
