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

// Owner: the forms layer, the program's application and main form.
class FormServicesNone;
class FormServices {
public:
    using None = FormServicesNone;
    virtual ~FormServices() = default;

    // Application and its main form (the main window).
    virtual bool ApplicationActive() = 0;
    virtual FormHandle MainForm() = 0;
    virtual FormHandle ActiveForm() = 0;
    virtual bool MainFormEnabled() = 0;
    // Enables the main form again and repaints it.
    virtual void EnableMainForm() = 0;
    virtual bool MainFormMinimized() = 0;
    // The main window keeps above ordinary windows (its front-most layout, or a borderless
    // transparent page).
    virtual bool MainFormStayOnTop() = 0;
    virtual void ShowForm(FormHandle form) = 0;

    // Cursors and mouse capture.
    virtual void SetScreenCursor(std::int16_t cursor) = 0;  // the screen-wide cursor
    virtual void ShowCursorNow(std::int16_t cursor) = 0;    // make the cursor the current one
    virtual std::int16_t ControlCursor(FormHandle control) = 0;
    virtual void SetControlCursor(FormHandle control, std::int16_t cursor) = 0;
    virtual bool MouseCaptured() = 0;
    virtual void ReleaseMouseCapture() = 0;
    virtual void SetMouseCapture(FormHandle control) = 0;

    // Modal showing; the main window's record of the open modal dialog.
    virtual int ShowModal(FormHandle form) = 0;
    virtual FormHandle OpenModalDialog() = 0;
    virtual void SetOpenModalDialog(FormHandle form) = 0;

    // A system colour (index 0..30) in platform order 0x00BBGGRR.
    virtual std::uint32_t SystemColor(int index) = 0;
};

// A light desktop theme: the system colours of a program without a desktop of its own to ask.
std::uint32_t DefaultSystemColor(int index);

// No forms: nothing exists, every call does nothing.
class FormServicesNone : public FormServices {
public:
    bool ApplicationActive() override { return false; }
    FormHandle MainForm() override { return nullptr; }
    FormHandle ActiveForm() override { return nullptr; }
    bool MainFormEnabled() override { return true; }
    void EnableMainForm() override {}
    bool MainFormMinimized() override { return false; }
    bool MainFormStayOnTop() override { return false; }
    void ShowForm(FormHandle) override {}
    void SetScreenCursor(std::int16_t) override {}
    void ShowCursorNow(std::int16_t) override {}
    std::int16_t ControlCursor(FormHandle) override { return crDefault; }
    void SetControlCursor(FormHandle, std::int16_t) override {}
    bool MouseCaptured() override { return false; }
    void ReleaseMouseCapture() override {}
    void SetMouseCapture(FormHandle) override {}
    int ShowModal(FormHandle) override { return 0; }
    FormHandle OpenModalDialog() override { return nullptr; }
    void SetOpenModalDialog(FormHandle) override {}
    std::uint32_t SystemColor(int index) override { return DefaultSystemColor(index); }
};

// Owner: the board dialogs: the one progress dialog and the input dialog.
class TCommonDialogsNone;
class TCommonDialogs {
public:
    using None = TCommonDialogsNone;
    virtual ~TCommonDialogs() = default;
    // The progress dialog, null before it is created.
    virtual ProgressDialog* Progress() = 0;
    // The input dialog: shows `prompt` under `caption` with `initial` selected in its edit field,
    // placed with its top edge at the mouse cursor, centred on it horizontally.
    virtual InputDialogResult RunInputDialog(const std::string& caption, const std::string& initial,
                                             const std::string& prompt) = 0;
};
class TCommonDialogsNone : public TCommonDialogs {
public:
    ProgressDialog* Progress() override { return nullptr; }
    InputDialogResult RunInputDialog(const std::string&, const std::string& initial,
                                     const std::string&) override {
        return {initial, false};
    }
};

// Owner: the media: the sound mixer's refill step and the microphone recorder's buffer hand-over,
// run between the steps of long work.
class TMediaServiceStepNone;
class TMediaServiceStep {
public:
    using None = TMediaServiceStepNone;
    virtual ~TMediaServiceStep() = default;
    virtual void RefillSoundOutput() = 0;
    virtual void DrainMicrophoneBuffers() = 0;
};
class TMediaServiceStepNone : public TMediaServiceStep {
public:
    void RefillSoundOutput() override {}
    void DrainMicrophoneBuffers() override {}
};

// Owner: the run engine: its pause flag.
class TRunPauseNone;
class TRunPause {
public:
    using None = TRunPauseNone;
    virtual ~TRunPause() = default;
    virtual bool RunPaused() = 0;
    virtual void TogglePause() = 0;
};
class TRunPauseNone : public TRunPause {
public:
    bool RunPaused() override { return false; }
    void TogglePause() override {}
};

// Owner: the run-mode message window: one line queued for it.
class TMessageLinesNone;
class TMessageLines {
public:
    using None = TMessageLinesNone;
    virtual ~TMessageLines() = default;
    virtual void QueueMessageLine(const std::string& line) = 0;
};
class TMessageLinesNone : public TMessageLines {
public:
    void QueueMessageLine(const std::string&) override {}
};

FormServices& Forms();
TCommonDialogs& CommonDialogs();
TMediaServiceStep& MediaServiceStep();
TRunPause& RunPause();
TMessageLines& MessageLines();
// Installs the forms layer's services; null takes them out again.
void InstallFormServices(FormServices* services);

}  // namespace tallisk
