#pragma once
// What the main window asks of the drawing engine: its view image and zoom, deferred rendering,
// and the pointer road.  Without an engine (a board opened without drawing tools, or before the
// engine exists) the defaults present the window's own pictures directly and take no pointer.
#include <cstdint>
#include <string>

#include "imaging/Rect.h"
#include "mainwindow/Stylus.h"

namespace tallisk {

class TImg;
class TObj;

// Where finished pictures go: the window's backing image, then the screen.
class TViewPresenter {
public:
    virtual ~TViewPresenter() = default;
    // Copies `image` (placed in client coordinates) into the backing image within `rect` and asks
    // the window system to show that rectangle.
    virtual void Present(const TImg& image, const IntRect& rect) = 0;
};

class TBoardEngineLink {
public:
    explicit TBoardEngineLink(TViewPresenter& presenter) : presenter_(presenter) {}
    virtual ~TBoardEngineLink() = default;

    // The board the engine draws on from now on (null: none).
    virtual void AttachBoard(TObj* /*board*/) {}
    // Saving at exit: 0 ask, 1 save without asking, 2 save without asking unless the board is
    // new, 3 neither save nor ask.
    virtual std::int32_t AutoSaveMode() { return 0; }
    // The recordings folder setting, where boards saved at exit without a name go.
    virtual std::string RecordingFolder() { return "./記録"; }
    // The window size the settings keep (the board's size once a board is attached), and the kept
    // window rectangle emptied.
    virtual void SetWindowSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
    virtual void ClearWindowRect() {}
    // The settings file a board without settings of its own takes (the one named at start).
    virtual void UseSettingsFile(const std::string& /*path*/) {}
    // The board's option word 1 and hint level into the settings (hide run errors, hide arithmetic
    // errors, password); a board whose word 1 is 0 takes the settings into its header instead.
    virtual void TakeBoardOptions(std::uint32_t /*word1*/, std::int32_t /*hintLevel*/) {}

    // --- view and rendering ---
    // Above 0 while the engine is busy: the update cycle waits.
    virtual std::int32_t BusyCount() { return 0; }
    virtual bool HasViewImage() { return false; }
    virtual std::int32_t ViewWidth() { return 0; }
    virtual std::int32_t ViewHeight() { return 0; }
    // The zoom source rectangle, in unzoomed view pixels.
    virtual IntRect ViewRect() { return {}; }
    // Applies a waiting zoom change; true when one was applied.
    virtual bool ApplyPendingZoom() { return false; }
    // The engine takes a rendered rectangle of the board (the source holds exactly the client
    // rectangle `rect`; none = only the view size changes) and composes the layer over it.
    virtual void UpdateViewImage(const TImg* source, const IntRect& rect, std::int32_t viewWidth,
                                 std::int32_t viewHeight);
    virtual void InvalidateBoardRect(const IntRect& /*rect*/) {}
    virtual void RenderPending() {}
    // Presents the pen stroke's newest segment from inside the pointer event; false when no stroke
    // waited to be shown.
    virtual bool PresentStrokeNow() { return false; }
    // The part the engine is moving (drawn by the engine, not by the window).
    virtual TObj* MovingPart() { return nullptr; }
    virtual bool ShowsConnectors() { return false; }
    virtual void ZoomAtPoint(bool /*zoomIn*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    // Back to the whole board; false when the view was not zoomed.
    virtual bool ResetZoom() { return false; }
    virtual bool IsZoomed() { return false; }
    // The zoom the board's settings kept, on the view image as it is now.
    virtual void RestoreStoredZoom() {}

    // --- pointer road (client coordinates) ---
    virtual bool PointerDown(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*buttons*/,
                             TObj* /*part*/) {
        return false;
    }
    virtual bool PointerMove(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*buttons*/,
                             TObj* /*part*/) {
        return false;
    }
    virtual void PointerHover(std::int32_t /*x*/, std::int32_t /*y*/, TObj* /*part*/, std::int16_t /*zone*/) {
    }
    virtual bool PointerUp(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*buttons*/,
                           TObj* /*shown*/) {
        return false;
    }
    // The pen's pressure 0..4096 (-1 without pressure data) and sub-pixel position of the next event.
    virtual void SetPenSample(std::int32_t /*pressure*/, double /*x*/, double /*y*/) {}
    virtual void SetPointerPosition(double /*x*/, double /*y*/) {}
    virtual std::int32_t ActiveTool() { return 6; }
    virtual void SelectToolForPenEnd(bool /*eraserEnd*/) {}
    // Pressure came with the input source (the pen slot) or went (the eraser).
    virtual void SelectToolForPressure(bool /*on*/) {}
    virtual TStylusOptions StylusOptions() { return {}; }
    // An interrupted gesture counts as moved, so that its end is not taken for a click.
    virtual void MarkGestureMoved() {}
    virtual std::int32_t DragState() { return 0; }
    virtual void SetDragState(std::int32_t /*state*/) {}
    virtual bool EraseAllArmed() { return false; }
    virtual void SetEraseAllArmed(bool /*on*/) {}
    virtual bool IsOnToolButton(std::int32_t /*x*/, std::int32_t /*y*/) { return false; }
    virtual bool IsOnMiniPanel(std::int32_t /*x*/, std::int32_t /*y*/) { return false; }
    virtual bool MiniPanelShown() { return false; }
    virtual std::int32_t MiniPanelHot() { return -1; }
    virtual bool StrokeFirstMove() { return false; }
    virtual void CloseMiniPanel() {}
    virtual void PopupMiniPanel(TObj* /*part*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    // The kind of the mini panel shown (0 none) and where it stands; showing one of a kind there.
    virtual std::int32_t MiniPanelKind() { return 0; }
    virtual void MiniPanelPoint(std::int32_t& x, std::int32_t& y) { x = y = 0; }
    virtual void ShowMiniPanel(std::int32_t /*kind*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    // The board's settings say a right click opens no popup menu.
    virtual bool PopupMenuBlocked() { return false; }
    // Forgets the part a popup menu was opened for.
    virtual void ClearMenuPart() {}
    virtual std::string HintText() { return {}; }
    // --- commands ---
    virtual void SettlePageDrag(bool /*keep*/) {}
    virtual void NextPageOrAppend() {}
    virtual void UndoMItemClick() {}
    virtual void RedoMItemClick() {}
    // The pen kind of the active pen slot (0 none).
    virtual std::int32_t ActivePenKind() { return 0; }

    // --- keys (virtual-key codes; true when the engine used the key) ---
    virtual bool KeyDown(std::int32_t /*key*/, std::uint32_t /*shift*/, std::int32_t /*level*/,
                         TObj* /*part*/) {
        return false;
    }
    virtual bool KeyUp(std::int32_t /*key*/, std::uint32_t /*shift*/, std::int32_t /*level*/,
                       TObj* /*part*/) {
        return false;
    }
    virtual bool KeyPress(std::int32_t /*character*/, std::int32_t /*level*/, TObj* /*part*/) {
        return false;
    }
    // The window lost the focus: a function key held on a tool button counts as released.
    virtual void ReleaseHeldKey() {}

protected:
    TViewPresenter& presenter_;
};

}  // namespace tallisk
