// The main window's slow housekeeping, run by the run engine's loop every 200 ms or so, and what
// the window system tells the window: monitors changed, the window moved or was resized, the
// session ends.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "mainwindow/HintWindow.h"
#include "mainwindow/InputGuard.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Ui.h"
#include "run/SimMain.h"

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
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); });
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
    MonitorByIndex(-1, &monitor, &work);
    return work.translated(-monitor.topLeft());
}

void TMainForRunF::KeepWindowRect() {
    // The framed window's bounds are what the board tools keep for the next framed start.
    if (!BoardRunning || !DrawingToolsOn || !QzExeDM || isMinimized() || isMaximized() || isFullScreen() ||
        !Bordered())
        return;
    const QRect bounds = frameGeometry();
    if (bounds.width() > 0) QzExeDM->Settings.WindowRect = ToIntRect(bounds);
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
    if (!Bordered() && !isMinimized()) {
        MakeTopmost();
        activateWindow();
    } else {
        BringToFront();
    }
}

void TMainForRunF::MouseCheckTimerTimer() {
    if (!BoardRunning || g_inMouseCheck) return;
    g_inMouseCheck = true;
    GuardInput(
        "MouseCheckTimer",
        [this] {
            if (monitorsChanged_ && !QGuiApplication::screens().isEmpty()) {
                monitorsChanged_ = false;
                // The tablets are found anew on the new screens: nothing of the old source holds.
                stylus_.ResetInputSource();
            }
            if (view_.CaptionDirty) RebuildCaption();
            if (DrawingToolsOn && QzExeDM) {
                const QRect area = BoardAreaRect();
                if (area != keptBoardArea_) {
                    QzExeDM->LayoutToolButtons();
                    keptBoardArea_ = area;
                    view_.FormResize(width(), height());
                }
                QzExeDM->UpdateButtonVisibility();
            }
            if (pointer_.WindowDrag) {
                std::int32_t x = 0, y = 0;
                CursorPoint(x, y);
                pointer_.FormMouseMove(TPointerSender::None, ssLeft, x, y);
            }
            // Over the overlay's see-through pixels the pointer sends no moves: the hint follows it here.
            if (OverlayModeOn() && HintWindowF) HintWindowF->FollowPointer(QCursor::pos());
        },
        [this] { ResetInputState(); });
    g_inMouseCheck = false;
}

}  // namespace tallisk
