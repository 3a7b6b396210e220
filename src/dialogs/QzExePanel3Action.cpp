// The part action panel of TQzExePanel3F: its buttons, their layout for a part or the page, and
// the text button's own road to the part editors.
#include <QGridLayout>
#include <QPushButton>
#include <QTimer>

#include "common/TimeOfDay.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/QzExePanel3.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {

namespace {

using B = TPartActionButton;

// The buttons in rows of the panel: the part's own commands on top, the page and editor commands
// below, copy, paste, connectors and cancel last.
constexpr B kActionRows[][4] = {
    {B::DeleteBtn, B::DupBtn, B::DupToNextPageBtn, B::EditTextOrSoundBtn},
    {B::DrawFrontAndDeleteBtn, B::DrawBackAndDeleteBtn, B::PutObjBtn, B::DrawObjToObjBtn},
    {B::DragMoveBtn, B::ClickBtn, B::ApplyMagBtn, B::ColorEditBtn},
    {B::DeleteFromAllPageBtn, B::DupToAllPageBtn, B::ObjInfoBtn, B::AnimConfigBtn},
    {B::SaveBhnBitBtn, B::FindObjBtn, B::ConnectorEditBtn, B::CopyBtn},
    {B::PasteBtn, B::CloseBtn, B::Count, B::Count},
};

}  // namespace

void TQzExePanel3F::BuildActionButtons() {
    auto* grid = new QGridLayout(objEditPanel_);
    for (int row = 0; row < static_cast<int>(std::size(kActionRows)); ++row)
        for (int column = 0; column < 4; ++column) {
            const B id = kActionRows[row][column];
            if (id == B::Count) continue;
            auto* button = new QPushButton(objEditPanel_);
            button->setMinimumHeight(32);
            actionButtons_[static_cast<std::size_t>(id)] = button;
            grid->addWidget(button, row, column);
            connect(button, &QAbstractButton::clicked, this, [this, id] { PressAction(id); });
        }
}

void TQzExePanel3F::BuildPartActionLayout() {
    actionLayout_ = tallisk::BuildPartActionLayout(EditObj, CurrentObj, ActionFacts);
    setWindowTitle(QString::fromStdString(actionLayout_.Title));
    for (std::size_t id = 0; id < PartActionButtonCount; ++id) {
        const TPanelButton& spec = actionLayout_.Buttons[id];
        QAbstractButton* button = actionButtons_[id];
        button->setText(QString::fromStdString(spec.Caption));
        button->setToolTip(QString::fromStdString(spec.Hint));
        button->setEnabled(spec.Enabled);
        button->setVisible(spec.Visible);
    }
}

void TQzExePanel3F::PressAction(TPartActionButton button) {
    const std::int32_t code = ButtonOf(actionLayout_, button).Code;
    if (code != EditTextOrSoundCode) {
        ResultCode = code;
        accept();
        return;
    }
    // Sounds, recordings and a camera view go to their media editors, everything else to the
    // text editor (for the page: a new text part).
    hide();
    const bool media =
        EditObj && (EditObj->Kind == KindSound || EditObj->Kind == KindRecording ||
                    (EditObj->Kind == KindExe && EditObj->KindData && EditObj->KindData->InCameraMode()));
    (media ? MediaEditObj : TextEditObj) = EditObj;
    ResultCode = -1;
    accept();
}

void TQzExePanel3F::ShowPartActionPanel() {
    BuildPartActionLayout();
    QAbstractButton* focus = ActionButton(B::EditTextOrSoundBtn);
    if (SubMode == 0 && ActionButton(B::DeleteBtn)->isEnabled()) focus = ActionButton(B::DeleteBtn);
    focus->setFocus();
    adjustSize();
    TPlacedQDialog placed(*this);
    if (SubMode == 3) {
        PlaceDialogAt(placed, placed.Width() / 2 - 64, placed.Height() / 2 - 64);
    } else {
        const int dy = SubMode == 2                          ? 0
                       : focus == ActionButton(B::DeleteBtn) ? 70
                       : focus == ActionButton(B::DupBtn)    ? 0
                                                             : -50;
        PlaceDialogAt(placed, placed.Width() / 3, dy);
    }
    mouseCheck_->start();
}

}  // namespace tallisk
