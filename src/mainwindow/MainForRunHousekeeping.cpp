// The main window's slow housekeeping, run by the run engine's loop every 200 ms or so, and what
// the window system tells the window: monitors changed, the window moved or was resized, the
// session ends.
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/FileExec.h"
#include "mainwindow/HintWindow.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/MouseCheckRules.h"
#include "mainwindow/OverlayPixels.h"
#include "mainwindow/OverlayWindow.h"
#include "mainwindow/PageSnapshots.h"
#include "mainwindow/PointerState.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/DesktopWindows.h"
#include "platform/ScreenCapture.h"
#include "platform/Ui.h"
#include "platform/WindowControl.h"
#include "platform/qt/QtTermination.h"
#include "run/SimMain.h"
#include "run/TouchData.h"

namespace tallisk {

namespace {

// The step never runs inside itself (a message box in a step pumps messages).
bool g_inMouseCheck = false;

IntRect ToIntRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

void TMainForRunF::WatchTheSystem() {
    const auto changed = [this] { monitorsChanged_ = true; };
    const auto watchScreen = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [changed, watchScreen](QScreen* screen) {
        watchScreen(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            AppActivate();
        else
            AppDeactivate();
    });
    // Asked to end from outside (the session's save request, SIGTERM or SIGHUP as a desktop that
    // logs out or a shutdown sends them): nobody is there to answer, so a changed board is kept
    // where it cannot be lost and the program ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndOnRequest(); });
    platform::WatchTerminationRequests(this, [this] { EndOnRequest(); });
}

void TMainForRunF::AppDeactivate() {
    AppActive = false;
    // A window parked for a screen capture, or one that keeps the focus itself, stays active for
    // the run.
    if (!BoardRunning || link_.LinkMode == -1 || FormParked(pos().x()) ||
        QApplication::activeWindow() == this)
        return;
    DeactivatedWhileRunning = true;
    if (SimMainF) SimMainF->SetAppActive(false);
}

void TMainForRunF::AppActivate() {
    AppActive = true;
    if (link_.LinkMode == -1) link_.LinkMode = 0;
    if (FormParked(pos().x())) return;
    if (BoardRunning && SimMainF) SimMainF->SetAppActive(true);
}

void TMainForRunF::AppMinimize() {
    AppMinimized = true;
    if (link_.LinkMode == 1) link_.ShowLinkedApp(false);
}

void TMainForRunF::AppRestore() {
    AppMinimized = false;
    if (BoardRoot() && shownPageKind_ == kPageLinkedProgram && !Bordered() && link_.LinkMode == 1)
        link_.ShowLinkedApp(true);
    MinimizeOtherInstances();
    if (!Bordered()) {
        QRect monitor;
        GetMonitorByIndex(WindowMonitorIndex(), &monitor, nullptr);
        if (!monitor.isEmpty()) setGeometry(monitor);
    }
}

void TMainForRunF::EndSession() {
    view_.Closing = true;
    if (SimMainF) {
        if (SimMainF->SimMainLoopTimer) SimMainF->SimMainLoopTimer->SetEnabled(false);
        SimMainF->RequestStop();
        SimMainF->ResetRun(false, false);
        SimMainF->EngineRunning = false;
    }
    BoardRunning = 0;
}

QRect TMainForRunF::BoardAreaRect() {
    if (Bordered()) return QRect(0, 0, width(), height());
    QRect monitor, work;
    GetMonitorByIndex(-1, &monitor, &work);
    return work.translated(-monitor.topLeft());
}

void TMainForRunF::KeepWindowRect() {
    // The framed window's bounds are what the board tools keep for the next framed start.
    if (!BoardRunning || !DrawingToolsOn || !QzExeDM || isMinimized() || isMaximized() || isFullScreen() ||
        !Bordered())
        return;
    const QRect bounds = frameGeometry();
    if (bounds.width() > 0) QzExeDM->Settings.WindowRect = ToIntRect(bounds);
    keptFrame_ = bounds.size() - size();
}

void TMainForRunF::moveEvent(QMoveEvent* event) {
    KeepWindowRect();
    QWidget::moveEvent(event);
}

void TMainForRunF::MakeTopmost() {
    if (!isEnabled() || QApplication::activeModalWidget()) return;
    raise();
}

void TMainForRunF::ReclaimForeground() {
    // Only a borderless board takes the screen back: a bordered one stays where the window system
    // stacks it, below the page list it was dropped on and any window the person brought up.
    if (Bordered() || isMinimized()) return;
    MakeTopmost();
    // The overlay shows the board in place of the window, which stays out of sight under it.
    if (overlayWindow_ && isEnabled() && !QApplication::activeModalWidget()) overlayWindow_->raise();
    activateWindow();
}

void TMainForRunF::MouseCheckTimerTimer() {
    if (!BoardRunning || g_inMouseCheck) return;
    g_inMouseCheck = true;
    GuardInput(
        "MouseCheckTimer",
        [this] {
            if (monitorsChanged_ && !QGuiApplication::screens().isEmpty()) {
                monitorsChanged_ = false;
                // The tablet module is made anew for the new screens: nothing of the old source,
                // contact or pen end holds, and the tablets are found again.
                stylus_.Reset();
                ListTablets();
            }
            if (view_.CaptionDirty) RebuildCaption();
            if (DrawingToolsOn && QzExeDM) {
                const QRect area = BoardAreaRect();
                if (area != keptBoardArea_) {
                    QzExeDM->LayoutToolButtons();
                    keptBoardArea_ = area;
                    // The overlay's picture and the area it shows the board in are made anew around
                    // the resize.
                    const bool overlay = OverlayModeOn();
                    if (overlay) SetOverlayMode(false);
                    FormResize();
                    if (overlay) SetOverlayMode(true);
                }
                QzExeDM->UpdateButtonVisibility();
            }
            if (pointer_.WindowDrag) {
                std::int32_t x = 0, y = 0;
                CursorPoint(x, y);
                pointer_.FormMouseMove(TPointerSender::None, ssLeft, x, y);
            }
            // Over the overlay's see-through pixels the pointer sends no moves: the hint follows it
            // here, and once it has closed the board's hint is asked for anew.
            if (OverlayModeOn() && HintWindowF && !pointer_.Hint.empty() &&
                HintWindowF->FollowPointer(QCursor::pos())) {
                pointer_.Hint.clear();
                SetHint({});
            }
            PollClickThrough();
            ReclaimIfCovered();
        },
        [this] { ResetInputState(); });
    g_inMouseCheck = false;
}

TObj* TMainForRunF::PartAtClient(std::int32_t x, std::int32_t y, std::int16_t& zone) {
    zone = 0;
    return HitTestParts(view_.Display, pointer_.HitContext(), x + ViewOriginX, y + ViewOriginY, zone, nullptr,
                        false);
}

void TMainForRunF::MovePartToClient(TObj& part, std::int32_t x, std::int32_t y) {
    const double sx = ViewScaleX != 0 ? ViewScaleX : 1, sy = ViewScaleY != 0 ? ViewScaleY : 1;
    const double oldX = part.X, oldY = part.Y;
    part.SetX((x + ViewOriginX) / sx);
    part.SetY(-(y + ViewOriginY) / sy);
    part.SetXFrom(nullptr, &oldX);
    part.SetYFrom(nullptr, &oldY);
}

void TMainForRunF::PollClickThrough() {
    if (!DrawingToolsOn || !QzExeDM || RuntimeOnlyBoard || !OverlayModeOn() || overlayInput_ || ViewZoomed) {
        // The board takes the pointer again (or shows no overlay): a press followed so far is over.
        polledPress_.Held = false;
        return;
    }
    TBoardEngineLink& engine = view_.Engine();
    std::int32_t x = 0, y = 0;
    CursorPoint(x, y);
    // Off the drawn pixels the window sees no move that would close the mini panel.
    if (engine.MiniPanelShown() && !engine.IsOnMiniPanel(x, y)) engine.CloseMiniPanel();
    TPolledPress& press = polledPress_;
    // A press the window itself got goes down the pointer road instead.
    if (pointer_.PressedButtons) press.Held = false;
    std::int16_t zone = 0;
    if (platform::CurrentScreenCapture().Pointer().Buttons & 1) {
        if (!pointer_.PressedButtons && !press.Held) {
            press = {};
            press.Held = true;
            press.X = x;
            press.Y = y;
            press.OnPart = PartAtClient(x, y, zone) != nullptr;
        }
        if (!press.Held) return;
        if (ReachesDragThreshold(x - press.X, y - press.Y)) press.Moved = true;
        // A part dragged out that came back over the selected part and goes off it again over
        // see-through pixels, where the drag hears no moves: the polled pointer tells the drag.
        if (press.Moved && pointer_.DragOutBackOver && pointer_.DragOutOver(x, y)) QDrag::cancel();
        TObj* focus = SimMainServices().FocusPart();
        if (!focus) return;
        TTearOffSight sight;
        sight.UnderIsFocus = PartAtClient(x, y, zone) == focus;
        sight.Zone = zone;
        sight.PressedOnPart = press.OnPart;
        sight.CopyOnBoard = press.TornOff && BoardRoot() && BoardRoot()->ContainsPart(press.TornOff);
        TTearOffAct act = TTearOffAct::None;
        press.Phase = NextTearOffPhase(press.Phase, sight, act);
        if (act == TTearOffAct::TearOff) {
            TObj& copy = QzExeDM->TearOffCopy(*focus);
            if (SimMainF) SimMainF->GetCurrentContact().DragPart = &copy;
            MovePartToClient(copy, x, y);
            press.TornOff = &copy;
        } else if (act == TTearOffAct::FollowPointer) {
            MovePartToClient(*press.TornOff, x, y);
        }
        return;
    }
    if (!press.Held) return;
    press.Held = false;
    if (!press.Moved || SimMainServices().FocusPart()) return;
    if (TObj* under = PartAtClient(x, y, zone)) SimMainServices().SelectRunObject(under);
}

void TMainForRunF::KeepForegroundAfterCommands(bool requested) {
    // A minimised board stays minimised: it is taken back only where it shows.
    if (Bordered() || isMinimized() || !BoardRoot()) return;
    const platform::WindowId active = platform::CurrentDesktopWindows().ActiveWindow();
    if (active && (requested || !OwnWindow(active))) ReclaimForeground();
}

bool TMainForRunF::OwnWindow(platform::WindowId window) {
    return QWidget::find(static_cast<WId>(window)) ||
           platform::CurrentWindowControl().WindowProcess(window) == QCoreApplication::applicationPid();
}

void TMainForRunF::ReclaimIfCovered() {
    if (Bordered() || isMinimized() || !BoardRoot()) return;
    platform::DesktopWindows& desktop = platform::CurrentDesktopWindows();
    const platform::WindowId active = desktop.ActiveWindow();
    // Our own windows never cover the board, nor does the folder window a launch keeps in front.
    if (!active || active == ProgramFolderWindow().Remembered() || OwnWindow(active)) return;
    const std::vector<platform::StackedWindow> stack = desktop.StackedWindows();
    const QWidget& shown = overlayWindow_ ? static_cast<QWidget&>(*overlayWindow_) : *this;
    const QPoint origin = shown.mapToGlobal(QPoint(0, 0));
    TCoverSight sight;
    sight.Bounds = {origin.x(), origin.y(), origin.x() + shown.width(), origin.y() + shown.height()};
    if (DrawingToolsOn && QzExeDM) {
        sight.ButtonsShown = QzExeDM->ButtonsShown;
        sight.FirstButton =
            QzExeDM->ButtonRects[0].IsEmpty() ? QzExeDM->ButtonRects2[0] : QzExeDM->ButtonRects[0];
    }
    sight.Overlay = overlayPicture_.get();
    for (const platform::StackedWindow& w : stack)
        if (w.Id == active) sight.Front = {w.Bounds.left, w.Bounds.top, w.Bounds.right, w.Bounds.bottom};
    std::int32_t x = 0, y = 0;
    if (!CoverTestPoint(sight, x, y)) return;
    const platform::WindowId at = WindowAtPoint(stack, x, y);
    if (at == 0 || QWidget::find(static_cast<WId>(at))) return;
    ReclaimForeground();
}

}  // namespace tallisk
