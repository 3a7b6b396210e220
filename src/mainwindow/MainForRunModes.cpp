#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/OverlayWindow.h"
#include "mainwindow/PageSnapshots.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/Launch.h"
#include "platform/WindowControl.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// At most this many monitors are counted.
constexpr std::int32_t kMostMonitors = 31;
// The board's stored page-animation modes: round again after the last page, or stay on it.
constexpr std::uint8_t kAnimWrap = 1;
constexpr std::uint8_t kAnimStayOnLastPage = 3;

TQzExeDM* ToolsEngine() { return DrawingToolsOn ? QzExeDM : nullptr; }

QRect FromIntRect(const IntRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}
IntRect ToIntRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

void TMainForRunF::ChangeWindowFlags(Qt::WindowFlags flags) {
    if (flags == windowFlags()) return;
    // The toolkit's own road hides the window for the change.
    if (QWindow* native = windowHandle()) {
        overrideWindowFlags(flags);
        native->setFlags(flags);
        // The toolkit tells the window system its own stay-on-top flag with every change.
        if (keptOnTop_) TellKeptOnTop();
    } else {
        setWindowFlags(flags);
    }
}

void TMainForRunF::TellKeptOnTop() {
    if (!windowHandle()) return;
    // What the toolkit asked of the window system comes first.
    QGuiApplication::sync();
    platform::CurrentWindowControl().KeepAbove(static_cast<platform::WindowId>(winId()), keptOnTop_);
}

void TMainForRunF::showEvent(QShowEvent* event) {
    // Not on the screen yet: the state goes into the window's showing.
    if (keptOnTop_) TellKeptOnTop();
    QWidget::showEvent(event);
}

void TMainForRunF::KeepOnTop(bool onTop) {
    if (onTop != keptOnTop_) {
        keptOnTop_ = onTop;
        TellKeptOnTop();
    }
    if (!isVisible()) return;
    if (onTop)
        MakeTopmost();
    else
        raise();
}

std::int32_t TMainForRunF::GetMonitorByIndex(std::int32_t index, QRect* monitor, QRect* work) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto count = static_cast<std::int32_t>(std::min<qsizetype>(screens.size(), kMostMonitors));
    if (index < 0) index = WindowMonitorIndex();
    if (index >= 0 && index < count) {
        const QScreen* s = screens[index];
        if (monitor) *monitor = s->geometry();
        if (work) *work = s->availableGeometry();
    }
    return count;
}

std::int32_t TMainForRunF::WindowMonitorIndex() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto count = static_cast<std::int32_t>(std::min<qsizetype>(screens.size(), kMostMonitors));
    if (count <= 1) return 0;
    if (const TQzExeDM* engine = ToolsEngine()) {
        const std::int32_t chosen = engine->Settings.Monitor - 1;
        if (chosen >= 0 && chosen < count) return chosen;
    }
    std::vector<QRect> monitors;
    for (std::int32_t i = 0; i < count; ++i) monitors.push_back(screens[i]->geometry());
    return MonitorIndexForRect(monitors, frameGeometry());
}

QRect TMainForRunF::DefaultWindowBounds() {
    QRect work;
    GetMonitorByIndex(WindowMonitorIndex(), nullptr, &work);
    if (work.isEmpty()) work = QRect(0, 0, 1024, 768);
    const QSize frame = frameGeometry().size() - geometry().size();
    TQzExeDM* engine = ToolsEngine();
    QRect bounds =
        engine && !engine->Settings.WindowRect.IsEmpty() ? FromIntRect(engine->Settings.WindowRect) : QRect();
    // Kept bounds whose title bar is off the work area are as good as none.
    if (!bounds.isEmpty() &&
        !QRect(bounds.topLeft(), QSize(bounds.width(), std::max(frame.height(), 1))).intersects(work))
        bounds = QRect();
    if (bounds.isEmpty()) {
        const TObj* board = BoardRoot();
        const QSize client = FramedBoardSize(board ? QSize(board->Width, board->Height) : size(),
                                             DrawingToolsOn != 0, frame, work.size());
        const QSize outer = client + frame;
        bounds = QRect(work.left() + (work.width() - outer.width()) / 2,
                       work.top() + (work.height() - outer.height()) / 2, outer.width(), outer.height());
    }
    if (engine) engine->Settings.WindowRect = ToIntRect(bounds);
    return bounds;
}

void TMainForRunF::PlaceFrame(const QRect& outer) {
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull()) frame = keptFrame_;
    if (frameGeometry() == outer) return;
    move(outer.topLeft());
    resize(outer.size() - frame);
}

void TMainForRunF::SetWindowMode(std::int32_t mode) {
    const TObj* shownBoard = BoardRoot();
    const std::int32_t kind = shownBoard ? shownBoard->GetPageKind(shownBoard->CurPage) : kPageNormal;
    QRect monitor, work;
    GetMonitorByIndex(WindowMonitorIndex(), &monitor, &work);
    const std::int32_t previous = windowMode_;
    TQzExeDM* engine = ToolsEngine();
    if (mode == kWindowFramed || mode == kWindowOnTop || mode == kWindowPlacedAnew) {
        // A linked program shown behind the borderless board goes out of sight with the overlay.
        if (!Bordered() && link_.LinkMode == 1) link_.ShowLinkedApp(false);
        SetOverlayMode(false);
        const IntRect kept = engine ? engine->Settings.WindowRect : IntRect{};
        // The window manager may have told the toolkit the full screen is over while the window
        // still covers the monitor: the mode asked for last decides.
        if (isFullScreen() || isMaximized() || previous == kWindowFullScreen) showNormal();
        // The frame comes back on the shown window: hiding it for the change would have a window
        // manager let go of the window and take it anew, and what it restores on the way out of
        // full screen could then land after the framed bounds placed below.  Shown, it takes the
        // requests in the order they were made.
        ChangeWindowFlag(Qt::FramelessWindowHint, false);
        if (engine) engine->Settings.WindowRect = kept;
        QRect bounds;
        if (mode != kWindowPlacedAnew) {
            bounds = DefaultWindowBounds();
            if (!bounds.intersects(work) || !work.contains(bounds.adjusted(21, 21, -21, -21)))
                mode = kWindowPlacedAnew;
        }
        if (mode == kWindowPlacedAnew) {
            // A fresh placement; asked again with nothing moved since, the window goes back.
            if (engine) engine->Settings.WindowRect = {};
            const QRect fresh = DefaultWindowBounds();
            if (frameGeometry() != fresh) {
                alternateBounds_ = engine && !kept.IsEmpty() ? FromIntRect(kept) : frameGeometry();
                PlaceFrame(fresh);
            } else if (!alternateBounds_.isEmpty()) {
                PlaceFrame(alternateBounds_);
                if (engine) engine->Settings.WindowRect = ToIntRect(alternateBounds_);
            }
            mode = kWindowFramed;
        } else {
            PlaceFrame(bounds);
        }
        show();
    } else if (mode == kWindowFullScreen) {
        MinimizeOtherInstances();
        // Without a border first: the framed bounds kept for the way back are not the monitor's.
        ChangeWindowFlag(Qt::FramelessWindowHint, true);
        if (QScreen* s = QGuiApplication::screens().value(WindowMonitorIndex())) {
            if (windowHandle()) windowHandle()->setScreen(s);
            setGeometry(monitor);
        }
        showFullScreen();
        if (previous != kWindowFullScreen) {
            if (engine) engine->ResetZoom();
            // Full screen is where a page shows the screen or the linked program behind it.
            if (kind == kPageTransparent) SetOverlayMode(true);
            if (kind == kPageLinkedProgram && link_.LinkMode == 1 && SetOverlayMode(true))
                link_.ShowLinkedApp(true);
        }
    } else {
        return;
    }
    windowMode_ = mode;
    if (engine) {
        engine->BuildToolButtonImages();
        engine->LayoutToolButtons();
    }
    // A borderless board over a see-through page stays over the programs it shows.
    KeepOnTop((!Bordered() && kind == kPageTransparent) || mode == kWindowOnTop);
    if (view_.ShownPart) TObj::SetDirtyFlags(*view_.ShownPart, view_.ShownPart->DirtyFlags | DirtyAll);
}

void TMainForRunF::StartSlideShow() {
    TQzExeDM* engine = ToolsEngine();
    TObj* root = BoardRoot();
    const std::int32_t options = engine ? engine->Settings.SlideShowOptions : 0;
    const std::int32_t interval = options & 0xFFFF;
    const bool fullScreen = (options & 0x10000) == 0;
    if (slideShow_) EndSlideShow();
    slideShow_ = true;
    slideShowBar_ = engine ? engine->BarDisplay : 0;
    slideShowTimes_.clear();
    if (interval > 1 && root) {
        for (std::int32_t page = 0; page < root->PageCount(); ++page) {
            slideShowTimes_.push_back({root->GetPageId(page), root->GetPageTime(page)});
            root->SetPageTime(page, (interval - 1) * 500);
        }
    }
    // Nothing stays open over the show: a file dialog and every other window close.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top != overlayWindow_.get() && top->isVisible()) top->close();
    if (engine) engine->SetTool(ToolArrow);
    if (fullScreen) {
        SetWindowMode(kWindowFullScreen);
        // The buttons stay hidden during the show.
        if (engine && engine->BarDisplay != 1) engine->BarDisplay += 0x100;
    }
    if (interval != 0 && root && SimMainF) {
        SimMainF->StopGotoPage(*root);
        if (root->Settings.AnimRunning()) {
            SimMainF->StopAnimation(*root, nullptr);
        } else {
            // A paused run plays on; a board that stops at its last page goes round instead.
            if (SimMainF->Paused) SimMainF->TogglePause();
            SimMainF->DeactivateObjectTree(root);
            SimMainF->ActivateObjectTree(root);
            if (root->Settings.AnimModeCode() == kAnimStayOnLastPage) {
                root->Settings.AnimModeCode() = kAnimWrap;
                ChangeHub().NotifyObjInfoChanged(*root, nullptr);
            }
            SimMainF->StartAnimation(*root, -1, -1, nullptr);
        }
    }
    if (engine) engine->RefreshPageNumberButton();
}

void TMainForRunF::EndSlideShow() {
    if (!slideShow_) return;
    slideShow_ = false;
    TQzExeDM* engine = ToolsEngine();
    TObj* root = BoardRoot();
    if (root) {
        for (const TPageTime& kept : slideShowTimes_)
            if (const std::int32_t page = root->FindPageById(kept.PageId); page >= 0)
                root->SetPageTime(page, kept.Ms);
    }
    slideShowTimes_.clear();
    if (engine) {
        engine->BarDisplay = slideShowBar_;
        if (slideShowBar_ != 1) engine->ShowToolButtons(true, true);
    }
    if (root && SimMainF) {
        SimMainF->StopGotoPage(*root);
        if (root->Settings.AnimRunning()) SimMainF->StopAnimation(*root, nullptr);
    }
    SetWindowMode(kWindowFramed);
    if (engine) engine->RefreshPageNumberButton();
}

void TMainForRunF::TakeHintLevel(std::int32_t level) {
    const auto bits = static_cast<std::uint32_t>(level & 15) << 20;
    options_.HintLevel = level;
    options_.Word2 = (options_.Word2 & ~(0xFu << 20)) | bits;
    if (QzExeDM) QzExeDM->Settings.HintLevel = level;
    if (TObj* root = BoardRoot(); root && root->PFile) {
        TPFileHeader& header = root->PFile->Header;
        header.SetSaveOptions((header.SaveOptions() & ~(0xFu << 20)) | bits);
    }
}

void TMainForRunF::ShowHelp() {
    if (!DrawingToolsOn && !view_.OpenMenuShown) return;
    // A board running as a program of its own has no help: the command dialog's help button says so.
    if (StandaloneProgramMode) {
        MainDialog().HelpBtnClick();
        return;
    }
    const std::string path = platform::ProgramFolder() + "/Tallisk_Help.html";
    if (!platform::FileExists(path)) {
        ShowErrorBox("Helpﾌｧｲﾙ " + path + " がないため、Helpを起動出来ません。");
        return;
    }
    platform::OpenWithDefaultApplication(path);
}

}  // namespace tallisk
