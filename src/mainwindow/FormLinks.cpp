/*
 * Answers the shared helpers' questions about forms, cursors and modal dialogs with Qt widgets.
 * Forms travel as opaque handles, which WidgetOf turns back into widgets. Cursor numbers go
 * through the platform's cursor service, while the mouse capture and the open modal dialog are
 * merely remembered here for whoever asks next.
 */
#include "mainwindow/FormLinks.h"

#include <QApplication>
#include <QDialog>
#include <QVariant>
#include <QWidget>

#include "mainwindow/MainForRun.h"
#include "platform/Cursors.h"
#include "platform/qt/QtCursor.h"

namespace tallisk {
namespace {

constexpr const char* kCursorProperty = "talliskCursor";

QWidget* WidgetOf(FormHandle handle) { return static_cast<QWidget*>(handle); }

// Falls back to the arrow when the cursor service is not the Qt one, which alone can supply a
// QCursor for a number.
QCursor QtCursorOf(std::int16_t id) {
    if (auto* cursors = dynamic_cast<platform::QtCursors*>(&platform::Cursors()))
        return cursors->CursorFor(id);
    return QCursor(Qt::ArrowCursor);
}

}  // namespace

TMainWindowForms::TMainWindowForms() {
    // The standard busy cursors go into the program's cursor list beside its own.
    platform::CursorService& cursors = platform::Cursors();
    cursors.RegisterShape(crArrow, platform::CursorShape::Arrow);
    cursors.RegisterShape(crHourGlass, platform::CursorShape::Wait);
    cursors.RegisterShape(crAppStart, platform::CursorShape::Wait);
}

bool TMainWindowForms::ApplicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Converted to QWidget* first, because WidgetOf casts a handle back to exactly that type.
FormHandle TMainWindowForms::MainForm() { return static_cast<QWidget*>(MainForRunF); }

FormHandle TMainWindowForms::ActiveForm() { return QApplication::activeWindow(); }

// With no main window this answers true, whereas the minimized and stay-on-top questions answer
// false.
bool TMainWindowForms::MainFormEnabled() { return !MainForRunF || MainForRunF->isEnabled(); }

void TMainWindowForms::EnableMainForm() {
    if (!MainForRunF) return;
    MainForRunF->setEnabled(true);
    MainForRunF->update();
}

bool TMainWindowForms::MainFormMinimized() { return MainForRunF && MainForRunF->isMinimized(); }

bool TMainWindowForms::MainFormStayOnTop() { return MainForRunF && MainForRunF->KeptOnTop(); }

// Showing a window that is already visible does not bring it forward, hence the raise and the
// activation.
void TMainWindowForms::ShowForm(FormHandle form) {
    if (QWidget* widget = WidgetOf(form)) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
}

void TMainWindowForms::SetScreenCursor(std::int16_t cursor) { platform::Cursors().ShowCursor(cursor); }

void TMainWindowForms::ShowCursorNow(std::int16_t cursor) { platform::Cursors().ShowCursor(cursor); }

// The number is read from a property on the widget, since a QCursor does not tell which number it
// came from. A widget never given one reports crDefault.
std::int16_t TMainWindowForms::ControlCursor(FormHandle control) {
    const QWidget* widget = WidgetOf(control);
    if (!widget) return crDefault;
    const QVariant id = widget->property(kCursorProperty);
    return static_cast<std::int16_t>(id.isValid() ? id.toInt() : crDefault);
}

void TMainWindowForms::SetControlCursor(FormHandle control, std::int16_t cursor) {
    QWidget* widget = WidgetOf(control);
    if (!widget) return;
    widget->setProperty(kCursorProperty, static_cast<int>(cursor));
    // Unsetting lets the widget take its parent's cursor again, which setting an arrow would
    // prevent.
    if (cursor == crDefault)
        widget->unsetCursor();
    else
        widget->setCursor(QtCursorOf(cursor));
}

// The capture is the record of which control the wait belongs to.  No window-system pointer grab
// is taken: a grab that outlived its wait (or a message box shown during it) would swallow the
// user's next presses; the busy cursor over the whole program shows the wait instead.
bool TMainWindowForms::MouseCaptured() { return captured_ != nullptr; }

void TMainWindowForms::ReleaseMouseCapture() { captured_ = nullptr; }

void TMainWindowForms::SetMouseCapture(FormHandle control) { captured_ = control; }

// Answers 0 at once for a null handle or a widget that is not a QDialog.
int TMainWindowForms::ShowModal(FormHandle form) {
    if (auto* dialog = qobject_cast<QDialog*>(WidgetOf(form))) return dialog->exec();
    return 0;
}

FormHandle TMainWindowForms::OpenModalDialog() { return openModal_; }

// Only recorded: ShowModal does not set it, so the caller has to set and clear it.
void TMainWindowForms::SetOpenModalDialog(FormHandle form) { openModal_ = form; }

std::uint32_t TMainWindowForms::SystemColor(int index) { return DefaultSystemColor(index); }

}  // namespace tallisk
