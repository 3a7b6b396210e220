/*
 * Chooses the rectangle of a part and the output size for a clip, with a live preview. Settings is
 * the one shared state: area and size choices, typed corners, drags and clicks change it and then
 * call UpdateControls, which normalises it and writes it back to the controls and the preview.
 * TClipPreview converts between its own pixels and part pixels and reports to its owner through
 * DragArea and PickAt. Part and GifMode must be set before the dialog is shown; OKBtnClick writes
 * Settings to the part and sets OK.
 */
#include "media/forms/SaveClip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "board/QzExe.h"
#include "imaging/Image.h"
#include "media/ExportBoard.h"
#include "parts/Obj.h"
#include "platform/qt/QtScreen.h"

namespace tallisk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The preview: the part's page scaled into the panel with the area framed; a drag of 20 pixels or
// more chooses a rectangle, a click picks the part under it.
class TClipPreview final : public QWidget {
public:
    explicit TClipPreview(TSaveClipF& owner) : QWidget(&owner), owner_(owner) {
        setObjectName("Panel1");
        setMinimumSize(640, 400);
        ok_ = new QPushButton("OK", this);
        ok_->setObjectName("OKBtn2");
        ok_->hide();
        connect(ok_, &QPushButton::clicked, this, [this] { owner_.OKBtnClick(); });
    }
    // The area's OK sits inside its lower right corner while no press is going on.
    void PlaceOk() {
        // An area starting at x = 100 and 300 wide ends at column 399; a button 80 wide is placed
        // at 319 and covers up to 398, one pixel inside. Call this again whenever the area, the
        // widget size or down_ changes.
        const QRect area = AreaRect();
        if (down_ || area.isEmpty()) {
            ok_->hide();
            return;
        }
        const QSize size = ok_->sizeHint();
        ok_->setGeometry(area.x() + area.width() - 1 - size.width(),
                         area.y() + area.height() - 1 - size.height(), size.width(), size.height());
        ok_->show();
    }
    void SetPicture(const TImg& image) {
        // QImage only wraps the memory given to it, and FormShow's page is a local, so copy() is
        // needed to keep the pixels. The stride assumes rows of four bytes per pixel lying one
        // after another.
        picture_ = QImage(reinterpret_cast<const uchar*>(image.Row(0)), image.Width, image.Height,
                          image.Width * 4, QImage::Format_ARGB32)
                       .copy();
        update();
    }
    // Fits the picture into the widget less a 2-pixel margin, keeping its proportions and centring
    // the spare room. At 640 x 400 the space is 636 x 396; an 800 x 600 picture is limited by
    // height, becomes 396 * 800 / 600 = 528 wide and starts at x = (640 - 528) / 2 = 56.
    QRect Placed() const {
        if (picture_.isNull()) return {};
        const int cw = width() - 4, ch = height() - 4;
        const double bw = picture_.width(), bh = picture_.height();
        if (bw / cw >= bh / ch) {
            const int h = static_cast<int>(cw * bh / bw);
            return {2, (height() - h) / 2, cw, h};
        }
        const int w = static_cast<int>(ch * bw / bh);
        return {(width() - w) / 2, 2, w, ch};
    }
    // Part pixels per preview pixel, about 1.52 for 800 shown as 528. One factor serves both axes
    // because Placed keeps the proportions. The fallback of 1.0 keeps AreaRect from dividing by
    // zero.
    double Scale() const {
        const QRect r = Placed();
        return r.width() > 0 ? picture_.width() / static_cast<double>(r.width()) : 1.0;
    }
    // The area in preview pixels.
    QRect AreaRect() const {
        if (picture_.isNull()) return {};
        const QRect placed = Placed();
        const IntRect& a = owner_.Settings.Area;
        const double s = Scale();
        return {placed.left() + static_cast<int>(a.left / s), placed.top() + static_cast<int>(a.top / s),
                static_cast<int>(a.Width() / s), static_cast<int>(a.Height() / s)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkGray);
        if (picture_.isNull()) return;
        p.drawImage(Placed(), picture_);
        const QRect area = AreaRect();
        // The red frame lies just outside the white one, so the outline shows on light and dark
        // pictures alike.
        p.setPen(QPen(Qt::red, 2, Qt::DotLine));
        p.drawRect(area.adjusted(-1, -1, 1, 1));
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(area);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        down_ = true;
        dragging_ = false;
        press_ = e->position().toPoint();
        // With down_ set this hides the button, keeping it out of the way of the drag.
        PlaceOk();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!down_) return;
        const QPoint now = e->position().toPoint();
        const QPoint d = now - press_;
        // Compares squared lengths: a move of (12, 16) gives 144 + 256 = 400 and starts the drag.
        // Once started it stays a drag, even if the pointer comes back near the press point.
        if (!dragging_ && d.x() * d.x() + d.y() * d.y() < 400) return;
        dragging_ = true;
        owner_.DragArea(ToArea(press_, now));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!down_) return;
        // Cleared before PickAt, whose UpdateControls calls PlaceOk and would otherwise keep the
        // button hidden.
        down_ = false;
        const QPoint at = e->position().toPoint() - Placed().topLeft();
        if (!dragging_) {
            const double s = Scale();
            // Unlike ToArea this does not clamp, so a click in the margin passes coordinates
            // outside the part.
            owner_.PickAt(static_cast<std::int32_t>(at.x() * s), static_cast<std::int32_t>(at.y() * s));
        }
        dragging_ = false;
        PlaceOk();
        update();
    }
    void resizeEvent(QResizeEvent*) override { PlaceOk(); }

private:
    // Clamping to the picture first keeps the rectangle inside the part, and taking min and max
    // lets the drag run in any direction. With the picture at (50, 2) and scale 2, a drag from
    // (150, 102) to (90, 42) gives the corners (40, 40) and (100, 100), so the area 80, 80, 200,
    // 200.
    IntRect ToArea(QPoint a, QPoint b) const {
        const QRect placed = Placed();
        const double s = Scale();
        auto clampPoint = [&](QPoint p) {
            return QPoint(std::clamp(p.x() - placed.left(), 0, placed.width()),
                          std::clamp(p.y() - placed.top(), 0, placed.height()));
        };
        const QPoint p = clampPoint(a), q = clampPoint(b);
        return {static_cast<std::int32_t>(std::min(p.x(), q.x()) * s),
                static_cast<std::int32_t>(std::min(p.y(), q.y()) * s),
                static_cast<std::int32_t>(std::max(p.x(), q.x()) * s),
                static_cast<std::int32_t>(std::max(p.y(), q.y()) * s)};
    }
    TSaveClipF& owner_;
    QImage picture_;
    QPushButton* ok_;
    QPoint press_;
    bool down_ = false, dragging_ = false;
};

TSaveClipF::TSaveClipF(QWidget* parent) : QDialog(parent) {
    setObjectName("SaveClipF");
    setWindowTitle(Q("対象と保存サイズ ドラッグで範囲指定、クリックで部品サイズの範囲に設定"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    AreaComboBox = new QComboBox(this);
    AreaComboBox->setObjectName("AreaComboBox");
    // The list order is the value of AreaMode; index 2 is the free rectangle that drags, clicks on
    // a child and typed corners select.
    for (const char* t : {"全体", "1/2", "指定ｻｲｽﾞ"}) AreaComboBox->addItem(Q(t));
    top->addWidget(new QLabel(Q("対象"), this));
    top->addWidget(AreaComboBox);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFixedWidth(60);
        return e;
    };
    LeftEdit = edit("LeftEdit");
    TopEdit = edit("TopEdit");
    RightEdit = edit("RightEdit");
    BottomEdit = edit("BottomEdit");
    for (QLineEdit* e : {LeftEdit, TopEdit, RightEdit, BottomEdit}) top->addWidget(e);
    TrGIFCBox = new QCheckBox(Q("透過GIFﾌｧｲﾙ"), this);
    TrGIFCBox->setObjectName("TrGIFCBox");
    TrGIFCBox->setToolTip(
        Q("透明が有効なファイル形式で保存します。チェックなしの場合は背景色で塗ってから保存します。透明有効時"
          "はファイルサイズが大きくなる場合があります。"));
    FPSLabel2 = new QLabel(Q("ﾌﾚｰﾑ数/秒"), this);
    FPSUpDown = new QSpinBox(this);
    FPSUpDown->setObjectName("FPSUpDown");
    FPSUpDown->setRange(1, 100);
    FPSUpDown->setValue(10);
    LoopCountLabel = new QLabel(Q("回数"), this);
    LoopCountCBox = new QComboBox(this);
    LoopCountCBox->setObjectName("LoopCountCBox");
    // The index equals the loop count, with 0 for endless, so it can be stored as it is.
    LoopCountCBox->addItem(Q("0(連続)"));
    for (int i = 1; i <= 10; ++i) LoopCountCBox->addItem(QString::number(i));
    for (QWidget* w :
         std::initializer_list<QWidget*>{TrGIFCBox, FPSLabel2, FPSUpDown, LoopCountLabel, LoopCountCBox})
        top->addWidget(w);
    v->addLayout(top);
    Panel1 = new TClipPreview(*this);
    v->addWidget(Panel1, 1);
    auto* bottom = new QHBoxLayout;
    SaveSizeWEdit = edit("SaveSizeWEdit");
    SaveSizeHEdit = edit("SaveSizeHEdit");
    SaveSizeSelectCBox = new QComboBox(this);
    SaveSizeSelectCBox->setObjectName("SaveSizeSelectCBox");
    for (const std::string& entry : ClipSizeEntries()) SaveSizeSelectCBox->addItem(Q(entry));
    MovieSizeAutoAddjustCBox = new QCheckBox(Q("縦480以下に調整"), this);
    MovieSizeAutoAddjustCBox->setObjectName("MovieSizeAutoAddjustCBox");
    MovieSizeAutoAddjustCBox->setToolTip(
        Q("動画のサイズを縦480以下に調整します。記録の動画保存とアニメGIFでの保存時に画面サイズを小さくします"
          "。画面と同じサイズで保存したい場合はチェックをはずして下さい。動画読込のサイズも調整します。"));
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Q("ｷｬﾝｾﾙ"), this);
    SetDefaultBtn = new QPushButton(Q("標準に戻す"), this);
    bottom->addWidget(new QLabel(Q("保存サイズ"), this));
    bottom->addWidget(SaveSizeWEdit);
    bottom->addWidget(new QLabel("X", this));
    bottom->addWidget(SaveSizeHEdit);
    bottom->addWidget(SaveSizeSelectCBox);
    bottom->addWidget(MovieSizeAutoAddjustCBox);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(SetDefaultBtn);
    v->addLayout(bottom);

    // activated comes only from the user, so UpdateControls can set the index without landing
    // here. Forgetting picked_ makes the next click consider all children again.
    connect(AreaComboBox, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        picked_ = nullptr;
        Settings.AreaMode = index;
        UpdateControls();
    });
    connect(SaveSizeSelectCBox, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        picked_ = nullptr;
        Settings.SizeChoice = index;
        UpdateControls();
    });
    for (QLineEdit* e : {LeftEdit, TopEdit, RightEdit, BottomEdit})
        connect(e, &QLineEdit::editingFinished, this, [this] { ApplyCornerEdits(); });
    connect(MovieSizeAutoAddjustCBox, &QCheckBox::clicked, this, [this](bool on) {
        // Bit 1 is inverted: set means no height limit, so zeroed options have the limit on.
        Settings.Options = on ? Settings.Options & ~2u : Settings.Options | 2u;
        UpdateControls();
    });
    connect(TrGIFCBox, &QCheckBox::clicked, this,
            [this](bool on) { Settings.Options = on ? Settings.Options | 1u : Settings.Options & ~1u; });
    // valueChanged also fires when UpdateControls calls setValue; busy_ keeps that from writing
    // back into Options. The rate goes into bits 8 to 15, 15 frames being 0x0F00.
    connect(FPSUpDown, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int fps) {
        if (!busy_)
            Settings.Options = (Settings.Options & ~0xFF00u) | static_cast<std::uint32_t>(fps & 0xFF) << 8;
    });
    connect(LoopCountCBox, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // Keeps the low 16 bits and puts the count above them: 3 becomes 0x30000.
        Settings.Options = (Settings.Options & 0xFFFFu) | static_cast<std::uint32_t>(std::max(index, 0))
                                                              << 16;
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
}

TSaveClipF::~TSaveClipF() = default;

void TSaveClipF::showEvent(QShowEvent* event) {
    // 800 × 600 as designed, smaller where the screen is: the preview shrinks.
    platform::FitWindowToScreen(*this, QSize(800, 600));
    QDialog::showEvent(event);
    FormShow();
}

void TSaveClipF::FormShow() {
    OK = false;
    if (Part) {
        // At least one pixel each way, so a part of zero size still gives a valid image. It is
        // drawn at scale 1, which makes picture pixels equal to part pixels for the preview's
        // conversions.
        TImg page(std::max(Part->Width, 1), std::max(Part->Height, 1));
        // An opaque ground keeps transparent regions of the part from showing as holes in the
        // preview.
        page.Fill(OpaqueBackgroundOf(*Part));
        Part->RenderPage(Part, page, -1, 1.0, 1.0);
        Panel1->SetPicture(page);
        Settings = TClipSettings::Read(*Part);
    }
    // The height limit comes from the application's media flags, not from the part, so it replaces
    // the bit just read. Without QzExeDM the limit is on.
    const bool limit = !QzExeDM || !(QzExeDM->Settings.MediaFlags & 0x02);
    Settings.Options = limit ? Settings.Options & ~2u : Settings.Options | 2u;
    for (QWidget* w :
         std::initializer_list<QWidget*>{TrGIFCBox, FPSLabel2, FPSUpDown, LoopCountLabel, LoopCountCBox})
        w->setVisible(GifMode);
    UpdateControls();
}

// Call this after changing the area or the size choice in Settings; it is what brings the controls
// and the preview back in step.
void TSaveClipF::UpdateControls() {
    if (!Part) return;
    busy_ = true;
    // Both indices may come from stored data, so they are brought into the lists' ranges before
    // Update and setCurrentIndex use them.
    Settings.AreaMode = std::clamp(Settings.AreaMode, 0, 2);
    Settings.SizeChoice =
        std::clamp(Settings.SizeChoice, 0, static_cast<std::int32_t>(ClipSizeEntries().size()) - 1);
    // Runs before the fields are filled, so that they show the area and size it leaves in
    // Settings.
    Settings.Update(Part->Width, Part->Height);
    AreaComboBox->setCurrentIndex(Settings.AreaMode);
    LeftEdit->setText(QString::number(Settings.Area.left));
    TopEdit->setText(QString::number(Settings.Area.top));
    RightEdit->setText(QString::number(Settings.Area.right));
    BottomEdit->setText(QString::number(Settings.Area.bottom));
    TrGIFCBox->setChecked(Settings.Transparent());
    MovieSizeAutoAddjustCBox->setChecked(Settings.Limit480());
    FPSUpDown->setValue(Settings.Fps());
    // A stored count beyond the list, say 25, shows as the last entry, 10, while Options keeps 25
    // until the user picks another.
    LoopCountCBox->setCurrentIndex(std::min(Settings.LoopIndex(), LoopCountCBox->count() - 1));
    SaveSizeWEdit->setText(QString::number(Settings.Width));
    SaveSizeHEdit->setText(QString::number(Settings.Height));
    SaveSizeSelectCBox->setCurrentIndex(Settings.SizeChoice);
    Panel1->PlaceOk();
    Panel1->update();
    busy_ = false;
}

void TSaveClipF::ApplyCornerEdits() {
    if (busy_) return;
    const IntRect typed{
        LeadingNumber(LeftEdit->text().toStdString()), LeadingNumber(TopEdit->text().toStdString()),
        LeadingNumber(RightEdit->text().toStdString()), LeadingNumber(BottomEdit->text().toStdString())};
    // editingFinished also fires when a field merely loses focus. Without this check, tabbing
    // through the corners would switch the area mode to the free rectangle and forget the picked
    // child.
    if (typed == Settings.Area) return;
    Settings.AreaMode = 2;
    Settings.Area = typed;
    picked_ = nullptr;
    UpdateControls();
}

void TSaveClipF::DragArea(const IntRect& area) {
    Settings.AreaMode = 2;
    Settings.Area = area;
    UpdateControls();
}

void TSaveClipF::PickAt(std::int32_t x, std::int32_t y) {
    if (!Part) return;
    const std::int32_t w = Part->Width, h = Part->Height;
    // Child bounds are measured from the part's centre, so the click is shifted there: in an 800 x
    // 600 part, (500, 200) becomes (100, -100). The found bounds are shifted back by the same
    // halves below.
    const std::int32_t cx = x - w / 2, cy = y - h / 2;
    TObj* found = nullptr;
    const std::int32_t page = Part->CurPage;
    if (page >= 0 && page < Part->PageCount())
        for (const auto& placement : Part->PageList[static_cast<std::size_t>(page)].Placements) {
            TObj* child = placement->Child;
            // Skipping the child picked last lets repeated clicks move on. With A and B
            // overlapping, clicks choose A, B, A in turn; with A alone they alternate between A
            // and the whole part.
            if (!child || child == picked_) continue;
            const IntRect b = child->GetTransformedBounds(Part, 1.0, 1.0, nullptr);
            if (!b.Contains(cx, cy)) continue;
            found = child;
            Settings.AreaMode = 2;
            Settings.Area = {b.left + w / 2, b.top + h / 2, b.right + w / 2, b.bottom + h / 2};
            break;
        }
    if (!found) Settings.AreaMode = 0;
    // Storing Part matches no child, so the next click considers all of them. The pointer is only
    // compared, never followed.
    picked_ = found ? found : Part;
    UpdateControls();
}

void TSaveClipF::SetDefaultBtnClick() {
    Settings.AreaMode = 0;
    // Zero also turns transparency off and, its bit being inverted, the height limit on. The part
    // is not written until OK.
    Settings.Options = 0;
    Settings.SizeChoice = 0;
    UpdateControls();
}

void TSaveClipF::OKBtnClick() {
    if (!Part) return;
    // No signal is connected to the two size fields, so typed sizes reach Settings only here, and
    // any UpdateControls before that overwrites them. The minimum of 1 rules out an empty picture.
    Settings.Width = std::max(LeadingNumber(SaveSizeWEdit->text().toStdString()), 1);
    Settings.Height = std::max(LeadingNumber(SaveSizeHEdit->text().toStdString()), 1);
    // The limit is saved in the application's flags, where FormShow looks for it next time,
    // whichever part is then shown.
    if (QzExeDM) {
        if (MovieSizeAutoAddjustCBox->isChecked())
            QzExeDM->Settings.MediaFlags &= static_cast<std::uint8_t>(~0x02);
        else
            QzExeDM->Settings.MediaFlags |= 0x02;
    }
    // Must follow the two size assignments, or the typed size would be missing from what the part
    // stores.
    Settings.Write(*Part);
    OK = true;
    accept();
}

}  // namespace tallisk
