#pragma once
// TQzBtnConfigF: the button layout dialog "ﾎﾞﾀﾝ配置設定": the bar's buttons on the left, every button
// of the catalogue on the right.  Each showing loads the bar afresh; OK hands the new bar to the
// board engine, Cancel drops the edits.
#include <QDialog>
#include <QPoint>
#include <array>
#include <cstdint>

#include "dialogs/QzBtnConfigRules.h"
#include "dialogs/ToolButtonCatalogue.h"

class QListWidget;
class QPushButton;
class QTimer;

namespace tallisk {

class TImg;
class TToolButtonActions;

class TQzBtnConfigF final : public QDialog {
public:
    TQzBtnConfigF(TToolButtonActions& catalogue, QWidget* owner = nullptr);
    ~TQzBtnConfigF() override;

    QListWidget* DispBtnListBox() const { return layoutList_; }
    QListWidget* BtnListBox() const { return catalogueList_; }
    QPushButton* AddBtn() const { return add_; }
    QPushButton* DelBtn() const { return delete_; }
    QPushButton* MoveUpBtn() const { return up_; }
    QPushButton* MoveDownBtn() const { return down_; }
    QPushButton* DefaultBtn() const { return default_; }
    QPushButton* OKBtn() const { return ok_; }
    QPushButton* CancelBtn() const { return cancel_; }
    const TButtonLayoutEdit& Layout() const { return layout_; }
    // The working copy is loaded (the engine and its icons were there).
    bool Loaded() const { return loaded_; }
    // The dialog for one button dragged off the bar: it opens at the view point (kept a tap radius
    // inside the main window's client area) with the button chosen in its lists, and offers the
    // button's picture (the pressed image, or the catalogue's art without one) to be dragged onto
    // the board, where it becomes a button part.  Not modal, so that the board takes the drop.
    void ShowForButton(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image);
    // The button the dialog was opened for, -1 when it shows the whole bar.
    std::int32_t ShownForButton() const { return shownFor_; }
    QPushButton* DraggedButton() const { return dragged_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StartTimerTimer();
    void BuildButtonList();
    void FillLayoutList();
    void UpdateButtonStates();
    void AddBtnClick();
    void DelBtnClick();
    void MoveBtnClick(std::int32_t step);
    void DefaultBtnClick();
    void OKBtnClick();
    std::int32_t SelectedSlot() const;
    std::int32_t SelectedId() const;

    TToolButtonActions& catalogue_;
    TButtonLayoutEdit layout_;
    bool loaded_ = false;
    QListWidget* layoutList_ = nullptr;
    QListWidget* catalogueList_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* default_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* startTimer_ = nullptr;
    QPushButton* dragged_ = nullptr;
    std::int32_t shownFor_ = -1;
    QPoint shownAt_;
};

}  // namespace tallisk
