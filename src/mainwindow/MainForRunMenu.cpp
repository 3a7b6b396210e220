// The run-time menu's items on the main window: frame, translucency, pause, volume, speed, zoom,
// version and quit.
#include <QMenu>

#include "board/BoardKeys.h"
#include "board/BoardWindow.h"
#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "mainwindow/BoardEngineLink.h"
#include "mainwindow/MainForRun.h"

namespace tallisk {

// Read afresh each time the menu opens. Volume and speed come from the same key cells that
// RebuildCaption puts in the caption.
TRunTimeMenuState TMainForRunF::RunTimeMenuState() {
    TRunTimeMenuState state;
    state.FullScreen = isFullScreen();
    state.Paused = RunPause().RunPaused();
    state.Bordered = Bordered();
    state.Translucent = translucent_;
    state.Volume = keys_.VolumeCell;
    state.Speed = keys_.SpeedCell;
    return state;
}

// The point is in window coordinates. The menu runs its own event loop until it closes; dismissing
// it yields null and nothing happens. An action's data has to hold the number of its TRunTimeItem,
// since that alone decides what is run.
void TMainForRunF::ShowRunTimeMenu(std::int32_t x, std::int32_t y) {
    QMenu menu(this);
    BuildRunTimeMenu(menu, RunTimeMenuState());
    const QAction* chosen = menu.exec(mapToGlobal(QPoint(x, y)));
    if (chosen) RunTimeMenuItemClick(static_cast<TRunTimeItem>(chosen->data().toInt()));
}

void TMainForRunF::RunTimeMenuItemClick(TRunTimeItem item) {
    switch (item) {
        case TRunTimeItem::FullScreen:
            ToggleFullScreen();
            break;
        case TRunTimeItem::Border:
            BorderItemClick();
            break;
        case TRunTimeItem::Translucent:
            TranslucentItemClick();
            break;
        case TRunTimeItem::Pause:
            TogglePause();
            break;
        // Volume and speed step as Ctrl + the arrow keys do.
        case TRunTimeItem::SoundUp:
            keys_.StepVolumeAndSpeedKeys(VkUp, 0);
            break;
        case TRunTimeItem::SoundDown:
            keys_.StepVolumeAndSpeedKeys(VkDown, 0);
            break;
        case TRunTimeItem::SpeedDown:
            keys_.StepVolumeAndSpeedKeys(VkLeft, 0);
            break;
        case TRunTimeItem::SpeedUp:
            keys_.StepVolumeAndSpeedKeys(VkRight, 0);
            break;
        case TRunTimeItem::Zoom100:
        case TRunTimeItem::ZoomUp:
        case TRunTimeItem::ZoomDown: {
            std::int32_t x = 0, y = 0;
            CursorPoint(x, y);
            if (item == TRunTimeItem::Zoom100)
                view_.Engine().ResetZoom();
            else
                view_.Engine().ZoomAtPoint(item == TRunTimeItem::ZoomUp, x, y);
            break;
        }
        case TRunTimeItem::Version:
            ShowInfoBox("QzPlayer 13.2.8\nTallisk");
            break;
        case TRunTimeItem::Exit:
            close();
            // Goes through the window's close event, which can still refuse.
            break;
    }
}

void TMainForRunF::SetTranslucent(bool on) {
    translucent_ = on;
    // Opacity runs from 0 to 1 while the alpha runs to 255: an alpha of 204 would give 0.8.
    setWindowOpacity(on ? kTranslucentAlpha / 255.0 : 1.0);
}

// Only the low four bits of Word1 choose the frame: 0x21 leaves 1, a fixed size, while 0x12 leaves
// 2, a resizable window.
void TMainForRunF::SetFramedStyle(QSize client) {
    // A board whose first option word asks for a dialog frame keeps its size; others can be resized.
    const bool dialogFrame = (options_.Word1 & 15u) == 1;
    ChangeWindowFlag(Qt::FramelessWindowHint, false);
    if (dialogFrame) {
        setFixedSize(client);
    } else {
        // A fixed size sets both limits, so both are lifted first; otherwise resize would be held
        // to the old size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(client);
    }
    show();
}

// Full screen and overlay end before the opacity flips, and size() is read after that, so the
// monitor's size isn't carried over. The window ends up framed whether translucency went on or
// off.
void TMainForRunF::TranslucentItemClick() {
    if (isFullScreen()) SetWindowMode(kWindowFramed);
    BoardWindowModes().SetOverlayMode(false);
    SetTranslucent(!translucent_);
    SetFramedStyle(size());
}

// A translucent window is first made opaque and framed, and the branches then choose by the state
// that leaves.
void TMainForRunF::BorderItemClick() {
    if (translucent_) TranslucentItemClick();
    const QSize client = size();
    if (Bordered() && !isFullScreen()) {
        hide();
        ChangeWindowFlag(Qt::FramelessWindowHint, true);
        // size() excludes the frame, so the board's area stays the same without it.
        resize(client);
        show();
    } else if (isFullScreen()) {
        SetWindowMode(kWindowFramed);
        BoardWindowModes().SetOverlayMode(false);
    } else {
        SetTranslucent(false);
        BoardWindowModes().SetOverlayMode(false);
        SetFramedStyle(client);
    }
}

}  // namespace tallisk
