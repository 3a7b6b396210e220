/*
 * Lets a person frame part of the screen with a movable, hollow window and turns what lies under
 * it into an image part. A press on the window body or on a corner label stores the cursor and the
 * bounds, and later moves work out new bounds from those stored values until the release. A change
 * of size runs LayoutButtons, which places the children and then cuts the mask around them. Taking
 * the picture hides the window, grabs its bounds and accepts with Result filled; a failed grab or
 * a drop of files rejects. Other windows stay hidden until this object is destroyed.
 */
#include "media/forms/RecScreenByCutter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "platform/Clock.h"

namespace tallisk {

namespace {
QString Q(const char* text) { return QString::fromUtf8(text); }
constexpr int kHandle = 50;
constexpr int kBorder = 6;
}  // namespace

TRecScreenByCutterF::TRecScreenByCutterF(QWidget* owner, platform::ScreenCapture& screen,
                                         TRecScreenByCutterHost host)
    : QDialog(owner), screen_(screen), host_(std::move(host)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowOpacity(128 / 255.0);
    setMinimumSize(100, 50);
    resize(320, 240);
    // On a 1920 x 1080 primary screen at the origin the centres are (959, 539) and (159, 119), so
    // the window starts at (800, 420).
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    // Without a DropFiles handler the window refuses drags altogether.
    setAcceptDrops(host_.DropFiles != nullptr);
    // The labels would not resize anything by themselves; the event filter turns presses on them
    // into corner drags.
    for (QLabel** corner : {&ImageLT, &ImageRT, &ImageLB, &ImageRB}) {
        *corner = new QLabel(this);
        (*corner)->resize(kHandle, kHandle);
        (*corner)->setStyleSheet("background: #00c0c0; border: 1px solid #006060;");
        (*corner)->installEventFilter(this);
    }
    OKBtn1 = new QPushButton(Q("取り込み"), this);
    OKBtn2 = new QPushButton(Q("透明化"), this);
    StaticText1 = new QLabel(Q("範囲を取り込みまたはファイルをドラッグ"), this);
    StaticText1->setStyleSheet("background: #00ffff;");
    connect(OKBtn1, &QPushButton::clicked, this, [this] { OKBtn1Click(false); });
    connect(OKBtn2, &QPushButton::clicked, this, [this] { OKBtn1Click(true); });
    // The program's other windows stay out of the picture.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->isVisible()) {
            // These are plain pointers, and a widget may be deleted while this window is open. The
            // destructor has to check them before use.
            hidden_.push_back(top);
            top->hide();
        }
}

// A stored pointer is first only compared with the present top-level widgets, so one whose widget
// has been deleted is skipped and not followed.
TRecScreenByCutterF::~TRecScreenByCutterF() {
    for (QWidget* widget : hidden_)
        if (QApplication::topLevelWidgets().contains(widget)) widget->show();
}

void TRecScreenByCutterF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    LayoutButtons();
    raise();
}

void TRecScreenByCutterF::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutButtons();
}

void TRecScreenByCutterF::LayoutButtons() {
    const int w = width(), h = height();
    // A zero or negative DisplayPercent counts as 100. Each button then stands 2 pixels from the
    // middle, 4 apart; at 150 it is 3 pixels each.
    const int p = DisplayPercent > 0 ? DisplayPercent : 100;
    ImageLT->move(0, 0);
    ImageRT->move(w - kHandle, 0);
    ImageLB->move(0, h - kHandle);
    ImageRB->move(w - kHandle, h - kHandle);
    OKBtn1->adjustSize();
    OKBtn2->adjustSize();
    StaticText1->adjustSize();
    OKBtn1->move(w / 2 - OKBtn1->width() - p * 2 / 100, h / 2 - OKBtn1->height() / 2);
    OKBtn2->move(w / 2 + p * 2 / 100, h / 2 - OKBtn2->height() / 2);
    StaticText1->move(w / 2 - StaticText1->width() / 2, h / 2 + OKBtn1->height() / 2);
    // Must come last, since the mask is built from the positions just given to the children.
    Reshape();
}

// Without a compositor a window cannot be half transparent: the window is cut to its frame,
// handles and buttons, and the screen shows through the rest.
void TRecScreenByCutterF::Reshape() {
    QRegion region(rect());
    // Takes out the inside and leaves a frame kBorder wide: at 320 x 240 the hole is 308 x 228,
    // starting at (6, 6). The children are added back below, or they would be cut away with it.
    region -= QRegion(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    for (QWidget* w :
         {static_cast<QWidget*>(ImageLT), static_cast<QWidget*>(ImageRT), static_cast<QWidget*>(ImageLB),
          static_cast<QWidget*>(ImageRB), static_cast<QWidget*>(OKBtn1), static_cast<QWidget*>(OKBtn2),
          static_cast<QWidget*>(StaticText1)})
        region += w->geometry();
    setMask(region);
}

void TRecScreenByCutterF::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 255, 255));
}

void TRecScreenByCutterF::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    corner_ = nullptr;
    pressCursor_ = event->globalPosition().toPoint();
    pressBounds_ = geometry();
}

void TRecScreenByCutterF::mouseMoveEvent(QMouseEvent* event) {
    if (!down_) return;
    // The distance is measured from the press, not from the last move, so rounding or a limited
    // size in between leaves no lasting offset.
    const QPoint d = event->globalPosition().toPoint() - pressCursor_;
    if (!corner_) {
        setGeometry(pressBounds_.translated(d));
        return;
    }
    QRect r = pressBounds_;
    // QRect::right() is left + width - 1, hence the + 1. With right at 319 and a minimum width of
    // 100, left stops at 220. Without the limit Qt would keep the minimum width and the window
    // would slide to the right. The right and bottom edges need none, because the top left corner
    // stays put there.
    if (corner_ == ImageLT || corner_ == ImageLB)
        r.setLeft(std::min(r.left() + d.x(), r.right() - minimumWidth() + 1));
    if (corner_ == ImageRT || corner_ == ImageRB) r.setRight(r.right() + d.x());
    if (corner_ == ImageLT || corner_ == ImageRT)
        r.setTop(std::min(r.top() + d.y(), r.bottom() - minimumHeight() + 1));
    if (corner_ == ImageLB || corner_ == ImageRB) r.setBottom(r.bottom() + d.y());
    setGeometry(r);
    LayoutButtons();
}

void TRecScreenByCutterF::mouseReleaseEvent(QMouseEvent*) {
    down_ = false;
    corner_ = nullptr;
}

// Handled events return true so that they end here. A label would otherwise pass the press on to
// the window, whose mousePressEvent clears corner_ and would turn the resizing into a move.
bool TRecScreenByCutterF::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (mouseEvent && widget && (widget == ImageLT || widget == ImageRT || widget == ImageLB || widget == ImageRB)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            down_ = true;
            corner_ = widget;
            pressCursor_ = mouse->globalPosition().toPoint();
            pressBounds_ = geometry();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            mouseMoveEvent(mouse);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            mouseReleaseEvent(mouse);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TRecScreenByCutterF::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TRecScreenByCutterF::dropEvent(QDropEvent* event) {
    // Links that are not local files are left out. If none remain the handler is not called, but
    // the dialog still closes.
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    if (host_.DropFiles && !files.empty()) host_.DropFiles(files);
    reject();
}

void TRecScreenByCutterF::OKBtn1Click(bool transparent) {
    const QRect bounds = geometry();
    const std::int32_t w = std::max(1, bounds.width()), h = std::max(1, bounds.height());
    // Out of the picture first.
    hide();
    // Hiding takes effect only once the window system has handled it and the windows below have
    // repainted. Three rounds of messages and 20 ms of sleep give them about 60 ms; without this
    // the frame could be in the picture.
    for (int i = 0; i < 3; ++i) {
        PumpMessages();
        platform::CurrentClock().SleepMs(20);
    }
    platform::Bitmap bitmap;
    // Right and bottom are left + w and top + h: a 320 x 240 window at (800, 420) asks for (800,
    // 420) to (1120, 660). On failure Result is not touched and the caller gets a rejected dialog.
    if (!screen_.Grab({bounds.left(), bounds.top(), bounds.left() + w, bounds.top() + h}, bitmap)) {
        ShowErrorBox("画面を読み取れません。");
        reject();
        return;
    }
    Result = std::make_unique<TObj>(nullptr, "Image", KindImage, -1);
    Result->SetSize(w, h, nullptr);
    TImg picture(w, h);
    picture.AssignBitmap(bitmap, true);
    // The mask drops the top byte, so only the 0x00RRGGBB part of the colour is handed on.
    if (transparent) picture.RemoveBackground(1, host_.BackgroundColor & 0xFFFFFF);
    if (auto* image = dynamic_cast<TImageObjData*>(Result->KindData.get()))
        image->SetPageImage(0, &picture, nullptr);
    accept();
}

}  // namespace tallisk
