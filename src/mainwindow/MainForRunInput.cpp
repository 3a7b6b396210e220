// The main window's input from the window system: mouse, pen and wheel down the pointer road,
// keys down the key routing, and the hosts those roads ask of the window.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/QtKeys.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

std::uint32_t ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    std::uint32_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button) {
    switch (qtButton) {
        case Qt::LeftButton:
            button = mbLeft;
            return true;
        case Qt::RightButton:
            button = mbRight;
            return true;
        case Qt::MiddleButton:
            button = mbMiddle;
            return true;
        default:
            return false;
    }
}

// The part answers a click itself: a mouse mode of its own or toward its parent, or click handlers.
bool TakesClicks(TObj& part) {
    return part.GetEffectiveMouseMode() != 0 ||
           std::any_of(part.Referrers.begin(), part.Referrers.end(),
                       [](const auto& r) { return r.Event == TSimMainF::ClickEvent; });
}

// The text lies on a part that answers the press itself, such as a push button's label: a quick
// second press is that part's second press, not a wish to edit the text.
bool OnPartTakingPresses(TObj& part, const TObj* shown) {
    for (TObj* up = part.Parent; up && up != shown; up = up->Parent)
        if (TakesClicks(*up) || (up->Kind == KindTable && TableHasInputEnabled(*up))) return true;
    return false;
}

}  // namespace

void TMainForRunF::RoutePointer(TRoute route, TPointerSender sender, TMouseButton button, std::uint32_t shift,
                                const QPointF& point, std::int32_t pressure) {
    view_.Engine().SetPenSample(pressure, point.x(), point.y());
    const auto x = static_cast<std::int32_t>(std::floor(point.x()));
    const auto y = static_cast<std::int32_t>(std::floor(point.y()));
    switch (route) {
        case TRoute::Down:
            // The segments that follow go straight to the window: its pixel format is asked now.
            if (!overlayPicture_) windowPixels_.Prepare(internalWinId());
            pointer_.FormMouseDown(sender, button, shift, x, y);
            break;
        case TRoute::Move:
            pointer_.FormMouseMove(sender, shift, x, y);
            break;
        case TRoute::Up:
            pointer_.FormMouseUp(sender, button, shift, x, y);
            return;
    }
    // The pen's newest segment goes to the screen from this event, not a run tick later.
    strokeAtOnce_ = true;
    view_.PresentStrokeNow();
    strokeAtOnce_ = false;
}

void TMainForRunF::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    stylus_.MouseDown(button == mbLeft);
    RoutePointer(TRoute::Down, TPointerSender::Window, button, ShiftOf(event->modifiers(), event->buttons()),
                 event->position(), -1);
}

void TMainForRunF::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    const std::uint32_t shift = ShiftOf(event->modifiers(), event->buttons());
    TObj* text = nullptr;
    if (button == mbLeft) {
        TObj* part = PartAtPoint(view_.Display, std::floor(event->position().x()) + ViewOriginX,
                                 std::floor(event->position().y()) + ViewOriginY, true);
        if (part && part->Kind == KindText && !OnPartTakingPresses(*part, view_.ShownPart)) text = part;
    }
    // In edit mode a double click on a text part only opens its editor.  In run mode (the arrow,
    // or a board without drawing tools) the second press is the running board's own, so that a
    // text part that takes clicks gets both; the editor opens on a text part that takes none.
    const bool runMode = !(DrawingToolsOn && !RuntimeOnlyBoard) || view_.Engine().ActiveTool() == kToolArrow;
    if (text && !runMode) {
        EditTextPart(*text);
        return;
    }
    RoutePointer(TRoute::Down, TPointerSender::Window, button, button == mbLeft ? shift | ssDouble : shift,
                 event->position(), -1);
    if (text && !TakesClicks(*text)) EditTextPart(*text);
}

void TMainForRunF::EditTextPart(TObj& part) {
    const IntRect r = part.GetTransformedBounds(view_.ShownPart, ViewScaleX, ViewScaleY, nullptr);
    const QPoint corner = mapToGlobal(QPoint(r.left - ViewOriginX, r.top - ViewOriginY));
    WindowEditors().EditTextPart(part, IntRect{corner.x(), corner.y(), corner.x() + (r.right - r.left),
                                               corner.y() + (r.bottom - r.top)});
}

void TMainForRunF::mouseMoveEvent(QMouseEvent* event) {
    RoutePointer(TRoute::Move, TPointerSender::Window, mbLeft, ShiftOf(event->modifiers(), event->buttons()),
                 event->position(), -1);
}

void TMainForRunF::mouseReleaseEvent(QMouseEvent* event) {
    if (QWidget::mouseGrabber() == this && event->buttons() == Qt::NoButton) releaseMouse();
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    stylus_.MouseUp(button == mbLeft, event->buttons() != Qt::NoButton);
    if (button == mbRight && OpenMenuRightClick(event->position(), event->modifiers() & Qt::ShiftModifier)) {
        ResetInputState();
        return;
    }
    RoutePointer(TRoute::Up, TPointerSender::Window, button, ShiftOf(event->modifiers(), event->buttons()),
                 event->position(), -1);
}

void TMainForRunF::tabletEvent(QTabletEvent* event) {
    TRoute route = TRoute::Move;
    switch (event->type()) {
        case QEvent::TabletPress:
            route = TRoute::Down;
            break;
        case QEvent::TabletMove:
            break;
        case QEvent::TabletRelease:
            route = TRoute::Up;
            break;
        default:
            return;
    }
    // Barrel buttons arrive as the right and middle buttons; the tip as the left.
    TMouseButton button = mbLeft;
    if (!ButtonOf(event->button(), button)) button = mbLeft;
    // Accepting keeps Qt from sending the same stroke again as mouse events; a sample the tablet
    // module leaves to the mouse road is not accepted.
    event->setAccepted(TabletInput(route, button, ShiftOf(event->modifiers(), event->buttons()), *event));
}

bool TMainForRunF::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            TouchEvent(touch, ShiftOf(touch->modifiers(), Qt::NoButton));
            return true;
        }
        default:
            return QWidget::event(event);
    }
}

void TMainForRunF::wheelEvent(QWheelEvent* event) {
    const QPointF p = event->position();
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    pointer_.FormMouseWheel(delta > 0, ShiftOf(event->modifiers(), event->buttons()),
                            static_cast<std::int32_t>(std::floor(p.x())),
                            static_cast<std::int32_t>(std::floor(p.y())));
    event->accept();
}

void TMainForRunF::leaveEvent(QEvent* /*event*/) {
    // Pens and fingers off the window lift where they were.
    if (BoardRunning) contacts_.ReleaseAll();
    pointer_.FormMouseLeave();
}

// --- hosts ---

void TMainForRunF::ShowBackingRect(const IntRect& rect) {
    if (overlayPicture_) {
        PresentOverlayRect(rect);
        return;
    }
    const QRect r(rect.left, rect.top, static_cast<int>(rect.Width()), static_cast<int>(rect.Height()));
    // A stroke's segment goes to the window system now; the rest waits for the next paint.
    if (strokeAtOnce_) {
        if (!PresentDirectly(r)) repaint(r);
    } else {
        update(r);
    }
}

namespace {
constexpr std::int64_t kDirectPresentPixels = 256 * 256;
}  // namespace

bool TMainForRunF::PresentDirectly(const QRect& rect) {
    const TImg& backing = view_.Backing();
    const QRect r = rect.intersected(QRect(0, 0, backing.Width, backing.Height));
    if (r.isEmpty() || !backing.HasBuffer() || !isVisible() || !internalWinId()) return false;
    // The backing image is in the window's own pixels only when the toolkit does not scale it.
    if (devicePixelRatio() != 1) return false;
    // The pixels travel in the request itself: a large rectangle goes faster through the toolkit's
    // shared memory.
    if (static_cast<std::int64_t>(r.width()) * r.height() > kDirectPresentPixels) return false;
    // Child widgets are painted over the board by the toolkit: where one is, the toolkit paints.
    for (QObject* object : children()) {
        const auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible() && child->geometry().intersects(r))
            return false;
    }
    if (!windowPixels_.Put(internalWinId(), backing.Row(r.top()) + r.left(), backing.Width, r.left(), r.top(),
                           r.width(), r.height()))
        return false;
    shownDirectly_ |= r;
    if (!catchUpTimer_) {
        catchUpTimer_ = new QTimer(this);
        catchUpTimer_->setSingleShot(true);
        catchUpTimer_->setInterval(16);
        connect(catchUpTimer_, &QTimer::timeout, this, [this] {
            update(shownDirectly_);
            shownDirectly_ = QRect();
        });
    }
    if (!catchUpTimer_->isActive()) catchUpTimer_->start();
    return true;
}

void TMainForRunF::ReplayPointerMove() {
    const QPoint p = mapFromGlobal(QCursor::pos());
    pointer_.FormMouseMove(TPointerSender::Window, pointer_.LastShiftState, p.x(), p.y());
}

void TMainForRunF::SetMouseCapture(bool /*on*/) {
    // Qt grabs the pointer for the widget from the press to the release by itself.
}

void TMainForRunF::ClientToScreen(std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) {
    const QPoint p = mapToGlobal(QPoint(x, y));
    sx = p.x();
    sy = p.y();
}

bool TMainForRunF::PointerOverOtherWindow(std::int32_t x, std::int32_t y) {
    // A control of this window counts as the window; at most two steps up to it.
    QWidget* under = QApplication::widgetAt(mapToGlobal(QPoint(x, y)));
    for (int step = 0; step < 2 && under && under != this; ++step) under = under->parentWidget();
    return under != this;
}

void TMainForRunF::WindowPosition(std::int32_t& left, std::int32_t& top) {
    left = pos().x();
    top = pos().y();
}

void TMainForRunF::MoveWindow(std::int32_t left, std::int32_t top) { move(left, top); }

void TMainForRunF::SetHint(const std::string& text) {
    setToolTip(QString::fromStdString(text));
    // The overlay shows the board in this window's place, so its hint is this window's.
    if (overlayWindow_) overlayWindow_->setToolTip(toolTip());
}

void TMainForRunF::BringToFront() {
    raise();
    activateWindow();
}

// --- keys ---

void TMainForRunF::keyPressEvent(QKeyEvent* event) {
    if (view_.Closing) return;
    std::int32_t key = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (key != 0) keys_.FormKeyDown(key, KeyShiftOf(*event));
    // The typed character follows its key-down, as the window system's character message does.
    std::int32_t character = TypedCharacterOf(*event);
    if (character != 0) keys_.FormKeyPress(character);
    event->accept();
}

void TMainForRunF::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its key-down only.
    if (view_.Closing || event->isAutoRepeat()) return;
    std::int32_t key = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (key != 0) keys_.FormKeyUp(key, KeyShiftOf(*event));
    event->accept();
}

bool TMainForRunF::focusNextPrevChild(bool /*next*/) { return false; }

bool TMainForRunF::ControlHasFocus() {
    const QWidget* focus = focusWidget();
    return focus && focus != this && focus->isVisible();
}

bool TMainForRunF::EngineKeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) {
    return view_.Engine().KeyDown(key, shift, level, part);
}

bool TMainForRunF::EngineKeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) {
    return view_.Engine().KeyUp(key, shift, level, part);
}

bool TMainForRunF::EngineKeyPress(std::int32_t character, std::int32_t level, TObj* part) {
    return view_.Engine().KeyPress(character, level, part);
}

TObj* TMainForRunF::FocusPart() { return SimMainServices().FocusPart(); }

void TMainForRunF::SelectRunObject(TObj* part) { SimMainServices().SelectRunObject(part); }

void TMainForRunF::TogglePause() {
    if (SimMainF) SimMainF->TogglePause();
}

void TMainForRunF::RunKeyDown(TObj* target, std::int32_t& key, std::uint32_t shift) {
    if (SimMainF) SimMainF->RunKeyDown(target, key, shift);
}

void TMainForRunF::RunKeyUp(TObj* target, std::int32_t& key) {
    if (SimMainF) SimMainF->RunKeyUp(target, key);
}

void TMainForRunF::RunKeyPress(TObj* target, std::int32_t& character) {
    if (SimMainF) SimMainF->RunKeyPress(target, character);
}

std::int32_t TMainForRunF::RunSpeed() { return SimMainF ? SimMainF->RequestedSpeed : 100; }

void TMainForRunF::SetRunSpeed(std::int32_t percent) {
    // The run engine tells the change hub of the new speed itself.
    if (SimMainF) SimMainF->SetSpeed(percent, nullptr);
}

void TMainForRunF::SetMidiVolume(std::int32_t percent) { WindowMediaServices().SetMidiVolume(percent); }

bool TMainForRunF::RecordingArmed() { return BoardRecording().IsRecordingArmed(); }

void TMainForRunF::StartArmedRecording() { BoardRecording().StartArmedRecording(); }

}  // namespace tallisk
