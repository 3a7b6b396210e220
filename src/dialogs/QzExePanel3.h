#pragma once
// TQzExePanel3F: the small stay-on-top panel that asks what to do with a part that was dropped,
// dragged or clicked (the add/replace panel).  Every button leaves an operation code in ResultCode
// and closes; the opener carries the code out.  One long-lived panel, reset before each showing.
#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

#include "dialogs/AddReplaceLayout.h"
#include "dialogs/PartActionLayout.h"
#include "dialogs/QzDialogRules.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QTimer;

namespace tallisk {

class TQzExePanel3F final : public QDialog {
public:
    explicit TQzExePanel3F(QWidget* owner = nullptr);
    ~TQzExePanel3F() override;

    static constexpr std::int32_t PartActionMode = 6;
    static constexpr std::int32_t AddReplaceMode = 7;

    void ResetState();
    // Lays out the buttons for the three parts (called when the panel is shown).
    void BuildAddReplaceLayout();
    // A button of the panel pressed: its code is left in ResultCode and the panel closes.
    void Press(TDropPanelButton button);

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

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void MouseCheck();
    void ShowThumbnails();
    void BuildActionButtons();
    void ShowPartActionPanel();

    QWidget* dropPanel_ = nullptr;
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
