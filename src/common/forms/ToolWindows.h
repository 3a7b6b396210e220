#pragma once
// Windows of the forms layer placed through the shared dialog placement, and tool windows that
// keep above the board.
#include <QMargins>
#include <QWidget>

#include "common/Placement.h"

namespace tallisk {

// Any window seen by the dialog placement: its frame's size, moved by its frame's corner.  A window
// never shown has no frame yet, and the window system would put its client area where its frame
// should go (the title bar above the screen at the work area's top): until the frame is known it
// counts with the main window's frame.
class TPlacedWidget final : public PlacedDialog {
public:
    explicit TPlacedWidget(QWidget& window);
    int Width() const override;
    int Height() const override;
    void SetPosition(int left, int top) override;

private:
    QWidget& window_;
    QMargins frame_;  // what the frame adds that the window does not know yet
};

// Makes the main window the tool window's transient parent, so that the window manager keeps it
// above the board, a full-screen or topmost board too, when the board is clicked.  Call before the
// window shows; nothing happens without a main window.
void KeepAboveMainWindow(QWidget& toolWindow);

// Puts a window into the topmost band or takes it out.  A shown window changes in place: changing
// the widget's own window flags would re-create its window, and hiding it ends a dialog's modal run.
void KeepInTopmostBand(QWidget& window, bool onTop);

// Keeps a tool window's size between its minimum size and the primary monitor's work area, as the
// shared adjustment of a move or resize says; call from the window's resize handler.  (Its
// stacking half has no place here: the window system restacks without asking, and the transient
// parent keeps the window above the board instead.)
void AdjustToolWindowSize(QWidget& window);

// Centres the window in the work area of the main window's monitor.
void CentreInWorkArea(QWidget& window);

// The corner of the main window's monitor where a window that reports as it runs opens: the lower
// right, 8 pixels inside the work area.
void PlaceInLowerRightCorner(QWidget& window);

}  // namespace tallisk
