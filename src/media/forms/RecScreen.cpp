/*
 * Shows a grab of the desktop scaled into a dialog, lets the user pick an area by dragging, by
 * clicking a window or from a list, and turns that area into a still image part or a recorded one.
 * PrepareCapture grabs the desktop and lists the windows; the mouse and list handlers work on that
 * snapshot and meet in SetArea, which keeps area_ in screen coordinates and draws the frame. A
 * still is cut from the snapshot, while a recording hides the dialog and reads the live screen.
 * The part is left in StillResult or RecordedResult.
 */
#include "media/forms/RecScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "container/VFile.h"
#include "media/InputRing.h"
#include "media/forms/RecScreenStart.h"
#include "parts/Obj.h"
#include "platform/Clock.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// The texts are also keys: AreaComboBoxChange and SelectEntry compare them, and an entry of the
// form WxH is parsed for its size, so a new size needs no more code.
constexpr const char* kAreaEntries[] = {"指定範囲", "ﾓﾆﾀ全画面", "ﾀｽｸﾊﾞｰ以外", "800x600",
                                        "640x480",  "320x240",   "160x120"};

// The inner QImage just borrows the bitmap's memory; copy() gives the result its own, so the
// bitmap may be freed or grabbed into again. An empty bitmap gives a null image, which paintEvent
// skips.
QImage ImageOf(const platform::Bitmap& bitmap) {
    if (bitmap.Width <= 0 || bitmap.Height <= 0) return {};
    return QImage(bitmap.Bits.data(), bitmap.Width, bitmap.Height, static_cast<qsizetype>(bitmap.Stride()),
                  QImage::Format_RGB32)
        .copy();
}

// Rows near the top and bottom edges of `rect` are the same in both grabs.
bool EdgeRowsEqual(const platform::Bitmap& a, const platform::Bitmap& b, const QRect& rect) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    // QRect::bottom() is the last row inside, hence the + 1. A rect from row 100 with height 200
    // gives top 100 and bottom 300, so rows 100 to 104 and 297 to 299 are compared, over the full
    // width of the grab.
    const std::int32_t top = rect.top(), bottom = rect.bottom() + 1;
    for (std::int32_t r = 0; r < a.Height; ++r) {
        if (!((r >= top && r <= top + 4) || (r > bottom - 4 && r < bottom))) continue;
        if (std::memcmp(a.Row32(r), b.Row32(r), static_cast<std::size_t>(a.Width) * 4) != 0) return false;
    }
    return true;
}

}  // namespace

// The desktop picture, stretched, with the area framed red and white.
class TRecScreenPreview final : public QWidget {
public:
    explicit TRecScreenPreview(TRecScreenF& owner) : QWidget(&owner), owner_(owner) {
        setMouseTracking(false);
    }
    QImage picture;
    QRect frame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!picture.isNull()) painter.drawImage(rect(), picture);
        if (frame.isEmpty()) return;
        QPen red(Qt::red, 2, Qt::DotLine);
        painter.setPen(red);
        painter.drawRect(frame.adjusted(-1, -1, 1, 1));
        QPen white(Qt::white, 1, Qt::DotLine);
        painter.setPen(white);
        painter.drawRect(frame);
    }
    void mousePressEvent(QMouseEvent* e) override {
        owner_.PreviewPress(e->position().toPoint(), e->button());
    }
    void mouseMoveEvent(QMouseEvent* e) override { owner_.PreviewMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        owner_.PreviewRelease(e->position().toPoint(), e->button());
    }

private:
    TRecScreenF& owner_;
};

TRecScreenF::TRecScreenF(QWidget* owner, platform::ScreenCapture& screen, TRecScreenHost host)
    : QDialog(owner), screen_(screen), host_(std::move(host)) {
    setWindowTitle(Q("PC画面の取り込み"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(500, 440);
    const QString hint =
        Q("取り込み範囲の選択\nﾄﾞﾗｯｸﾞかｳｨﾝﾄﾞｳｸﾘｯｸで範囲を選択します。長押しや右ｸﾘｯｸ、取り込みﾎﾞﾀﾝで取り込みを"
          "行います。"
          "ｳｨﾝﾄﾞｳ選択中にもう一度ｸﾘｯｸするとｳｨﾝﾄﾞｳの内側領域を選択します。\n\n"
          "画面サイズの選択で全画面等の範囲指定も可能です。ｳｨﾝﾄﾞｳ選択中に画面サイズを選択することでｳｨﾝﾄﾞｳの"
          "サイズ変更も可能です。");
    setToolTip(hint);
    preview_ = new TRecScreenPreview(*this);
    preview_->setToolTip(hint);
    Label1 = new QLabel(Q("画面ｻｲｽﾞ"), this);
    AreaComboBox = new QComboBox(this);
    for (const char* entry : kAreaEntries) AreaComboBox->addItem(Q(entry));
    const QString areaHint =
        Q("画面ｻｲｽﾞ\n記録する範囲を指定します。ｳｨﾝﾄﾞｳを指定してから640x480や320x240を指定することで"
          "ｳｨﾝﾄﾞｳｻｲｽﾞ変更が出来ます。");
    AreaComboBox->setToolTip(areaHint);
    Label1->setToolTip(areaHint);
    GetSimpleImageBtn = new QPushButton(Q("静止画像取り込み"), this);
    GetSimpleImageBtn->setToolTip(Q(
        "静止画像取り込み\n指定した範囲の静止画を取り込みます。選択範囲内の長押しや右ｸﾘｯｸでも取込み可能です。"
        "\n\n"
        "ﾏｳｽｶｰｿﾙの所得や、録音は行われません。透明ｳｨﾝﾄﾞｳやﾚｲﾔｰﾄﾞｳｨﾝﾄﾞｳには対応していないため、それらの画面を"
        "取り込みたい場合はPrintScreenキーでのｷｬﾌﾟﾁｬｰ等を使用下さい。"));
    RecScreenStartBtn = new QPushButton(Q("録画開始ﾀﾞｲｱﾛｸﾞを表示"), this);
    RecScreenStartBtn->setToolTip(
        Q("録画開始ﾀﾞｲｱﾛｸﾞを表示\nマウスやカーソルの動きを含めた録画を行います。指定した画面範囲を録画開始ﾀﾞｲ"
          "ｱﾛｸﾞで"
          "指定した条件で録画します。\n\n一定時間後からの録画も可能なのでメニューを開いた状態の取込にも利用可"
          "能です。"));
    OKBtn = new QPushButton(Q("OK"), this);
    OKBtn->hide();
    CancelBtn = new QPushButton(Q("ｷｬﾝｾﾙ"), this);
    RecScreenPopupMenu = new QMenu(this);
    RecScreenPopupMenu->addAction(Q("静止画像を取込"), this, [this] { GetSimpleImageBtnClick(); });
    RecScreenPopupMenu->addAction(Q("録画開始ﾀﾞｲｱﾛｸﾞを表示"), this, [this] { RecScreenStartBtnClick(); });
    RecScreenPopupMenu->addSeparator();
    RecScreenPopupMenu->addAction(Q("キャンセル"), this, [this] { reject(); });

    connect(GetSimpleImageBtn, &QPushButton::clicked, this, [this] { GetSimpleImageBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { GetSimpleImageBtnClick(); });
    connect(RecScreenStartBtn, &QPushButton::clicked, this, [this] { RecScreenStartBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(AreaComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) AreaComboBoxChange();
    });

    start_ = std::make_unique<TRecScreenStartF>(this);
    start_->MouseBhnComboBox->setToolTip(
        Q("ﾏｳｽ部品\n録画したﾏｳｽｶｰｿﾙ位置に配置する部品を指定します。ﾏｳｽ部品は録画で作成された部品の子部品とし"
          "て配置されます。"
          "静止画でも開始条件指定時には有効です。"));

    // Every other window of the program goes out of sight while this one exists.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->isVisible() && top != start_.get()) {
            // Only windows visible now are noted, so the destructor does not bring up one that was
            // hidden before. QPointer turns null if a window is deleted meanwhile.
            hidden_.emplace_back(top);
            top->hide();
        }
}

TRecScreenF::~TRecScreenF() {
    for (const QPointer<QWidget>& widget : hidden_)
        if (widget) widget->show();
}

bool TRecScreenF::IsOwnWindow(std::uint64_t id) const {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->internalWinId() && static_cast<std::uint64_t>(top->internalWinId()) == id) return true;
    return false;
}

// Grabs until the rows at the parent window's edges are equal in two grabs in a row, so that a
// change still going on there is not caught halfway. There are at most five rounds of 20 ms and
// 100 ms, about 600 ms of sleep; after that the last grab is taken as it is. `into` holds the
// newest grab either way.
void TRecScreenF::GrabDesktopSettled(platform::Bitmap& into) {
    const QRect mainBounds = parentWidget() ? parentWidget()->frameGeometry() : QRect();
    platform::Bitmap reference;
    screen_.Grab(desk_, reference);
    for (int i = 0; i < 5; ++i) {
        PumpMessages();
        platform::CurrentClock().SleepMs(20);
        screen_.Grab(desk_, into);
        if (EdgeRowsEqual(reference, into, mainBounds)) return;
        reference = into;
        platform::CurrentClock().SleepMs(100);
    }
}

void TRecScreenF::PrepareCapture() {
    desk_ = screen_.Desktop();
    bits_ = screen_.BitsPerPixel();
    GrabDesktopSettled(desktop_);
    picture_ = ImageOf(desktop_);
    preview_->picture = picture_;
    windows_.clear();
    for (platform::TopLevelWindow& window : screen_.TopLevelWindows())
        if (!IsOwnWindow(window.Id)) windows_.push_back(std::move(window));
    SelectEntry(Q("ﾓﾆﾀ全画面"));
    start_->Restore(RememberedRecScreenChoices());
    // SelectEntry does not run the handler, so it is called here. The whole-monitor entry returns
    // before the window resize that itself calls PrepareCapture, so this does not recurse.
    AreaComboBoxChange();
}

void TRecScreenF::SelectEntry(const QString& text) {
    // Keeps currentIndexChanged, which is delivered at once, from running AreaComboBoxChange;
    // callers that want the area changed too call it themselves.
    filling_ = true;
    AreaComboBox->setCurrentIndex(AreaComboBox->findText(text));
    filling_ = false;
}

void TRecScreenF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After the dialog's own choice of focus: the area list first.
    QTimer::singleShot(0, AreaComboBox, [this] { AreaComboBox->setFocus(); });
    QComboBox* mouse = start_->MouseBhnComboBox;
    // Filled on the first showing only: the dialog is shown again after a window resize, and the
    // items must not double.
    if (mouse->count() == 0)
        for (const char* item : {"なし", "ﾏｳｽ", "ﾏｳｽ（音入り）", "ﾏｳｽ大", "ﾏｳｽ大（音入り）"})
            mouse->addItem(Q(item));
    mouse->setCurrentIndex(0);
    const std::string& remembered = RememberedRecScreenChoices().MousePartName;
    if (!remembered.empty())
        mouse->setCurrentIndex(std::max(0, mouse->findText(QString::fromStdString(remembered))));
}

void TRecScreenF::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Layout();
}

// Places the row of controls and fits the preview under it in the desktop's proportions. A
// 1920x1080 desktop in a 500x440 dialog at 100 percent has 492x404 to fill: 492/1920 is the
// smaller factor, so the preview is 492 wide and 276 high.
void TRecScreenF::Layout() {
    const std::int32_t p = DisplayPercent > 0 ? DisplayPercent : 100;
    std::int32_t x = p * 4 / 100;
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(AreaComboBox),
                       static_cast<QWidget*>(GetSimpleImageBtn), static_cast<QWidget*>(RecScreenStartBtn),
                       static_cast<QWidget*>(CancelBtn)}) {
        w->adjustSize();
        w->move(x, p * 4 / 100);
        x += w->width() + p * 8 / 100;
    }
    const std::int32_t availW = width() - p * 8 / 100, availH = height() - p * 36 / 100;
    std::int32_t pw = availW, ph = availH;
    if (desk_.Width() > 0 && desk_.Height() > 0) {
        if (static_cast<double>(availH) / desk_.Height() < static_cast<double>(availW) / desk_.Width())
            pw = static_cast<std::int32_t>(static_cast<double>(availH) * desk_.Width() / desk_.Height());
        else
            ph = static_cast<std::int32_t>(static_cast<double>(availW) * desk_.Height() / desk_.Width());
        scaleX_ = static_cast<double>(pw) / desk_.Width();
        scaleY_ = static_cast<double>(ph) / desk_.Height();
    }
    preview_->setGeometry(p * 4 / 100, p * 32 / 100, std::max(1, pw), std::max(1, ph));
    SetArea(area_);
}

// Takes screen coordinates, with right and bottom just outside the area. Besides storing the area
// it updates the frame, the title and the OK button, so after a direct write to area_ it must
// still be called.
void TRecScreenF::SetArea(const platform::ScreenRect& rect) {
    area_ = rect;
    const std::int32_t l = rect.left - desk_.left, t = rect.top - desk_.top;
    const std::int32_t r = rect.right - desk_.left, b = rect.bottom - desk_.top;
    // QRect takes the last point inside, hence the - 1: at a scale of 0.25 an 800x600 area at the
    // desktop's origin gives a frame from 0,0 to 199,149.
    preview_->frame = QRect(QPoint(static_cast<int>(l * scaleX_), static_cast<int>(t * scaleY_)),
                            QPoint(static_cast<int>(r * scaleX_) - 1, static_cast<int>(b * scaleY_) - 1));
    preview_->update();
    setWindowTitle(Q("PC画面の取り込み (") + QString::number(rect.left) + "," + QString::number(rect.top) +
                   ") - (" + QString::number(rect.right) + "," + QString::number(rect.bottom) + ")" +
                   Q(" サイズ [") + QString::number(rect.Width()) + "x" + QString::number(rect.Height()) +
                   "]" + Q(" ﾄﾞﾗｯｸﾞで範囲を指定しOKﾎﾞﾀﾝで静止画取込"));
    if (!down_ && rect.Width() > 0 && rect.Height() > 0) {
        OKBtn->adjustSize();
        OKBtn->move(static_cast<int>(r * scaleX_ + preview_->x() - OKBtn->width() + 1),
                    static_cast<int>(b * scaleY_ + preview_->y() - OKBtn->height() + 1));
        OKBtn->show();
        OKBtn->raise();
    } else {
        OKBtn->hide();
    }
}

void TRecScreenF::PreviewPress(QPoint at, Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    pressAt_ = at;
    down_ = true;
    dragging_ = false;
}

void TRecScreenF::PreviewMove(QPoint at) {
    if (!down_) return;
    const QPoint d = at - pressAt_;
    // A drag starts 20 pixels from the press, as 400 is 20 squared: 12 across and 16 down starts
    // one, 10 and 10 (200) is still a click. Once started it lasts until release, even back near
    // the press.
    if (!dragging_ && d.x() * d.x() + d.y() * d.y() >= 400) dragging_ = true;
    if (!dragging_) return;
    // Keeps the moving corner on the desktop when the mouse leaves the preview. The full width is
    // allowed, since it maps to the area's outer right edge.
    at.setX(std::clamp(at.x(), 0, preview_->width()));
    at.setY(std::clamp(at.y(), 0, preview_->height()));
    const auto x1 = static_cast<std::int32_t>(pressAt_.x() / scaleX_),
               y1 = static_cast<std::int32_t>(pressAt_.y() / scaleY_);
    const auto x2 = static_cast<std::int32_t>(at.x() / scaleX_),
               y2 = static_cast<std::int32_t>(at.y() / scaleY_);
    SetArea({std::min(x1, x2) + desk_.left, std::min(y1, y2) + desk_.top, std::max(x1, x2) + desk_.left,
             std::max(y1, y2) + desk_.top});
}

void TRecScreenF::PreviewRelease(QPoint at, Qt::MouseButton button) {
    if (button == Qt::RightButton) {
        GetSimpleImageBtnClick();
        return;
    }
    if (button != Qt::LeftButton || !down_) return;
    down_ = false;
    if (dragging_) {
        dragging_ = false;
        SelectEntry(Q("指定範囲"));
        // area_ is already right from PreviewMove; setting it again with down_ false brings the OK
        // button back.
        SetArea(area_);
        return;
    }
    const std::int32_t x = static_cast<std::int32_t>(at.x() / scaleX_) + desk_.left;
    const std::int32_t y = static_cast<std::int32_t>(at.y() / scaleY_) + desk_.top;
    // The first window in the list that contains the point wins, so the list's order decides where
    // windows overlap.
    for (const platform::TopLevelWindow& window : windows_) {
        const platform::ScreenRect& r = window.Outer;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        selectedWindow_ = window.Id;
        // A second click on the same window takes its inside.
        area_ = area_ == window.Outer ? window.Inside : window.Outer;
        break;
    }
    const bool whole =
        area_.left == 0 && area_.top == 0 && area_.right == desk_.Width() && area_.bottom == desk_.Height();
    if (!whole) {
        SelectEntry(Q("指定範囲"));
    } else {
        // A click that leaves the whole desktop as the area switches between the monitor entry and
        // the one without the taskbar. The handler is called by hand, as SelectEntry keeps it
        // quiet.
        SelectEntry(AreaComboBox->currentText() != Q("ﾓﾆﾀ全画面") ? Q("ﾓﾆﾀ全画面") : Q("ﾀｽｸﾊﾞｰ以外"));
        AreaComboBoxChange();
    }
    SetArea(area_);
}

void TRecScreenF::AreaComboBoxChange() {
    const QString entry = AreaComboBox->currentText();
    const QScreen* primary = QGuiApplication::primaryScreen();
    auto rectOf = [](const QRect& r) {
        // QRect::right() and bottom() lie inside the rectangle, those of ScreenRect outside: 1920
        // columns from 0 give 1919, stored as 1920.
        return platform::ScreenRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    };
    if (entry == Q("ﾓﾆﾀ全画面")) {
        selectedWindow_ = 0;
        SetArea(primary ? rectOf(primary->geometry()) : desk_);
        return;
    }
    if (entry == Q("ﾀｽｸﾊﾞｰ以外")) {
        SetArea(primary ? rectOf(primary->availableGeometry()) : desk_);
        return;
    }
    const QStringList size = entry.split('x');
    if (size.size() != 2) return;
    const std::int32_t w = size[0].toInt(), h = size[1].toInt();
    if (selectedWindow_ && AskYesNo("選択中のｳｨﾝﾄﾞｳｻｲｽﾞを指定ｻｲｽﾞに変更しますか？")) {
        auto it = std::find_if(windows_.begin(), windows_.end(), [this](const platform::TopLevelWindow& w2) {
            return w2.Id == selectedWindow_;
        });
        if (it != windows_.end()) {
            const bool inside = area_ == it->Inside && !(it->Inside == it->Outer);
            // The outer size is asked for: the frame comes off.
            const std::int32_t cw = inside ? w : w - (it->Outer.Width() - it->Inside.Width());
            const std::int32_t ch = inside ? h : h - (it->Outer.Height() - it->Inside.Height());
            if (!screen_.ResizeWindow(selectedWindow_, cw, ch)) {
                ShowErrorBox("ｳｨﾝﾄﾞｳｻｲｽﾞの変更に失敗しました。");
                return;
            }
            // PrepareCapture sets selectedWindow_ to 0 and rebuilds windows_, so the id is kept
            // here and `it` must not be used after that call.
            const std::uint64_t id = selectedWindow_;
            PumpMessages();
            hide();
            PrepareCapture();
            StopRequest = false;
            SelectEntry(Q("指定範囲"));
            show();
            // The new list holds the size the window really got. If the window is gone, the area
            // stays the whole monitor that PrepareCapture set.
            for (const platform::TopLevelWindow& again : windows_)
                if (again.Id == id) {
                    selectedWindow_ = id;
                    SetArea(inside ? again.Inside : again.Outer);
                }
            return;
        }
    }
    selectedWindow_ = 0;
    SetArea({0, 0, w, h});
}

void TRecScreenF::GetSimpleImageBtnClick() {
    if (area_.Width() <= 0 || area_.Height() <= 0) {
        ShowErrorBox("範囲のサイズが０です。");
        return;
    }
    const platform::ScreenRect inDesktop{area_.left - desk_.left, area_.top - desk_.top,
                                         area_.right - desk_.left, area_.bottom - desk_.top};
    // Cut from the grab made by PrepareCapture, not from the screen of this moment, so the grab
    // may be dropped only afterwards.
    StillResult = StillImagePart(desktop_, inDesktop);
    preview_->picture = QImage();
    picture_ = QImage();
    windows_.clear();
    desktop_ = platform::Bitmap();
    BeginProgress("", false);
    accept();
}

void TRecScreenF::RecScreenStartBtnClick() {
    start_->move(geometry().center() - start_->rect().center());
    start_->exec();
    if (start_->StartChosen())
        OKBtnClick();
    else
        reject();
}

// Carries out a recording from the settings to the finished part. It is called from
// RecScreenStartBtnClick; the OK button itself takes a still. The dialog is hidden and the screen
// settled before the recorder starts, and the sound is added after the pictures are converted.
void TRecScreenF::OKBtnClick() {
    const TRecSettings settings = start_->Settings();
    start_->Remember(RememberedRecScreenChoices());
    if (area_.Width() <= 0 || area_.Height() <= 0) {
        ShowErrorBox("範囲のサイズが０です。");
        return;
    }
    if (bits_ <= 8) {
        ShowErrorBox("画面の色数が256色以下です。\r32000色以上の色数で行って下さい。");
        return;
    }
    // Sound and MIDI parts of the board do not start while the screen is recorded.
    struct MediaHold {
        // The earlier value is put back rather than false, so a suppression that was already on
        // stays on. The destructor sees to it on each way out.
        MediaHold() : kept(SimMainF && SimMainF->MediaStartSuppressed) {
            if (SimMainF) SimMainF->MediaStartSuppressed = true;
        }
        ~MediaHold() {
            if (SimMainF) SimMainF->MediaStartSuppressed = kept;
        }
        bool kept;
    } hold;
    if (host_.SetCaption) host_.SetCaption("[開始待ち(PrintScreen)]");
    hide();
    StopRequest = false;
    PumpMessages();
    platform::Bitmap settled;
    GrabDesktopSettled(settled);
    preview_->picture = QImage();
    picture_ = QImage();
    windows_.clear();
    desktop_ = platform::Bitmap();

    // Where the part goes: under ParentPart first, then under the host's current part, else it
    // stands alone, owned by `free` until StillResult takes it over.
    TObj* parent = ParentPart ? ParentPart : host_.CurrentPart ? host_.CurrentPart() : nullptr;
    std::unique_ptr<TObj> free;
    TObj* part = nullptr;
    if (parent) {
        part = new TObj(parent, "Image", KindImage, -1);
    } else {
        free = std::make_unique<TObj>(nullptr, "Image", KindImage, -1);
        part = free.get();
    }

    const std::optional<TRecSoundFormat> sound = RecSoundFormatOf(settings.SoundIndex);
    TInputRing ring;
    if (sound) {
        platform::PcmFormat format;
        format.Rate = sound->Rate;
        format.Channels = sound->Channels;
        format.Bits = sound->Bits;
        // A device that does not open brings a warning, not an end: the ring stays closed,
        // takeSound does nothing and the pictures are still recorded.
        if (!ring.Open(format)) ShowWarningBox(kNoRecordingDeviceText);
    }
    // Holds references to ring and sound, which are declared before the recorder and so outlive
    // it. Each buffer is centred first and then added at the end of `into`.
    auto takeSound = [&ring, &sound](std::vector<std::uint8_t>& into) {
        if (!ring.IsOpen() || !sound) return;
        ring.Process([&](std::uint8_t* buffer) {
            CenterSoundBuffer(buffer, TInputRing::BufferBytes, *sound);
            into.insert(into.end(), buffer, buffer + TInputRing::BufferBytes);
        });
    };
    TRecEnvironment env;
    env.StopRequest = &StopRequest;
    env.Pump = [] { PumpMessages(); };
    env.TakeSound = takeSound;
    const std::string folder = host_.TempFolder;
    env.FreeBytes = [folder] { return FreeBytesAt(folder.empty() ? "/tmp" : folder); };
    env.Info = [](const std::string& text) { ShowInfoBox(text); };
    TScreenRecorder recorder(screen_, settings, area_, env);
    recorder.StartWait();
    part->SetSize(area_.Width(), area_.Height(), nullptr);
    if (host_.SetCaption) host_.SetCaption("[録画中]");
    TPFile* scratch = FileM ? FileM->ScratchPFile() : nullptr;
    if (scratch) {
        TVFile temp(scratch, "*TempData");
        // What an earlier recording left under this name must not mix with the new data. It is
        // cleared again after the conversion, which reads it.
        temp.Clear();
        recorder.RecordLoop(temp);
        std::vector<std::uint8_t> pcm = recorder.Sound();
        // Buffers that Close still hands over come after the sound already taken, so they are
        // added behind it. The ring is open only if `sound` has a value, which makes *sound valid
        // here.
        if (ring.IsOpen())
            ring.Close([&](std::uint8_t* buffer) {
                CenterSoundBuffer(buffer, TInputRing::BufferBytes, *sound);
                pcm.insert(pcm.end(), buffer, buffer + TInputRing::BufferBytes);
            });
        if (host_.SetCaption) host_.SetCaption("");
        BeginProgress("録画ﾃﾞｰﾀ処理中", true);
        TRecConversion conversion;
        conversion.Area = area_;
        conversion.BitsPerPixel = TScreenRecorder::BitsPerPixel;
        conversion.CursorDisplay = settings.CursorDisplay;
        conversion.MousePart = settings.MousePart;
        conversion.Cursors = &recorder.Cursors();
        conversion.Progress = [](std::int32_t percent) { return !UpdateProgress("", percent); };
        conversion.RunMode = BoardRunning != 0;
        ConvertRecording(*part, temp, conversion);
        BeginProgress("", false);
        temp.Clear();
        FinishRecordedPart(*part, sound, pcm);
    }
    if (host_.SetCaption) host_.SetCaption("");
    // A part without a parent is handed over with its ownership through StillResult, though it was
    // recorded; one with a parent is just pointed to.
    if (free)
        StillResult = std::move(free);
    else
        RecordedResult = part;
    accept();
}

}  // namespace tallisk
