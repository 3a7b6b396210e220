#pragma once
// What the drawing engine asks of the main window, which sits above it, and of the window's
// neighbours.  Each owner installs its implementation at start-up.
#include <cstdint>
#include <memory>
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

class TBoardWindowServicesNone;

class TBoardWindowServices {
public:
    using None = TBoardWindowServicesNone;
    virtual ~TBoardWindowServices() = default;

    // --- deferred commands and repainting ---
    // Queues the command for the update cycle; nothing changes the part tree inside an input event.
    virtual void PostCommand(const TBoardCommand& command) = 0;
    // Raises the main window's repaint-pending mark, so that its update cycle calls RenderPending.
    virtual void RequestRepaint() = 0;
    // Shows the composed image (placed at `rect`, window pixels) on the window.
    virtual void PresentImage(const TImg& image, const IntRect& rect) = 0;
    // Shows a composed image that covers the whole window by taking its pixels instead of copying
    // them; the image gets the window's previous pixels in exchange.  False, with nothing done,
    // when the window cannot take it: the image is then presented by PresentImage.
    virtual bool PresentImageTaking(TImg& image, const IntRect& rect) = 0;
    // The window's own picture, placed at `rect`, for a frame covering all of it to be drawn
    // straight into: the frame writes every pixel and reads none.  Null when the window cannot lend
    // it (the frame is then presented).  Until PresentDrawnFrame nothing else reads or changes the
    // picture: no window message is handled meanwhile.
    virtual TImg* FrameTarget(const IntRect& rect) = 0;
    // Shows the frame drawn into the picture FrameTarget lent.
    virtual void PresentDrawnFrame(const IntRect& rect) = 0;
    // False while the window is hidden or minimised: the view image is not rebuilt then.
    virtual bool ShowsBoard() = 0;
    // The board changed in a way the caption and the page list show.
    virtual void MarkBoardChanged() = 0;
    // Raises the board-edited flag: the board differs from its file.
    virtual void MarkBoardEdited() = 0;

    // --- view and display list ---
    virtual TBoardViewTransform ViewTransform() = 0;
    // Draws the display list's parts that meet `rect` into the image (placed at the rectangle).
    virtual void DrawDisplayItems(TImg& image, const IntRect& rect) = 0;
    // Window mode (0 standard, 2 full screen, 4 in front).
    virtual std::int32_t WindowMode() = 0;
    // The part of the client area a full-screen window leaves usable (client area with a border,
    // else the monitor's work area), in window pixels; empty when not known.
    virtual IntRect UsableClientRect() = 0;
    virtual void ToggleFullScreen() = 0;

    // --- pointer state of the main window's routing ---
    virtual TStylusState Stylus() = 0;
    // The last client point the window saw the pointer at.
    virtual void PointerClientPoint(std::int32_t& x, std::int32_t& y) = 0;
    // Where typed text goes: the pointer's client point while the pointer is over the window,
    // else the centre of the client area.
    virtual void TypingPoint(std::int32_t& x, std::int32_t& y) = 0;
    // The modifier keys held now (KeyShift, KeyAlt, KeyCtrl of BoardKeys.h).
    virtual std::uint32_t HeldModifiers() = 0;
    // MsOfDay of the last pointer press and release on the board; -1 before any.
    virtual std::int32_t LastPressTime() = 0;
    virtual std::int32_t LastReleaseTime() = 0;
    // MsOfDay of the last pointer movement over the window; -1 before any.
    virtual std::int32_t LastPointerMoveTime() = 0;
    virtual bool MouseButtonHeld() = 0;
    // The window has seen the pointer move away from the press point since the press.
    virtual bool MovedSincePress() = 0;
    // Raised at a press that edits the layer; the window reads it when the left button comes up.
    virtual void RaiseLayerEditFlag() = 0;
    virtual void ClearButtonSet() = 0;
    // The part the window itself drags at the moment, if any.
    virtual TObj* DraggedPart() = 0;
    // Runs the window's pointer-move handling at the pointer's current position.
    virtual void RepeatPointerMove() = 0;
    // The window takes the focus when it is visible but not the active one.
    virtual void TakeFocus() = 0;

    // --- hit tests (window pixels) ---
    // The part under the point with its hit zone, null for none.
    virtual TObj* HitTestParts(std::int32_t x, std::int32_t y, std::int32_t& zone) = 0;
    // The point lies on the run engine's focus part.
    virtual bool IsOverFocusPart(std::int32_t x, std::int32_t y) = 0;

    // The window shows the open-menu board instead of a board of the user.
    virtual bool OpenMenuShown() = 0;
    // The display list's flag word goes back to 0 (the list is built afresh).
    virtual void ClearDisplayFlags() = 0;

    // --- settings ---
    // Whether run errors and arithmetic errors (division by zero...) are shown to the user.
    virtual void SetErrorDisplay(bool hideRunErrors, bool hideCalcErrors) = 0;
    // The work area of the monitor the main window is on, in pixels; empty when not known.
    virtual IntRect MonitorWorkArea() = 0;
    // The command line named a board or a settings file: a board without settings then keeps
    // the window size of the settings instead of taking its own.
    virtual bool CommandLineChoseBoardOrSettings() = 0;

    // --- pages ---
    // False while the window takes no input (a modal dialog is open).
    virtual bool InputEnabled() = 0;
    // The window has no frame.
    virtual bool Borderless() = 0;
};

// No window: the engine draws, keeps and saves ink, every query answers "none".
class TBoardWindowServicesNone : public TBoardWindowServices {
public:
    void PostCommand(const TBoardCommand&) override {}
    void RequestRepaint() override {}
    void PresentImage(const TImg&, const IntRect&) override {}
    bool PresentImageTaking(TImg&, const IntRect&) override { return false; }
    TImg* FrameTarget(const IntRect&) override { return nullptr; }
    void PresentDrawnFrame(const IntRect&) override {}
    bool ShowsBoard() override { return false; }
    void MarkBoardChanged() override {}
    void MarkBoardEdited() override {}
    TBoardViewTransform ViewTransform() override { return {}; }
    void DrawDisplayItems(TImg&, const IntRect&) override {}
    std::int32_t WindowMode() override { return 0; }
    IntRect UsableClientRect() override { return {}; }
    void ToggleFullScreen() override {}
    TStylusState Stylus() override { return {}; }
    void PointerClientPoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    void TypingPoint(std::int32_t& x, std::int32_t& y) override { PointerClientPoint(x, y); }
    std::uint32_t HeldModifiers() override { return 0; }
    std::int32_t LastPressTime() override { return -1; }
    std::int32_t LastReleaseTime() override { return -1; }
    std::int32_t LastPointerMoveTime() override { return -1; }
    bool MouseButtonHeld() override { return false; }
    bool MovedSincePress() override { return false; }
    void RaiseLayerEditFlag() override {}
    void ClearButtonSet() override {}
    TObj* DraggedPart() override { return nullptr; }
    void RepeatPointerMove() override {}
    void TakeFocus() override {}
    TObj* HitTestParts(std::int32_t, std::int32_t, std::int32_t& zone) override {
        zone = 0;
        return nullptr;
    }
    bool IsOverFocusPart(std::int32_t, std::int32_t) override { return false; }
    bool OpenMenuShown() override { return false; }
    void ClearDisplayFlags() override {}
    void SetErrorDisplay(bool, bool) override {}
    IntRect MonitorWorkArea() override { return {}; }
    bool CommandLineChoseBoardOrSettings() override { return false; }
    bool InputEnabled() override { return true; }
    bool Borderless() override { return false; }
};

// Owner: the window modes of the main window: the translucent overlay, page snapshots, the slide
// show and the hint window.
class TBoardWindowModesNone;
class TBoardWindowModes {
public:
    using None = TBoardWindowModesNone;
    virtual ~TBoardWindowModes() = default;
    // The translucent overlay mode is on.
    virtual bool TransparentMode() = 0;
    // The overlay window's picture of the desktop is taken again (the view was zoomed).
    virtual void RefreshOverlayPicture() = 0;
    // Every pixel of a button image is raised to at least this value (compared unsigned), so that
    // a translucent window never shows holes where the buttons are.
    virtual std::uint32_t MinimumPixelValue() = 0;
    // Moves the system pointer one pixel and back, so that an overlay window sees a move.
    virtual void NudgePointer() = 0;
    // The overlay window takes pointer input (off while the arrow is active).
    virtual void SetOverlayInput(bool on) = 0;
    // A new transparent page on a borderless window switches the overlay on.
    virtual void SetOverlayMode(bool on) = 0;
    // The overlay window starts its page timing again (a page was added or turned).
    virtual void RestartOverlayPageTiming() = 0;
    virtual void MakePageSnapshot() = 0;
    virtual bool SlideShowRunning() = 0;
    virtual void EndSlideShow() = 0;
    // The hint window's level (0 no hint window).
    virtual std::int32_t HintLevel() = 0;
    virtual void SetHintLevel(std::int32_t level) = 0;
};
class TBoardWindowModesNone : public TBoardWindowModes {
public:
    bool TransparentMode() override { return false; }
    void RefreshOverlayPicture() override {}
    std::uint32_t MinimumPixelValue() override { return 0; }
    void NudgePointer() override {}
    void SetOverlayInput(bool) override {}
    void SetOverlayMode(bool) override {}
    void RestartOverlayPageTiming() override {}
    void MakePageSnapshot() override {}
    bool SlideShowRunning() override { return false; }
    void EndSlideShow() override {}
    std::int32_t HintLevel() override { return 0; }
    void SetHintLevel(std::int32_t) override {}
};

// Owner: the board recording (the record button of the tool bar).
class TBoardRecordingControlNone;
class TBoardRecordingControl {
public:
    using None = TBoardRecordingControlNone;
    virtual ~TBoardRecordingControl() = default;
    virtual void StartBoardRecording() = 0;
    // Command 40: the running board recording ends.
    virtual void StopBoardRecording() = 0;
    virtual bool BoardRecordingRunning() = 0;
    // The running board recording's time in 1/100 s; -1 while none runs.
    virtual std::int32_t RecordingTime() = 0;
};
class TBoardRecordingControlNone : public TBoardRecordingControl {
public:
    void StartBoardRecording() override {}
    void StopBoardRecording() override {}
    bool BoardRecordingRunning() override { return false; }
    std::int32_t RecordingTime() override { return -1; }
};

// Owner: transfer (printing, and parts dragged between windows).
class TBoardTransferNone;
class TBoardTransfer {
public:
    using None = TBoardTransferNone;
    virtual ~TBoardTransfer() = default;
    virtual void PrintBoard() = 0;
    // Parts are being dragged and dropped between windows.
    virtual bool DragDropRunning() = 0;
    // The part that window `window` copied last, for a paste in window `ownWindow`: the own copied
    // part itself (kept in place), or a copy fetched from the other window and handed over in
    // `fetched`.  Null when none comes.
    virtual TObj* FetchClipPartFromInstance(std::uint64_t ownWindow, std::uint64_t window,
                                            std::unique_ptr<TObj>& fetched) = 0;
};
class TBoardTransferNone : public TBoardTransfer {
public:
    void PrintBoard() override {}
    bool DragDropRunning() override { return false; }
    TObj* FetchClipPartFromInstance(std::uint64_t, std::uint64_t, std::unique_ptr<TObj>&) override {
        return nullptr;
    }
};

TBoardWindowServices& BoardWindowServices();
TBoardWindowModes& BoardWindowModes();
TBoardRecordingControl& BoardRecordingControl();
TBoardTransfer& BoardTransfer();
// Null restores the default.
void SetBoardWindowServices(TBoardWindowServices* services);

// Posts a command of the code with its part and number to the main window.
void PostBoardCommand(std::int32_t code, TObj* part = nullptr, std::int64_t value = 0);
// Command 66: a text part at the gesture in the style word's look, or `part` edited; the word goes
// first, as the command's receiver reads it.
void PostTextPartCommand(std::int64_t style, TObj* part);

}  // namespace tallisk
