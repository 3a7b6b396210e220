// The overlay window: the board as a translucent window over the desktop that lets the pointer
// through where nothing is drawn, and the picture of the desktop captured behind it.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "dialogs/Progress.h"
#include "editors/AnimEdit.h"
#include "editors/FindObj.h"
#include "editors/HintEdit.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/OverlayWindow.h"
#include "mainwindow/PageSnapshots.h"
#include "parts/Obj.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/WindowControl.h"
#include "run/forms/PrintF.h"

namespace tallisk {

namespace {

constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

IntRect ToIntRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

platform::ShapeRect ToShape(const IntRect& r) {
    return {r.left, r.top, static_cast<std::int32_t>(r.Width()), static_cast<std::int32_t>(r.Height())};
}

// Translucent windows show the desktop behind them only where a compositing manager runs.
bool CompositedDesktop() {
    return QGuiApplication::platformName() == "xcb" && platform::CurrentWindowControl().CompositorRunning();
}

TQzExeDM* ToolsEngine() { return DrawingToolsOn ? QzExeDM : nullptr; }

// Windows moved or redrawn before a capture: the requests reach the window system, and the
// compositing manager gets the time to show the screen without them.
void LetScreenSettle() {
    QGuiApplication::sync();
    platform::CurrentClock().SleepMs(50);
}

}  // namespace

bool TMainForRunF::SetOverlayMode(bool on) {
    view_.OverlayMode = OverlayModeOn();
    if (on == view_.OverlayMode) return true;
    if (!on) {
        overlayWindow_.reset();
        overlayPicture_.reset();
        captureImage_.reset();
        captureBitmap_ = {};
        view_.OverlayMode = false;
        if (TQzExeDM* engine = ToolsEngine()) engine->OverlayFlag = false;
        if (BoardRoot()) {
            show();
            view_.RebuildDisplayList();
        }
        return true;
    }
    if (!CompositedDesktop()) {
        ShowWarningBox(
            "透明ｳｨﾝﾄﾞｳの作成に失敗しました。\r透明ｳｨﾝﾄﾞｳは、画面を合成するｺﾝﾎﾟｼﾞｯﾄ ﾏﾈｰｼﾞｬ"
            "が動いている時だけ使えます。");
        return false;
    }
    const QScreen* s = screen();
    overlayKeys_ = OverlayKeysForDepth(s ? s->depth() : 24);
    QRect monitor;
    GetMonitorByIndex(WindowMonitorIndex(), &monitor, nullptr);
    if (monitor.isEmpty()) monitor = geometry();
    // The board covers the screen: the editing windows beside it go out of sight.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() &&
            (dynamic_cast<TAnimEditF*>(top) || dynamic_cast<THintEditF*>(top) ||
             dynamic_cast<TFindObjF*>(top) || dynamic_cast<TPrintF*>(top) || dynamic_cast<THintWinF*>(top)))
            top->hide();
    MinimizeOtherInstances();
    // The main window keeps the monitor's bounds under the overlay, out of sight: its pictures go
    // into the overlay, and the overlay hands it every pointer event at the same coordinates.
    ChangeWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(monitor);
    // Hidden at once, the window would keep its earlier size in the window system, which then
    // tells the toolkit so: the native window takes the monitor's bounds too.
    if (windowHandle()) windowHandle()->setGeometry(monitor);
    hide();
    view_.FormResize(monitor.width(), monitor.height());
    overlayPicture_ = std::make_unique<TImg>(IntRect{0, 0, monitor.width(), monitor.height()});
    if (!overlayPicture_->HasBuffer()) {
        overlayPicture_.reset();
        show();
        return false;
    }
    overlayWindow_ = std::make_unique<TOverlayWindow>(*this, *overlayPicture_);
    overlayWindow_->setToolTip(toolTip());
    overlayWindow_->setGeometry(monitor);
    overlayWindow_->show();
    overlayInput_ = true;
    platform::CurrentWindowControl().TakeInputEverywhere(
        static_cast<platform::WindowId>(overlayWindow_->winId()));
    view_.OverlayMode = true;
    windowMode_ = kWindowFullScreen;
    keptBoardArea_ = BoardAreaRect();
    captureBand_ = -1;
    lastCaptureTime_ = MsOfDay();
    if (TQzExeDM* engine = ToolsEngine()) {
        engine->OverlayFlag = true;
        SetOverlayInput(engine->ActiveTool != ToolArrow);
        engine->SelectTool(ToolArrow);
        engine->ResetZoom();
    } else {
        // Without drawing tools the board's own colour 0x101010 is what lets the desktop through.
        SetOverlayInput(false);
    }
    view_.RebuildDisplayList();
    if (TQzExeDM* engine = ToolsEngine())
        engine->InvalidateBoardRect({0, 0, monitor.width(), monitor.height()});
    return true;
}

QRect TMainForRunF::OverlayRegion() {
    const QRect client(0, 0, width(), height());
    const TObj* root = BoardRoot();
    const bool transparent = root && root->GetPageKind(root->CurPage) == kPageTransparent;
    return (transparent ? keptBoardArea_ : client).intersected(client);
}

void TMainForRunF::SetOverlayInput(bool on) {
    if (on == overlayInput_) return;
    overlayInput_ = on;
    if (!overlayPicture_) return;
    const IntRect changed =
        SetOverlayInputPixels(*overlayPicture_, ToIntRect(OverlayRegion()), on, overlayKeys_.InputKey);
    overlayWindow_->ShowRect(changed);
    const auto window = static_cast<platform::WindowId>(overlayWindow_->winId());
    if (on)
        platform::CurrentWindowControl().TakeInputEverywhere(window);
    else
        FollowInputShape({0, 0, overlayPicture_->Width, overlayPicture_->Height});
    // Letting the pointer through hands it to the linked program.
    if (!on && link_.LinkMode == 1) {
        const platform::WindowId linked = link_.FindLinkedAppWindow(false);
        if (linked) platform::CurrentDesktopWindows().BringToFront(linked);
    }
}

void TMainForRunF::FollowInputShape(const IntRect& rect) {
    if (!overlayPicture_ || overlayInput_ || rect.IsEmpty()) return;
    std::vector<platform::ShapeRect> shapes;
    for (const IntRect& r : OverlayInputRects(*overlayPicture_, rect, overlayKeys_.InputKey))
        shapes.push_back(ToShape(r));
    platform::CurrentWindowControl().SetInputWithin(static_cast<platform::WindowId>(overlayWindow_->winId()),
                                                    ToShape(rect), shapes);
}

void TMainForRunF::PresentOverlayRect(const IntRect& rect) {
    const TImg& backing = view_.Backing();
    TOverlayPresent how;
    how.Empty = overlayInput_ ? overlayKeys_.InputKey : 0;
    // Where the screen behind shows through, even the board's opaque pixels let a little of it show.
    const bool behind =
        shownPageKind_ == kPageTransparent || (shownPageKind_ == kPageLinkedProgram && link_.LinkMode >= 1);
    how.AlphaCap = behind && RemovePageSnapshots(-1, false) == 0 ? 240 : 255;
    how.Region = Intersect(ToIntRect(OverlayRegion()), rect);
    how.Keyed = !DrawingToolsOn;
    const IntRect changed = PresentIntoOverlay(*overlayPicture_, backing,
                                               {0, 0, backing.Width, backing.Height}, how, overlayKeys_);
    if (changed.IsEmpty()) return;
    overlayWindow_->ShowRect(changed);
    FollowInputShape(changed);
}

void TMainForRunF::CompositeOverlay(TImg& image, std::int32_t column, std::int32_t row, bool keepAlpha) {
    if (!overlayPicture_ || !overlayWindow_->isVisible()) return;
    tallisk::CompositeOverlay(*overlayPicture_, image, column, row, keepAlpha, overlayKeys_.InputKey);
}

bool TMainForRunF::CaptureBehindOverlay(std::int32_t band, bool park) {
    const std::int32_t w = std::max(width(), 1), h = std::max(height(), 1);
    if (!desktopImage_ || desktopImage_->Width != w || desktopImage_->Height != h) {
        desktopImage_ = std::make_unique<TImg>(IntRect{0, 0, w, h});
        desktopImage_->Fill(kOpaqueWhite);
    }
    if (!overlayPicture_ || !overlayWindow_) return false;
    if (view_.Engine().IsZoomed() && band != -1) return false;
    const TBandRows rows = CaptureBandRows(std::min(h, overlayPicture_->Height), band);
    if (rows.Count <= 0) return false;
    const QPoint origin = overlayWindow_->geometry().topLeft();
    // The program's own windows over the board would end up in the desktop picture.
    std::vector<QPointer<QWidget>> moved;
    if (park) {
        const QRect bounds = overlayWindow_->geometry();
        moved = MoveFormsAside(&bounds);
        if (!moved.empty()) LetScreenSettle();
    }
    const bool grabbed = platform::CurrentWindowControl().GrabScreen(
        origin.x(), origin.y() + rows.First, std::min(w, overlayPicture_->Width), rows.Count, captureBitmap_);
    MoveFormsBack(moved);
    if (!grabbed) return false;
    // Made empty: the band's pixels are about to fill it.
    if (!captureImage_) captureImage_ = std::make_unique<TImg>(IntRect{});
    captureImage_->AssignBitmap(captureBitmap_, true);
    CompositeOverlay(*captureImage_, 0, rows.First, true);
    return TakeChangedDesktopPixels(*desktopImage_, *captureImage_, rows.First, park);
}

std::vector<QPointer<QWidget>> TMainForRunF::MoveFormsAside(const QRect* area) {
    std::vector<QPointer<QWidget>> moved;
    const IntRect screenArea = area ? ToIntRect(*area) : IntRect{};
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == this || top == overlayWindow_.get() || !top->isVisible() || top->isMinimized()) continue;
        if (!FormInCaptureWay(ToIntRect(top->frameGeometry()), area ? &screenArea : nullptr)) continue;
        top->move(top->pos() - QPoint(kParkShift, 0));
        moved.emplace_back(top);
    }
    return moved;
}

void TMainForRunF::MoveFormsBack(std::vector<QPointer<QWidget>>& forms) {
    // Moving changes no stacking: the page list and the other windows come back above the overlay.
    for (const QPointer<QWidget>& form : forms)
        if (form && FormParked(form->pos().x())) form->move(form->pos() + QPoint(kParkShift, 0));
    forms.clear();
}

void TMainForRunF::ParkForms(const IntRect* area, bool force) {
    if (!overlayPicture_ || !overlayWindow_) return;
    const bool fewColours = overlayKeys_.InputKey != OverlayKeysForDepth(32).InputKey;
    force = force || fewColours;
    const QPoint origin = overlayWindow_->geometry().topLeft();
    std::vector<QPointer<QWidget>> moved;
    if (area) {
        const QRect screenArea(area->left + origin.x(), area->top + origin.y(),
                               static_cast<int>(area->Width()), static_cast<int>(area->Height()));
        moved = MoveFormsAside(&screenArea);
    } else {
        moved = MoveFormsAside(nullptr);
    }
    bool settle = !moved.empty() || fewColours;
    parkedForms_.insert(parkedForms_.end(), moved.begin(), moved.end());
    if (force) {
        const IntRect whole{0, 0, overlayPicture_->Width, overlayPicture_->Height};
        const IntRect changed =
            ClearOverlayForCapture(*overlayPicture_, area ? *area : whole, overlayKeys_.InputKey);
        if (!changed.IsEmpty()) {
            overlayWindow_->repaint(QRect(changed.left, changed.top, static_cast<int>(changed.Width()),
                                          static_cast<int>(changed.Height())));
            settle = true;
        }
    }
    if (settle) LetScreenSettle();
}

void TMainForRunF::UnparkForms(const IntRect* area, bool force) {
    if (!overlayPicture_ || !overlayWindow_) return;
    MoveFormsBack(parkedForms_);
    const bool fewColours = overlayKeys_.InputKey != OverlayKeysForDepth(32).InputKey;
    // The board's picture is still in the backing image: the overlay takes it back from there.
    if (force || fewColours)
        PresentOverlayRect(area ? *area : IntRect{0, 0, overlayPicture_->Width, overlayPicture_->Height});
}

bool TMainForRunF::GrabBehindView(const IntRect& view, TImg& image) {
    if (QGuiApplication::platformName() != "xcb" || view.IsEmpty()) return false;
    if (view_.Engine().IsZoomed()) {
        // The screen is not what the zoomed view shows: the desktop picture, zoomed as the view is.
        if (desktopImage_ && IsDesktopPageShown(-1))
            SampleDesktopThroughZoom(image, *desktopImage_, view_.Engine().ViewRect(), width(), height(),
                                     view.left, view.top);
        else
            image.Fill(0);
        return true;
    }
    const QPoint origin = overlayWindow_ ? overlayWindow_->geometry().topLeft() + QPoint(view.left, view.top)
                                         : mapToGlobal(QPoint(view.left, view.top));
    ParkForms(&view, false);
    platform::Bitmap bitmap;
    const bool grabbed = platform::CurrentWindowControl().GrabScreen(
        origin.x(), origin.y(), static_cast<std::int32_t>(view.Width()),
        static_cast<std::int32_t>(view.Height()), bitmap);
    if (grabbed) {
        image.AssignBitmap(bitmap, true);
        CompositeOverlay(image, view.left, view.top, false);
    }
    UnparkForms(&view, false);
    return grabbed;
}

void TMainForRunF::CaptureBehindOverlayStep() {
    if (!overlayPicture_) return;
    const TQzExeDM* engine = ToolsEngine();
    const std::int32_t interval = (engine ? engine->Settings.NetSendBackInterval : 500) / 8;
    const std::int32_t now = MsOfDay();
    if (now - lastCaptureTime_ < interval && now >= lastCaptureTime_) return;
    lastCaptureTime_ = now;
    if (QGuiApplication::mouseButtons() != Qt::NoButton || QApplication::activeModalWidget()) return;
    if (captureBand_ < 0) {
        if (RemovePageSnapshots(-1, false) != 0) {
            captureBand_ = -2;
            return;
        }
        CaptureBehindOverlay(-1, false);
        captureBand_ = 0;
        return;
    }
    CaptureBehindOverlay(captureBand_, false);
    captureBand_ = (captureBand_ + 1) % 8;
}

void TMainForRunF::NudgePointer() {
    const QPoint at = QCursor::pos();
    QCursor::setPos(at + QPoint(1, 0));
    QCursor::setPos(at);
}

}  // namespace tallisk
