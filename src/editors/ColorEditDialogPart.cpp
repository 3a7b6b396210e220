// The colour dialog's controls of part mode: targets, transparency and the two check boxes.
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "dialogs/PlacedQDialog.h"
#include "editors/ColorEditDialog.h"
#include "editors/ColorPartEdit.h"

namespace tallisk {

// Creates the controls once and keeps them in members. EditObjColors and the methods below use
// these pointers unchecked, so the panel has to be built first. The toggle and slider handlers
// stay idle while busy_ is set, which is how the code fills the controls without starting an edit.
QWidget* TColorEditDialogF::BuildPartPanel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* sides = new QHBoxLayout;
    targetBox_ = new QGroupBox(panel);
    auto* targets = new QVBoxLayout(targetBox_);
    targets->setSpacing(0);
    for (std::size_t k = 0; k < targetButtons_.size(); ++k) {
        auto* button = new QRadioButton(targetBox_);
        targets->addWidget(button);
        targetButtons_[k] = button;
        // toggled fires for the button that loses the mark as well as for the one that gains it;
        // the test on the argument lets one switch through per click.
        connect(button, &QRadioButton::toggled, this, [this, k](bool on) {
            if (on && !busy_) ChooseTarget(static_cast<std::int32_t>(k));
        });
    }
    sides->addWidget(targetBox_);
    rateBox_ = new QGroupBox(QStringLiteral("透明度"), panel);
    auto* rate = new QVBoxLayout(rateBox_);
    rateEdit_ = new QLineEdit(QStringLiteral("255"), rateBox_);
    rateEdit_->setMaximumWidth(40);
    rateEdit_->installEventFilter(this);
    // Fires on Return and when the field loses focus. Text that is no number reads as 0, which
    // sends the slider to 255.
    connect(rateEdit_, &QLineEdit::editingFinished, this,
            [this] { SetTransparencyValue(rateEdit_->text().trimmed().toInt()); });
    // The slider runs against the value: its position is 255 - value, so a value of 200 stands at
    // 55.
    rateSlider_ = new QSlider(Qt::Vertical, rateBox_);
    rateSlider_->setRange(0, 255);
    rateSlider_->setPageStep(32);
    rateSlider_->setTickInterval(16);
    rateSlider_->setTickPosition(QSlider::TicksRight);
    connect(rateSlider_, &QSlider::valueChanged, this, [this](int position) {
        if (busy_ || !part_) return;
        part_->SetTransparency(255 - position);
        ShowTransparency();
        RefreshBoard();
    });
    rate->addWidget(rateEdit_);
    rate->addWidget(rateSlider_, 1);
    sides->addWidget(rateBox_);
    column->addLayout(sides, 1);
    transparentBox_ = new QCheckBox(QStringLiteral("透明"), panel);
    connect(transparentBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (!busy_) TickTransparent(on);
    });
    secondBox_ = new QCheckBox(QStringLiteral("一色"), panel);
    connect(secondBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (!busy_) TickSecond(on);
    });
    backgroundButton_ = new QPushButton(QStringLiteral("背景色を透明化"), panel);
    connect(backgroundButton_, &QPushButton::clicked, this, [this] {
        if (!part_) return;
        part_->RemoveBackgroundColour();
        ShowTransparency();
        RefreshBoard();
    });
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(transparentBox_);
    boxes->addWidget(secondBox_);
    column->addLayout(boxes);
    column->addWidget(backgroundButton_);
    auto* buttons = new QHBoxLayout;
    okButton_ = new QPushButton(QStringLiteral("OK"), panel);
    okButton_->setToolTip(QStringLiteral("OKﾎﾞﾀﾝ"));
    cancelButton_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), panel);
    cancelButton_->setToolTip(QStringLiteral("ｷｬﾝｾﾙﾎﾞﾀﾝ"));
    // An auto-default button in a QDialog is pressed by Return, so entering a number would press
    // OK as well.
    okButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    connect(okButton_, &QPushButton::clicked, this, [this] { PressOk(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    column->addLayout(buttons);
    return panel;
}

// The part is kept by address for the whole edit, so it must outlive part_. part_ has to exist
// before the last three calls, which return at once without it.
void TColorEditDialogF::EditObjColors(TObj& part) {
    mode_ = 2;
    callerColour_ = nullptr;
    setWindowTitle(QStringLiteral("色設定"));
    secondBox_->show();
    part_ = std::make_unique<TColorPartEdit>(part);
    okButton_->show();
    cancelButton_->show();
    transparentBox_->show();
    backgroundButton_->show();
    rateBox_->show();
    // The size must be settled before placing, because the offsets come from it: a width of 300
    // gives 300 / 2 - 10 = 140.
    adjustSize();
    // The top-left corner goes 10 pixels above and left of the cursor, then to a free spot.
    TPlacedQDialog placed(*this);
    PlaceDialogAt(placed, width() / 2 - 10, height() / 2 - 10);
    BuildTargetList();
    ShowTransparency();
    UpdateTargetDisplay();
}

// Button k stands for entry k of Targets(). Buttons past the end of the list are hidden, and an
// empty list hides the whole group.
void TColorEditDialogF::BuildTargetList() {
    if (!part_) return;
    const auto& targets = part_->Targets();
    targetBox_->setVisible(!targets.empty());
    // setChecked emits toggled, and marking a button here is not a choice by the user.
    busy_ = true;
    for (std::size_t k = 0; k < targetButtons_.size(); ++k) {
        QRadioButton* button = targetButtons_[k];
        button->setVisible(k < targets.size());
        if (k >= targets.size()) continue;
        button->setText(QString::fromUtf8(ColorTargetName(targets[k])));
        button->setToolTip(QString::fromUtf8(ColorTargetName(targets[k])) + "\n" +
                           QString::fromUtf8(ColorTargetHint(targets[k])));
        button->setChecked(static_cast<std::int32_t>(k) == part_->CurrentIndex());
    }
    busy_ = false;
}

void TColorEditDialogF::UpdateTargetDisplay() {
    if (!part_) return;
    setWindowTitle(QString::fromStdString(part_->Caption()));
    const std::uint32_t colour = ReadTargetColor();
    // An equal colour skips the redraw. A new one also becomes before_, so the comparison starts
    // afresh from it.
    if (colour != current_) {
        current_ = before_ = colour;
        RedrawSheet();
    }
}

// busy_ keeps the slider's signal from writing the value back into the part. It is cleared at the
// end and not put back to its former state, so this must not run inside another busy_ section.
void TColorEditDialogF::ShowTransparency() {
    if (!part_) return;
    const std::int32_t value = part_->Transparency();
    busy_ = true;
    rateSlider_->setValue(255 - value);
    rateEdit_->setText(QString::number(value));
    busy_ = false;
}

void TColorEditDialogF::ChooseTarget(std::int32_t listIndex) {
    if (!part_ || listIndex == part_->CurrentIndex()) return;
    part_->SwitchTo(listIndex);
    ShowTransparency();
    // A value no target holds, so that the display takes the new target's colour.
    current_ = 0x80FFFFFF;
    UpdateTargetDisplay();
    // Builds the list again so that the mark also follows a switch made by code and not by a
    // click.
    BuildTargetList();
    RefreshBoard();
}

void TColorEditDialogF::TickTransparent(bool ticked) {
    if (!part_ || !transparentBox_->isEnabled()) return;
    busy_ = true;
    transparentBox_->setChecked(ticked);
    busy_ = false;
    // The part changes before the display reads it, since a tick can alter the colour: ticking the
    // background target makes it white.
    part_->TickTransparent(ticked);
    UpdateTargetDisplay();
    RefreshBoard();
}

void TColorEditDialogF::TickSecond(bool ticked) {
    if (!part_ || !secondBox_->isEnabled()) return;
    busy_ = true;
    secondBox_->setChecked(ticked);
    busy_ = false;
    part_->TickSecond(ticked);
    // Sets current_ alone, so before_ keeps its colour, and redraws even when the colour is the
    // same.
    current_ = ReadTargetColor();
    RedrawSheet();
    RefreshBoard();
}

void TColorEditDialogF::SetTransparencyValue(std::int32_t value) {
    if (!part_) return;
    // Values past 0..255 end at the slider's limits.
    const int position = std::clamp(255 - value, 0, 255);
    // A moved slider emits valueChanged, and that handler does the writing. An unmoved one emits
    // nothing, so the field is rewritten here: 300 typed at position 0 gives -45, clamped to 0,
    // and the field returns to 255.
    if (position != rateSlider_->value()) {
        rateSlider_->setValue(position);
    } else {
        ShowTransparency();
    }
}

}  // namespace tallisk
