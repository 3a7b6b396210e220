#pragma once
#include <cstdint>
#include <string>

namespace tallisk {

// A form or control of the forms layer, opaque to the model code; null stands for none.
using FormHandle = void*;

// Cursor ids.  The program's own cursors are registered from 1000 on.
enum StandardCursor : std::int16_t {
    crDefault = 0,
    crArrow = -1,
    crHourGlass = -2,
    crAppStart = -3,  // arrow with hourglass: busy, but a button still answers
};

// The one progress dialog: a title, one text line, a bar of 0..100 and a cancel button "中断"
// that disables itself when pressed.
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    virtual FormHandle Handle() const = 0;
    virtual FormHandle CancelButton() const = 0;
    virtual bool Visible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string LabelText() const = 0;
    virtual void SetLabelText(const std::string& text) = 0;
    virtual void RepaintLabel() = 0;
    virtual void SetBarPosition(int position) = 0;
    virtual void RepaintBar() = 0;
    virtual bool CancelVisible() const = 0;
    virtual void SetCancelVisible(bool visible) = 0;
    virtual bool CancelEnabled() const = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void SetHeight(int pixels) = 0;
};

struct InputDialogResult {
    std::string text;
    bool ok = false;  // closed with the OK button
};

// What the shared helpers need of the forms, the run engine and the media.  The forms layer
// installs its implementation at start-up; until then (and without a display) nothing exists, and
// every call does nothing.
class FormServices {
public:
    virtual ~FormServices() = default;

    // The progress dialog, null before it is created.
    virtual ProgressDialog* Progress() { return nullptr; }

    // Application and its main form (the main window).
    virtual bool ApplicationActive() { return false; }
    virtual FormHandle MainForm() { return nullptr; }
    virtual FormHandle ActiveForm() { return nullptr; }
    virtual bool MainFormEnabled() { return true; }
    // Enables the main form again and repaints it.
    virtual void EnableMainForm() {}
    virtual bool MainFormMinimized() { return false; }
    virtual void ShowForm(FormHandle) {}

    // Cursors and mouse capture.
    virtual void SetScreenCursor(std::int16_t) {}  // the screen-wide cursor
    virtual void ShowCursorNow(std::int16_t) {}    // make the cursor the current one
    virtual std::int16_t ControlCursor(FormHandle) { return crDefault; }
    virtual void SetControlCursor(FormHandle, std::int16_t) {}
    virtual bool MouseCaptured() { return false; }
    virtual void ReleaseMouseCapture() {}
    virtual void SetMouseCapture(FormHandle) {}

    // Modal showing; the main window's record of the open modal dialog.
    virtual int ShowModal(FormHandle) { return 0; }
    virtual FormHandle OpenModalDialog() { return nullptr; }
    virtual void SetOpenModalDialog(FormHandle) {}

    // The input dialog: shows `prompt` under `caption` with `initial` selected in its edit field,
    // placed with its top edge at the mouse cursor, centred on it horizontally.
    virtual InputDialogResult RunInputDialog(const std::string&, const std::string& initial,
                                             const std::string&) {
        return {initial, false};
    }

    // Media: the sound mixer's refill step and the microphone recorder's buffer hand-over.
    virtual void RefillSoundOutput() {}
    virtual void DrainMicrophoneBuffers() {}

    // Run engine: its pause flag, and one line queued for the run-mode message window.
    virtual bool RunPaused() { return false; }
    virtual void TogglePause() {}
    virtual void QueueMessageLine(const std::string&) {}

    // A system colour (index 0..30) in platform order 0x00BBGGRR.
    virtual std::uint32_t SystemColor(int index);
};

FormServices& Forms();
// Installs the forms layer's services; null goes back to doing nothing.
void InstallFormServices(FormServices* services);

}  // namespace tallisk
