#pragma once
// TSoundEditF ("サウンド編集"): edits one sound part on a decoded copy of its sound — waveform views,
// a selection, preview, cut, copy, silence, fades, smoothing, volume, format, recording and files,
// and the part's sound behaviour — and writes the coded result back on OK as one undoable change.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "media/SoundEditCore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QKeyEvent;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tallisk {

class TObj;
class TWaveView;

class TSoundEditF final : public QDialog {
public:
    explicit TSoundEditF(QWidget* parent = nullptr);
    ~TSoundEditF() override;

    // A new sound part under `parent` (empty, in the recording format), opened with the recorder
    // first; taken off the board again unless the editor closes with OK.
    // `keys` takes the keys the editor does not use (true: consumed).
    using KeyForwarder = std::function<bool(const QKeyEvent&)>;
    static void AddNewSoundPart(TObj& parent, std::uint32_t formatCode, const KeyForwarder& keys = {});
    static void EditPart(TObj& part, const KeyForwarder& keys = {});
    // The editor on a trial sound part of the board in the recording format `format`; OK keeps the
    // format the editor ended with.  The trial part goes again either way.
    static void EditRecordingFormat(TObj& board, std::int32_t& format, const KeyForwarder& keys = {});

    void SetObj(TObj* part);
    void InsertPcm(const TWaveFormat* format, const std::vector<std::uint8_t>& pcm);
    void LoadFromFile();
    // Runs an edit command by its button.
    void RunEdit(QPushButton* button);
    void OkBtnClick();

    KeyForwarder ForwardKeyDown;
    bool OpenRecorder = false;
    bool Committed = false;
    TPcmEdit Edit;
    std::int32_t SelStart = 0, SelEnd = 0;

    QPushButton *PlayBtn, *StopBtn, *OkBtn, *CancelBtn, *RecBtn;
    QPushButton *CutOutSideBtn, *CutInSideBtn, *DupBtn, *InsertBtn;
    QPushButton *UpBtn, *DownBtn, *DownToZeroBtn, *FadeInBtn, *FadeOutBtn, *LPFBtn;
    QComboBox* SoundTypeComboBox;
    QCheckBox *LoopPlayCheckBox, *StereoPlayCBox, *AutoPlayCBox, *LocalCBox, *NoMouseCBox, *IntPageCBox,
        *AdjustParentPageTimeCBox;
    QLabel *TimeLabel, *StartZoomLabel, *EndZoomLabel;
    QProgressBar* PlayProgress;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TWaveView;
    struct Saved {
        bool loop, stereo, local, dispanim;
        std::uint8_t animcount, mouse, mouse2;
        std::uint16_t flags;
    };
    void FormShow();
    void Redraw();
    void StopPreview();
    void PlayBtnClick();
    void Timer1Timer();
    void CheckBoxClick(QCheckBox* box);
    void SoundTypeComboBoxChange();
    void RecBtnClick();
    void SelectAll();
    void OfferChildClicks();

    TObj* part_ = nullptr;
    bool shown_ = false, busy_ = false, filling_ = false, settingsSaved_ = false;
    std::int32_t appliedFormat_ = 0;
    Saved saved_{};
    std::uint8_t savedMouseNibble_ = 0;
    TWaveView *mainView_, *startView_, *endView_;
    QScrollBar *startZoom_, *endZoom_;
    QTimer* playTimer_;
    std::int32_t playMs_ = 0;
};

}  // namespace tallisk
