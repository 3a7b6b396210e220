#pragma once
// The main window's board view without the window system: the command queue and the update
// cycle that either drains it or repaints what changed, the display list, the view transform and
// the backing image that the window copies to the screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/Image.h"
#include "mainwindow/BoardEngineLink.h"
#include "mainwindow/CommandQueue.h"
#include "mainwindow/DisplayList.h"

namespace tallisk {

class TObj;

// What the view needs of the window that shows it.
class TBoardViewHost {
public:
    virtual ~TBoardViewHost() = default;
    virtual std::int32_t ClientWidth() = 0;
    virtual std::int32_t ClientHeight() = 0;
    // The backing image changed within `rect` (client coordinates): show it.
    virtual void ShowBackingRect(const IntRect& rect) = 0;
    virtual void ExecuteCommand(const TEventData& command) = 0;
    virtual void ResetInputState() = 0;
    // After a repaint the pointer position is replayed as a move.
    virtual void ReplayPointerMove() = 0;
    // After the queued commands ran: a window without a border takes the foreground back from
    // another program's window, or from one of its own when `requested`.
    virtual void KeepForegroundAfterCommands(bool requested) = 0;
};

class TBoardView final : public TViewPresenter {
public:
    explicit TBoardView(TBoardViewHost& host);
    ~TBoardView() override;

    TCommandQueue Commands;
    TDisplayList Display;
    // The tool parts found by the last repaint; the engine draws them above the layer.
    std::vector<TDisplayItem*> ToolPartItems;
    std::unique_ptr<TObj> BoardRoot;
    TObj* ShownPart = nullptr;
    // 0 paint the board, 1 fill with the board colour, 2 paint nothing.
    std::int32_t PaintMode = 2;
    bool Closing = false;
    bool OverlayMode = false;
    // The board's option keeps its parts inside the window: they are never dragged out of it.
    bool NoPartDragOut = false;
    bool OpenMenuShown = false;
    bool CaptionDirty = false;
    bool SynthMoveRequest = false;
    bool ForegroundRequest = false;
    // While it answers true the page lets the screen behind the overlay through: its background
    // stays transparent instead of the board colour.
    std::function<bool()> ScreenShowsThrough;
    // The desktop last captured behind the overlay (null: none); a zoomed view shows it zoomed.
    std::function<const TImg*()> DesktopPicture;
    // A client rectangle that the next repaint branch repaints whole.
    IntRect PendingRepaintRect;
    std::int32_t KeptClientWidth = 1;
    std::int32_t KeptClientHeight = 1;
    // What the window shows; pixels 0xAARRGGBB, client coordinates.  A backing image made for a
    // new client size before anything was drawn gets its pixels here, on first use.
    TImg& Backing();
    // The colour the whole backing image stands for while nothing has been drawn into it since it
    // was made; its memory is untouched until then, so the window paints the colour itself.
    std::optional<std::uint32_t> BlankBackingColour() const {
        return backingDrawn_ || !backing_->HasBuffer() ? std::nullopt
                                                       : std::optional<std::uint32_t>(blankColour_);
    }
    IntRect BackingRect() const { return {0, 0, backing_->Width, backing_->Height}; }

    // The drawing engine while one is attached (none: the window presents its own pictures).
    void SetEngine(TBoardEngineLink* engine) { engine_ = engine ? engine : &noEngine_; }
    TBoardEngineLink& Engine() { return *engine_; }

    // Makes `board` the open board shown in the window; the previous one is freed.
    void SetBoard(std::unique_ptr<TObj> board);

    void PostCommand(std::intptr_t argument1, std::intptr_t argument2, std::uint8_t code) {
        Commands.PostCommand(argument1, argument2, code);
    }
    void PostTextCommand(std::intptr_t argument1, std::intptr_t argument2, const std::string& text,
                         std::uint8_t code) {
        Commands.PostTextCommand(argument1, argument2, text, code);
    }

    // One update cycle: drains the queued commands, or, with none queued, repaints what changed.
    void RunUpdateCycle();
    // From a pointer event: the engine presents the pen stroke's newest segment at once, unless
    // the update cycle would wait now too.  True when it did.
    bool PresentStrokeNow();
    // Repaints one client rectangle now.
    void RepaintRegion(const IntRect& rect);
    void AddPendingRepaintRect(const IntRect& rect);
    // A paint request of the window system for a client rectangle (empty: the whole client area).
    void FormPaint(IntRect rect);
    void ComputeViewTransform();
    // The client area changed size.
    void FormResize(std::int32_t width, std::int32_t height);
    // The display list is built afresh by the next repaint pass, which repaints the whole page.
    void RebuildDisplayList();
    // Board colour as a pixel: the container's colour, opaque.
    std::uint32_t BoardColour() const;

    void Present(const TImg& image, const IntRect& rect) override;
    bool PresentTaking(TImg& image, const IntRect& rect) override;
    TImg* FrameTarget(const IntRect& rect) override;
    void PresentDrawnFrame(const IntRect& rect) override;
    // Brings the backing image to the client size, keeping what it showed.
    void FitBacking(std::int32_t width, std::int32_t height);

private:
    std::unique_ptr<TImg> backing_ = std::make_unique<TImg>(0, 0, 1, 1);
    bool backingDrawn_ = false;
    std::uint32_t blankColour_ = 0;
    // The picture each repaint composes in, kept between repaints; a repaint inside a repaint
    // (from servicing during work) takes a picture of its own.
    TImg repaintScratch_{0, 0};
    std::int32_t repaintNesting_ = 0;
    void DrainCommands();
    bool UpdateMustWait();
    void Repaint();
    void BeginRepaintPass();

    TBoardViewHost& host_;
    TBoardWithoutToolsLink noEngine_{*this};
    TBoardEngineLink* engine_ = &noEngine_;
    double zoomScaleKeptX_ = 1.0;
    double zoomScaleKeptY_ = 1.0;
    std::int32_t zoomCentreX_ = 0;
    std::int32_t zoomCentreY_ = 0;
};

}  // namespace tallisk
