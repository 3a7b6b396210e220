#include "dialogs/QzExePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "board/QzExe.h"
#include "common/Colors.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "common/forms/QtFormScaling.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/FloatingPanel.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/ToolButtonDrag.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/qt/QtListHints.h"

namespace tallisk {

TColorSquares::TColorSquares(TQzExePanelF& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
    setFixedSize(8 * kPitch, 8 * kPitch);
}

QPoint TColorSquares::SquareCentre(std::int32_t index) const {
    return {(index % 8) * kPitch + kSide / 2, (index / 8) * kPitch + kSide / 2};
}

void TColorSquares::MoveMarker(std::uint32_t color) {
    PaletteSquareOf(color, markerRow_, markerColumn_);
    update();
}

void TColorSquares::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (std::int32_t i = 0; i < 64; ++i) {
        const std::uint32_t c = PaletteSquareColor(i);
        p.fillRect((i % 8) * kPitch, (i / 8) * kPitch, kSide, kSide,
                   QColor(c & 0xFF, (c >> 8) & 0xFF, c >> 16));
    }
    // A rounded square with a thick outline, inside the current colour's square.
    const int inset = (kSide - kMarker) / 2;
    QPen pen(QColor(0x80, 0x80, 0x80));
    pen.setWidth(3);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRoundedRect(QRectF(markerColumn_ * kPitch + inset + 1.5, markerRow_ * kPitch + inset + 1.5,
                             kMarker - 3, kMarker - 3),
                      4, 4);
}

void TColorSquares::mousePressEvent(QMouseEvent* event) {
    if (const std::int32_t i = SquareAt(event->position().toPoint()); i >= 0)
        palette_.ColorPressed(i, event->button() == Qt::RightButton);
}

void TColorSquares::mouseReleaseEvent(QMouseEvent* event) {
    if (const std::int32_t i = SquareAt(event->position().toPoint()); i >= 0) palette_.ColorReleased(i);
}

std::int32_t TColorSquares::SquareAt(QPoint at) const {
    if (at.x() < 0 || at.y() < 0 || at.x() % kPitch >= kSide || at.y() % kPitch >= kSide) return -1;
    const int column = at.x() / kPitch, row = at.y() / kPitch;
    return column < 8 && row < 8 ? row * 8 + column : -1;
}

namespace {

constexpr int kTypeButtonWidth = 48, kButtonHeight = 30;

QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The pictures of the type buttons 2..7: marker, line, hide pen, transparent pen, shape pen, bucket.
QPixmap TypePicture(std::int32_t typeButton) {
    QPixmap picture(36, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    switch (typeButton) {
        case 2:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 255, 110));
            p.drawEllipse(QRectF(2, 4, 16, 16));
            p.setBrush(Qt::black);
            p.drawEllipse(QRectF(24, 6, 8, 12));
            break;
        case 3:
            p.setPen(QPen(QColor(0, 0, 255, 110), 6));
            p.drawLine(4, 8, 32, 8);
            p.setPen(QPen(Qt::black, 3));
            p.drawLine(4, 18, 32, 18);
            break;
        case 4:
            p.fillRect(4, 4, 28, 16, QColor(128, 128, 128));
            break;
        case 5:
            p.fillRect(4, 4, 28, 16, QColor(160, 160, 255, 140));
            p.setPen(QPen(QColor(0, 0, 255), 1));
            p.drawRect(4, 4, 28, 16);
            break;
        case 6:
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(3, 5, 13, 13);
            p.drawEllipse(QRectF(19, 5, 14, 14));
            break;
        case 7: {
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(QColor(0, 0, 255, 90));
            QPainterPath bucket;
            bucket.moveTo(9, 6);
            bucket.lineTo(27, 6);
            bucket.lineTo(24, 21);
            bucket.lineTo(12, 21);
            bucket.closeSubpath();
            p.drawPath(bucket);
            p.drawArc(QRectF(10, 0, 16, 12), 0, 180 * 16);
            break;
        }
        default:
            break;
    }
    return picture;
}

// The shape pen's connector pictures 1..6: thin and thick arrows, lines with an arrowhead in the
// middle, arrows with a box in the middle.
QPixmap ConnectorPicture(std::int32_t picture) {
    QPixmap image(40, 24);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int width = picture % 2 == 1 ? 1 : 3;
    p.setPen(QPen(Qt::black, width));
    p.setBrush(Qt::black);
    p.drawLine(4, 12, 36, 12);
    const auto head = [&p](int x) {
        const QPointF tip[3] = {QPointF(x, 12), QPointF(x - 7, 7), QPointF(x - 7, 17)};
        p.drawPolygon(tip, 3);
    };
    if (picture <= 2) {
        head(36);
    } else if (picture <= 4) {
        head(23);
    } else {
        head(36);
        p.setBrush(Qt::white);
        p.drawRect(16, 8, 8, 8);
    }
    return image;
}

struct ActionText {
    TEraserAction Action;
    const char* Caption;
    const char* Hint;
    // The button's place on the tool bar, for a drag onto the board.
    std::int32_t ToolButtonId;
};
constexpr ActionText kActions[] = {
    {EraseFront, "前面をクリア", "前面をクリア。前面の描画を全て消します。Ctrl+Eキーでも消せます。", 63},
    {ClearPage, "ページをクリア", "ページをクリア\n表示中のページをクリアします。", 68},
    {ClearBackground, "背景をクリア",
     "背景をクリア\n背景と取込済みの背景画像をクリアします。ファイル背景やカメラ背景等は何もない背景（背景色"
     "）"
     "に切替わります。",
     64},
    {SwapFrontAndBackground, "前面と背景を交換",
     "前面と背景を交換。前面の描画と背景を交換します。背景は色数を６４色に減らし前面に表示されます。", 65},
    {ClearUndo, "元に戻すをクリア",
     "元に戻すためのﾃﾞｰﾀをｸﾘｱします。やり直すも同時にｸﾘｱされます。また、元に戻すためのﾃﾞｰﾀはﾌｧｲﾙには保存され"
     "ません。",
     77},
};

// Hints stored with the form break at a backslash and an n.
QString StoredHint(const char* text) { return QString::fromUtf8(text).replace("\\n", "\n"); }

}  // namespace

TQzExePanelF::TQzExePanelF(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    penPanel_ = BuildPenPanel();
    erasePanel_ = BuildErasePanel();
    linePanel_ = BuildLinePanel();
    mouseCheck_ = new QTimer(this);
    mouseCheck_->setInterval(100);
    connect(mouseCheck_, &QTimer::timeout, this, [this] { MouseCheck(); });
    ResetState();
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TQzExePanelF::~TQzExePanelF() = default;

void TQzExePanelF::ResetState() { ResetPaletteState(State); }

QWidget* TQzExePanelF::BuildPenPanel() {
    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, 392, 316);
    panel->setToolTip(
        QString::fromUtf8("ペンの設定を行います。色のｸﾘｯｸや同じ種類やサイズの2回ｸﾘｯｸで戻ります。"));
    auto* types = new QGroupBox(QString::fromUtf8("種類"), panel);
    types->setGeometry(4, 2, kTypeButtonWidth + 12, 8 * kButtonHeight + 24);
    types->setToolTip(QString::fromUtf8(
        "種類の指定です。黒丸はﾍﾟﾝでしずくは幅の変化するペン、青丸は半透明なマーカー、作図（鉛"
        "筆と線）は図形を作成し,ﾊﾞｹﾂは範囲を塗ります。"));
    static const char* const kTypeHints[8] = {
        "ペンは、マウスのボタンを押しながら動かす（ドラッグ）することで描画します。",
        "青はマーカー（半透明なペン）になります。 しずくは移動速度で幅の変わるペンです。 "
        "マーカーと幅の変わるペンは種類ボタンを押すたびに切り替わります。",
        "青の直線マーカーは縦や横の直線を薄く塗ります。黒ぼ直線は直線を塗ります。直線マーカーと直線は種類ボタ"
        "ンを"
        "押すたびに切り替わります。 "
        "一番下の◇のサイズは範囲が閉じていればその範囲を塗り、閉じてない場合は四角の範"
        "囲で塗ります。",
        "隠すペンは描画や固定でない部品を隠す部品を作成します。透明度で薄く見せることや幅を指定した直線での作"
        "成も"
        "出来ます。繰り返し設定がない場合は隠すから表示した後にペンで書き込みが出来ます。矢印で隠すに戻せます"
        "。ペ"
        "ージを切替えた時には常に隠す状態で始まります。",
        "透明ペンは描画や固定でない部品を透明にして隠す部品を作成します。透明度で薄く見せることや幅を指定した"
        "直線"
        "での作成も出来ます。繰り返し設定がない場合は隠すから表示した後にペンで書き込みが出来ます。矢印で隠す"
        "に戻"
        "せます。ページを切替えた時には常に隠す状態で始まります。",
        "作図ペンは図形（図形部品）を作成します。 ドラッグすることで直線や四角、楕円が作成されます。 "
        "ペンの太さを２種類から選べます。 "
        "一番下の◇のサイズは順番にクリックして同じ場所を2回クリックすることで図"
        "形を作成します。",
        "バケツは範囲を塗ります。 "
        "上側の２つの●の形状はクリックで同じ色の範囲を塗ります。すでに同じ色に対してのク"
        "リックは消しゴムのように透明にします。四角、楕円の場合は図形を作成して塗ります。◇は順番にクリックし"
        "て図形"
        "を作成して塗ります。",
        "テキストペンで画面をドラッグすることでテキスト作成が出来ます。縦方向にﾄﾞﾗｯｸﾞした場合は縦書きとして開"
        "始し"
        "ます。 背景の色の指定も出来ます。 すでに作成済のテキストをクリックする事でテキスト編集が行えます。",
    };
    for (std::int32_t n = 1; n <= 8; ++n) {
        auto* button = new QToolButton(types);
        button->setGeometry(6, 18 + (n - 1) * kButtonHeight, kTypeButtonWidth, kButtonHeight - 2);
        button->setCheckable(true);
        button->setToolTip(QString::fromUtf8(kTypeHints[n - 1]));
        if (n == 1) {
            button->setText(QString::fromUtf8("●"));
        } else if (n == 8) {
            button->setText(QString::fromUtf8("Ｔ"));
        } else {
            const QPixmap picture = TypePicture(n);
            button->setIcon(QIcon(picture));
            button->setIconSize(picture.size());
        }
        typeButtons_[static_cast<std::size_t>(n - 1)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, n] { PenTypeBtnClick(n, -1); });
    }
    PenSizeGroupBox = new QGroupBox(panel);
    PenSizeGroupBox->setGeometry(68, 2, kTypeButtonWidth + 12, 8 * kButtonHeight + 24);
    PenSizeGroupBox->setToolTip(
        QString::fromUtf8("サイズの指定です.種類によってサイズだけでなく形等に表示が切替わります。"));
    for (std::int32_t i = 0; i < 8; ++i) {
        auto* button = new QToolButton(PenSizeGroupBox);
        button->setGeometry(6, 18 + i * kButtonHeight, kTypeButtonWidth, kButtonHeight - 2);
        button->setCheckable(true);
        sizeButtons_[static_cast<std::size_t>(i)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, i] { PenTypeBtnClick(0, i); });
    }
    Colors = new TColorSquares(*this, panel);
    Colors->move(132, 10);
    PenOptionBtn = new QToolButton(panel);
    PenOptionBtn->setGeometry(4, 276, 72, 32);
    PenOptionBtn->setCheckable(true);
    connect(PenOptionBtn, &QAbstractButton::clicked, this, [this] { PenOptionBtnClick(); });
    PenOptionBtn2 = new QToolButton(panel);
    PenOptionBtn2->setCheckable(true);
    connect(PenOptionBtn2, &QAbstractButton::clicked, this, [this] { PenOptionBtn2Click(); });
    auto* config = new QPushButton(QString::fromUtf8("線の設定"), panel);
    config->setGeometry(160, 276, 96, 32);
    config->setToolTip(QString::fromUtf8("線の設定を行います。破線や一点鎖線の設定も出来ます。"));
    PenConfigBtn = config;
    connect(config, &QAbstractButton::clicked, this, [this] { PenConfigBtnClick(); });
    // The second option button sits beside the first, at the height of the line settings.
    PenOptionBtn2->setGeometry(80, config->y(), 76, 32);
    auto* closeButton = new QPushButton(QString::fromUtf8("閉じる"), panel);
    closeButton->setGeometry(300, 276, 84, 32);
    closeButton->setToolTip(StoredHint(
        "ﾀﾞｲｱﾛｸﾞを閉じます。青い[X]の場合は右ｸﾘｯｸやﾏｳｽを外側に移動でも閉じます。その場合もｻｲｽﾞ・種類の"
        "設定は更新されます。"));
    PenConfigCancelBtn = closeButton;
    connect(closeButton, &QAbstractButton::clicked, this, [this] { close(); });
    return panel;
}

QWidget* TQzExePanelF::BuildErasePanel() {
    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, 326, 252);
    auto* sizes = new QGroupBox(QString::fromUtf8("サイズ"), panel);
    sizes->setGeometry(4, 2, 132, 246);
    sizes->setToolTip(
        StoredHint("消しゴムのｻｲｽﾞ\\n消しゴムのｻｲｽﾞを選択します。ｸﾘｯｸで設定され戻ります。拡大表示中は見た目が"
                   "同じになるよう"
                   "に消すサイズが調整されます。"));
    static constexpr int kHeights[10] = {3, 5, 8, 11, 16, 21, 27, 29, 37, 43};
    for (std::int32_t i = 0; i < 10; ++i) {
        auto* button = new QToolButton(sizes);
        button->setGeometry(6 + (i / 5) * 62, 18 + (i % 5) * 45, 58, 43);
        button->setCheckable(true);
        button->setText(QString::fromUtf8("●"));
        QFont font = button->font();
        font.setPixelSize(std::max(1, kHeights[i] * DisplayPercent / 100));
        button->setFont(font);
        eraseSizeButtons_[static_cast<std::size_t>(i)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, i] { EraseSizeBtnClick(i); });
    }
    int top = 10;
    for (std::size_t k = 0; k < std::size(kActions); ++k) {
        auto* button = new QPushButton(QString::fromUtf8(kActions[k].Caption), panel);
        button->setGeometry(144, top, 176, 38);
        button->setToolTip(QString::fromUtf8(kActions[k].Hint));
        actionButtons_[k] = button;
        MakeButtonDraggable(*button, kActions[k].ToolButtonId);
        const TEraserAction action = kActions[k].Action;
        connect(button, &QAbstractButton::clicked, this, [this, action] { EraserActionClick(action); });
        top += 42;
    }
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), panel);
    cancel->setGeometry(144, top + 4, 176, 32);
    cancel->setToolTip(
        QString::fromUtf8("ﾀﾞｲｱﾛｸﾞを閉じて戻ります。青い[X]の場合は右ｸﾘｯｸやﾏｳｽを外側に移動でも閉じます"));
    eraseCancel_ = cancel;
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        State.ResultCode = -1;
        close();
    });
    return panel;
}

QWidget* TQzExePanelF::BuildLinePanel() {
    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, 251, 202);
    panel->setToolTip(QString::fromUtf8("線の設定を行います。"));
    const auto combo = [panel](const char* label, int top, std::initializer_list<const char*> items,
                               const char* hint) {
        auto* caption = new QLabel(QString::fromUtf8(label), panel);
        caption->setGeometry(8, top + 4, 80, 20);
        auto* box = new QComboBox(panel);
        box->setGeometry(92, top, 150, 26);
        for (const char* item : items) box->addItem(QString::fromUtf8(item));
        box->setToolTip(QString::fromUtf8(hint));
        return box;
    };
    PenShapeComboBox = combo("ペンの形", 6, {"丸ペン (標準)", "角ペン"},
                             "ペンの形を設定します。丸ペンの場合は曲がる部分が丸くなります。");
    LineTypeComboBox = combo("線の種類", 36, {"実線 (標準)", "破線", "一点鎖線"}, "線の種類を設定します。");
    LineWidthComboBox =
        combo("線の太さ", 66, {"+0 (標準)", "+1", "+2", "+3"}, "線の太さに加える値を設定します。");
    LineTrRateComboBox = combo("透明度", 96, {"0", "64", "128", "192", "255"},
                               "透明度を指定します。０で透明、２５５で不透明になります。");
    LineTrRateComboBox->setEditable(true);
    LineToArrowCBox = new QCheckBox(QString::fromUtf8("直線の両側に矢印をつける"), panel);
    LineToArrowCBox->setGeometry(8, 128, 236, 22);
    LineToArrowCBox->setToolTip(QString::fromUtf8("直線の両側に矢印をつけます。"));
    auto* reset = new QPushButton(QString::fromUtf8("標準に戻す"), panel);
    reset->setGeometry(8, 160, 110, 34);
    reset->setToolTip(QString::fromUtf8("線の設定を標準に戻します"));
    PenConfigResetBtn = reset;
    auto* closeButton = new QPushButton(QString::fromUtf8("閉じる"), panel);
    closeButton->setGeometry(134, 160, 110, 34);
    closeButton->setToolTip(QString::fromUtf8("ﾀﾞｲｱﾛｸﾞを閉じます。"));
    for (QComboBox* box : {PenShapeComboBox, LineTypeComboBox, LineWidthComboBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { LineConfigChange(); });
    connect(LineTrRateComboBox, &QComboBox::currentTextChanged, this, [this] { LineConfigChange(); });
    connect(LineToArrowCBox, &QCheckBox::toggled, this, [this] { LineConfigChange(); });
    connect(reset, &QAbstractButton::clicked, this, [this] { PenConfigResetBtnClick(); });
    connect(closeButton, &QAbstractButton::clicked, this, [this] { close(); });
    return panel;
}

QAbstractButton* TQzExePanelF::EraserActionButton(TEraserAction action) const {
    for (std::size_t k = 0; k < std::size(kActions); ++k)
        if (kActions[k].Action == action) return actionButtons_[k];
    return nullptr;
}

void TQzExePanelF::showEvent(QShowEvent* event) {
    State.ResultCode = -1;
    CurrentObj = SimMainServices().CurrentPart();
    penPanel_->setVisible(State.PaletteMode == PalettePenMode);
    erasePanel_->setVisible(State.PaletteMode == PaletteEraserMode);
    linePanel_->setVisible(State.PaletteMode == PaletteLineMode);
    if (State.PaletteMode == PalettePenMode) {
        setWindowTitle(QString::fromUtf8("ペン・バケツ"));
        setFixedSize(penPanel_->size());
        PenConfigCancelBtn->setFocus();
        UpdateTypeAndSizeButtons();
        // Any later close applies the settings: the result holds the colour.
        State.ResultCode = static_cast<std::int32_t>(State.PenColor);
        PenTypeBtnClick(0, -1);
        Colors->MoveMarker(State.PenColor);
    } else if (State.PaletteMode == PaletteEraserMode) {
        setWindowTitle(QString::fromUtf8("消しゴム"));
        setFixedSize(erasePanel_->size());
        CheckLayersEmpty();
        for (std::int32_t i = 0; i < 10; ++i) EraseSizeButton(i)->setChecked(i == State.PenSize);
        for (std::size_t k = 0; k < std::size(kActions); ++k)
            actionButtons_[k]->setEnabled(EraserActionEnabled(kActions[k].Action, Facts));
        eraseCancel_->setFocus();
    } else {
        setWindowTitle(QString::fromUtf8("線の設定"));
        setFixedSize(linePanel_->size());
        LineTypeComboBox->setFocus();
        LoadLineSettings();
    }
    TPlacedQDialog placed(*this);
    PlaceDialog(placed);
    closer_.Shown(MsOfDay());
    leftPressed_ = false;
    if (State.PaletteMode != PaletteLineMode) {
        qApp->installEventFilter(this);
        mouseCheck_->start();
    }
    QDialog::showEvent(event);
}

void TQzExePanelF::hideEvent(QHideEvent* event) {
    mouseCheck_->stop();
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void TQzExePanelF::keyPressEvent(QKeyEvent* event) {
    // The board's shortcuts keep working while the palette is shown; Escape still closes it.
    ForwardKeyToBoard(*event);
    QDialog::keyPressEvent(event);
}

bool TQzExePanelF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        leftPressed_ = true;
    return QDialog::eventFilter(watched, event);
}

void TQzExePanelF::MouseCheck() {
    if (!isVisible() || !isEnabled()) return;
    // A held left button, or one pressed since the last look, keeps the palette open.
    const bool left = leftPressed_ || (QApplication::mouseButtons() & Qt::LeftButton);
    leftPressed_ = false;
    if (left) return;
    if (PointerClosesPanel(*this, closer_)) close();
}

void TQzExePanelF::CheckLayersEmpty() {
    Facts = {};
    if (QzExeDM) {
        Facts.FrontEmpty = QzExeDM->FrontLayerEmpty();
        Facts.BackEmpty = QzExeDM->BackgroundEmpty(CurrentObj);
        Facts.HasUndoOrRedo = QzExeDM->CanUndo || QzExeDM->CanRedo;
    }
    if (!CurrentObj) return;
    Facts.PageKind = CurrentObj->GetPageKind(CurrentObj->CurPage);
    const auto page = static_cast<std::size_t>(CurrentObj->CurPage);
    if (Facts.BackEmpty && page < CurrentObj->PageList.size())
        for (const auto& placement : CurrentObj->PageList[page].Placements)
            // A background part stands on the page.
            if (placement && placement->Child && (placement->Child->Settings.Bytes[6] & 0x0F) >= 5)
                Facts.BackEmpty = false;
}

void TQzExePanelF::PenTypeBtnClick(std::int32_t typeButton, std::int32_t sizeIndex) {
    const bool closes = PressTypeOrSize(State, typeButton, sizeIndex);
    ShowSizeColumn();
    ShowOptionButtons();
    UpdateTypeAndSizeButtons();
    Colors->MoveMarker(State.PenColor);
    if (closes) close();
}

void TQzExePanelF::ShowSizeColumn() {
    const TSizeColumnLook look = SizeColumnLook(State.PenKind, State.PenOptions);
    PenSizeGroupBox->setTitle(QString::fromStdString(look.Caption));
    for (std::size_t i = 0; i < 8; ++i) {
        const TSizeButtonLook& b = look.Buttons[i];
        QToolButton* button = sizeButtons_[i];
        if (b.Picture != 0) {
            const QPixmap picture = ConnectorPicture(b.Picture);
            button->setText({});
            button->setIcon(QIcon(picture));
            button->setIconSize(picture.size());
            continue;
        }
        button->setIcon({});
        button->setText(QString::fromStdString(b.Glyph));
        QFont font = button->font();
        font.setPixelSize(std::max(1, b.Height * DisplayPercent / 100));
        button->setFont(font);
        QPalette colours = button->palette();
        colours.setColor(QPalette::ButtonText, Rgb(b.Colour));
        button->setPalette(colours);
    }
}

void TQzExePanelF::ShowOptionButtons() {
    const TOptionLook look = OptionLook(State.PenKind, State.PenOptions, StandaloneProgramMode);
    const auto show = [](QToolButton* button, const TOptionButtonLook& b) {
        button->setVisible(b.Visible);
        button->setEnabled(b.Visible);
        if (!b.Visible) return;
        button->setText(QString::fromStdString(b.Caption));
        button->setToolTip(QString::fromStdString(b.Hint));
        button->setChecked(b.Pressed);
        QFont font = button->font();
        font.setBold(b.Pressed);
        button->setFont(font);
    };
    show(PenOptionBtn, look.First);
    show(PenOptionBtn2, look.Second);
    PenConfigBtn->setVisible(look.LineSettingsVisible);
}

void TQzExePanelF::UpdateTypeAndSizeButtons() {
    const std::int32_t pressedType = TypeButtonOfKind(State.PenKind);
    for (std::int32_t n = 1; n <= 8; ++n) {
        TypeButton(n)->setVisible(TypeButtonVisible(n, StandaloneProgramMode));
        TypeButton(n)->setChecked(n == pressedType);
    }
    const bool sizesShown = SizeColumnVisible(State.PenKind, StandaloneProgramMode);
    PenSizeGroupBox->setVisible(sizesShown);
    const std::int32_t pressedSize = PressedSizeIndex(State);
    for (std::int32_t i = 0; i < 8; ++i) SizeButton(i)->setChecked(i == pressedSize);
}

void TQzExePanelF::PenOptionBtnClick() {
    PressOptionButton(State, PenOptionBtn->isChecked());
    PenTypeBtnClick(0, -1);
}

void TQzExePanelF::PenOptionBtn2Click() {
    PressOptionButton2(State, PenOptionBtn2->isChecked());
    PenTypeBtnClick(0, -1);
}

void TQzExePanelF::PenConfigBtnClick() {
    TQzExePanelF lines(parentWidget());
    lines.ResetState();
    lines.State.PaletteMode = PaletteLineMode;
    lines.State.PenOptions = State.PenOptions;
    ShowModalTracked(static_cast<QWidget*>(&lines));
    State.PenOptions = lines.State.PenOptions;
    close();
}

void TQzExePanelF::ColorPressed(std::int32_t square, bool rightButton) {
    if (rightButton) return;
    State.PenColor = PaletteSquareColor(square);
    State.ResultCode = static_cast<std::int32_t>(State.PenColor);
    Colors->MoveMarker(State.PenColor);
    State.ColorPressed = true;
}

void TQzExePanelF::ColorReleased(std::int32_t square) {
    if (!State.ColorPressed) return;
    ColorPressed(square, false);
    close();
}

void TQzExePanelF::EraseSizeBtnClick(std::int32_t size) {
    State.PenSize = size;
    close();
}

void TQzExePanelF::EraserActionClick(TEraserAction action) {
    State.ResultCode = action;
    close();
}

void TQzExePanelF::LoadLineSettings() {
    const TLineSettings s = LineSettingsOf(State.PenOptions);
    loading_ = true;
    PenShapeComboBox->setCurrentIndex(s.Shape < 2 ? s.Shape : 0);
    LineTypeComboBox->setCurrentIndex(s.Type < 3 ? s.Type : 0);
    LineWidthComboBox->setCurrentIndex(s.Widen);
    LineToArrowCBox->setChecked(s.Arrows);
    LineTrRateComboBox->setEditText(QString::fromStdString(s.Opacity));
    loading_ = false;
}

void TQzExePanelF::LineConfigChange() {
    if (loading_) return;
    TLineSettings s;
    s.Shape = std::max(PenShapeComboBox->currentIndex(), 0);
    s.Type = std::max(LineTypeComboBox->currentIndex(), 0);
    s.Widen = std::max(LineWidthComboBox->currentIndex(), 0);
    s.Arrows = LineToArrowCBox->isChecked();
    s.Opacity = LineTrRateComboBox->currentText().toStdString();
    State.PenOptions = OptionsWithLineSettings(State.PenOptions, s);
}

void TQzExePanelF::PenConfigResetBtnClick() {
    State.PenOptions = DefaultLineSettings(State.PenOptions);
    LoadLineSettings();
}

TPenPalettes::TPenPalettes() = default;
TPenPalettes::~TPenPalettes() = default;

TQzExePanelF& TPenPalettes::Palette() {
    if (!palette_) palette_ = std::make_unique<TQzExePanelF>();
    return *palette_;
}

bool TPenPalettes::PenPanelShown() { return palette_ && palette_->isVisible(); }

void TPenPalettes::ShowPenPanel(TPenPanelValues& values) {
    TQzExePanelF& palette = Palette();
    palette.ResetState();
    palette.State.PaletteMode = values.EraserMode ? PaletteEraserMode : PalettePenMode;
    palette.State.ResultCode = -1;
    palette.State.PenKind = values.Kind;
    palette.State.PenSize = values.Size;
    palette.State.PenColor = values.Colour;
    palette.State.PenOptions = values.EraserMode ? 0u : static_cast<std::uint32_t>(values.Options);
    ShowModalTracked(static_cast<QWidget*>(&palette));
    values.Result = palette.State.ResultCode;
    values.Kind = palette.State.PenKind;
    values.Size = palette.State.PenSize;
    values.Colour = palette.State.PenColor;
    if (!values.EraserMode) values.Options = static_cast<std::int32_t>(palette.State.PenOptions);
}

}  // namespace tallisk
