#include "mainwindow/OverlayWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace tallisk {

TOverlayWindow::TOverlayWindow(QWidget& target, const TImg& picture)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::Tool),
      target_(target),
      picture_(picture) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never the active window: hints show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_TabletTracking);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tallisk"));
}

void TOverlayWindow::ShowRect(const IntRect& rect) {
    if (rect.IsEmpty()) return;
    update(QRect(rect.left, rect.top, static_cast<int>(rect.Width()), static_cast<int>(rect.Height())));
}

void TOverlayWindow::paintEvent(QPaintEvent* event) {
    if (!picture_.HasBuffer()) return;
    // The picture's words are the window's premultiplied pixels: wrapped, not converted.
    const QImage image(reinterpret_cast<const uchar*>(picture_.Row(0)), picture_.Width, picture_.Height,
                       static_cast<qsizetype>(picture_.Width) * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect rect = event->rect().intersected(QRect(0, 0, picture_.Width, picture_.Height));
    painter.drawImage(rect.topLeft(), image, rect);
}

bool TOverlayWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::Leave:
            // Both windows cover the same monitor: the positions hold for the main window as they are.
            return QCoreApplication::sendEvent(&target_, event);
        case QEvent::Close:
            // Closing the overlay is closing the board's window, which asks about saving first.
            event->ignore();
            target_.close();
            return true;
        default:
            return QWidget::event(event);
    }
}

}  // namespace tallisk
