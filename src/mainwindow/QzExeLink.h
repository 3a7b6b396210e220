/*
 * Declares the two adapters that let the window and the engine work together without including
 * each other's full types. Calls from the window go through TBoardEngineLink to TQzExeLink and on
 * to the engine; calls from the engine go through TBoardWindowServices to TBoardWindowLinks and on
 * to the window. TQzExeLink is bound to one engine for life and holds the pen sample, while
 * TBoardWindowLinks has no data of its own and looks the window up at every call that needs it.
 * Both classes are final, so a change in behaviour belongs in their methods or behind the
 * interfaces.
 */
#pragma once
// The main window's road to the drawing engine TQzExeDM, and the engine's road back to the
// window (TBoardWindowServices): the pen sample of the event being routed, hit tests, the view
// transform and presenting composed pictures; and what selection frames ask of both.
#include <cstdint>

#include "board/BoardWindow.h"
#include "mainwindow/BoardEngineLink.h"
#include "parts/ObjHitTest.h"

namespace tallisk {

// A forward declaration is enough because only a reference is stored here; the source file
// includes the engine's full definition.
class TQzExeDM;
class TMainForRunF;

// Most methods hand the call straight to the engine or read one of its fields, so state such as
// the drag state, the zoom and the mini panel lives in the engine and not here. The exception is
// the pen sample, which the engine has to ask for through Stylus().
class TQzExeLink final : public TBoardEngineLink {
public:
    // The engine has to exist before the link and outlive it; explicit keeps an engine from being
    // turned into a link by accident.
    explicit TQzExeLink(TQzExeDM& engine) : engine_(engine) {}

    void AttachBoard(TObj* board) override;
    std::int32_t AutoSaveMode() override;
    std::string RecordingFolder() override;
    std::int32_t BusyCount() override;
    bool HasViewImage() override;
    std::int32_t ViewWidth() override;
    std::int32_t ViewHeight() override;
    IntRect ViewRect() override;
    bool ApplyPendingZoom() override;
    // A null source is allowed and takes another path in the engine; see the definition.
    void UpdateViewImage(TImg* source, const IntRect& rect, std::int32_t viewWidth,
                         std::int32_t viewHeight) override;
    void InvalidateBoardRect(const IntRect& rect) override;
    void RenderPending() override;
    TObj* MovingPart() override;
    bool PresentStrokeNow() override;
    bool ShowsConnectors() override;
    void ZoomAtPoint(bool zoomIn, std::int32_t x, std::int32_t y) override;

    bool PointerDown(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) override;
    bool PointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) override;
    void PointerHover(std::int32_t x, std::int32_t y, TObj* part, std::int16_t zone) override;
    bool PointerUp(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* shown) override;
    // Has to come before the pointer call of the same event, since the engine may ask for the
    // sample while it handles that call. A negative pressure means no pen.
    void SetPenSample(std::int32_t pressure, double x, double y) override;
    void SetPointerPosition(double x, double y) override;
    std::int32_t ActiveTool() override;
    bool ArrowDragTurnsPage() override;
    std::int32_t DragState() override;
    void SetDragState(std::int32_t state) override;
    bool EraseAllArmed() override;
    void SetEraseAllArmed(bool on) override;
    // Also false while the buttons are hidden, even where their rectangles still contain the
    // point.
    bool IsOnToolButton(std::int32_t x, std::int32_t y) override;
    bool IsOnMiniPanel(std::int32_t x, std::int32_t y) override;
    bool MiniPanelShown() override;
    std::int32_t MiniPanelHot() override;
    bool StrokeFirstMove() override;
    void CloseMiniPanel() override;
    void EndPageDrag(bool settle) override;
    void ClearPageAtPress() override;
    void SwapLayerIfDrawing() override;
    void PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y) override;
    std::int32_t MiniPanelKind() override;
    void MiniPanelPoint(std::int32_t& x, std::int32_t& y) override;
    void ShowMiniPanel(std::int32_t kind, std::int32_t x, std::int32_t y) override;
    bool PopupMenuBlocked() override;
    void ClearMenuPart() override;
    std::string HintText() override;
    // True only when there was a zoom to reset.
    bool ResetZoom() override;
    bool IsZoomed() override;
    void RestoreStoredZoom() override;
    void SetWindowSize(std::int32_t width, std::int32_t height) override;
    void ClearWindowRect() override;
    void UseSettingsFile(const std::string& path) override;
    // word1 holds packed option bits; 0 means that the board has none, and hintLevel then goes
    // unused.
    void TakeBoardOptions(std::uint32_t word1, std::int32_t hintLevel) override;
    std::int32_t ActivePenKind() override;
    bool KeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) override;
    bool KeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) override;
    bool KeyPress(std::int32_t character, std::int32_t level, TObj* part) override;
    void ReleaseHeldKey() override;
    void SelectToolForPenEnd(bool eraserEnd) override;
    void SelectToolForPressure(bool on) override;
    TStylusOptions StylusOptions() override;
    void MarkGestureMoved() override;
    void SettlePageDrag(bool keep) override;
    void NextPageOrAppend() override;
    void UndoMItemClick() override;
    void RedoMItemClick() override;

    // What the pen tablet said of the event being routed.
    TStylusState Stylus() const { return stylus_; }

private:
    // Not owned: the link neither creates nor deletes the engine.
    TQzExeDM& engine_;
    // Replaced as a whole by each SetPenSample and kept until the next one, so it does not fade by
    // itself when an event ends.
    TStylusState stylus_;
};

// The window's side of the engine's interface; installed at start-up, reaching the window while
// it exists.
class TBoardWindowLinks final : public TBoardWindowServices, public TSelectionFrameServices {
public:
    TBoardWindowLinks() = default;
    // Copying is ruled out because callers hold this object by its interfaces; a second copy would
    // be another object that nobody asked for.
    TBoardWindowLinks(const TBoardWindowLinks&) = delete;
    TBoardWindowLinks& operator=(const TBoardWindowLinks&) = delete;

    // Selection frames: the grid slot's look from the board tools' display styles, and the overlay.
    TFrameLook GridFrameLook(std::int32_t index) override;
    bool OverlayMode() override;
    std::uint32_t OverlayKey() override;

    // Queues the command for the window and returns; the part, the other part and the number share
    // two words, so not every combination can be sent whole.
    void PostCommand(const TBoardCommand& command) override;
    void RequestRepaint() override;
    void PresentImage(const TImg& image, const IntRect& rect) override;
    bool PresentImageTaking(TImg& image, const IntRect& rect) override;
    // May be null, and then there is nothing to draw into. PresentDrawnFrame takes no image, only
    // the rectangle that was drawn.
    TImg* FrameTarget(const IntRect& rect) override;
    void PresentDrawnFrame(const IntRect& rect) override;
    bool ShowsBoard() override;
    void MarkBoardChanged() override;
    void MarkBoardEdited() override;
    TBoardViewTransform ViewTransform() override;
    void DrawDisplayItems(TImg& image, const IntRect& rect) override;
    std::int32_t WindowMode() override;
    IntRect UsableClientRect() override;
    TStylusState Stylus() override;
    void PointerClientPoint(std::int32_t& x, std::int32_t& y) override;
    void TypingPoint(std::int32_t& x, std::int32_t& y) override;
    std::uint32_t HeldModifiers() override;
    // The three time questions answer -1 for "none yet", so callers have to test for that before
    // working out a span.
    std::int32_t LastPressTime() override;
    std::int32_t LastReleaseTime() override;
    std::int32_t LastPointerMoveTime() override;
    bool MouseButtonHeld() override;
    bool MovedSincePress() override;
    void RaiseLayerEditFlag() override;
    void ClearButtonSet() override;
    TObj* DraggedPart() override;
    void RepeatPointerMove() override;
    void TakeFocus() override;
    // Takes window coordinates and adds the view origin itself; callers must not add it first. The
    // zone is 0 when there is no window.
    TObj* HitTestParts(std::int32_t x, std::int32_t y, std::int32_t& zone) override;
    void ToggleFullScreen() override;
    bool IsOverFocusPart(std::int32_t x, std::int32_t y) override;
    bool OpenMenuShown() override;
    void ClearDisplayFlags() override;
    void SetErrorDisplay(bool hideRunErrors, bool hideCalcErrors) override;
    IntRect MonitorWorkArea() override;
    bool CommandLineChoseBoardOrSettings() override;
    bool InputEnabled() override;
    bool Borderless() override;
};

}  // namespace tallisk
