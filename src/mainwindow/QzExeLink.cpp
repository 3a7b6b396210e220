/*
 * Carries calls both ways between the main window and the drawing engine. TQzExeLink hands the
 * window's pointer, key, zoom and settings calls to the engine it was built on, converting where
 * the two sides differ. TBoardWindowLinks answers the engine through the global MainForRunF, which
 * can be null: a request that needs the window then does nothing, and a question about it gets an
 * empty or default answer. The two classes meet in the pen sample, which SetPenSample stores and
 * TBoardWindowLinks::Stylus reads back. Window pixels become board pixels by adding ViewOriginX
 * and ViewOriginY.
 */
#include "mainwindow/QzExeLink.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <cmath>

#include "board/BoardKeys.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "imaging/Image.h"
#include "machine/ExecServices.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/StartupChoice.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {

// --- the window's road to the engine ---

void TQzExeLink::AttachBoard(TObj* board) {
    // Until a board's settings name its tool buttons, the bar holds the default ones.
    if (board && engine_.ButtonCount == 0)
        TQzExeDM::DefaultToolButtons(engine_.ButtonIds, engine_.ButtonCount);
    // The default buttons have to be in place before this call. A ButtonCount other than 0 keeps
    // them out, so buttons already named are not overwritten when another board is attached. Null
    // reaches the engine too; only the filling of the bar is skipped for it.
    engine_.AttachBoard(board);
}
std::int32_t TQzExeLink::AutoSaveMode() { return engine_.Settings.AutoSaveMode; }
std::string TQzExeLink::RecordingFolder() { return engine_.Settings.RecFolder; }
std::int32_t TQzExeLink::BusyCount() { return 0; }
bool TQzExeLink::HasViewImage() { return engine_.ViewImage != nullptr; }
std::int32_t TQzExeLink::ViewWidth() { return engine_.ViewWidth; }
std::int32_t TQzExeLink::ViewHeight() { return engine_.ViewHeight; }
IntRect TQzExeLink::ViewRect() { return engine_.ViewRect; }
bool TQzExeLink::ApplyPendingZoom() { return engine_.ApplyPendingZoom(); }

void TQzExeLink::UpdateViewImage(TImg* source, const IntRect& rect, std::int32_t viewWidth,
                                 std::int32_t viewHeight) {
    // With a picture the engine gets the image itself, by a reference it may change. Without one
    // it gets null and the four edges of the rectangle, through a different engine call.
    if (source)
        engine_.TakeViewImage(*source, rect, viewWidth, viewHeight);
    else
        engine_.UpdateViewImage(nullptr, rect.left, rect.top, rect.right, rect.bottom, viewWidth, viewHeight);
}

void TQzExeLink::InvalidateBoardRect(const IntRect& rect) { engine_.InvalidateBoardRect(rect); }
void TQzExeLink::RenderPending() { engine_.RenderPending(); }
// The engine draws no part of its own over the view: the window draws every part.
TObj* TQzExeLink::MovingPart() { return nullptr; }
// The wheel's step: the engine's wheel setting decides between zooming, turning pages and nothing.
void TQzExeLink::ZoomAtPoint(bool zoomIn, std::int32_t x, std::int32_t y) {
    engine_.ZoomAtPoint(zoomIn, x, y, false);
}
bool TQzExeLink::PresentStrokeNow() { return engine_.PresentStrokeNow(); }
bool TQzExeLink::ShowsConnectors() {
    // A shape grid step other than 0 is enough by itself. Otherwise the grid has to be on and also
    // set to show hidden things; GridShowsHidden alone changes nothing while GridOn is false.
    return engine_.ShapeGridStep() != 0 || (engine_.GridOn && engine_.GridShowsHidden);
}

// In the pointer calls the coordinates, buttons and part go on as they came, and the engine's yes
// or no goes back unchanged, so the caller decides what follows from it.
bool TQzExeLink::PointerDown(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) {
    return engine_.PointerDown(x, y, buttons, part);
}
bool TQzExeLink::PointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* part) {
    return engine_.PointerMove(x, y, buttons, part);
}
void TQzExeLink::PointerHover(std::int32_t x, std::int32_t y, TObj* part, std::int16_t zone) {
    engine_.PointerHover(x, y, part, zone);
}
bool TQzExeLink::PointerUp(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj* shown) {
    return engine_.PointerUp(x, y, buttons, shown);
}

void TQzExeLink::SetPenSample(std::int32_t pressure, double x, double y) {
    // A negative pressure is the sign for "no pen"; 0 still counts as a pen that is present.
    // Callers without a pen have to pass a negative value, or the sample of an earlier pen event
    // stays in force.
    stylus_.Present = pressure >= 0;
    stylus_.Pressure = pressure;
    // Only the part within the pixel is kept, from 0 up to but not including 1: 12.75 gives 0.75.
    // Because floor rounds down and not towards zero, -0.25 also gives 0.75 and never a negative
    // offset.
    stylus_.SubPixelX = x - std::floor(x);
    stylus_.SubPixelY = y - std::floor(y);
}

// Keeps the position with its fraction, which the whole-number coordinates of PointerDown,
// PointerMove and PointerUp cannot carry.
void TQzExeLink::SetPointerPosition(double x, double y) {
    engine_.PointerX = x;
    engine_.PointerY = y;
}
std::int32_t TQzExeLink::ActiveTool() { return engine_.ActiveTool; }
bool TQzExeLink::ArrowDragTurnsPage() { return engine_.ArrowDragTurnsPage; }
std::int32_t TQzExeLink::DragState() { return engine_.DragState; }
void TQzExeLink::SetDragState(std::int32_t state) { engine_.DragState = state; }
bool TQzExeLink::EraseAllArmed() { return engine_.EraseAllArmed; }
void TQzExeLink::SetEraseAllArmed(bool on) { engine_.EraseAllArmed = on; }
bool TQzExeLink::IsOnToolButton(std::int32_t x, std::int32_t y) {
    // The engine's own button lookup is not public: its shown buttons' rectangles are.
    if (!engine_.ButtonsShown) return false;
    // The count is capped at ButtonPositions, so a larger ButtonCount cannot lead the loop past
    // that many entries. Each button has two rectangles, and a hit in either one counts.
    for (std::int32_t i = 0; i < engine_.ButtonCount && i < TQzExeDM::ButtonPositions; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (engine_.ButtonRects[n].Contains(x, y) || engine_.ButtonRects2[n].Contains(x, y)) return true;
    }
    return false;
}
// The open keypad counts too: a press on it types, also where it lies over a part that takes
// presses itself.
bool TQzExeLink::IsOnMiniPanel(std::int32_t x, std::int32_t y) { return engine_.IsOnMiniPanel(x, y); }
// Kind 0 stands for a closed panel; any other kind counts as shown.
bool TQzExeLink::MiniPanelShown() { return engine_.MiniPanelKind != 0; }
std::int32_t TQzExeLink::MiniPanelHot() { return engine_.MiniPanelHot; }
bool TQzExeLink::StrokeFirstMove() { return engine_.StrokeFirstMove; }
// The engine closes it: the board shows again where the panel lay.
void TQzExeLink::CloseMiniPanel() { engine_.CloseMiniPanel(); }
void TQzExeLink::EndPageDrag(bool settle) { engine_.EndPageDrag(settle); }
void TQzExeLink::ClearPageAtPress() { engine_.ClearPageAtPress(); }
void TQzExeLink::SwapLayerIfDrawing() { engine_.SwapLayerIfDrawing(); }
void TQzExeLink::PopupMiniPanel(TObj* part, std::int32_t x, std::int32_t y) {
    engine_.PopupMiniPanel(part, x, y);
}
std::int32_t TQzExeLink::MiniPanelKind() { return engine_.MiniPanelKind; }
void TQzExeLink::MiniPanelPoint(std::int32_t& x, std::int32_t& y) {
    x = engine_.MiniPanelX;
    y = engine_.MiniPanelY;
}
void TQzExeLink::ShowMiniPanel(std::int32_t kind, std::int32_t x, std::int32_t y) {
    engine_.ShowMiniPanel(kind, x, y);
}
bool TQzExeLink::PopupMenuBlocked() { return (engine_.UiFlags & 0x10) != 0; }
void TQzExeLink::ClearMenuPart() { engine_.MenuPart = nullptr; }
std::string TQzExeLink::HintText() { return engine_.HintText; }
// Tells the caller whether there was a zoom to undo: false means that the view was whole already
// and the engine was not touched.
bool TQzExeLink::ResetZoom() {
    if (!engine_.IsZoomed()) return false;
    engine_.ResetZoom();
    return true;
}
bool TQzExeLink::IsZoomed() { return engine_.IsZoomed(); }
void TQzExeLink::RestoreStoredZoom() {
    // The stored zoom is a fraction, so it needs the size of the view image to become a rectangle.
    // Without an image, or when StoredZoomRect gives no rectangle, the view stays as it is.
    if (!engine_.ViewImage) return;
    if (const std::optional<IntRect> rect =
            StoredZoomRect(engine_.ZoomFraction, engine_.ViewImage->Width, engine_.ViewImage->Height))
        engine_.ApplyViewRect(*rect, nullptr);
}
// Changes the stored settings only; the window itself is not resized here.
void TQzExeLink::SetWindowSize(std::int32_t width, std::int32_t height) {
    engine_.Settings.BoardSizeW = width;
    engine_.Settings.BoardSizeH = height;
}
void TQzExeLink::ClearWindowRect() { engine_.Settings.WindowRect = {}; }
void TQzExeLink::UseSettingsFile(const std::string& path) { engine_.Settings.SettingsPath = path; }
void TQzExeLink::TakeBoardOptions(std::uint32_t word1, std::int32_t hintLevel) {
    // A first word of 0 means that the board brings no options of its own: the current settings
    // are applied to the board instead, and hintLevel is ignored.
    if (word1 == 0) {
        engine_.ApplySettingsToBoard();
        return;
    }
    TBoardSettings& settings = engine_.Settings;
    settings.HideRunErrors = (word1 >> 30) & 1u;
    // Bit 31 is stored the other way round from bit 30: set means that calculation errors show.
    // For word1 = 0x40000000, bit 30 makes HideRunErrors true, the clear bit 31 makes
    // HideCalcErrors true, and the clear bit 24 makes UsePassword false.
    settings.HideCalcErrors = !((word1 >> 31) & 1u);
    settings.UsePassword = (word1 >> 24) & 1u;
    settings.HintLevel = hintLevel;
}
std::int32_t TQzExeLink::ActivePenKind() { return engine_.CurrentPenKind(); }
bool TQzExeLink::KeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) {
    return engine_.KeyDown(key, shift, level, part);
}
bool TQzExeLink::KeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) {
    return engine_.KeyUp(key, shift, level, part);
}
void TQzExeLink::SelectToolForPenEnd(bool eraserEnd) { engine_.SelectToolForPenEnd(eraserEnd); }
void TQzExeLink::SelectToolForPressure(bool on) { engine_.SelectToolForPressure(on); }
TStylusOptions TQzExeLink::StylusOptions() {
    const TBoardSettings& settings = engine_.Settings;
    // The values are matched to the fields of TStylusOptions by position, so their order here has
    // to follow the order of its declaration.
    return {settings.UseStylus, settings.PenByPressure, settings.PinchZoom};
}
// Both movement marks are set at once, whatever distance the pointer really covered.
void TQzExeLink::MarkGestureMoved() { engine_.MovedBeyondTap = engine_.MovedBeyondDrag = true; }
void TQzExeLink::SettlePageDrag(bool keep) { engine_.SettlePageDrag(keep); }
void TQzExeLink::NextPageOrAppend() { engine_.NextPageOrAppend(); }
void TQzExeLink::UndoMItemClick() { engine_.UndoMItemClick(); }
void TQzExeLink::RedoMItemClick() { engine_.RedoMItemClick(); }
void TQzExeLink::ReleaseHeldKey() { engine_.KeyToolSwitch = false; }
bool TQzExeLink::KeyPress(std::int32_t character, std::int32_t level, TObj* part) {
    return engine_.KeyPress(character, level, part);
}

// --- the engine's road to the window ---

void TBoardWindowLinks::PostCommand(const TBoardCommand& command) {
    // A command sent while no window exists is dropped, not kept for later.
    if (!MainForRunF) return;
    // The engine names a part and either another part or a number; the queue holds two
    // pointer-sized words, the part first and the other part or the number second.
    const bool numberFirst = command.NumberFirst || (!command.Part && command.Other);
    // A number goes first when asked for, or when there is another part but no Part. Part 5 with
    // Value 7 gives (part, 7); Value 7 with only Other gives (7, other); NumberFirst with Value 7
    // and no Other gives (7, 0), and Part is then not sent at all.
    const std::intptr_t first =
        numberFirst ? static_cast<std::intptr_t>(command.Value) : PartArgument(command.Part);
    // Other wins over a number here. The 0 after a leading number keeps the same Value from being
    // sent twice.
    const std::intptr_t second = command.Other         ? PartArgument(command.Other)
                                 : command.NumberFirst ? 0
                                                       : static_cast<std::intptr_t>(command.Value);
    // The queue takes the code as one byte, so a command code has to lie within 0 to 255 to arrive
    // unchanged.
    const auto code = static_cast<std::uint8_t>(command.Code);
    if (command.Text.empty()) {
        MainForRunF->View().PostCommand(first, second, code);
    } else {
        // Text takes a queue call of its own; an empty text is the same as none and goes the plain
        // way above.
        MainForRunF->View().PostTextCommand(first, second, command.Text, code);
    }
}

// Only raises a shared flag; nothing is drawn during the call, and several requests before the
// flag is next read count as one.
void TBoardWindowLinks::RequestRepaint() { BoardUpdatePending = true; }

void TBoardWindowLinks::PresentImage(const TImg& image, const IntRect& rect) {
    if (MainForRunF) MainForRunF->Presenter().Present(image, rect);
}

// False without a window, and the image is then left untouched, so the caller still has its
// picture.
bool TBoardWindowLinks::PresentImageTaking(TImg& image, const IntRect& rect) {
    return MainForRunF && MainForRunF->Presenter().PresentTaking(image, rect);
}

// Null while no window exists, so the result has to be tested before anything is drawn into it.
TImg* TBoardWindowLinks::FrameTarget(const IntRect& rect) {
    return MainForRunF ? MainForRunF->Presenter().FrameTarget(rect) : nullptr;
}

void TBoardWindowLinks::PresentDrawnFrame(const IntRect& rect) {
    if (MainForRunF) MainForRunF->Presenter().PresentDrawnFrame(rect);
}

bool TBoardWindowLinks::ShowsBoard() {
    // In overlay mode the overlay window shows what the hidden main window draws.
    return MainForRunF && (MainForRunF->isVisible() || MainForRunF->OverlayModeOn()) &&
           !MainForRunF->isMinimized();
}

// Only marks the caption as out of date; its text is not built in this call.
void TBoardWindowLinks::MarkBoardChanged() {
    if (MainForRunF) MainForRunF->View().CaptionDirty = true;
}

// The caption shows the board's state: it is built again.
void TBoardWindowLinks::MarkBoardEdited() { MarkBoardChanged(); }

std::int32_t TBoardWindowLinks::WindowMode() {
    // The mode the window was last switched to: over the desktop the board's window is out of
    // sight under the overlay, yet the board is full screen.
    return MainForRunF ? MainForRunF->WindowMode() : 0;
}

IntRect TBoardWindowLinks::UsableClientRect() {
    if (!MainForRunF) return {};
    // A framed window can use its whole client area. A borderless one may reach under a task bar,
    // so it gets the monitor's work area instead, in client coordinates.
    if (!Borderless()) return {0, 0, MainForRunF->width(), MainForRunF->height()};
    const IntRect area = MonitorWorkArea();
    if (area.IsEmpty()) return {};
    // Only the corner is mapped; width and height come from the work area. With the window at
    // screen (0, 0) and a work area from (0, 40) to (1920, 1080), the result is {0, 40, 1920,
    // 1080}.
    const QPoint topLeft = MainForRunF->mapFromGlobal(QPoint(area.left, area.top));
    return {topLeft.x(), topLeft.y(), topLeft.x() + (area.right - area.left),
            topLeft.y() + (area.bottom - area.top)};
}

TBoardViewTransform TBoardWindowLinks::ViewTransform() {
    TBoardViewTransform t;
    t.OriginX = ViewOriginX;
    t.OriginY = ViewOriginY;
    t.ScaleX = ViewScaleX;
    t.ScaleY = ViewScaleY;
    return t;
}

void TBoardWindowLinks::DrawDisplayItems(TImg& image, const IntRect& rect) {
    if (!MainForRunF) return;
    // The image is described in board pixels for the length of the loop, so that parts can draw at
    // their board positions.
    TBoardView& view = MainForRunF->View();
    // The tool parts go above the layer; the image lies in window pixels, the items in board ones.
    const IntRect kept = image.PlaceRect;
    image.PlaceRect = {kept.left + ViewOriginX, kept.top + ViewOriginY, kept.right + ViewOriginX,
                       kept.bottom + ViewOriginY};
    // The area to draw is moved by the same origin as the image: with origin (100, 50), the window
    // rectangle {10, 10, 60, 60} becomes {110, 60, 160, 110}. Both have to move together or the
    // parts land in the wrong place.
    const IntRect board{rect.left + ViewOriginX, rect.top + ViewOriginY, rect.right + ViewOriginX,
                        rect.bottom + ViewOriginY};
    for (TDisplayItem* item : view.ToolPartItems) {
        // Items without a part and items wholly outside the area are skipped. The rest are drawn
        // in list order, so a later one covers an earlier one.
        if (!item->Part || Intersect(item->Bounds, board).IsEmpty()) continue;
        item->Part->Draw(image, board, item->Transform, view.ShownPart, ViewScaleX, ViewScaleY);
    }
    // The caller's image goes on in window pixels, so its own rectangle has to come back after the
    // loop.
    image.PlaceRect = kept;
}

TStylusState TBoardWindowLinks::Stylus() {
    if (!MainForRunF) return {};
    // The view knows its engine only by the general link interface. The cast finds out whether it
    // is this kind of link; any other kind yields an empty pen state.
    if (auto* link = dynamic_cast<TQzExeLink*>(&MainForRunF->View().Engine())) return link->Stylus();
    return {};
}

// Gives the last position the pointer router noted, not where the cursor is at this moment;
// TypingPoint asks the system instead.
void TBoardWindowLinks::PointerClientPoint(std::int32_t& x, std::int32_t& y) {
    x = MainForRunF ? MainForRunF->Pointer().LastPointerX : 0;
    y = MainForRunF ? MainForRunF->Pointer().LastPointerY : 0;
}

void TBoardWindowLinks::TypingPoint(std::int32_t& x, std::int32_t& y) {
    x = y = 0;
    if (!MainForRunF) return;
    const QPoint global = QCursor::pos();
    const QWidget* under = QApplication::widgetAt(global);
    // The cursor's place counts only while a widget of this same top-level window lies under it.
    // Over another window or the bare desktop the middle is used: (400, 300) for a window of 800
    // by 600.
    if (under && under->window() == MainForRunF->window()) {
        const QPoint client = MainForRunF->mapFromGlobal(global);
        x = client.x();
        y = client.y();
        return;
    }
    x = MainForRunF->width() / 2;
    y = MainForRunF->height() / 2;
}

std::uint32_t TBoardWindowLinks::HeldModifiers() {
    // Asks the system for the keys held right now, where keyboardModifiers() would tell the state
    // as of the last event Qt handled.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return (held & Qt::ShiftModifier ? KeyShift : 0u) | (held & Qt::AltModifier ? KeyAlt : 0u) |
           (held & Qt::ControlModifier ? KeyCtrl : 0u);
}

std::int32_t TBoardWindowLinks::LastPressTime() {
    // The router's 0 means that no press was noted yet; the engine gets -1 for it, and also when
    // there is no window. LastPointerMoveTime does the same.
    return MainForRunF && MainForRunF->Pointer().PressTime != 0 ? MainForRunF->Pointer().PressTime : -1;
}

std::int32_t TBoardWindowLinks::LastPointerMoveTime() {
    return MainForRunF && MainForRunF->Pointer().MoveTime != 0 ? MainForRunF->Pointer().MoveTime : -1;
}

bool TBoardWindowLinks::MouseButtonHeld() {
    return MainForRunF && MainForRunF->Pointer().PressedButtons != 0;
}

std::int32_t TBoardWindowLinks::LastReleaseTime() {
    // Here a mark of its own, not a time of 0, tells whether there was a release.
    return MainForRunF && MainForRunF->Pointer().ReleasedMark ? MainForRunF->Pointer().ReleaseTime : -1;
}

bool TBoardWindowLinks::MovedSincePress() { return MainForRunF && MainForRunF->Pointer().DragMoved; }

void TBoardWindowLinks::RaiseLayerEditFlag() {
    if (MainForRunF) MainForRunF->Pointer().TakeBackOnRelease = true;
}

void TBoardWindowLinks::ClearButtonSet() {
    // Empties the router's whole button set, so MouseButtonHeld answers false from here on until
    // the router notes buttons again.
    if (MainForRunF) MainForRunF->Pointer().PressedButtons = 0;
}

// The part the current pointer contact drags in the run.
TObj* TBoardWindowLinks::DraggedPart() { return SimMainUnits().CurrentContactPart(); }

void TBoardWindowLinks::RepeatPointerMove() {
    if (MainForRunF) MainForRunF->ReplayPointerMove();
}

void TBoardWindowLinks::TakeFocus() {
    // A hidden window is left alone, as is one that is already active, so that the focus within it
    // does not jump.
    if (!MainForRunF || !MainForRunF->isVisible() || MainForRunF->isActiveWindow()) return;
    MainForRunF->activateWindow();
    MainForRunF->setFocus();
}

TObj* TBoardWindowLinks::HitTestParts(std::int32_t x, std::int32_t y, std::int32_t& zone) {
    zone = 0;
    if (!MainForRunF) return nullptr;
    // The search writes a 16-bit zone while the engine expects 32 bits, hence the local variable.
    // The tallisk:: prefix is needed because the member of the same name would hide the free
    // function.
    std::int16_t z = 0;
    TObj* part = tallisk::HitTestParts(MainForRunF->View().Display, MainForRunF->Pointer().HitContext(),
                                       x + ViewOriginX, y + ViewOriginY, z, nullptr, false);
    zone = z;
    return part;
}

TFrameLook TBoardWindowLinks::GridFrameLook(std::int32_t index) {
    // An index outside the style table, or a missing engine, gets the look of the default
    // services. The other two tables are read with the same index, so they have to be as long as
    // StyleColour.
    if (!QzExeDM || index < 0 || index >= static_cast<std::int32_t>(QzExeDM->StyleColour.size()))
        return TSelectionFrameServicesNone().GridFrameLook(index);
    const auto i = static_cast<std::size_t>(index);
    return {QzExeDM->StyleColour[i], QzExeDM->StyleColour2[i], QzExeDM->StyleAlpha[i]};
}

bool TBoardWindowLinks::OverlayMode() { return MainForRunF && MainForRunF->OverlayModeOn(); }

std::uint32_t TBoardWindowLinks::OverlayKey() { return MainForRunF ? MainForRunF->OverlayKeys().InputKey : 0; }

void TBoardWindowLinks::ToggleFullScreen() {
    if (MainForRunF) MainForRunF->ToggleFullScreen();
}

bool TBoardWindowLinks::IsOverFocusPart(std::int32_t x, std::int32_t y) {
    return MainForRunF &&
           tallisk::IsOverFocusPart(MainForRunF->View().Display, SimMainServices().FocusPart(), x, y);
}

bool TBoardWindowLinks::OpenMenuShown() { return MainForRunF && MainForRunF->View().OpenMenuShown; }

void TBoardWindowLinks::ClearDisplayFlags() {
    if (MainForRunF) MainForRunF->View().RebuildDisplayList();
}

void TBoardWindowLinks::SetErrorDisplay(bool hideRunErrors, bool hideCalcErrors) {
    TRunShared& run = RunShared();
    run.HideExecErrMessages = hideRunErrors;
    // The run keeps this setting as "show" and the caller passes "hide", so it is turned round;
    // the run error setting above is "hide" on both sides.
    run.ShowCalcErrors = !hideCalcErrors;
}

IntRect TBoardWindowLinks::MonitorWorkArea() {
    const QScreen* screen = MainForRunF ? MainForRunF->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect area = screen->availableGeometry();
    // The edges are built from width and height because QRect::right() and bottom() name the last
    // pixel inside. For a 1920 pixel wide area at 0, right() would be 1919, while IntRect needs
    // 1920.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

bool TBoardWindowLinks::CommandLineChoseBoardOrSettings() {
    return MainForRunF && MainForRunF->CommandLineNamedBoardOrSettings();
}

bool TBoardWindowLinks::InputEnabled() {
    // An open modal dialog blocks input too, even while the window itself is still enabled.
    return MainForRunF && MainForRunF->isEnabled() && !QApplication::activeModalWidget();
}

bool TBoardWindowLinks::Borderless() {
    return MainForRunF && (MainForRunF->windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace tallisk
