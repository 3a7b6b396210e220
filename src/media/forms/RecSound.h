#pragma once
// TRecSoundF ("録音 - "): the waveform editor's recorder.  Shows the microphone's levels, records
// between "録音開始" and "録音終了" and inserts the recording at the editor's selection start.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "media/InputRing.h"
#include "media/Wave.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tallisk {

class TSoundEditF;

class TRecSoundF final : public QDialog {
public:
    explicit TRecSoundF(TSoundEditF* editor, QWidget* parent = nullptr);
    ~TRecSoundF() override;

    // Processes every filled buffer (levels, and the recording while it runs).
    void RecSoundTimerTimer();
    void StartRecBtnClick();
    void StopRecBtnClick();

    QPushButton *StartRecBtn, *StopRecBtn, *LoadFromFileBtn, *CancelBtn, *RecVolumeBtn, *PlayVolumeBtn;
    QProgressBar *LeftLevelBar2, *RightLevelBar2;
    std::vector<std::uint8_t> Recording;
    bool InputOpen() const { return ring_.IsOpen(); }
    TInputRing& Ring() { return ring_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Opens the microphone once the dialog shows; says so when it cannot.
    void OpenInput();
    void ProcessBuffer(const std::uint8_t* buffer);
    void OpenVolumeControl(bool recording);

    TSoundEditF* editor_;
    TInputRing ring_;
    TWaveFormat format_;
    bool recording_ = false, loadFromFile_ = false, busy_ = false;
    QTimer* timer_;
    QString shownCaption_;
};

}  // namespace tallisk
