#pragma once
// TQzExePanel3F: the small stay-on-top panel of four faces: the part action panel, the add/replace
// panel (what to do with a part that was dropped, dragged or clicked), the record-end panel and the
// new-board panel.  Every button leaves a code in ResultCode and closes; the opener carries the
// code out.  One long-lived panel, reset before each showing.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs/AddReplaceLayout.h"
#include "dialogs/PartActionLayout.h"
#include "dialogs/QzDialogRules.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

namespace tallisk {

class TQzExePanel3F final : public QDialog {
public:
    explicit TQzExePanel3F(QWidget* owner = nullptr);
    ~TQzExePanel3F() override;

    static constexpr std::int32_t PartActionMode = 6;
    static constexpr std::int32_t AddReplaceMode = 7;
    static constexpr std::int32_t RecordEndMode = 8;
    static constexpr std::int32_t NewBoardMode = 9;

    void ResetState();
    // The new-board list's last entry asks for a size.
    void QzSizeCBoxSelect();
    // Lays out the buttons for the three parts (called when the panel is shown).
    void BuildAddReplaceLayout();
    // A button of the panel pressed: its code is left in ResultCode and the panel closes.
    void Press(TDropPanelButton button);
    // The continuous-add button's count, shown in the plain-add button's caption.
    std::int32_t AddCount = 2;
    // Tag 101 on a table part opens its table settings, which the opener provides.
    std::function<void(TObj&)> EditTableSettings;

    // The part action panel: its buttons for `EditObj` (the page when it is `CurrentObj`).
    void BuildPartActionLayout();
    void PressAction(TPartActionButton button);
    QAbstractButton* ActionButton(TPartActionButton id) const {
        return actionButtons_[static_cast<std::size_t>(id)];
    }
    const TPartActionLayout& ActionLayout() const { return actionLayout_; }

    std::int32_t PanelMode = 0;
    std::int32_t SubMode = 0;
    std::int32_t ResultCode = -1;
    TAddReplaceParts Parts;  // the current, target and source parts (CurrentObj, TargetObj, SourceObj)
    TAddReplaceOptions Options;
    // The part action panel's part and the shown part; the part whose editor the text button asks for.
    TObj* EditObj = nullptr;
    TObj* CurrentObj = nullptr;
    TObj* TextEditObj = nullptr;
    TObj* MediaEditObj = nullptr;
    TPartActionFacts ActionFacts;

    QAbstractButton* Button(TDropPanelButton id) const { return buttons_[static_cast<std::size_t>(id)]; }
    QCheckBox* BackColorToTrColorCBox = nullptr;
    QCheckBox* AdjustBrightCBox = nullptr;
    const TAddReplaceLayout& Layout() const { return layout_; }

    // The record-end panel: its buttons by the code they leave (-1 the cancel button), its boxes.
    QAbstractButton* RecordEndButton(std::int32_t code) const;
    QCheckBox* UseRecSoundCBox = nullptr;
    QCheckBox* AddConnectorToRecObjCBox = nullptr;
    QCheckBox* AdjustTimeForLoopPlayCBox = nullptr;
    std::string Caption;  // the record-end panel's title, set by its opener

    // The new-board panel: the size list, its replace box and what OK chose.
    QComboBox* QzSizeCBox = nullptr;
    QCheckBox* ClearAllPageCBox = nullptr;
    QAbstractButton* ChangeNewQzOKBtn = nullptr;
    std::int32_t NewBoardWidth = 0;
    std::int32_t NewBoardHeight = 0;
    bool NewBoardAccepted = false;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MouseCheck();
    void ShowThumbnails();
    void BuildActionButtons();
    void ShowPartActionPanel();
    void BuildRecordEndPanel();
    void BuildNewBoardPanel();
    void ShowRecordEndPanel();
    void ShowNewBoardPanel();
    void AddContinuously();
    void AddToNextPage();
    void ChangeNewQzOKBtnClick();

    QWidget* dropPanel_ = nullptr;
    QWidget* recEndPanel_ = nullptr;
    QWidget* newQzPanel_ = nullptr;
    std::array<QAbstractButton*, 11> recEndButtons_{};
    QWidget* objEditPanel_ = nullptr;
    std::array<QAbstractButton*, PartActionButtonCount> actionButtons_{};
    TPartActionLayout actionLayout_;

    std::array<QAbstractButton*, DropPanelButtonCount> buttons_{};
    QLabel* target_ = nullptr;
    QTimer* mouseCheck_ = nullptr;
    TFloatingPanelCloser closer_;
    TAddReplaceLayout layout_;
};

}  // namespace tallisk

namespace tallisk {

// The board dialogs' side of the dropped-file import: the add/replace panel, made on first use.
// (The settings dialog is not here yet: a dropped settings file is read without it.)
class TDropDialogsF final : public TDropDialogs {
public:
    TDropDialogsF();
    ~TDropDialogsF() override;
    bool PanelVisible() override;
    TAddReplaceAnswer AskAddOrReplace(const TAddReplaceParts& parts) override;
    TQzExePanel3F& Panel();

private:
    std::unique_ptr<TQzExePanel3F> panel_;
};

}  // namespace tallisk
