#pragma once
// TAddCameraImageF ("カメラ画像の取り込み"): one camera's picture live; its still picture, or a
// dragged part of it, becomes a new image part (Result) for the caller to add to the board.
#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Image.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tallisk {

class TObj;
class TCaptureClient;

class TAddCameraImageF final : public QDialog {
public:
    TAddCameraImageF(TCaptureClient& client, std::array<std::int32_t, 4>& defaults, QWidget* owner = nullptr);
    ~TAddCameraImageF() override;

    void StartLiveView();
    void UpdateDispTimerTimer();
    void StopBtnClick();
    void StopAfert3seceBtnClick();
    void DeviceNoCBoxChange();
    void OKBtnClick();

    // The part the last OK made; the caller takes it.
    std::unique_ptr<TObj> Result;

    QLabel* Image1;
    QFrame *Shape1, *Shape2;
    QComboBox* DeviceNoCBox;
    QPushButton *StopBtn, *StopAfert3seceBtn, *OKBtn2, *CancelBtn, *OKBtn;
    QTimer* UpdateDispTimer;
    QWidget* Panel1;

    bool Paused() const { return paused_; }
    std::int32_t Countdown() const { return countdown_; }
    bool HasFrame() const { return frameWidth_ > 0; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowSelection(const QRect& rect);
    IntRect FrameRegion() const;

    TCaptureClient& client_;
    std::array<std::int32_t, 4>& defaults_;
    std::unique_ptr<TObj> cameraPart_;
    bool firstTick_ = false;
    bool busy_ = false;
    bool paused_ = false;
    std::int32_t countdown_ = 0;
    std::vector<std::uint8_t> frame_;
    std::int32_t frameWidth_ = 0, frameHeight_ = 0;
    std::int32_t flipMode_ = 0;
    QRect selection_;
    bool mouseDown_ = false, dragged_ = false;
    QPoint dragStart_;
    std::int32_t lastDevice_ = -1;
};

}  // namespace tallisk
