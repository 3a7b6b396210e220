#pragma once
// TInputDlgF: the small stay-on-top input dialog.  The caller picks a panel by `DialogMode`, sets
// that panel's inputs, shows it modally and reads the results:
//   0 a value ("OK" and Enter return the text, only "OK" sets OkPressed),
//   1 the board password, checked against the stored digest, with the saved-password file,
//   4 the page edit (move, shuffle or delete a range of pages),
//   5 the slide-show start.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tallisk {

enum TInputDlgMode : std::int32_t {
    InputModeValue = 0,
    InputModePassword = 1,
    InputModePageEdit = 4,
    InputModeSlideShow = 5,
};

class TInputDlgF final : public QDialog {
public:
    explicit TInputDlgF(QWidget* owner = nullptr);
    ~TInputDlgF() override;

    std::int32_t DialogMode = InputModeValue;
    // Mode 0: the value shown (and given back by Cancel), then the result.
    std::string ValueText;
    bool OkPressed = false;
    // Mode 1: the board's stored password and where the saved-password file goes.
    std::string ExpectedPassword;
    std::string PasswordFilePath;
    bool PasswordAccepted = false;
    // Mode 4: the board's current page and page count (inputs); the operation, -1 (set by the
    // caller) when cancelled, else 0 move, 1 shuffle, 2 delete.
    std::int32_t BoardPage = 0, BoardPageCount = 1;
    std::int32_t PageOperation = -1;
    std::int32_t PageFirst = 0, PageLast = 0, PageThird = 0;

    // The prompt above the value edit.
    void SetPrompt(const std::string& prompt);

    // Handlers, as the controls call them.
    void OKBtnClick();
    void CancelBtnClick();
    void PasswordOkBtnClick();
    void CancleBtnClick();
    void MovePageBtnClick();
    void ShufflePageBtnClick();
    void DelPageBtnClick();
    void SlideShowOKBtnClick();

    // The controls.
    QWidget* InputPanel = nullptr;
    QLabel* Memo1 = nullptr;
    QLineEdit* NewValEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QWidget* PassWordPanel = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QPushButton* PasswordOkBtn = nullptr;
    QPushButton* CancleBtn = nullptr;
    QCheckBox* SavePasswordTextCBox = nullptr;
    QWidget* ShufflePanel = nullptr;
    QLineEdit *MoveSEdit = nullptr, *MoveEEdit = nullptr, *MoveToEdit = nullptr;
    QLineEdit *SfSEdit = nullptr, *SfEEdit = nullptr, *SfIntEdit = nullptr;
    QLineEdit *DelPageSEdit = nullptr, *DelPageEEdit = nullptr;
    QPushButton *MovePageBtn = nullptr, *ShufflePageBtn = nullptr, *DelPageBtn = nullptr,
                *CancelBtn2 = nullptr;
    QWidget* SlideShowPanel = nullptr;
    QComboBox* PageTimeCBox = nullptr;
    QCheckBox* FullScreenCBox = nullptr;
    QPushButton* SlideShowOKBtn = nullptr;
    QPushButton* SlidShowCancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildValuePanel();
    void BuildPasswordPanel();
    void BuildPagePanel();
    void BuildSlideShowPanel();
    void ChoosePageOperation(std::int32_t operation, QLineEdit* first, QLineEdit* last, QLineEdit* third);
};

}  // namespace tallisk
