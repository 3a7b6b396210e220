#pragma once
// The overlay window: a frameless translucent window over a whole monitor that shows the board's
// premultiplied overlay picture, so that the desktop shows through wherever the board draws
// nothing.  It never takes the keyboard focus; pointer and pen events go on to the main window,
// which lies under it at the same bounds.
#include <QWidget>

#include "imaging/Image.h"

namespace tallisk {

class TOverlayWindow final : public QWidget {
public:
    // `target` gets every pointer event; `picture` is what the window shows (0xAARRGGBB
    // premultiplied, window pixels) and must outlive the window.
    TOverlayWindow(QWidget& target, const TImg& picture);

    // The picture changed within the rectangle (window pixels).
    void ShowRect(const IntRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget& target_;
    const TImg& picture_;
};

}  // namespace tallisk
