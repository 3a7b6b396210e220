// Pen and touch samples of the window system, through the tablet module, down the pointer road or
// to the run engine's touch contacts.
#include <QInputDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <cmath>
#include <vector>

#include "mainwindow/MainForRun.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::int32_t kContactDown = TTouchData::Down, kContactMove = TTouchData::Move,
                       kContactUp = TTouchData::Up;

std::int64_t ContextOf(const QPointingDevice* device) {
    return device ? static_cast<std::int64_t>(device->systemId()) : 0;
}

}  // namespace

void TMainForRunF::ListTablets() {
    std::vector<TStylusDM::TTablet> listed;
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto type = device->type();
        if (type != QInputDevice::DeviceType::Stylus && type != QInputDevice::DeviceType::Airbrush &&
            type != QInputDevice::DeviceType::Puck)
            continue;
        const bool pressure = device->hasCapability(QInputDevice::Capability::Pressure);
        listed.push_back({static_cast<std::int64_t>(device->systemId()), device->name().toStdString(),
                          pressure ? TStylusDM::FullPressure : 0});
    }
    stylus_.EnumerateTablets(listed);
}

void TMainForRunF::SendContact(std::int32_t id, std::int32_t contactEvent, const QPointF& at) {
    contacts_.Feed(id, contactEvent, at.x(), at.y());
}

void TMainForRunF::CancelPointerDrag() {
    if (SimMainF) {
        TTouchData& mouse = SimMainF->GetCurrentContact();
        if (mouse.Pressed) mouse.RestoreDraggedObject();
    }
    pointer_.ReleaseLeftButton();
    stylus_.PenDown = false;
}

bool TMainForRunF::TabletInput(TRoute route, TMouseButton button, std::uint32_t shift,
                               const QTabletEvent& event) {
    const QPointingDevice* device = event.pointingDevice();
    const bool withPressure = device && device->capabilities().testFlag(QInputDevice::Capability::Pressure);
    const std::int32_t source = withPressure ? 0 : TStylusDM::FromNoPressure;
    const std::int64_t context = ContextOf(device);
    const auto id = static_cast<std::int32_t>(device ? device->uniqueId().numericId() : 0);
    const bool hovering = route == TRoute::Move && event.buttons() == Qt::NoButton;
    if (route == TRoute::Down) {
        stylus_.NoteContactDown(source, context, id);
    } else if (route == TRoute::Move && (hovering || stylus_.PenDown)) {
        stylus_.NoteInputSource(source, context, id);
    }
    if (!stylus_.DrivesPointer()) return false;
    if (stylus_.InputSource == TStylusDM::SourceTwoFinger) {
        if (!hovering)
            SendContact(id,
                        route == TRoute::Down ? kContactDown
                        : route == TRoute::Up ? kContactUp
                                              : kContactMove,
                        event.position());
        return true;
    }
    // Qt gives the pressure as 0..1: read it as a device value of a 16-bit axis.
    constexpr std::int64_t kAxisRange = 65535;
    const std::int32_t pressure =
        stylus_.InputSource == TStylusDM::SourcePen && !hovering
            ? TStylusDM::PressureOf(static_cast<std::int64_t>(std::lround(event.pressure() * kAxisRange)),
                                    kAxisRange)
            : -1;
    stylus_.SetCursorKind(event.pointerType() == QPointingDevice::PointerType::Eraser
                              ? TStylusDM::CursorEraser
                              : TStylusDM::CursorTip);
    stylus_.TakeSample(event.position().x(), event.position().y(), pressure);
    if (route == TRoute::Down) stylus_.PenDown = true;
    RoutePointer(route, TPointerSender::Tablet, button, shift, event.position(), pressure);
    if (route == TRoute::Up) stylus_.PenDown = false;
    return true;
}

void TMainForRunF::TouchEvent(QTouchEvent* event, std::uint32_t shift) {
    // The contact that drives the pointer takes the pointer road without pressure; every other
    // finger, and every finger in two-finger mode, is a touch contact of the run engine.
    // Accepting the event keeps Qt from synthesising mouse events from it.
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        // The window system took the touches away (its cancel names no points): every press is
        // called off and its part put back.
        if (stylus_.InputSource == TStylusDM::SourceTwoFinger)
            stylus_.EndTwoFingerMode(true);
        else
            contacts_.EndAll(true);
        if (stylus_.PenDown) CancelPointerDrag();
        return;
    }
    const std::int64_t context = ContextOf(event->pointingDevice());
    for (const QEventPoint& point : event->points()) {
        const std::int32_t id = point.id();
        const QPointF at = point.position();
        const QEventPoint::State state = point.state();
        if (state == QEventPoint::State::Stationary) continue;
        const bool down = state == QEventPoint::State::Pressed;
        const bool up = state == QEventPoint::State::Released;
        if (down) {
            stylus_.NoteContactDown(TStylusDM::FromNoPressure, context, id);
        } else if (!up && stylus_.PenDown) {
            stylus_.NoteInputSource(TStylusDM::FromNoPressure, context, id);
        }
        const bool twoFinger = stylus_.InputSource == TStylusDM::SourceTwoFinger;
        const bool driving = !twoFinger && id == stylus_.ActiveStylusId && stylus_.DrivesPointer();
        if (!driving) {
            if (down) {
                SendContact(id, kContactDown, at);
            } else if (ContactLive(id)) {
                SendContact(id, up ? kContactUp : kContactMove, at);
            }
            if (up && twoFinger && !contacts_.AnyLive()) stylus_.EndTwoFingerMode(false);
            continue;
        }
        if (!down && !stylus_.PenDown) continue;
        stylus_.TakeSample(at.x(), at.y(), -1);
        if (down) stylus_.PenDown = true;
        RoutePointer(down ? TRoute::Down
                     : up ? TRoute::Up
                          : TRoute::Move,
                     TPointerSender::Tablet, mbLeft, shift, at, -1);
        if (up) stylus_.PenDown = false;
    }
}

void TMainForRunF::BeginTwoFingerMode() {
    // The driving contact's press is called off and it goes on as a touch contact where it is.
    CancelPointerDrag();
    SendContact(stylus_.ActiveStylusId, kContactDown, QPointF(stylus_.PenX, stylus_.PenY));
    view_.Engine().MarkGestureMoved();
}

void TMainForRunF::EndTwoFingerMode(bool putBack) { contacts_.EndAll(putBack); }

}  // namespace tallisk
