#pragma once
// What the main window asks of the drawing engine: its view image and zoom, deferred rendering,
// and the pointer road.  A board opened without drawing tools (or before the engine exists) has its
// own link that presents the window's own pictures directly and takes no pointer.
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
    // The same for an image that covers the whole backing image, by taking its pixels: the image
    // gets the backing image's previous ones.  False, with nothing done, for any other image.
    virtual bool PresentTaking(TImg& image, const IntRect& rect) = 0;
    // The backing image itself, for a frame covering all of it to be drawn straight into; null for
    // any other rectangle.  PresentDrawnFrame then shows it.
    virtual TImg* FrameTarget(const IntRect& rect) = 0;
    virtual void PresentDrawnFrame(const IntRect& rect) = 0;
};

class TBoardEngineLink {
public:
    virtual ~TBoardEngineLink() = default;

    // The board the engine draws on from now on (null: none).
    virtual void AttachBoard(TObj* board) = 0;
    // Saving at exit: 0 ask, 1 save without asking, 2 save without asking unless the board is
    // new, 3 neither save nor ask.
    virtual std::int32_t AutoSaveMode() = 0;
    // The recordings folder setting, where boards saved at exit without a name go.
    virtual std::string RecordingFolder() = 0;
    // The window size the settings keep (the board's size once a board is attached), and the kept
    // window rectangle emptied.
    virtual void SetWindowSize(std::int32_t width, std::int32_t height) = 0;
    virtual void ClearWindowRect() = 0;
    // The settings file a board without settings of its own takes (the one named at start).
    virtual void UseSettingsFile(const std::string& path) = 0;
    // The board's option word 1 and hint level into the settings (hide run errors, hide arithmetic
    // errors, password); a board whose word 1 is 0 takes the settings into its header instead.
    virtual void TakeBoardOptions(std::uint32_t word1, std::int32_t hintLevel) = 0;

    // --- view and rendering ---
    // Above 0 while the engine is busy: the update cycle waits.
    virtual std::int32_t BusyCount() = 0;
    virtual bool HasViewImage() = 0;
    virtual std::int32_t ViewWidth() = 0;
    virtual std::int32_t ViewHeight() = 0;
    // The zoom source rectangle, in unzoomed view pixels.
    virtual IntRect ViewRect() = 0;
    // Applies a waiting zoom change; true when one was applied.
    virtual bool ApplyPendingZoom() = 0;
    // The engine takes a rendered rectangle of the board (the source holds exactly the client
    // rectangle `rect`; none = only the view size changes) and composes the layer over it.  A
    // source that covers the whole view may be taken as it is: it then holds the engine's previous
    // pixels, which are of no use to the caller.
    virtual void UpdateViewImage(TImg* source, const IntRect& rect, std::int32_t viewWidth,
                                 std::int32_t viewHeight) = 0;
    virtual void InvalidateBoardRect(const IntRect& rect) = 0;
    virtual void RenderPending() = 0;
    // Presents the pen stroke's newest segment from inside the pointer event; false when no stroke
    // waited to be shown.
    virtual bool PresentStrokeNow() = 0;
    // The part the engine is moving (drawn by the engine, not by the window).
    virtual TObj* MovingPart() = 0;
    virtual bool ShowsConnectors() = 0;
    virtual void ZoomAtPoint(bool zoomIn, std::int32_t x, std::int32_t y) = 0;
    // Back to the whole board; false when the view was not zoomed.
    virtual bool ResetZoom() = 0;
    virtual bool IsZoomed() = 0;
    // The zoom the board's settings kept, on the view image as it is now.
    virtual void RestoreStoredZoom() = 0;

    // --- pointer road (client coordinates) ---
    virtual bool PointerDown(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) = 0;
    virtual bool PointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) = 0;
    virtual void PointerHover(std::int32_t x, std::int32_t y, TObj* part, std::int16_t zone) = 0;
    virtual bool PointerUp(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* shown) = 0;
    // The pen's pressure 0..4096 (-1 without pressure data) and sub-pixel position of the next event.
    virtual void SetPenSample(std::int32_t pressure, double x, double y) = 0;
    virtual void SetPointerPosition(double x, double y) = 0;
    virtual std::int32_t ActiveTool() = 0;
    // The arrow's drag on an empty spot turns the page (and so may carry the page out of the window).
    virtual bool ArrowDragTurnsPage() = 0;
    virtual void SelectToolForPenEnd(bool eraserEnd) = 0;
    // Pressure came with the input source (the pen slot) or went (the eraser).
    virtual void SelectToolForPressure(bool on) = 0;
    virtual TStylusOptions StylusOptions() = 0;
    // An interrupted gesture counts as moved, so that its end is not taken for a click.
    virtual void MarkGestureMoved() = 0;
    virtual std::int32_t DragState() = 0;
    virtual void SetDragState(std::int32_t state) = 0;
    virtual bool EraseAllArmed() = 0;
    virtual void SetEraseAllArmed(bool on) = 0;
    virtual bool IsOnToolButton(std::int32_t x, std::int32_t y) = 0;
    virtual bool IsOnMiniPanel(std::int32_t x, std::int32_t y) = 0;
    virtual bool MiniPanelShown() = 0;
    virtual std::int32_t MiniPanelHot() = 0;
    virtual bool StrokeFirstMove() = 0;
    virtual void CloseMiniPanel() = 0;
    // A page drag ends where it is; the page the press found is forgotten; the stroke just drawn
    // is taken back by exchanging the layer with its snapshot.
    virtual void EndPageDrag(bool settle) = 0;
    virtual void ClearPageAtPress() = 0;
    virtual void SwapLayerIfDrawing() = 0;
    virtual void PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y) = 0;
    // The kind of the mini panel shown (0 none) and where it stands; showing one of a kind there.
    virtual std::int32_t MiniPanelKind() = 0;
    virtual void MiniPanelPoint(std::int32_t& x, std::int32_t& y) = 0;
    virtual void ShowMiniPanel(std::int32_t kind, std::int32_t x, std::int32_t y) = 0;
    // The board's settings say a right click opens no popup menu.
    virtual bool PopupMenuBlocked() = 0;
    // Forgets the part a popup menu was opened for.
    virtual void ClearMenuPart() = 0;
    virtual std::string HintText() = 0;
    // --- commands ---
    virtual void SettlePageDrag(bool keep) = 0;
    virtual void NextPageOrAppend() = 0;
    virtual void UndoMItemClick() = 0;
    virtual void RedoMItemClick() = 0;
    // The pen kind of the active pen slot (0 none).
    virtual std::int32_t ActivePenKind() = 0;

    // --- keys (virtual-key codes; true when the engine used the key) ---
    virtual bool KeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) = 0;
    virtual bool KeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) = 0;
    virtual bool KeyPress(std::int32_t character, std::int32_t level, TObj* part) = 0;
    // The window lost the focus: a function key held on a tool button counts as released.
    virtual void ReleaseHeldKey() = 0;
};

// The board opened without drawing tools: the window presents its own pictures, no engine takes
// the pointer or the keys, and the settings are the program's defaults.
class TBoardWithoutToolsLink : public TBoardEngineLink {
public:
    explicit TBoardWithoutToolsLink(TViewPresenter& presenter) : presenter_(presenter) {}

    void AttachBoard(TObj* /*board*/) override {}
    std::int32_t AutoSaveMode() override { return 0; }
    std::string RecordingFolder() override { return "./記録"; }
    void SetWindowSize(std::int32_t /*width*/, std::int32_t /*height*/) override {}
    void ClearWindowRect() override {}
    void UseSettingsFile(const std::string& /*path*/) override {}
    void TakeBoardOptions(std::uint32_t /*word1*/, std::int32_t /*hintLevel*/) override {}
    std::int32_t BusyCount() override { return 0; }
    bool HasViewImage() override { return false; }
    std::int32_t ViewWidth() override { return 0; }
    std::int32_t ViewHeight() override { return 0; }
    IntRect ViewRect() override { return {}; }
    bool ApplyPendingZoom() override { return false; }
    void InvalidateBoardRect(const IntRect& /*rect*/) override {}
    void RenderPending() override {}
    bool PresentStrokeNow() override { return false; }
    TObj* MovingPart() override { return nullptr; }
    bool ShowsConnectors() override { return false; }
    void ZoomAtPoint(bool /*zoomIn*/, std::int32_t /*x*/, std::int32_t /*y*/) override {}
    bool ResetZoom() override { return false; }
    bool IsZoomed() override { return false; }
    void RestoreStoredZoom() override {}
    bool PointerDown(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*buttons*/,
                     TObj* /*part*/) override {
        return false;
    }
    bool PointerMove(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*buttons*/,
                     TObj* /*part*/) override {
        return false;
    }
    void PointerHover(std::int32_t /*x*/, std::int32_t /*y*/, TObj* /*part*/,
                      std::int16_t /*zone*/) override {}
    bool PointerUp(std::int32_t /*x*/, std::int32_t /*y*/, std::int32_t /*buttons*/,
                   TObj* /*shown*/) override {
        return false;
    }
    void SetPenSample(std::int32_t /*pressure*/, double /*x*/, double /*y*/) override {}
    void SetPointerPosition(double /*x*/, double /*y*/) override {}
    std::int32_t ActiveTool() override { return 6; }
    bool ArrowDragTurnsPage() override { return false; }
    void SelectToolForPenEnd(bool /*eraserEnd*/) override {}
    void SelectToolForPressure(bool /*on*/) override {}
    TStylusOptions StylusOptions() override { return {}; }
    void MarkGestureMoved() override {}
    std::int32_t DragState() override { return 0; }
    void SetDragState(std::int32_t /*state*/) override {}
    bool EraseAllArmed() override { return false; }
    void SetEraseAllArmed(bool /*on*/) override {}
    bool IsOnToolButton(std::int32_t /*x*/, std::int32_t /*y*/) override { return false; }
    bool IsOnMiniPanel(std::int32_t /*x*/, std::int32_t /*y*/) override { return false; }
    bool MiniPanelShown() override { return false; }
    std::int32_t MiniPanelHot() override { return -1; }
    bool StrokeFirstMove() override { return false; }
    void CloseMiniPanel() override {}
    void EndPageDrag(bool /*settle*/) override {}
    void ClearPageAtPress() override {}
    void SwapLayerIfDrawing() override {}
    void PopupMiniPanel(TObj* /*part*/, std::int32_t /*x*/, std::int32_t /*y*/) override {}
    std::int32_t MiniPanelKind() override { return 0; }
    void MiniPanelPoint(std::int32_t& x, std::int32_t& y) override { x = y = 0; }
    void ShowMiniPanel(std::int32_t /*kind*/, std::int32_t /*x*/, std::int32_t /*y*/) override {}
    bool PopupMenuBlocked() override { return false; }
    void ClearMenuPart() override {}
    std::string HintText() override { return {}; }
    void SettlePageDrag(bool /*keep*/) override {}
    void NextPageOrAppend() override {}
    void UndoMItemClick() override {}
    void RedoMItemClick() override {}
    std::int32_t ActivePenKind() override { return 0; }
    bool KeyDown(std::int32_t /*key*/, std::uint32_t /*shift*/, std::int32_t /*level*/,
                 TObj* /*part*/) override {
        return false;
    }
    bool KeyUp(std::int32_t /*key*/, std::uint32_t /*shift*/, std::int32_t /*level*/,
               TObj* /*part*/) override {
        return false;
    }
    bool KeyPress(std::int32_t /*character*/, std::int32_t /*level*/, TObj* /*part*/) override {
        return false;
    }
    void ReleaseHeldKey() override {}
    void UpdateViewImage(TImg* source, const IntRect& rect, std::int32_t viewWidth,
                         std::int32_t viewHeight) override;

private:
    TViewPresenter& presenter_;
};

}  // namespace tallisk
