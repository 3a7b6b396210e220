#pragma once
// What the drawing engine asks of the main window, which sits above it.  The main window installs
// its implementation at start-up; until then every call does nothing and every query answers
// "none", so the engine draws, keeps and saves ink without a window.
#include <cstdint>
#include <string>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;

// One deferred command of the main window: its code, the parts it names and a number for the
// commands that carry one (a tool or button id, a style word, a parameter).  A command that names
// only `Other` carries its number first and that part second (a typed character and its text part).
struct TBoardCommand {
    std::int32_t Code = 0;
    TObj* Part = nullptr;
    TObj* Other = nullptr;
    std::int64_t Value = 0;
    std::string Text;
    // The number travels as the first argument and `Other` (or nothing) as the second.
    bool NumberFirst = false;
};

// The main window's view transform: a view point (x, y) is the board point
// ((x + OriginX) / ScaleX, -(y + OriginY) / ScaleY) in the board's frame (y up).
struct TBoardViewTransform {
    double OriginX = 0;
    double OriginY = 0;
    double ScaleX = 1;
    double ScaleY = 1;
};

// What the pen-tablet module knows of the pointer: the fraction of a pixel the pen stands off the
// event's whole-pixel point, and the pressure 0..4096 (-1 without pressure data).
struct TStylusState {
    bool Present = false;
    double SubPixelX = 0;
    double SubPixelY = 0;
    std::int32_t Pressure = -1;
};

class TBoardWindowServices {
public:
    virtual ~TBoardWindowServices() = default;

    // --- deferred commands and repainting ---
    // Queues the command for the update cycle; nothing changes the part tree inside an input event.
    virtual void PostCommand(const TBoardCommand& /*command*/) {}
    // Raises the main window's repaint-pending mark, so that its update cycle calls RenderPending.
    virtual void RequestRepaint() {}
    // Shows the composed image (placed at `rect`, window pixels) on the window.
    virtual void PresentImage(const TImg& /*image*/, const IntRect& /*rect*/) {}
    // False while the window is hidden or minimised: the view image is not rebuilt then.
    virtual bool ShowsBoard() { return false; }
    // The board changed in a way the caption and the page list show.
    virtual void MarkBoardChanged() {}
    // Raises the board-edited flag: the board differs from its file.
    virtual void MarkBoardEdited() {}

    // --- view and display list ---
    virtual TBoardViewTransform ViewTransform() { return {}; }
    // Draws the display list's parts that meet `rect` into the image (placed at the rectangle).
    virtual void DrawDisplayItems(TImg& /*image*/, const IntRect& /*rect*/) {}
    // Window mode (0 standard, 2 full screen, 4 in front) and the translucent overlay mode.
    virtual std::int32_t WindowMode() { return 0; }
    virtual bool TransparentMode() { return false; }
    // The part of the client area a full-screen window leaves usable (client area with a border,
    // else the monitor's work area), in window pixels; empty when not known.
    virtual IntRect UsableClientRect() { return {}; }
    virtual void ToggleFullScreen() {}
    // The overlay window's picture of the desktop is taken again (the view was zoomed).
    virtual void RefreshOverlayPicture() {}
    // Every pixel of a button image is raised to at least this value (compared unsigned), so that
    // a translucent window never shows holes where the buttons are.
    virtual std::uint32_t MinimumPixelValue() { return 0; }

    // --- pointer state of the main window's routing ---
    virtual TStylusState Stylus() { return {}; }
    // The last client point the window saw the pointer at.
    virtual void PointerClientPoint(std::int32_t& x, std::int32_t& y) {
        x = 0;
        y = 0;
    }
    // Where typed text goes: the pointer's client point while the pointer is over the window,
    // else the centre of the client area.
    virtual void TypingPoint(std::int32_t& x, std::int32_t& y) { PointerClientPoint(x, y); }
    // The modifier keys held now (KeyShift, KeyAlt, KeyCtrl of BoardKeys.h).
    virtual std::uint32_t HeldModifiers() { return 0; }
    // MsOfDay of the last pointer press and release on the board; -1 before any.
    virtual std::int32_t LastPressTime() { return -1; }
    virtual std::int32_t LastReleaseTime() { return -1; }
    // Parts are being dragged and dropped between windows.
    virtual bool DragDropRunning() { return false; }
    // MsOfDay of the last pointer movement over the window; -1 before any.
    virtual std::int32_t LastPointerMoveTime() { return -1; }
    virtual bool MouseButtonHeld() { return false; }
    // The window has seen the pointer move away from the press point since the press.
    virtual bool MovedSincePress() { return false; }
    // Raised at a press that edits the layer; the window reads it when the left button comes up.
    virtual void RaiseLayerEditFlag() {}
    virtual void ClearButtonSet() {}
    // The part the window itself drags at the moment, if any.
    virtual TObj* DraggedPart() { return nullptr; }
    // Moves the system pointer one pixel and back, so that an overlay window sees a move.
    virtual void NudgePointer() {}
    // Runs the window's pointer-move handling at the pointer's current position.
    virtual void RepeatPointerMove() {}
    // The window takes the focus when it is visible but not the active one.
    virtual void TakeFocus() {}
    // The overlay window takes pointer input (off while the arrow is active).
    virtual void SetOverlayInput(bool /*on*/) {}

    // --- hit tests (window pixels) ---
    // The part under the point with its hit zone, null for none.
    virtual TObj* HitTestParts(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t& zone) {
        zone = 0;
        return nullptr;
    }
    // The point lies on the run engine's focus part.
    virtual bool IsOverFocusPart(std::int32_t /*x*/, std::int32_t /*y*/) { return false; }

    // The window shows the open-menu board instead of a board of the user.
    virtual bool OpenMenuShown() { return false; }
    // The display list's flag word goes back to 0 (the list is built afresh).
    virtual void ClearDisplayFlags() {}
    // One part command of the edit panel (24 and 25 switch a part's clicks off and on).
    virtual void RunObjMenuCommand(TObj& /*part*/, std::int32_t /*command*/) {}

    // --- hints, settings and printing ---
    virtual std::int32_t HintLevel() { return 0; }
    virtual void SetHintLevel(std::int32_t /*level*/) {}
    // Whether run errors and arithmetic errors (division by zero...) are shown to the user.
    virtual void SetErrorDisplay(bool /*hideRunErrors*/, bool /*hideCalcErrors*/) {}
    // The work area of the monitor the main window is on, in pixels; empty when not known.
    virtual IntRect MonitorWorkArea() { return {}; }
    // The command line named a board or a settings file: a board without settings then keeps
    // the window size of the settings instead of taking its own.
    virtual bool CommandLineChoseBoardOrSettings() { return false; }
    virtual void PrintBoard() {}

    // --- pages, slide show, recording ---
    // False while the window takes no input (a modal dialog is open).
    virtual bool InputEnabled() { return true; }
    // Borderless and not in overlay mode: a new transparent page switches the overlay on.
    virtual bool Borderless() { return false; }
    virtual void SetOverlayMode(bool /*on*/) {}
    // The overlay window starts its page timing again (a page was added or turned).
    virtual void RestartOverlayPageTiming() {}
    virtual void MakePageSnapshot() {}
    virtual bool SlideShowRunning() { return false; }
    virtual void EndSlideShow() {}
    virtual void StartBoardRecording() {}
    virtual bool BoardRecordingRunning() { return false; }
    // The running board recording's time in 1/100 s; -1 while none runs.
    virtual std::int32_t RecordingTime() { return -1; }
};

TBoardWindowServices& BoardWindowServices();
// Null restores the default.
void SetBoardWindowServices(TBoardWindowServices* services);

// Posts a command of the code with its part and number to the main window.
void PostBoardCommand(std::int32_t code, TObj* part = nullptr, std::int64_t value = 0);
// Command 66: a text part at the gesture in the style word's look, or `part` edited; the word goes
// first, as the command's receiver reads it.
void PostTextPartCommand(std::int64_t style, TObj* part);

}  // namespace tallisk
