#pragma once
// The pointer road: every mouse, pen and touch event of the board enters through FormMouseDown,
// FormMouseMove and FormMouseUp, which decide whether the drawing engine, the run engine or the
// window itself gets it, and keep the pointer state between events.
#include <cstdint>
#include <string>

#include "mainwindow/HitTest.h"

namespace tallisk {

class TObj;
class TBoardView;

enum class TPointerSender {
    None,       // the window calls itself (replayed or periodic moves)
    Window,     // the window system's own mouse
    Tablet,     // the pen tablet, with pressure
    RunEngine,  // the run engine's form: synthetic presses and releases
};

enum TMouseButton : std::int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// Key modifiers and buttons held, as the window system reports them.
enum TShiftFlag : std::uint32_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};

// What the road asks of the window.
class TPointerHost {
public:
    virtual ~TPointerHost() = default;
    virtual bool WindowActive() = 0;
    virtual std::int32_t ClientWidth() = 0;
    virtual std::int32_t ClientHeight() = 0;
    virtual void SetMouseCapture(bool on) = 0;
    // A window without border or maximised can be dragged by the board.
    virtual bool Bordered() = 0;
    virtual bool Maximised() = 0;
    // The window under the client point is not this one (another program's, or another window of
    // this program, such as the page list).
    virtual bool PointerOverOtherWindow(std::int32_t x, std::int32_t y) = 0;
    virtual void ClientToScreen(std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) = 0;
    virtual void WindowPosition(std::int32_t& left, std::int32_t& top) = 0;
    virtual void MoveWindow(std::int32_t left, std::int32_t top) = 0;
    virtual void SetHint(const std::string& text) = 0;
    // The hint on the screen goes.
    virtual void CancelHint() = 0;
    virtual void BringToFront() = 0;
    // The pointer shows the window's ordinary arrow again.
    virtual void ShowDefaultCursor() = 0;
};

// A hint as the window shows it: line ends of any kind become one line break, and other control
// characters, which a hint would draw as boxes, are left out; a leading kind marker (7, 8, 9, 11,
// 12) stays for the hint window.
std::string HintForDisplay(const std::string& text);

// What a move with the left button held on a part sees when it decides whether the part may leave
// the window.
struct TDragOutSight {
    bool armed = false;  // an earlier point of this press reached the edge
    bool maximisedOrBorderless = false;
    bool pressOnEdge = false;      // the press point was not strictly inside the client area
    bool pointOnEdge = false;      // nor is this point
    bool overOtherWindow = false;  // another window lies under the pointer
    bool overlayMode = false;
    bool holdsPart = false;       // the contact holds a part other than the board
    bool arrowTurnsPage = false;  // the arrow tool, whose empty-spot drag turns the page
    // The point lies in the selected part's box grown by the handle size, the contact holds another
    // part, and the board is no program of its own.
    bool inFocusBox = false;
};
bool DragOutArmedBy(const TDragOutSight& sight);

class TPointerRouter {
public:
    TPointerRouter(TBoardView& view, TPointerHost& host) : view_(view), host_(host) {}

    // --- pointer state ---
    std::uint32_t LastShiftState = 0;
    bool OtherSourceInput = false;
    bool LeftHeldByMouse = false;
    bool PointerLive = false;
    std::uint8_t PressedButtons = 0;
    std::uint8_t MouseButtonsMirror = 0;
    std::int32_t PressTime = 0;
    std::int32_t MoveTime = 0;
    std::int32_t ReleaseTime = 0;
    bool ReleasedMark = false;
    std::int32_t PressPointX = 0, PressPointY = 0;
    std::int32_t PressScreenX = 0, PressScreenY = 0;
    std::int32_t PressWindowLeft = 0, PressWindowTop = 0;
    std::int32_t LastPointerX = 0, LastPointerY = 0;
    std::int32_t ReleasePointX = 0, ReleasePointY = 0;
    TObj* PointerHitPart = nullptr;
    TObj* PressStartPart = nullptr;
    std::int16_t HitZone = 0;
    bool DragMoved = false;
    bool WindowDrag = false;
    bool WindowDragMoved = false;
    bool PendingDoubleClick = false;
    std::int32_t AxisLock = 0;
    std::int32_t AxisAnchorX = 0, AxisAnchorY = 0;
    bool DragOutArmed = false;
    TObj* DragOutSource = nullptr;
    // Set while a drag that may leave the window ends here, before it goes on out of the window.
    bool DragOutStarting = false;
    // A part's drag out of the window runs (command 56 was posted and its drag has not ended).
    bool DragOutActive = false;
    // During that drag the pointer came back over the selected part.
    bool DragOutBackOver = false;
    // The drag out turned back into the engine's drag, which the button's release ends.
    bool DragTurnedBack = false;
    bool TakeBackOnRelease = false;
    bool SlideClickMode = false;
    std::string Hint;

    // --- published handlers (client coordinates) ---
    void FormMouseDown(TPointerSender sender, TMouseButton button, std::uint32_t shift, std::int32_t x,
                       std::int32_t y);
    void FormMouseMove(TPointerSender sender, std::uint32_t shift, std::int32_t x, std::int32_t y);
    void FormMouseUp(TPointerSender sender, TMouseButton button, std::uint32_t shift, std::int32_t x,
                     std::int32_t y);
    // Wheel: one step, `up` toward the user.
    void FormMouseWheel(bool up, std::uint32_t shift, std::int32_t x, std::int32_t y);
    void FormMouseLeave();
    // Ends a held left button with a synthetic release at the last pointer point.
    void ReleaseLeftButton();
    void RefreshPointerAt(std::int32_t x, std::int32_t y);
    void ResetInputState();
    // Forgets the part (and everything below it) wherever the road keeps it.
    void ForgetPart(const TObj* part);
    // A part dragged out of the window passes over the window again at client point (x, y).  True
    // when the drag turns back into the board's own drag of the selected part (the caller ends the
    // drag out): the pointer came back over the selected part and has left it again.
    bool DragOutOver(std::int32_t x, std::int32_t y);

    THitContext HitContext() const;

private:
    // The common entry: false when the event is dropped.
    bool Enter(TPointerSender sender, std::uint32_t& shift);
    void Down(TPointerSender sender, TMouseButton button, std::uint32_t shift, std::int32_t x,
              std::int32_t y);
    void Move(TPointerSender sender, std::uint32_t shift, std::int32_t x, std::int32_t y);
    void Up(TPointerSender sender, TMouseButton button, std::uint32_t shift, std::int32_t x, std::int32_t y);
    // `released` is the bit of the button let go: the engine acts on choices made with the left one.
    void EngineRelease(TPointerSender sender, std::uint8_t released, std::int32_t x, std::int32_t y,
                       TObj* under, bool& stop);
    void RunRelease(TPointerSender sender, TMouseButton button, std::int32_t x, std::int32_t y, TObj* under);
    TObj* Hit(std::int32_t x, std::int32_t y, bool exact);
    bool EngineOwnsPointer() const;
    bool TapTimeKept() const;
    void UpdateHint();
    void EndUndoStep();
    void StartDragOut(std::uint32_t shift, std::int32_t x, std::int32_t y);

    // A release is being handled: its own move starts no drag out.
    bool releasing_ = false;
    TBoardView& view_;
    TPointerHost& host_;
};

}  // namespace tallisk
