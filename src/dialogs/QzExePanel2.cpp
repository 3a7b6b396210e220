#include "dialogs/QzExePanel2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/ColorPick.h"
#include "common/Colors.h"
#include "common/FormServices.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "common/forms/QtFormScaling.h"
#include "container/PFile.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/FloatingPanel.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/SettingsControls.h"
#include "dialogs/SettingsFileFlows.h"
#include "dialogs/ToolButtonDrag.h"
#include "files/AddOrReplace.h"
#include "parts/Obj.h"
#include "platform/FileDialogs.h"
#include "platform/qt/QtListHints.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr const char* kCaptions[] = {
    "別名保存", "終了", "ﾃｷｽﾄ編集", "ｸﾞﾘｯﾄﾞ・枠設定", "",      "", "設定読込・初期化", "設定保存",
    "",         "",     "",         "はさみ",         "カメラ"};
constexpr const char* kSettingsFilter = "設定ﾌｧｲﾙ(*.qzs)|*.qzs";

// The part whose page the board shows.
TObj* ShownPart() {
    if (SimMainF && SimMainF->CurrentPart) return SimMainF->CurrentPart;
    return QzExeDM ? QzExeDM->Board : nullptr;
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

// A settings file that could not be written is never reported as saved.
void ReportSaveFailure(const std::string& path) { ShowErrorBox("設定ﾌｧｲﾙを保存出来ませんでした。\r" + path); }

QComboBox* NumberList(QWidget* parent, const std::vector<const char*>& items) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    for (const char* item : items) box->addItem(QString::fromUtf8(item));
    return box;
}

}  // namespace

TQzExePanel2F::TQzExePanel2F(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    panels_[Panel2SaveType] = BuildSaveTypePanel();
    panels_[Panel2Exit] = BuildExitPanel();
    panels_[Panel2MailText] = BuildMemoPanel();
    panels_[Panel2Grid] = BuildGridPanel();
    panels_[Panel2LoadSettings] = BuildLoadPanel();
    panels_[Panel2SaveSettings] = BuildSavePanel();
    panels_[Panel2Scissors] = BuildScissorsPanel();
    panels_[Panel2Camera] = BuildCameraPanel();
    for (QWidget* panel : panels_)
        if (panel) layout->addWidget(panel);
    static const struct {
        const char* name;
        const char* hint;
    } hints[] = {
        {"DrawToObjBtn",
         "描画を部品に変換\n前面の描画を部品に変換します。部品にすることでﾄﾞﾗｯｸﾞ移動や変形が可能です。"
         "削除ははさみでｸﾘｯｸして行えます。\n\n"},
        {"BkToObjBtn",
         "背景を部品に変換\n背景画像を部品に変換します。部品にすることでﾄﾞﾗｯｸﾞ移動や変形が可能です。削"
         "除ははさみでｸﾘｯｸして行えます。\n\n"},
        {"PageToObjBtn",
         "ﾍﾟｰｼﾞを部品に変換\n表示中のﾍﾟｰｼﾞの内容を部品に変換します。部品にすることで移動や縮小等が出"
         "来るようになります。\n\n背景と部品と前面の描画から部品を作成します。背景だけや前面だけを部"
         "品にしたい場合ははさみのﾀﾞｲｱﾛｸﾞで行います。"},
        {"SaveToDefaultRBtn",
         "標準設定として設定ファイルに保存します。標準設定は、新しいボードを作成する場合に使用さ"
         "れます。すでに保存済みのファイルを開く場合は保存時の設定が優先されます。"},
        {"SaveType2Btn",
         "画像・GIFﾌｧｲﾙ保存\n画像ファイルとして保存します。GIF,BMP,JPEG,ｱｲｺﾝ,PNG形式の保存が可能です。"},
        {"SaveAVITypeBtn",
         "動画ﾌｧｲﾙ保存\n動画ファイルやアニメＧＩＦ形式の保存です。保存したファイルをメディアプレー"
         "ヤー等で再生出来ます。"},
        {"SaveType3Btn",
         "単体実行ファイル保存\n単体で実行可能な配布用ファイルとして保存します。ＵＳＢメモリ等に入れて"
         "別のＰＣ上で動かすことが出来ます。"},
    };
    for (const auto& h : hints)
        if (auto* w = findChild<QWidget*>(h.name)) w->setToolTip(QString::fromUtf8(h.hint));
    mouseCheck_ = new QTimer(this);
    mouseCheck_->setInterval(100);
    connect(mouseCheck_, &QTimer::timeout, this, [this] { MouseCheck(); });
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TQzExePanel2F::~TQzExePanel2F() = default;

QPushButton* TQzExePanel2F::ResultButton(QWidget* panel, const char* name, const char* caption,
                                         std::int32_t code) {
    auto* button = new QPushButton(QString::fromUtf8(caption), panel);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this, code, panel] {
        ResultCode = code;
        // The scissors' actions capture the screen: the panel is out of the way first.
        if (panel == panels_[Panel2Scissors]) move(-100000, y());
        accept();
    });
    return button;
}

QPushButton* TQzExePanel2F::CloseButton(QWidget* panel, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), panel);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this] { reject(); });
    return button;
}

QWidget* TQzExePanel2F::BuildSaveTypePanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    l->addWidget(ResultButton(panel, "SaveType1Btn", "別名保存（標準形式）", 1));
    l->addWidget(ResultButton(panel, "SaveType2Btn", "画像保存", 2));
    l->addWidget(ResultButton(panel, "SaveAVITypeBtn", "動画・アニメGIF保存", 7));
    l->addWidget(ResultButton(panel, "SaveType3Btn", "単体実行ファイル保存", 3));
    l->addWidget(CloseButton(panel, "SaveCancelBtn", "キャンセル"));
    return panel;
}

QWidget* TQzExePanel2F::BuildExitPanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    QPushButton* save = ResultButton(panel, "SaveAndExitBtn", "保存して、終了", 1);
    l->addWidget(save);
    l->addWidget(ResultButton(panel, "ExitBtn", "保存なしで、終了", 0));
    l->addWidget(CloseButton(panel, "CloseBtn", "キャンセル"));
    return panel;
}

QWidget* TQzExePanel2F::BuildMemoPanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    memo_ = new QPlainTextEdit(panel);
    memo_->setObjectName("Memo");
    memo_->setMinimumSize(360, 200);
    l->addWidget(memo_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName("OKBtn");
    connect(ok, &QPushButton::clicked, this, [this] {
        MailTextOKBtnClick();
        accept();
    });
    auto* standard = new QPushButton(QString::fromUtf8("標準に戻す"), panel);
    standard->setObjectName("SetDefaultButton");
    connect(standard, &QPushButton::clicked, this, [this] {
        if (QzExeDM) memo_->setPlainText(QString::fromStdString(QzExeDM->Settings.MailTextDefault));
    });
    row->addWidget(ok);
    row->addWidget(standard);
    row->addWidget(CloseButton(panel, "CancelBtn", "キャンセル"));
    l->addLayout(row);
    return panel;
}

QWidget* TQzExePanel2F::BuildGridPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    const char* columns[] = {"間隔", "色1", "色2", "透明度"};
    for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(QString::fromUtf8(columns[c]), panel), 0, c + 1);
    static const struct {
        const char* label;
        const char* step;
        const char* colour1;
        const char* colour2;
        const char* opacity;
    } rows[] = {
        {"通常時のｸﾞﾘｯﾄﾞ", "GridSizeCBox0", "GridColor1Shape0", "GridColor2Shape0", "GridTrColorCBox0"},
        {"作図時のｸﾞﾘｯﾄﾞ", "GridSizeCBox3", "GridColor1Shape3", "GridColor2Shape3", "GridTrColorCBox3"},
        {"透明表示中の背景画像枠", nullptr, "RectColor1Shape6", "RectColor2Shape6", "RectTrColorCBox6"},
        {"ﾍﾟｰｼﾞﾄﾞﾗｯｸﾞ中のﾍﾟｰｼﾞ枠", nullptr, "PageDragColor1Shape", "PageDragColor2Shape",
         "PageDragTrColorCBox"},
    };
    for (std::size_t r = 0; r < 4; ++r) {
        const int at = static_cast<int>(r) + 1;
        grid->addWidget(new QLabel(QString::fromUtf8(rows[r].label), panel), at, 0);
        if (rows[r].step) {
            steps_[r] = NumberList(
                panel, {"なし", "2", "5", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"});
            steps_[r]->setObjectName(rows[r].step);
            grid->addWidget(steps_[r], at, 1);
        }
        const char* names[] = {rows[r].colour1, rows[r].colour2};
        for (std::size_t k = 0; k < 2; ++k) {
            auto* box = new QPushButton(panel);
            box->setObjectName(names[k]);
            box->setFixedSize(40, 22);
            colourButtons_[r][k] = box;
            connect(box, &QPushButton::clicked, this, [this, r, k] {
                std::uint32_t colour = colours_[r][k] & 0xFFFFFFu;
                // The box only: the styles change on OK.
                if (ColorPick().PickColor(colour, "色設定")) {
                    colours_[r][k] = (colours_[r][k] & 0xFF000000u) | (colour & 0xFFFFFFu);
                    PaintColourBox(r, k);
                }
            });
            grid->addWidget(box, at, static_cast<int>(k) + 2);
        }
        opacities_[r] = NumberList(panel, {"255", "224", "192", "160", "128", "96", "64", "32", "16", "0"});
        opacities_[r]->setObjectName(rows[r].opacity);
        grid->addWidget(opacities_[r], at, 4);
    }
    connectors_ = new QCheckBox(QString::fromUtf8("ｸﾞﾘｯﾄﾞ表示中はｺﾈｸﾀや透明部品を表示する"), panel);
    connectors_->setObjectName("DispConnectorAtEditModeCBox");
    grid->addWidget(connectors_, 5, 0, 1, 5);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName("GridOKBtn");
    connect(ok, &QPushButton::clicked, this, [this] {
        GridOKBtnClick();
        accept();
    });
    auto* standard = new QPushButton(QString::fromUtf8("標準に戻す"), panel);
    standard->setObjectName("SetDefaultGridBtn");
    connect(standard, &QPushButton::clicked, this, [this] { SetDefaultGridBtnClick(); });
    row->addWidget(ok);
    row->addWidget(standard);
    row->addWidget(CloseButton(panel, "CancelBtn1", "キャンセル"));
    grid->addLayout(row, 6, 0, 1, 5);
    return panel;
}

QWidget* TQzExePanel2F::BuildLoadPanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    static const struct {
        const char* name;
        const char* caption;
    } choices[] = {
        {"ResetQzConfigRBtn", "ｲﾝｽﾄｰﾙ時の標準設定に戻す"},
        {"ResetQzConfigNoHint2RBtn", "標準設定のヒント表示なしに戻す"},
        {"ResetQzConfigNoHintRBtn", "標準設定のヒント表示ありに戻す"},
        {"ResetQzConfigSimpleRBtn", "簡単操作モードに戻す"},
        {"LoadQzConfigRBtn", "ファイルから読込む"},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        loadChoices_[i] = new QRadioButton(QString::fromUtf8(choices[i].caption), panel);
        loadChoices_[i]->setObjectName(choices[i].name);
        l->addWidget(loadChoices_[i]);
    }
    loadChoices_[LoadStandardNoHints]->setChecked(true);
    takeSize_ = new QCheckBox(QString::fromUtf8("画面サイズと背景色も更新する"), panel);
    takeSize_->setObjectName("UpdateSizeAndColorCBox");
    l->addWidget(takeSize_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName("LoadConfigOKBtn");
    connect(ok, &QPushButton::clicked, this, [this] {
        ResultCode = 0;
        LoadConfigOKBtnClick();
        accept();
    });
    row->addWidget(ok);
    row->addWidget(CloseButton(panel, "LoadConfigCancelBtn", "キャンセル"));
    l->addLayout(row);
    return panel;
}

QWidget* TQzExePanel2F::BuildSavePanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    saveNamed_ = new QRadioButton(QString::fromUtf8("ファイル名を指定して保存"), panel);
    saveNamed_->setObjectName("SaveQzConfigRBtn");
    saveStandard_ = new QRadioButton(QString::fromUtf8("標準設定のファイル名で保存"), panel);
    saveStandard_->setObjectName("SaveToDefaultRBtn");
    shortcut_ = new QCheckBox(QString::fromUtf8("ﾃﾞｽｸﾄｯﾌﾟにｼｮｰﾄｶｯﾄを作成する"), panel);
    shortcut_->setObjectName("CreateShortCutCBox");
    l->addWidget(saveNamed_);
    l->addWidget(saveStandard_);
    l->addWidget(shortcut_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName("SaveConfigOKBtn");
    connect(ok, &QPushButton::clicked, this, [this] {
        ResultCode = 0;
        SaveConfigOKBtnClick();
        accept();
    });
    row->addWidget(ok);
    row->addWidget(CloseButton(panel, "SaveConfigCancelBtn", "キャンセル"));
    l->addLayout(row);
    return panel;
}

QWidget* TQzExePanel2F::BuildScissorsPanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    l->addWidget(ResultButton(panel, "AddRecImgBtn2", "PC画面の取り込み", 1));
    l->addWidget(ResultButton(panel, "DrawToObjBtn", "描画を部品に変換", 4));
    l->addWidget(ResultButton(panel, "BkToObjBtn", "背景を部品に変換  ", 6));
    l->addWidget(ResultButton(panel, "PageToObjBtn", "ページを部品に変換  ", 7));
    l->addWidget(CloseButton(panel, "CancelBtn10", "キャンセル"));
    for (const auto& [name, id] : {std::pair{"AddRecImgBtn2", 34}, std::pair{"DrawToObjBtn", 40},
                                   std::pair{"BkToObjBtn", 41}, std::pair{"PageToObjBtn", 42}})
        MakeButtonDraggable(*panel->findChild<QAbstractButton*>(name), id);
    return panel;
}

QWidget* TQzExePanel2F::BuildCameraPanel() {
    auto* panel = new QWidget(this);
    auto* l = new QVBoxLayout(panel);
    l->addWidget(ResultButton(panel, "AddCameraBtn", "部品としてカメラを追加", 0));
    l->addWidget(ResultButton(panel, "SetCameraModeBtn", "背景としてカメラを追加", 1));
    l->addWidget(ResultButton(panel, "ConfigCameraBtn", "カメラの設定", 2));
    l->addWidget(ResultButton(panel, "AddCameraImage", "カメラ画像の取り込み", 5));
    l->addWidget(CloseButton(panel, "Cancel5Btn", "キャンセル"));
    return panel;
}

QAbstractButton* TQzExePanel2F::Button(const char* name) const { return findChild<QAbstractButton*>(name); }

QWidget* TQzExePanel2F::Panel(std::int32_t kind) const {
    return kind >= 0 && kind < static_cast<std::int32_t>(panels_.size())
               ? panels_[static_cast<std::size_t>(kind)]
               : nullptr;
}

std::int32_t TQzExePanel2F::Run(std::int32_t kind) {
    Kind = kind;
    ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(this)));
    return ResultCode;
}

void TQzExePanel2F::PrepareKind() {
    ResultCode = -1;
    for (QWidget* panel : panels_)
        if (panel) panel->hide();
    QWidget* panel = Panel(Kind);
    if (!panel) return;
    panel->show();
    std::string caption = Kind >= 0 && Kind < 13 ? kCaptions[Kind] : "";
    // A standalone program saves over itself only when it is a program file.
    if (StandaloneProgram) Button("SaveAndExitBtn")->setEnabled(IsProgramFile(DocumentPath));
    switch (Kind) {
        case Panel2SaveType: {
            const bool recording = EndsWithNoCase(DocumentPath, ".qzr");
            QAbstractButton* first = Button("SaveType1Btn");
            first->setText(QString::fromUtf8(recording ? "記録ファイル保存" : "別名保存 (標準形式)"));
            first->setToolTip(QString::fromUtf8(
                recording ? "記録ファイル保存\nﾌﾟﾚｰﾔｰで再生する記録ﾌｧｲﾙで保存します。記録ﾌｧｲﾙを開いている場合"
                            "に表示され"
                            "ます。"
                          : "別名保存(標準形式)"
                            "\n画像ファイルに部品データを含んだJPEGファイル形式で保存します。部品ﾃﾞｰ"
                            "ﾀを含まない保存は画像・動画ﾌｧｲﾙ保存で行います。"));
            break;
        }
        case Panel2MailText:
            memo_->setPlainText(QString::fromStdString(QzExeDM ? QzExeDM->Settings.MailText : std::string()));
            break;
        case Panel2Grid:
            LoadGridControls();
            break;
        case Panel2LoadSettings:
            takeSize_->setChecked(true);
            break;
        case Panel2SaveSettings:
            caption = SaveSettingsCaption(QzExeDM ? QzExeDM->Settings.SettingsPath : std::string());
            saveStandard_->setChecked(true);
            shortcut_->setChecked(false);
            break;
        case Panel2Scissors:
            CheckPageContent();
            Button("DrawToObjBtn")->setEnabled(!drawingEmpty_);
            Button("BkToObjBtn")->setEnabled(!backgroundEmpty_);
            {
                TObj* shown = ShownPart();
                const bool noParts =
                    !shown || shown->CurPage < 0 ||
                    shown->CurPage >= static_cast<std::int32_t>(shown->PageList.size()) ||
                    shown->PageList[static_cast<std::size_t>(shown->CurPage)].Placements.empty();
                Button("PageToObjBtn")->setEnabled(!(noParts && drawingEmpty_ && backgroundEmpty_));
            }
            break;
        default:
            break;
    }
    setWindowTitle(QString::fromStdString(caption));
}

void TQzExePanel2F::showEvent(QShowEvent* event) {
    PrepareKind();
    // The keyboard starts on the panel's first usable button.
    if (QWidget* panel = Panel(Kind))
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->isEnabled()) {
                button->setFocus();
                break;
            }
    adjustSize();
    TPlacedQDialog placed(*this);
    if (Kind == Panel2Exit)
        PlaceDialogAt(placed, 0, 25);
    else if (Kind == Panel2Scissors)
        PlaceDialogAt(placed, 0, 50);
    else
        PlaceDialog(placed);
    if (Kind == Panel2Scissors) mouseCheck_->start();
    closer_.Shown(MsOfDay());
    QDialog::showEvent(event);
}

void TQzExePanel2F::hideEvent(QHideEvent* event) {
    mouseCheck_->stop();
    QDialog::hideEvent(event);
}

void TQzExePanel2F::keyPressEvent(QKeyEvent* event) {
    // Board shortcuts keep working while a panel has the focus; Escape still closes it.
    ForwardKeyToBoard(*event);
    QDialog::keyPressEvent(event);
}

void TQzExePanel2F::MouseCheck() {
    if (isVisible() && isEnabled() && Kind == Panel2Scissors && PointerClosesPanel(*this, closer_)) reject();
}

void TQzExePanel2F::CheckPageContent() {
    TObj* shown = ShownPart();
    drawingEmpty_ = !QzExeDM || QzExeDM->FrontLayerEmpty();
    backgroundEmpty_ = !QzExeDM || QzExeDM->BackgroundEmpty(shown);
    // Parts set as the page's background count as background too.
    if (shown && shown->CurPage >= 0 && shown->CurPage < static_cast<std::int32_t>(shown->PageList.size()))
        for (const auto& placement : shown->PageList[static_cast<std::size_t>(shown->CurPage)].Placements)
            if (placement->Child && IsBackgroundPart(*placement->Child)) backgroundEmpty_ = false;
}

void TQzExePanel2F::PaintColourBox(std::size_t row, std::size_t which) {
    const QColor colour = QColor::fromRgb(colours_[row][which] & 0xFFFFFFu);
    colourButtons_[row][which]->setStyleSheet(
        QString("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

void TQzExePanel2F::LoadGridControls() {
    if (!QzExeDM) return;
    const TQzExeDM& e = *QzExeDM;
    for (std::size_t r = 0; r < 4; ++r) {
        const auto style = static_cast<std::size_t>(GridPanelStyles[r]);
        if (steps_[r]) {
            const std::int32_t step = e.StyleSize[style];
            steps_[r]->setCurrentText(step == 0 ? QString::fromUtf8("なし") : QString::number(step));
        }
        opacities_[r]->setCurrentText(QString::number(e.StyleAlpha[style]));
        colours_[r] = {e.StyleColour[style], e.StyleColour2[style]};
        PaintColourBox(r, 0);
        PaintColourBox(r, 1);
    }
    connectors_->setChecked(e.GridShowsHidden);
}

void TQzExePanel2F::GridOKBtnClick() {
    if (!QzExeDM) return;
    TQzExeDM& e = *QzExeDM;
    for (std::size_t r = 0; r < 4; ++r) {
        const auto style = static_cast<std::size_t>(GridPanelStyles[r]);
        if (steps_[r]) e.StyleSize[style] = LeadingNumber(steps_[r]->currentText().toStdString());
        e.StyleColour[style] = colours_[r][0];
        e.StyleColour2[style] = colours_[r][1];
        e.StyleAlpha[style] = LeadingNumber(opacities_[r]->currentText().toStdString());
    }
    e.GridShowsHidden = connectors_->isChecked();
    e.UpdateGridState();
    if (TObj* shown = ShownPart()) TObj::SetDirtyFlags(*shown, shown->DirtyFlags | DirtyAll);
}

void TQzExePanel2F::SetDefaultGridBtnClick() {
    if (!QzExeDM) return;
    QzExeDM->ResetDisplayStyles(-1);
    LoadGridControls();
}

void TQzExePanel2F::MailTextOKBtnClick() {
    if (QzExeDM) QzExeDM->Settings.MailText = memo_->toPlainText().toStdString();
}

void TQzExePanel2F::LoadConfigOKBtnClick() {
    hide();
    PumpMessages();
    if (!QzExeDM) return;
    TQzExeDM& e = *QzExeDM;
    std::int32_t choice = LoadStandardNoHints;
    for (std::size_t i = 0; i < loadChoices_.size(); ++i)
        if (loadChoices_[i]->isChecked()) choice = static_cast<std::int32_t>(i);
    const bool takeSize = takeSize_->isChecked();
    if (choice != LoadFromFile) {
        ResetSettingsByChoice(e, choice, takeSize);
        return;
    }
    platform::FileDialogRequest request;
    request.Title = "設定をﾌｧｲﾙから読込む";
    request.Folder = SettingsDialogFolder(e.Settings.SettingsPath);
    request.Filter = kSettingsFilter;
    const std::vector<std::string> chosen = platform::FileDialogService().Open(request);
    if (!chosen.empty() && !LoadSettingsFile(e, chosen.front(), takeSize))
        ShowErrorBox("設定ﾌｧｲﾙを読み込めませんでした。\r" + chosen.front());
}

void TQzExePanel2F::SaveConfigOKBtnClick() {
    hide();
    PumpMessages();
    if (!QzExeDM) return;
    TQzExeDM& e = *QzExeDM;
    const bool makeShortcut = shortcut_->isChecked();
    if (!saveNamed_->isChecked()) {
        if (!SaveSettingsFile(e, "", makeShortcut)) ReportSaveFailure(e.Settings.SettingsPath);
        return;
    }
    platform::FileDialogRequest request;
    request.Title = "設定をﾌｧｲﾙに保存";
    request.Folder = SettingsDialogFolder(e.Settings.SettingsPath);
    request.FileName = FileNameOf(EffectiveSettingsPath(e.Settings.SettingsPath));
    request.Filter = kSettingsFilter;
    std::int32_t filter = 1;
    std::string path = platform::FileDialogService().Save(request, filter);
    if (path.empty()) return;
    if (!EndsWithNoCase(path, ".qzs") && FileNameOf(path).find('.') == std::string::npos) path += ".qzs";
    if (!SaveSettingsFile(e, path, makeShortcut)) ReportSaveFailure(path);
}

TQzExePanel2F& SharedPanel2() {
    static QPointer<TQzExePanel2F> panel;
    if (!panel) panel = new TQzExePanel2F(static_cast<QWidget*>(Forms().MainForm()));
    return *panel;
}

}  // namespace tallisk
