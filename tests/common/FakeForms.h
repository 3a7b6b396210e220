#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

// A progress dialog that only records what is done to it.
class FakeProgressDialog final : public ProgressDialog {
public:
    // A handle is just an address used as an identity. The cast is needed because the method is
    // const and the handle is not a pointer to const.
    FormHandle Handle() const override { return const_cast<FakeProgressDialog*>(this); }
    // The address of cancelEnabled serves as the button's handle, which makes it distinct from the
    // dialog's own without a separate button object.
    FormHandle CancelButton() const override { return const_cast<bool*>(&cancelEnabled); }
    bool Visible() const override { return visible; }
    // The counter goes up even if the dialog is visible already, so a test can tell a needless
    // second call from none.
    void Show() override { visible = true, ++shows; }
    void Hide() override { visible = false, ++hides; }
    void SetTitle(const std::string& text) override { titles.push_back(text); }
    std::string LabelText() const override { return label; }
    void SetLabelText(const std::string& text) override { label = text; }
    void RepaintLabel() override { ++labelRepaints; }
    void SetBarPosition(int position) override { bar = position; }
    void RepaintBar() override { ++barRepaints; }
    bool CancelVisible() const override { return cancelVisible; }
    void SetCancelVisible(bool value) override { cancelVisible = value; }
    bool CancelEnabled() const override { return cancelEnabled; }
    void SetCancelEnabled(bool value) override { cancelEnabled = value; }
    void SetHeight(int pixels) override { height = pixels; }

    // What the cancel button's click handler does.
    void PressCancel() { cancelEnabled = false; }
    // The title shown last.
    std::string Title() const { return titles.empty() ? std::string() : titles.back(); }

    bool visible = false;
    int shows = 0, hides = 0;
    std::vector<std::string> titles;  // every title set, in order
    std::string label;
    int labelRepaints = 0, barRepaints = 0;
    // Starts below zero so that a bar never set differs from one set to 0.
    int bar = -1;
    bool cancelVisible = false;
    bool cancelEnabled = false;
    int height = 0;
};

// Forms services with plain fields, installed for the lifetime of the object together with the
// headless platform services; every test starts from an idle progress task and an open pump.
class FakeForms final : public FormServicesNone,
                        public TCommonDialogsNone,
                        public TMediaServiceStepNone,
                        public TMessageLinesNone {
public:
    // The services are installed before the resets, because ending progress and leaving the wait
    // cursor may call back into them. The resets clear globals that an earlier test could have
    // left behind.
    FakeForms() {
        installs_.Install<FormServices>(*this);
        installs_.Install<TCommonDialogs>(*this);
        installs_.Install<TMediaServiceStep>(*this);
        installs_.Install<TMessageLines>(*this);
        EndProgressFor(false);
        ResetMessagePumpGuard();
        while (WaitCursorLevel() > 0) SetWaitCursor(nullptr, false);
        // Moves the clock well ahead, so that a time remembered from an earlier test does not hold
        // back the first timed call of this one.
        ui.clock.Advance(60'000);
    }
    // Runs while the slots are still filled, since members are destroyed after the destructor's
    // body. Progress can therefore still reach the fake dialog.
    ~FakeForms() override { EndProgressFor(false); }

    // Null stands for the time during start-up before the dialog has been created.
    ProgressDialog* Progress() override { return dialogExists ? &dialog : nullptr; }
    bool ApplicationActive() override { return active; }
    FormHandle MainForm() override { return mainForm; }
    FormHandle ActiveForm() override { return activeForm; }
    bool MainFormEnabled() override { return mainEnabled; }
    void EnableMainForm() override { mainEnabled = true, ++mainRepaints; }
    bool MainFormMinimized() override { return minimized; }
    void ShowForm(FormHandle form) override { shownForms.push_back(form); }
    void SetScreenCursor(std::int16_t id) override { screenCursor = id; }
    void ShowCursorNow(std::int16_t id) override { currentCursor = id; }
    // The form is ignored: one cursor field stands for the control of whichever form is asked
    // about.
    std::int16_t ControlCursor(FormHandle) override { return controlCursor; }
    void SetControlCursor(FormHandle, std::int16_t id) override { controlCursor = id; }
    bool MouseCaptured() override { return capture != nullptr; }
    void ReleaseMouseCapture() override { capture = nullptr; }
    void SetMouseCapture(FormHandle form) override { capture = form; }
    // Returns at once instead of waiting for a user. It copies openModal first, so a test can
    // check what was recorded while the dialog was up, even after the caller has restored it.
    int ShowModal(FormHandle form) override {
        modalSeen = openModal;
        shownModal = form;
        return modalResult;
    }
    FormHandle OpenModalDialog() override { return openModal; }
    void SetOpenModalDialog(FormHandle form) override { openModal = form; }
    // Keeps the caption and prompt, drops the initial text and returns the answer prepared by the
    // test.
    InputDialogResult RunInputDialog(const std::string& caption, const std::string&,
                                     const std::string& prompt) override {
        inputCaption = caption, inputPrompt = prompt;
        return inputAnswer;
    }
    void RefillSoundOutput() override { ++refills; }
    void DrainMicrophoneBuffers() override { ++drains; }
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }

    platform::HeadlessUi ui;
    FakeProgressDialog dialog;
    bool dialogExists = true;
    bool active = true;
    // Its value is never used; its address is the handle of the main form, which is also the
    // active form at the start.
    int mainWindow = 0;
    FormHandle mainForm = &mainWindow;
    FormHandle activeForm = &mainWindow;
    bool mainEnabled = true;
    int mainRepaints = 0;
    bool minimized = false;
    std::vector<FormHandle> shownForms;
    // The value 99 marks a cursor that has not been set, so a test can see that code really wrote
    // crDefault.
    std::int16_t screenCursor = 99, currentCursor = 99, controlCursor = 1005;
    FormHandle capture = nullptr;
    FormHandle openModal = nullptr, modalSeen = nullptr, shownModal = nullptr;
    int modalResult = 1;
    std::string inputCaption, inputPrompt;
    InputDialogResult inputAnswer;
    int refills = 0, drains = 0;
    std::vector<std::string> lines;

private:
    // Last, so that the slots are emptied before anything else of the fake goes.
    platform::ServiceInstallations installs_;
};

}  // namespace tallisk::test
