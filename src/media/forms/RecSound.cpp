/*
 * Runs a recording dialog that follows the input device from the moment the window appears until
 * it hides. After a show, OpenInput opens the ring and starts a 10 ms timer; each tick passes
 * filled buffers to ProcessBuffer, which moves the level bars and, while recording_ is set,
 * appends the bytes to Recording. Stopping drains the ring, hands Recording to the editor and
 * closes. Every way out passes through hideEvent, which stops the timer, closes the ring and
 * starts loading from a file if that was chosen.
 */
#include "media/forms/RecSound.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/MsgBox.h"
#include "media/forms/SoundEdit.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// The larger distance of the extremes from the rounded mean, per channel.
std::int32_t Level(const std::vector<std::int32_t>& v) {
    // Without this the division by n and the dereferenced iterators below would fail.
    if (v.empty()) return 0;
    std::int64_t sum = 0;
    for (std::int32_t s : v) sum += s;
    const auto n = static_cast<std::int64_t>(v.size());
    // Measuring from the mean removes a constant offset, so unsigned 8-bit samples need no
    // recentring. For {100, 130, 140} the sum is 370, the mean (370 + 1) / 3 = 123, the distances
    // 17 and 23, and the result 23.
    const std::int64_t mean = (sum + n / 2) / n;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return static_cast<std::int32_t>(std::max(*hi - mean, mean - *lo));
}

}  // namespace

TRecSoundF::TRecSoundF(TSoundEditF* editor, QWidget* parent) : QDialog(parent), editor_(editor) {
    setWindowTitle(Q("録音 - "));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    auto bar = [this] {
        auto* b = new QProgressBar(this);
        b->setRange(0, 128);
        b->setTextVisible(false);
        return b;
    };
    LeftLevelBar2 = bar();
    RightLevelBar2 = bar();
    layout->addWidget(LeftLevelBar2);
    layout->addWidget(RightLevelBar2);
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(Q(text), this);
        b->setObjectName(name);
        return b;
    };
    StartRecBtn = button("録音開始", "StartRecBtn");
    StopRecBtn = button("録音終了", "StopRecBtn");
    LoadFromFileBtn = button("ﾌｧｲﾙから読込み", "LoadFromFileBtn");
    CancelBtn = button("ｷｬﾝｾﾙ", "CancelBtn");
    RecVolumeBtn = button("録音ﾎﾞﾘｭｰﾑ調整", "RecVolumeBtn");
    PlayVolumeBtn = button("再生ﾎﾞﾘｭｰﾑ調整", "PlayVolumeBtn");
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {StartRecBtn, StopRecBtn, LoadFromFileBtn, CancelBtn}) row->addWidget(b);
    layout->addLayout(row);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(RecVolumeBtn);
    row2->addWidget(PlayVolumeBtn);
    layout->addLayout(row2);
    timer_ = new QTimer(this);
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, [this] { RecSoundTimerTimer(); });
    connect(StartRecBtn, &QPushButton::clicked, this, [this] { StartRecBtnClick(); });
    connect(StopRecBtn, &QPushButton::clicked, this, [this] { StopRecBtnClick(); });
    connect(LoadFromFileBtn, &QPushButton::clicked, this, [this] {
        // Set before accept(), because accept() hides the dialog and hideEvent reads the flag.
        loadFromFile_ = true;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        ring_.Close([](std::uint8_t*) {});
        Recording.clear();
        reject();
    });
    connect(RecVolumeBtn, &QPushButton::clicked, this, [this] { OpenVolumeControl(true); });
    connect(PlayVolumeBtn, &QPushButton::clicked, this, [this] { OpenVolumeControl(false); });
}

TRecSoundF::~TRecSoundF() {
    ring_.Close([](std::uint8_t*) {});
}

void TRecSoundF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A message box run from inside the show would leave the dialog's window at its first, unlaid-out
    // size: the device is opened, and any failure told, once the dialog is on the screen.
    if (!editor_) {
        // With this as context object the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] {
            ShowErrorBox("編集対象サウンドが見つかりません。");
            reject();
        });
        return;
    }
    StopRecBtn->setEnabled(false);
    recording_ = loadFromFile_ = false;
    Recording.clear();
    LoadFromFileBtn->setEnabled(true);
    StartRecBtn->setEnabled(true);
    StartRecBtn->setFocus();
    setWindowTitle(Q("録音開始ﾎﾞﾀﾝで録音開始"));
    format_ = SoundFormatOfIndex(SoundFormatIndex(editor_->Edit.Format));
    QTimer::singleShot(0, this, [this] { OpenInput(); });
}

void TRecSoundF::OpenInput() {
    // This runs from a zero-delay timer, so the dialog may have closed meanwhile; an active timer
    // means the input was already handled.
    if (!isVisible() || timer_->isActive()) return;
    if (!ring_.Open(format_.Pcm())) ShowErrorBox(kNoRecordingDeviceText);
    // The dialog can be closed while the error box is up, hence the second visibility check. The
    // timer also starts after a failed open.
    if (isVisible()) timer_->start();
}

void TRecSoundF::hideEvent(QHideEvent* event) {
    // The timer stops first so that no tick reaches the ring once it is closed.
    timer_->stop();
    ring_.Close([](std::uint8_t*) {});
    Recording.clear();
    QDialog::hideEvent(event);
    // The flag is cleared before the call so that a later hide does not load again; by now the
    // input is closed.
    if (loadFromFile_ && editor_) {
        loadFromFile_ = false;
        editor_->LoadFromFile();
    }
}

void TRecSoundF::ProcessBuffer(const std::uint8_t* buffer) {
    const std::int32_t bytes = TInputRing::BufferBytes;
    const bool stereo = format_.Channels == 2;
    std::vector<std::int32_t> side[2];
    if (format_.BitsPerSample <= 8) {
        // Stereo samples alternate, left at even and right at odd positions.
        for (std::int32_t i = 0; i < bytes; ++i) side[stereo ? i & 1 : 0].push_back(buffer[i]);
    } else {
        // Samples are little-endian pairs: bytes 0x34, 0x12 give 4660, and 0x00, 0x80 give -32768
        // through the signed cast. i / 2 is the sample number, whose lowest bit selects the
        // channel.
        for (std::int32_t i = 0; i + 1 < bytes; i += 2)
            side[stereo ? (i / 2) & 1 : 0].push_back(
                static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
    std::int32_t left = Level(side[0]);
    std::int32_t right = stereo ? Level(side[1]) : left;
    // Brings 16-bit levels onto the bars' scale of 128: 8192 becomes 32.
    if (format_.BitsPerSample > 8) {
        left /= 256;
        right /= 256;
    }
    // QProgressBar ignores a value outside its range, so an unclamped peak would leave the old
    // level standing. Lopsided 8-bit input can exceed 128: {0, 0, 0, 255} has mean 64 and level
    // 191.
    LeftLevelBar2->setValue(std::min(left, 128));
    RightLevelBar2->setValue(std::min(right, 128));
    if (!recording_) return;
    Recording.insert(Recording.end(), buffer, buffer + bytes);
    // The divisor is at least 1, so a format without a byte rate cannot divide by zero. 176400
    // bytes at 88200 per second give 2000 ms, shown as 2.0.
    const double ms =
        static_cast<double>(Recording.size()) * 1000 / std::max<std::uint32_t>(format_.AvgBytesPerSec, 1);
    char caption[64];
    std::snprintf(caption, sizeof caption, "録音中 -%8.1f秒", ms / 1000);
    if (shownCaption_ != caption) {
        shownCaption_ = QString::fromUtf8(caption);
        setWindowTitle(shownCaption_);
    }
}

void TRecSoundF::RecSoundTimerTimer() {
    // Keeps ring_.Process from being entered again from inside its own callback.
    if (busy_) return;
    busy_ = true;
    ring_.Process([this](std::uint8_t* b) { ProcessBuffer(b); });
    busy_ = false;
}

void TRecSoundF::StartRecBtnClick() {
    // What the microphone heard before the button is not part of the recording.
    RecSoundTimerTimer();
    setWindowTitle(Q("録音中 -     0.0秒"));
    // Set only after the drain above, whose buffers therefore moved the bars without being stored.
    recording_ = true;
    StopRecBtn->setEnabled(true);
    StopRecBtn->setFocus();
    LoadFromFileBtn->setEnabled(false);
    StartRecBtn->setEnabled(false);
}

void TRecSoundF::StopRecBtnClick() {
    RecSoundTimerTimer();
    // recording_ is still true here, so the buffers Close hands back are appended as the end of
    // the recording.
    ring_.Close([this](std::uint8_t* b) { ProcessBuffer(b); });
    recording_ = false;
    // Must come before accept(), since hideEvent clears Recording.
    if (!Recording.empty() && editor_) editor_->InsertPcm(&format_, Recording);
    Recording.clear();
    accept();
}

void TRecSoundF::OpenVolumeControl(bool recording) {
    // The desktop's own mixer, on its recording or playback tab; the system volume is its business.
    if (!QProcess::startDetached("pavucontrol", {recording ? "--tab=2" : "--tab=1"}))
        ShowInfoBox("音量調整ﾂｰﾙ (pavucontrol) が見つかりません。\rﾃﾞｽｸﾄｯﾌﾟの音量設定で調整して下さい。");
}

}  // namespace tallisk
