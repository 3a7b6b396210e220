/*
 * Keeps the board, its display list and the backing image the window paints from, and brings them
 * up to date in cycles. RunUpdateCycle either runs queued commands or repaints; Repaint collects
 * dirty rectangles, RepaintRegion draws the parts into an image and hands it to the engine, and
 * the Present functions put finished pixels into the backing image. BoardUpdatePending asks for
 * another cycle, while the nesting counters hold cycles off during work. Dirty rectangles from the
 * display list are in board coordinates and the window's are in client coordinates; ViewOriginX
 * and ViewOriginY convert between them.
 */
#include "mainwindow/BoardView.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "board/BoardGeometry.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "mainwindow/BoardOptions.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/OverlayPixels.h"
#include "mainwindow/PartEditorsLink.h"
#include "mainwindow/ViewTransform.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kOpenMenuBackground = 0xFFCCCCCC;

// Received network items waiting to be applied: the board is not complete yet.
bool ApplyingReceivedItems() {
    if (!NetServices().Exists()) return false;
    const std::vector<std::string>* pending = NetServices().PendingReceived();
    return pending && !pending->empty();
}

}  // namespace

// The queue calls back into the host for each command, so the host must outlive the view.
TBoardView::TBoardView(TBoardViewHost& host)
    : Commands([&host](const TEventData& command) { host.ExecuteCommand(command); }), host_(host) {}

// Queued commands and display items are dropped first, while the board that the items point into
// still exists.
TBoardView::~TBoardView() {
    Commands.Clear();
    Display.Clear();
}

void TBoardView::SetBoard(std::unique_ptr<TObj> board) {
    // The part windows (animation, information, search, connectors) may still show a part of the
    // board that goes, and the animation preview reads its part on a timer: they let go first.
    if (BoardRoot && BoardRoot != board) ForgetPartInEditors(*BoardRoot, nullptr);
    // The display items, the tool items and ShownPart are plain pointers into the old board, so
    // they are cleared before the assignment below destroys it.
    Display.Clear();
    ToolPartItems.clear();
    ShownPart = nullptr;
    Display.ShownPart = nullptr;
    BoardRoot = std::move(board);
    ShownPart = BoardRoot.get();
    Display.ShownPart = ShownPart;
    CaptionDirty = true;
}

std::uint32_t TBoardView::BoardColour() const {
    std::uint32_t colour = TPFileHeader::DefaultBackgroundColor;
    if (BoardRoot && BoardRoot->PFile) colour = BoardRoot->PFile->Header.BackgroundColor();
    // The alpha byte is forced to opaque whatever the header holds.
    return colour | 0xFF000000u;
}

// True while an update or other work is under way, the engine is busy, received items wait or the
// message pump guard is held. Drawing then could meet a half-changed board.
bool TBoardView::UpdateMustWait() {
    return UpdateNesting > 0 || WorkNesting > 0 || engine_->BusyCount() != 0 || ApplyingReceivedItems() ||
           MessagePumpGuard() > 0;
}

// One call does one job: commands if there are some, otherwise a repaint. A successful command run
// sets BoardUpdatePending, so its result is painted by a later cycle. A call that must wait sets
// the same flag and is not lost.
void TBoardView::RunUpdateCycle() {
    if (!ShownPart || Closing) return;
    if (UpdateMustWait()) {
        BoardUpdatePending = true;
        return;
    }
    if (!Commands.Empty()) {
        DrainCommands();
    } else {
        Repaint();
    }
}

// Unlike RunUpdateCycle, a refusal here leaves no pending flag; the caller learns of it from the
// false result.
bool TBoardView::PresentStrokeNow() {
    if (!ShownPart || Closing || UpdateMustWait()) return false;
    return engine_->PresentStrokeNow();
}

void TBoardView::DrainCommands() {
    Commands.ExecutingCommands = true;
    // Cleared before the run, so that the host is told only about requests made by these commands.
    ForegroundRequest = false;
    bool finished = false;
    try {
        Commands.ExecuteQueued();
        finished = true;
    } catch (...) {
        LogSwallowedException("command");
        host_.ResetInputState();
    }
    // After an exception the host's input state is reset instead, and this branch neither unblocks
    // the keys nor asks for a repaint.
    if (finished) {
        Commands.KeysBlocked = false;
        BoardUpdatePending = true;
    }
    host_.KeepForegroundAfterCommands(ForegroundRequest);
    Commands.ExecutingCommands = false;
    if (IsProgressShown() && !(SimMainF && SimMainF->ExportRunning)) BeginProgress("", false);
    // Commands may queue further commands; those wait for the next cycle.
    if (!Commands.Empty()) BoardUpdatePending = true;
}

void TBoardView::Repaint() {
    // Cleared at the start, so a request raised during the pass survives and leads to another
    // cycle.
    BoardUpdatePending = false;
    // While this is above zero UpdateMustWait answers true, so an update cycle started from within
    // the pass is put off rather than nested.
    ++UpdateNesting;
    try {
        if (engine_->ApplyPendingZoom()) CaptionDirty = true;
        BeginRepaintPass();
        try {
            Display.MarkPartTree(*ShownPart, false, 0);
        } catch (...) {
            // A part that cannot be measured keeps its old item until the next pass.
            LogSwallowedException("repaint pass");
        }
        Display.AddFocusFrameRepaint();
        // Dirty rectangles come in board coordinates: with an origin of 20, a left edge of 120
        // becomes 100 in the client area. RepaintRegion adds the origin again for drawing.
        Display.FlushDirtyRects([this](const IntRect& r) {
            RepaintRegion(
                {r.left - ViewOriginX, r.top - ViewOriginY, r.right - ViewOriginX, r.bottom - ViewOriginY});
        });
        if (!PendingRepaintRect.IsEmpty()) {
            // Copied and cleared before painting, so a rectangle added meanwhile is kept for the
            // next pass.
            const IntRect pending = PendingRepaintRect;
            PendingRepaintRect = {};
            RepaintRegion(pending);
        }
        engine_->RenderPending();
        Display.ClearRedrawFlags();
    } catch (...) {
        LogSwallowedException("repaint");
    }
    if (BoardRoot && BoardRoot->PFile)
        FastDraw = DecodeBoardOptions(BoardRoot->PFile->Header.BoardOptions(), 0).FastImageDrawing;
    --UpdateNesting;
    if (!Commands.Empty()) BoardUpdatePending = true;
}

// Compares the present zoom with that of the last pass. A change of state, scale or centre
// recomputes the transform and marks the shown part fully dirty, since its old picture no longer
// fits.
void TBoardView::BeginRepaintPass() {
    Display.BeginPass();
    Display.ShownPart = ShownPart;
    Display.ShowConnectors = engine_->ShowsConnectors();
    const TZoomState zoom = MeasureZoom(DrawingToolsOn && engine_->HasViewImage(), engine_->ViewRect(),
                                        engine_->ViewWidth(), engine_->ViewHeight());
    bool changed = zoom.Zoomed != ViewZoomed;
    // Stored before ComputeViewTransform is called below, because that method reads the zoom from
    // the members and not from the local value.
    ViewZoomed = zoom.Zoomed;
    if (zoom.Zoomed) {
        changed = changed || zoom.ScaleX != zoomScaleKeptX_ || zoom.ScaleY != zoomScaleKeptY_ ||
                  zoom.CentreX != zoomCentreX_ || zoom.CentreY != zoomCentreY_;
        zoomScaleKeptX_ = ZoomScaleX = zoom.ScaleX;
        zoomScaleKeptY_ = ZoomScaleY = zoom.ScaleY;
        zoomCentreX_ = zoom.CentreX;
        zoomCentreY_ = zoom.CentreY;
    }
    if (changed) {
        ComputeViewTransform();
        TObj::SetDirtyFlags(*ShownPart, ShownPart->DirtyFlags | DirtyAll);
    }
}

void TBoardView::ComputeViewTransform() {
    if (!BoardRoot) return;
    TZoomState zoom;
    zoom.Zoomed = ViewZoomed;
    zoom.ScaleX = ZoomScaleX;
    zoom.ScaleY = ZoomScaleY;
    // The qualified name reaches the free function; unqualified, the member of the same name would
    // hide it.
    const TViewTransform t = tallisk::ComputeViewTransform(
        KeptClientWidth, KeptClientHeight, BoardRoot->Width, BoardRoot->Height, zoom, engine_->ViewRect());
    ViewScaleX = t.ScaleX;
    ViewScaleY = t.ScaleY;
    ViewOriginX = t.OriginX;
    ViewOriginY = t.OriginY;
}

// Takes client coordinates. PaintMode 1 fills the rectangle with the board colour, 0 draws the
// parts, and other modes draw nothing.
void TBoardView::RepaintRegion(const IntRect& rect) {
    if (PaintMode == 1 && BoardRoot) {
        TImg fill(rect);
        if (fill.HasBuffer()) {
            fill.Fill(BoardColour());
            Present(fill, rect);
        }
        return;
    }
    if (PaintMode != 0 || !ShownPart) return;
    const std::int32_t w = host_.ClientWidth(), h = host_.ClientHeight();
    IntRect clipped = Intersect(rect, {0, 0, w, h});
    if (clipped.IsEmpty()) return;
    ServiceDuringWork();
    // A rectangle is repainted with a pixel more around it; the whole client area has nothing
    // around it to repaint, and drawn as it is the engine takes it as its view image uncopied.
    if (clipped != IntRect{0, 0, w, h})
        clipped = {clipped.left - 1, clipped.top - 1, clipped.right + 1, clipped.bottom + 1};
    // With an origin of 20 across and 0 down, a client rectangle {10,10,50,50} grows to
    // {9,9,51,51} and lies at {29,9,71,51} on the board.
    const IntRect board{clipped.left + ViewOriginX, clipped.top + ViewOriginY, clipped.right + ViewOriginX,
                        clipped.bottom + ViewOriginY};
    ServiceDuringWork();
    // The outermost call reuses one scratch image between repaints. A call arriving while that one
    // is still drawing gets its own image, so the unfinished pixels are not overwritten.
    TImg nested{0, 0};
    TImg& image = repaintNesting_ == 0 ? repaintScratch_ : nested;
    image.Reshape(board);
    if (!image.HasBuffer()) return;
    ++repaintNesting_;
    // Lowers the depth on every way out, including an exception that Repaint catches; otherwise
    // the scratch image would never be used again.
    struct Unnest {
        std::int32_t& depth;
        ~Unnest() { --depth; }
    } unnest{repaintNesting_};
    if (DrawingToolsOn &&
        (KeptClientWidth != engine_->ViewWidth() || KeptClientHeight != engine_->ViewHeight()))
        engine_->UpdateViewImage(nullptr, {0, 0, 1, 1}, KeptClientWidth, KeptClientHeight);
    // The callback may be unset, so it is tested before it is called. Filling with 0 leaves the
    // pixels fully transparent.
    if (OverlayMode && ScreenShowsThrough && ScreenShowsThrough()) {
        // The screen behind shows through unzoomed; zoomed, the captured desktop zooms with the board.
        const TImg* desktop = DesktopPicture ? DesktopPicture() : nullptr;
        if (desktop && engine_->IsZoomed())
            SampleDesktopThroughZoom(image, *desktop, engine_->ViewRect(), w, h, clipped.left, clipped.top);
        else
            image.Fill(0);
    } else
        image.Fill(OpenMenuShown && !OverlayMode ? kOpenMenuBackground : BoardColour());
    // What lies behind the page (a camera page's camera, the serving board's picture on a joined
    // board) comes before the parts.
    if (BoardRoot && ShownPart == BoardRoot.get())
        BoardRoot->DrawPageBackground(ShownPart, image, ViewScaleX, ViewScaleY, BoardRoot->CurPage);
    ServiceDuringWork();
    ToolPartItems.clear();
    TObj* moving = engine_->MovingPart();
    // The part being moved is left out, and tool parts are collected in ToolPartItems instead of
    // drawn. Parts outside the rectangle are skipped, except controls, whose Draw is called even
    // then.
    for (auto& item : Display.DisplayItems) {
        TObj* part = item->Part;
        if (!part || part == moving) continue;
        if (part->Kind == KindTool) {
            // The list points at items owned by Display, which is why SetBoard and
            // RebuildDisplayList clear the two together.
            ToolPartItems.push_back(item.get());
            continue;
        }
        if (Intersect(item->Bounds, board).IsEmpty() && part->Kind != KindControl) continue;
        part->Draw(image, board, item->Transform, ShownPart, ViewScaleX, ViewScaleY);
        ServiceDuringWork();
    }
    TObj* focus = SimMainServices().FocusPart();
    if (focus && focus != ShownPart) {
        std::int32_t hw = 0, hh = 0;
        // Called without an image, for the frame's rectangle alone. It is joined to the one
        // already noted, so that the frame's area can be repainted in a following pass.
        const IntRect frame = focus->DrawSelectionFrame(nullptr, ShownPart, ViewScaleX, ViewScaleY, hw, hh);
        Display.FocusFrameRect = UnionNonEmpty(Display.FocusFrameRect, frame);
    }
    engine_->UpdateViewImage(&image, clipped, DrawingToolsOn ? KeptClientWidth : w,
                             DrawingToolsOn ? KeptClientHeight : h);
    if (SynthMoveRequest) {
        // Cleared before the replay, so a new request raised by it is not lost.
        SynthMoveRequest = false;
        host_.ReplayPointerMove();
    }
}

// Keeps a single bounding rectangle: {0,0,10,10} joined with {90,90,100,100} becomes
// {0,0,100,100}, including the area between them.
void TBoardView::AddPendingRepaintRect(const IntRect& rect) {
    PendingRepaintRect = UnionNonEmpty(PendingRepaintRect, rect);
    BoardUpdatePending = true;
}

// An empty rectangle means the whole client area. With the drawing tools on the engine repaints
// it, offscreen rendering draws at once, and otherwise the rectangle waits for the next update
// cycle.
void TBoardView::FormPaint(IntRect rect) {
    if (PaintMode == 2 || !BoardRunning || Closing) return;
    if (rect.IsEmpty()) rect = {0, 0, host_.ClientWidth(), host_.ClientHeight()};
    if (DrawingToolsOn) {
        engine_->InvalidateBoardRect(rect);
        return;
    }
    if (OffscreenRendering) {
        RepaintRegion(rect);
        return;
    }
    AddPendingRepaintRect(rect);
}

// Carries out the fill that FitBacking put off, using the colour remembered at that time. Code
// that reads or partly overwrites the backing image must get it here, or it would meet unfilled
// pixels.
TImg& TBoardView::Backing() {
    if (!backingDrawn_) {
        backing_->Fill(blankColour_);
        backingDrawn_ = true;
    }
    return *backing_;
}

void TBoardView::FitBacking(std::int32_t width, std::int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (backing_->Width == width && backing_->Height == height) return;
    auto fresh = std::make_unique<TImg>(0, 0, width, height);
    // Without memory for the new size the old image stays, and Present goes on clipping to its old
    // bounds.
    if (!fresh->HasBuffer()) return;
    if (!backingDrawn_ || !backing_->HasBuffer()) {
        // Nothing drawn to keep: the new picture stands for the board colour, and the window
        // opens without waiting for a view-sized fill of memory not touched before.
        blankColour_ = BoardColour();
        backingDrawn_ = false;
        backing_ = std::move(fresh);
        return;
    }
    fresh->Fill(BoardColour());
    // Only the area common to both sizes is copied, from the top left: going from 800x600 to
    // 1000x500 keeps 800 columns and 500 rows, and the rest shows the board colour.
    const std::int32_t rows = std::min(height, backing_->Height);
    const std::int32_t columns = std::min(width, backing_->Width);
    for (std::int32_t y = 0; y < rows; ++y)
        std::memcpy(fresh->Row(y), backing_->Row(y),
                    sizeof(std::uint32_t) * static_cast<std::size_t>(columns));
    backing_ = std::move(fresh);
}

void TBoardView::FormResize(std::int32_t width, std::int32_t height) {
    FitBacking(width, height);
    // A collapsed client area changes nothing: a further resize follows.
    if (!BoardRoot || width <= 0) return;
    KeptClientWidth = width;
    // A positive width with a height of 0 keeps the width and a height of 1, then stops before the
    // transform and the display list are touched.
    KeptClientHeight = std::max(height, 1);
    if (height <= 0) return;
    if (DrawingToolsOn) engine_->UpdateViewImage(nullptr, {0, 0, 1, 1}, width, height);
    ComputeViewTransform();
    SynthMoveRequest = true;
    if (PaintMode != 0) return;
    RebuildDisplayList();
}

// Empties the list and marks the shown part dirty; the next repaint pass fills it again through
// MarkPartTree.
void TBoardView::RebuildDisplayList() {
    if (!ShownPart) return;
    Display.Clear();
    ToolPartItems.clear();
    TObj::SetDirtyFlags(*ShownPart, ShownPart->DirtyFlags | DirtyRedraw | DirtyInvalidate);
    BoardUpdatePending = true;
}

// Swaps pixel buffers instead of copying them. On true the image holds the former backing pixels;
// on false neither image has changed. The sizes must be equal, since each image keeps its own
// width and height.
bool TBoardView::PresentTaking(TImg& image, const IntRect& rect) {
    // A whole frame becomes the backing image as it is: the window reads the backing image's pixels
    // only while it paints, never keeping them.
    if (!(rect == IntRect{0, 0, backing_->Width, backing_->Height}) || image.Width != backing_->Width ||
        image.Height != backing_->Height || !image.HasBuffer() || !backing_->HasBuffer())
        return false;
    std::swap(image.Pixels, backing_->Pixels);
    backingDrawn_ = true;
    host_.ShowBackingRect(rect);
    return true;
}

// Lets a whole frame be drawn straight into the backing image, with PresentDrawnFrame to show it
// afterwards. Null means the rectangle or the image does not fit this. The pointer holds until
// FitBacking replaces the image.
TImg* TBoardView::FrameTarget(const IntRect& rect) {
    const IntRect whole{0, 0, backing_->Width, backing_->Height};
    if (!(rect == whole) || !(backing_->PlaceRect == whole) || !backing_->HasBuffer()) return nullptr;
    // The frame writes every pixel.
    backingDrawn_ = true;
    return backing_.get();
}

// Copies nothing, as the pixels are already in the backing image; it only tells the host which
// part to show.
void TBoardView::PresentDrawnFrame(const IntRect& rect) {
    const IntRect target = Intersect(rect, {0, 0, backing_->Width, backing_->Height});
    if (!target.IsEmpty()) host_.ShowBackingRect(target);
}

void TBoardView::Present(const TImg& image, const IntRect& rect) {
    // The image's top-left pixel lands at the rectangle's top-left corner; rows are copied as they
    // are, since the window shows the backing image's words without conversion.
    TImg& backing = Backing();
    const IntRect target = Intersect(rect, {0, 0, backing.Width, backing.Height});
    if (target.IsEmpty() || !image.HasBuffer() || !backing.HasBuffer()) return;
    // Skips what was cut off at the top and left: a rectangle starting at -5 is clipped to 0, so
    // copying begins at image column 5.
    const std::int32_t dx = target.left - rect.left, dy = target.top - rect.top;
    const std::int32_t columns =
        std::min<std::int32_t>(static_cast<std::int32_t>(target.Width()), image.Width - dx);
    const std::int32_t rows =
        std::min<std::int32_t>(static_cast<std::int32_t>(target.Height()), image.Height - dy);
    // The image may be smaller than its rectangle, which can leave nothing to copy after the
    // offset.
    if (columns <= 0 || rows <= 0) return;
    for (std::int32_t y = 0; y < rows; ++y)
        std::memcpy(backing.Row(target.top + y) + target.left, image.Row(dy + y) + dx,
                    sizeof(std::uint32_t) * static_cast<std::size_t>(columns));
    // Reports the area really copied, which can be smaller than the rectangle asked for.
    host_.ShowBackingRect({target.left, target.top, target.left + columns, target.top + rows});
}

}  // namespace tallisk
