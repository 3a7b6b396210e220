/*
 * A 100 ms timer drives the dialog. After each show the first tick runs StartLiveView, which lists
 * the cameras and connects one; later ticks fetch a frame, scale it and draw it into Image1 until
 * the user pauses. Dragging the mouse sets selection_, and an empty one stands for the whole
 * picture. OK cuts its region out of frame_ at the camera's own resolution, not out of the scaled
 * picture, and leaves the new part in Result. Drawing and OK both read frame_ as bottom-up rows of
 * 3-byte pixels.
 */
#include "media/forms/AddCameraImage.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "kinds/ImageObjData.h"
#include "media/CaptureImage.h"
#include "media/CaptureImageCore.h"
#include "media/forms/CaptureImage.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* StopText = "停止";
constexpr const char* ResumeText = "再開";
constexpr const char* CountdownText = "３秒後に停止";

}  // namespace

TAddCameraImageF::TAddCameraImageF(TCaptureClient& client, std::array<std::int32_t, 4>& defaults, QWidget* owner)
    : QDialog(owner), client_(client), defaults_(defaults) {
    setWindowTitle(Q("カメラ画像の取り込み"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(640, 480);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    // x = 100000 lies far outside the window and marks that no picture is shown;
    // UpdateDispTimerTimer tests for this value before it places the outline.
    Image1->move(100000, 0);
    // Picture and outlines let the mouse through, so a drag over them reaches the dialog's own
    // handlers.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape2 = new QFrame(this);
    Shape1 = new QFrame(this);
    Shape1->setStyleSheet("border: 2px dotted red; background: transparent;");
    Shape2->setStyleSheet("border: 1px dotted white; background: transparent;");
    for (QFrame* shape : {Shape1, Shape2}) {
        shape->setAttribute(Qt::WA_TransparentForMouseEvents);
        shape->hide();
    }
    Panel1 = new QWidget(this);
    auto* row = new QHBoxLayout(Panel1);
    DeviceNoCBox = new QComboBox(Panel1);
    DeviceNoCBox->setObjectName("DeviceNoCBox");
    StopBtn = new QPushButton(Q(StopText), Panel1);
    StopBtn->setObjectName("StopBtn");
    StopAfert3seceBtn = new QPushButton(Q(CountdownText), Panel1);
    StopAfert3seceBtn->setObjectName("StopAfert3seceBtn");
    OKBtn2 = new QPushButton(Q("OK"), Panel1);
    OKBtn2->setObjectName("OKBtn2");
    OKBtn2->setDefault(true);
    CancelBtn = new QPushButton(Q("キャンセル"), Panel1);
    CancelBtn->setObjectName("CancelBtn");
    for (QWidget* w : std::initializer_list<QWidget*>{DeviceNoCBox, StopBtn, StopAfert3seceBtn, OKBtn2, CancelBtn})
        row->addWidget(w);
    OKBtn = new QPushButton(Q("OK"), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setToolTip(Q("OKボタン（静止画像取り込み）"));
    OKBtn->hide();
    UpdateDispTimer = new QTimer(this);
    UpdateDispTimer->setInterval(100);

    connect(UpdateDispTimer, &QTimer::timeout, this, [this] { UpdateDispTimerTimer(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(StopAfert3seceBtn, &QPushButton::clicked, this, [this] { StopAfert3seceBtnClick(); });
    // activated fires only for the user's choice, so setCurrentIndex in StartLiveView does not
    // come back here as a change of device.
    connect(DeviceNoCBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) { DeviceNoCBoxChange(); });
    for (QPushButton* ok : {OKBtn, OKBtn2})
        connect(ok, &QPushButton::clicked, this, [this] {
            // Result stays empty when there is nothing to cut out, and the dialog then stays open.
            OKBtnClick();
            if (Result) accept();
        });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    resize(640, 480);
}

// hideEvent leaves the camera connected, so the connection lasts from one show to the next and
// ends here.
TAddCameraImageF::~TAddCameraImageF() {
    if (cameraPart_) client_.Disconnect(*cameraPart_, true);
}

// Result is dropped on each show, so the caller must take it before the dialog is shown again.
// Listing and connecting cameras waits for the first tick.
void TAddCameraImageF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Result.reset();
    firstTick_ = true;
    busy_ = false;
    UpdateDispTimer->start();
}

// The buttons run along the bottom, below the picture, which fits into the area above them.
void TAddCameraImageF::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int panelHeight = Panel1->sizeHint().height();
    Panel1->setGeometry(0, height() - panelHeight, width(), panelHeight);
}

// With frame_ empty OK does nothing, so after reopening no old picture can be taken before a new
// one arrives.
void TAddCameraImageF::hideEvent(QHideEvent* event) {
    UpdateDispTimer->stop();
    frame_.clear();
    frameWidth_ = frameHeight_ = 0;
    QDialog::hideEvent(event);
}

// The device remembered by the last OK wins over the stored default. In flipMode_, 1 mirrors left
// and right and 2 top and bottom; both may be set. Selection, pause and countdown go back to their
// start.
void TAddCameraImageF::StartLiveView() {
    const TCameraChoice defaults = DecodeCameraDefaults(defaults_);
    const std::int32_t device = lastDevice_ >= 0 ? lastDevice_ : defaults.Device;
    flipMode_ = (defaults.MirrorLeftRight ? 1 : 0) | (defaults.MirrorTopBottom ? 2 : 0);
    DeviceNoCBox->clear();
    const std::vector<std::string> cameras = TCaptureImageF::EnumerateCameras();
    for (std::size_t i = 0; i < cameras.size(); ++i) DeviceNoCBox->addItem(Q(std::to_string(i) + ":" + cameras[i]));
    if (cameras.empty()) DeviceNoCBox->addItem(Q("使用可能なｶﾒﾗが見つかりません"));
    DeviceNoCBox->setCurrentIndex(device >= 0 && device < DeviceNoCBox->count() ? device : 0);
    if (device < static_cast<std::int32_t>(cameras.size())) {
        // The low byte of OptionWord is compared as the device index. A part already on the wanted
        // device keeps its connection; otherwise Disconnect runs while the part still holds the
        // old index.
        if (cameraPart_ && (cameraPart_->OptionWord & 0xFF) != device) {
            client_.Disconnect(*cameraPart_, true);
            cameraPart_->OptionWord = static_cast<std::uint16_t>(device);
            client_.Connect(*cameraPart_);
        } else if (!cameraPart_) {
            cameraPart_ = std::make_unique<TObj>(nullptr, "CameraCapture", KindImage, 0);
            cameraPart_->OptionWord = static_cast<std::uint16_t>(device);
            client_.Connect(*cameraPart_);
        }
    }
    busy_ = false;
    selection_ = QRect();
    OKBtn->hide();
    paused_ = false;
    StopBtn->setText(Q(StopText));
    countdown_ = 0;
    StopAfert3seceBtn->setText(Q(CountdownText));
}

// busy_ makes a nested call return at once. The countdown comes before the fetch, so the tick that
// reaches zero pauses first and the picture already shown is the one that stays.
void TAddCameraImageF::UpdateDispTimerTimer() {
    if (firstTick_) {
        StartLiveView();
        firstTick_ = false;
        return;
    }
    if (busy_) return;
    busy_ = true;
    if (countdown_ > 0) {
        --countdown_;
        StopAfert3seceBtn->setText(Q(std::to_string(countdown_ / 10) + "." + std::to_string(countdown_ % 10) +
                                     " 秒後に停止"));
        // While a countdown runs paused_ is false, because StopBtnClick clears the count and
        // StopAfert3seceBtnClick ends a pause. The toggle can therefore only pause here.
        if (countdown_ == 0) StopBtnClick();
    }
    CameraFrame frame;
    if (!paused_) {
        client_.PollMessages();
        if (!cameraPart_ || !client_.GetFrame(*cameraPart_, frame)) {
            Image1->move(100000, Image1->y());
        } else {
            frame_ = std::move(frame.Pixels);
            frameWidth_ = frame.Width;
            frameHeight_ = frame.Height;
            const int availableW = width(), availableH = std::max(1, height() - Panel1->height());
            int w, h;
            // The tighter side fills the area above the buttons and the other follows the frame's
            // shape: 640 x 480 in an area of 640 x 440 gives h = 440, w = 587 and a left margin of
            // 26.
            if (static_cast<double>(frameHeight_) / availableH < static_cast<double>(frameWidth_) / availableW) {
                w = availableW;
                h = static_cast<int>(std::lround(static_cast<double>(frameHeight_) * availableW / frameWidth_));
            } else {
                h = availableH;
                w = static_cast<int>(std::lround(static_cast<double>(frameWidth_) * availableH / frameHeight_));
            }
            w = std::max(w, 1);
            h = std::max(h, 1);
            const QRect bounds((availableW - w) / 2, (availableH - h) / 2, w, h);
            if (Image1->geometry() != bounds) Image1->setGeometry(bounds);
            QImage picture(w, h, QImage::Format_RGB32);
            for (int r = 0; r < h; ++r) {
                // Picks the nearest source row. Memory row 0 is the bottom of the picture, so the
                // unflipped case counts down: with h = 240 and 480 camera rows, r = 0 reads row
                // 478 and r = 239 reads row 0.
                const std::int64_t sr = flipMode_ & 2 ? std::int64_t{r} * frameHeight_ / h
                                                      : std::int64_t{h - r - 1} * frameHeight_ / h;
                const std::uint8_t* src = frame_.data() + static_cast<std::size_t>(sr) * frameWidth_ * 3;
                auto* out = reinterpret_cast<QRgb*>(picture.scanLine(r));
                for (int x = 0; x < w; ++x) {
                    const std::int64_t sx = flipMode_ & 1 ? std::int64_t{w - x - 1} * frameWidth_ / w
                                                          : std::int64_t{x} * frameWidth_ / w;
                    const std::uint8_t* p = src + sx * 3;
                    out[x] = qRgb(p[2], p[1], p[0]);
                }
            }
            Image1->setPixmap(QPixmap::fromImage(picture));
        }
    }
    // Done while paused too. Without a selection the outline follows the picture; with one it
    // stays where ShowSelection put it.
    if (selection_.isEmpty() && Image1->x() < 100000) {
        if (Shape2->geometry() != Image1->geometry()) Shape2->setGeometry(Image1->geometry());
        const QRect grown = Image1->geometry().adjusted(-1, -1, 1, 1);
        if (Shape1->geometry() != grown) Shape1->setGeometry(grown);
        Shape1->show();
        Shape2->show();
    }
    busy_ = false;
}

void TAddCameraImageF::StopBtnClick() {
    paused_ = !paused_;
    StopBtn->setText(Q(paused_ ? ResumeText : StopText));
    countdown_ = 0;
    StopAfert3seceBtn->setText(Q(CountdownText));
}

// The count is in timer ticks: 30 of 100 ms make three seconds, and the first tick shows 2.9. A
// paused picture goes live again meanwhile, and another press starts over at 30.
void TAddCameraImageF::StopAfert3seceBtnClick() {
    countdown_ = 30;
    if (paused_) {
        paused_ = false;
        StopBtn->setText(Q(StopText));
    }
}

void TAddCameraImageF::DeviceNoCBoxChange() {
    const int index = DeviceNoCBox->currentIndex();
    if (!cameraPart_ || index < 0 || index == (cameraPart_->OptionWord & 0xFF)) return;
    client_.Disconnect(*cameraPart_, true);
    cameraPart_->OptionWord = static_cast<std::uint16_t>(index);
    client_.Connect(*cameraPart_);
}

void TAddCameraImageF::ShowSelection(const QRect& rect) {
    Shape2->setGeometry(rect);
    Shape1->setGeometry(rect.adjusted(-1, -1, 1, 1));
    Shape1->show();
    Shape2->show();
}

void TAddCameraImageF::mousePressEvent(QMouseEvent* event) {
    mouseDown_ = true;
    dragged_ = false;
    dragStart_ = event->position().toPoint();
    OKBtn->hide();
}

void TAddCameraImageF::mouseMoveEvent(QMouseEvent* event) {
    if (!mouseDown_) return;
    const QPoint at = event->position().toPoint();
    const QPoint d = at - dragStart_;
    // A drag begins at a distance of 20 pixels: (12, 15) gives 369 and is still a click, (12, 16)
    // gives 400 and counts. Once begun, it also follows shorter distances.
    if (!dragged_ && d.x() * d.x() + d.y() * d.y() <= 399) return;
    dragged_ = true;
    const QRect area(0, 0, width(), height() - Panel1->height());
    // The rectangle between the two points: the mouse's own column and row lie outside it.
    const QRect between(QPoint(std::min(dragStart_.x(), at.x()), std::min(dragStart_.y(), at.y())),
                        QSize(std::abs(d.x()), std::abs(d.y())));
    // Clipped to the area above the buttons, not to the picture; FrameRegion does that.
    selection_ = between.intersected(area);
    ShowSelection(selection_);
}

void TAddCameraImageF::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    mouseDown_ = false;
    if (dragged_) {
        const QRect outer = Shape1->geometry();
        // right() and bottom() name the last pixel inside, hence the + 1: with right() = 300 and a
        // button 80 wide, x is 221 and the button ends on column 300.
        OKBtn->move(outer.right() - OKBtn->width() + 1, outer.bottom() - OKBtn->height() + 1);
        OKBtn->show();
        OKBtn->raise();
    } else {
        // A plain click drops the selection, and the next tick puts the outline back around the
        // whole picture.
        selection_ = QRect();
    }
}

// Scales the selection from dialog to camera pixels, with right and bottom exclusive. With the
// label at x = 20 and 600 wide, and a frame 1200 wide, columns 120 to 220 become 200 to 400. A
// selection wholly beside the picture ends with right no greater than left, which OKBtnClick turns
// down.
IntRect TAddCameraImageF::FrameRegion() const {
    IntRect region{0, 0, frameWidth_, frameHeight_};
    if (!selection_.isEmpty()) {
        const QRect image = Image1->geometry();
        if (image.width() <= 0 || image.height() <= 0) return {};
        auto mapX = [&](int x) {
            return static_cast<std::int32_t>(std::lround(static_cast<double>(x - image.x()) * frameWidth_ / image.width()));
        };
        auto mapY = [&](int y) {
            return static_cast<std::int32_t>(
                std::lround(static_cast<double>(y - image.y()) * frameHeight_ / image.height()));
        };
        region = {mapX(selection_.left()), mapY(selection_.top()), mapX(selection_.left() + selection_.width()),
                  mapY(selection_.top() + selection_.height())};
        region = {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, frameWidth_),
                  std::min(region.bottom, frameHeight_)};
    }
    return region;
}

void TAddCameraImageF::OKBtnClick() {
    if (frame_.empty() || frameWidth_ <= 0) return;
    lastDevice_ = DeviceNoCBox->currentIndex();
    const IntRect region = FrameRegion();
    const std::int32_t w = region.right - region.left, h = region.bottom - region.top;
    if (w <= 0 || h <= 0) return;
    auto part = std::make_unique<TObj>(nullptr, "Image", KindImage, 0);
    part->SetSize(w, h, nullptr);
    // Centred on the origin, with the odd pixel on the right and bottom: w = 5 runs from -2 to 3.
    TImg image(IntRect{-(w / 2), -(h / 2), w - w / 2, h - h / 2});
    if (!image.HasBuffer()) return;
    for (std::int32_t q = 0; q < h; ++q) {
        // Rows are kept bottom-up: region row q (from the top) is memory row height - 1 - (top + q).
        const std::int32_t pictureRow = region.top + q;
        // With 480 rows and region.top = 100, q = 0 reads memory row 379, or row 100 when flipped
        // top to bottom.
        const std::int32_t memoryRow = flipMode_ & 2 ? pictureRow : frameHeight_ - 1 - pictureRow;
        const std::uint8_t* src = frame_.data() + static_cast<std::size_t>(memoryRow) * frameWidth_ * 3;
        std::uint32_t* out = image.Row(q);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t sx = flipMode_ & 1 ? region.right - 1 - x : region.left + x;
            const std::uint8_t* p = src + static_cast<std::size_t>(sx) * 3;
            // The bytes come as blue, green, red and are packed opaque: 10 20 30 in hex becomes
            // FF302010.
            out[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
    }
    if (auto* imageData = dynamic_cast<TImageObjData*>(part->KindData.get()))
        imageData->SetPageImage(0, &image, nullptr);
    Result = std::move(part);
}

}  // namespace tallisk
