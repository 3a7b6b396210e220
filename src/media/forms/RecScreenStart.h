#pragma once
// The recording start dialog: when a screen recording starts and stops, how often the screen is
// looked at, how the cursor shows, whether sound is recorded and which mouse part follows.
#include <QDialog>

#include "media/RecScreenCore.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace tallisk {

class TRecScreenStartF : public QDialog {
    Q_OBJECT
public:
    explicit TRecScreenStartF(QWidget* owner);

    // The controls from the remembered choices, and back.
    void Restore(const TRecScreenChoices& choices);
    void Remember(TRecScreenChoices& choices) const;
    TRecSettings Settings() const;
    bool StartChosen() const { return start_; }

    QPushButton* RecStartBtn;
    QRadioButton* StartNowRBtn;
    QRadioButton* StartAfter3secRBtn;
    QRadioButton* StartAfterMouseRBtn;
    QCheckBox* StartPrKeyCBox;
    QRadioButton* StopESCKeyRBtn;
    QRadioButton* StopNumLockKeyRBtn;
    QRadioButton* StopAfter15secRBtn;
    QRadioButton* StopNowRBtn;
    QCheckBox* StopPrKeyCBox;
    QComboBox* RecSpeedComboBox;
    QComboBox* MouseDispComboBox;
    QComboBox* RecSoundComboBox;
    QComboBox* MouseBhnComboBox;
    QPushButton* CancelBtn;
    QPushButton* SetDefaultBtn;

    void RecStartBtnClick();
    void SetDefaultBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool start_ = false;
};

}  // namespace tallisk
