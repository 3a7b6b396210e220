#pragma once
// The forms layer as the shared helpers see it: the program's application, its main window, the
// cursors and the modal dialogs, on Qt.
#include "common/FormServices.h"

namespace tallisk {

class TMainWindowForms final : public FormServices {
public:
    TMainWindowForms();

    bool ApplicationActive() override;
    FormHandle MainForm() override;
    FormHandle ActiveForm() override;
    bool MainFormEnabled() override;
    void EnableMainForm() override;
    bool MainFormMinimized() override;
    bool MainFormStayOnTop() override;
    void ShowForm(FormHandle form) override;
    void SetScreenCursor(std::int16_t cursor) override;
    void ShowCursorNow(std::int16_t cursor) override;
    std::int16_t ControlCursor(FormHandle control) override;
    void SetControlCursor(FormHandle control, std::int16_t cursor) override;
    bool MouseCaptured() override;
    void ReleaseMouseCapture() override;
    void SetMouseCapture(FormHandle control) override;
    int ShowModal(FormHandle form) override;
    FormHandle OpenModalDialog() override;
    void SetOpenModalDialog(FormHandle form) override;
    std::uint32_t SystemColor(int index) override;

private:
    FormHandle openModal_ = nullptr;
    FormHandle captured_ = nullptr;
};

}  // namespace tallisk
