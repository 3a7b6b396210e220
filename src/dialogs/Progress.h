#pragma once
// TProgressF: the program's one progress dialog (a status line, a bar and the cancel button "中断"),
// and THintWinF: the hint window "ヒント", a memo that shows the whole hint text.  Both live from
// start-up to exit; the progress functions decide when the progress dialog shows and what it says.
#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "common/FormServices.h"
#include "dialogs/DialogServices.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tallisk {

class TProgressF final : public QDialog, public ProgressDialog {
public:
    explicit TProgressF(QWidget* owner = nullptr);
    ~TProgressF() override;

    FormHandle Handle() const override;
    FormHandle CancelButton() const override;
    bool Visible() const override { return isVisible(); }
    void Show() override { show(); }
    void Hide() override { hide(); }
    void SetTitle(const std::string& title) override;
    std::string LabelText() const override;
    void SetLabelText(const std::string& text) override;
    void RepaintLabel() override;
    void SetBarPosition(int position) override;
    void RepaintBar() override;
    bool CancelVisible() const override;
    void SetCancelVisible(bool visible) override;
    bool CancelEnabled() const override;
    void SetCancelEnabled(bool enabled) override;
    void SetHeight(int pixels) override;

    // "中断": the running task sees a visible, disabled button as its cancel request.
    void CancelBtnClick();

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

class THintWinF final : public QWidget, public THintWindowFont {
public:
    THintWinF();
    ~THintWinF() override;

    void SetMemoFontHeight(std::int32_t fontHeight) override;
    void ShowHintWindow() override;
    bool TakeHint(const std::string& hint) override;
    // The text shown the next time the window shows.
    void SetHintText(const std::string& text) { hintText_ = text; }
    void setVisible(bool visible) override;

    // Made when the window is first shown.
    QPlainTextEdit* Memo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EnsureMemo();
    void ShowHintText();
    std::string hintText_;
    std::optional<std::int32_t> memoFontHeight_;
    bool placed_ = false;  // placed when first shown; where the user moves it, it stays
};

}  // namespace tallisk
