// The controls of the display settings dialog and their places.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kinds/forms/ColorCombo.h"
#include "platform/qt/QtScreen.h"
#include "tables/TableConfigRules.h"
#include "tables/forms/TableConfig.h"

namespace tallisk {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The position is the display type: BuildDisplayPanel gives button i the caption and the id i. The
// order must therefore match the disptype values, and the count must match the loop there.
constexpr const char* kTypeCaptions[] = {"表", "折線", "面", "棒", "円", "XY", "時系列", "ﾁｪｯｸ", "ﾎﾞﾀﾝ"};

constexpr const char* kImageHint =
    "表示イメージ\n表示イメージの種類を設定します。表グラフ部品に子部品があれば、子部品も選択対象になり"
    "ます。色指定時には、点や塗りのｲﾒｰｼﾞとして色１から色２へ変化する色が使用されます。表形式で子部品を指"
    "定した場合は、値に合わせた子部品のﾍﾟｰｼﾞが表示されます。グラフで子部品を使用した場合には、点や面の順番"
    "に合わせた子部品のﾍﾟｰｼﾞが表示されます。";

// Begins with a line break because SetHints appends it to the short title of the format box.
constexpr const char* kFormatHelp =
    "\n書式文字："
    "\n0 ： 0 の位置が数字以外の場合は、0 が出力されます。"
    "\n# ： # の位置が数字以外の場合は、何も出力されません。"
    "\n. （ピリオド）：小数点位置を表わします。．以降は０を置いて下さい。"
    "\n, （コンマ）： 3桁ごとの区切り記号を表示します。３桁に合った位置に置いて下さい。"
    "\nE0，e0：指数を表わします。後の 0 の数で桁数を指定します。Ｅの後が０でない場合は、文字として表示されま"
    "す。"
    "\nその他の文字：そのまま表示されます。ただし、0#.,\"'"
    "の文字は使用できません。それらを使う場合は、文字列の"
    "計算などで行って下さい";

}  // namespace

// Items passed in are added before the signal is connected, so they cause no DataChange. Filling
// the box later does signal, and then the caller has to have loading_ or showing_ set. The name is
// copied into the object name and the map key, so it may point into a temporary string.
QComboBox* TTableConfigF::List(const char* name, const std::vector<std::string>& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    for (const auto& item : items) box->addItem(Q(item));
    connect(box, &QComboBox::currentIndexChanged, this, [this] { DataChange(); });
    controls_[name] = box;
    return box;
}

QSpinBox* TTableConfigF::Number(const char* name, int low, int high) {
    auto* box = new QSpinBox(this);
    box->setObjectName(name);
    box->setRange(low, high);
    // Without this, typing 150 would signal for 1, 15 and 150, and each signal would store the
    // value and reload the controls while the user is still typing.
    box->setKeyboardTracking(false);
    connect(box, &QSpinBox::valueChanged, this, [this] { DataChange(); });
    controls_[name] = box;
    return box;
}

QCheckBox* TTableConfigF::Check(const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // toggled fires for setChecked as well as for a click, so code that sets these boxes needs
    // loading_ on.
    connect(box, &QCheckBox::toggled, this, [this] { DataChange(); });
    controls_[name] = box;
    return box;
}

QLineEdit* TTableConfigF::Text(const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    // Written back on leaving; Enter writes back too and goes no further (not to OK).
    edit->installEventFilter(this);
    // A signal on every keystroke would store half-typed texts, such as a lone minus sign for a
    // minimum, and reload the controls in the middle of typing.
    connect(edit, &QLineEdit::editingFinished, this, [this] { DataChange(); });
    controls_[name] = edit;
    return edit;
}

TColorComboBox* TTableConfigF::Colour(const char* name) {
    auto* box = new TColorComboBox(this, "表ｸﾞﾗﾌｶﾗｰ");
    box->setObjectName(name);
    box->setMaxVisibleItems(9);
    connect(box, &TColorComboBox::ColourChosen, this, [this] { DataChange(); });
    controls_[name] = box;
    return box;
}

// Sees the events of the line edits, the controls that install it in Text.
bool TTableConfigF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DataChange();
            // Returning true keeps the key from the line edit, which would otherwise emit
            // editingFinished and run DataChange a second time.
            return true;
        }
    }
    // Selects the whole text after a click. This waits for the release because the line edit
    // places its cursor on the press, which would clear a selection made then. The event is still
    // passed on.
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->selectAll();
    return QDialog::eventFilter(watched, event);
}

// BuildDisplayPanel creates types_ and scales_, so it has to run before the connections at the
// end, and SetHints needs all of the controls in place.
void TTableConfigF::Build() {
    auto* outer = new QVBoxLayout(this);
    // The settings scroll above the buttons where the screen is too small for all of them.
    auto* scroll = new platform::FittingScrollArea(this);
    auto* body = new QWidget(scroll);
    auto* top = new QGridLayout(body);
    top->setContentsMargins(0, 0, 0, 0);
    preview_ = new QLabel(this);
    preview_->setObjectName("PreViewImage");
    // DrawPreview takes the size of its image from this label. A fixed size keeps the label from
    // following the pixmap it is given.
    preview_->setFixedSize(249, 201);
    top->addWidget(preview_, 0, 0);
    base_ = new QTabWidget(this);
    base_->setObjectName("BasePageControl");
    BuildSettingsTabs(base_);
    top->addWidget(base_, 1, 0);

    auto* right = new QVBoxLayout;
    pages_ = new QTabBar(this);
    pages_->setObjectName("PageControl");
    right->addWidget(pages_);
    right->addWidget(BuildDisplayPanel());
    // Spans both rows, so the display side stands next to the preview and the settings tabs
    // together.
    top->addLayout(right, 0, 1, 2, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name, const char* caption, auto&& onClick) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press whichever has the focus. With this off, the OK button set below stays the default.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, onClick);
        buttons->addWidget(b);
        controls_[name] = b;
        return b;
    };
    button("AddButton", "表示追加", [this] { AddDisplay(); });
    button("DeleteButton", "表示削除", [this] { DeleteDisplay(); });
    button("LeftBtn", "<<", [this] { MoveDisplay(-1); });
    button("RightBtn", ">>", [this] { MoveDisplay(1); });
    button("DefaultBtn", "標準 (表形式の表示) に戻す", [this] { ResetToDefaults(); });
    buttons->addStretch(1);
    button("OKBtn", "OK", [this] { Keep(); })->setDefault(true);
    // Rejecting hides the dialog while the saved copy still exists, so hideEvent puts the records
    // back.
    button("CancelBtn", "ｷｬﾝｾﾙ", [this] { reject(); });
    // The scroll area takes over the body only after its layout has been set, as Qt requires for
    // the contents to be shown.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addLayout(buttons);

    // Connected after all the sheets have been added, so adding them does not call LoadControls.
    connect(pages_, &QTabBar::currentChanged, this, [this] { LoadControls(); });
    connect(base_, &QTabWidget::currentChanged, this, [this] { LoadControls(); });
    connect(scales_, &QTabWidget::currentChanged, this, [this] { LoadControls(); });
    SetHints();
}

void TTableConfigF::BuildSettingsTabs(QTabWidget* tabs) {
    auto* text = new QWidget;
    text->setObjectName("StrTabSheet");
    auto* g = new QGridLayout(text);
    auto* fonts = List("FontCBox");
    fonts->setMaxVisibleItems(32);
    // The box is already connected, so the first family added becomes the selection and calls
    // DataChange. That call returns because showing_ starts as true.
    for (const QString& family : QFontDatabase::families()) fonts->addItem(family);
    g->addWidget(fonts, 0, 0, 1, 4);
    g->addWidget(Number("FontSizeEdit", 0, 999), 1, 0);
    g->addWidget(Colour("FontColor1CBox"), 1, 1);
    g->addWidget(Check("BoldTextCBox", "太字"), 1, 2);
    g->addWidget(Check("ItalicTextCBox", "斜体"), 1, 3);
    g->addWidget(new QLabel("余白（％）"), 2, 0);
    int column = 0;
    // The four margins are percentages, placed from left to right as left, top, right, bottom.
    for (const char* name : {"LeftOffEdit", "TopOffEdit", "RightOffEdit", "BottomOffEdit"})
        g->addWidget(Number(name, 0, 100), 3, column++);
    g->addWidget(new QLabel("背景"), 4, 0);
    // Created empty; FillLists adds the items at each showing, since they include the part's
    // children.
    g->addWidget(List("BkTypeCBox"), 4, 1, 1, 3);
    g->addWidget(new QLabel("色"), 5, 0);
    g->addWidget(Colour("BkColor1CBox"), 5, 1);
    g->addWidget(Colour("BkColor2CBox"), 5, 2);
    // The empty row takes the spare height, so the rows above it stay together at the top.
    g->setRowStretch(6, 1);
    tabs->addTab(text, "文字・余白・背景");

    auto* lines = new QWidget;
    lines->setObjectName("LineTabSheet");
    auto* l = new QGridLayout(lines);
    // Each row holds a caption and the names of the type, colour and width controls. LoadControls
    // and DataChange use the same names, so a renamed control must be changed in all three places.
    const char* rows[][4] = {
        {"枠線", "FrameLineTypeCBox", "FrameLineColorCBox", "FrameLineWidthEdit"},
        {"軸線", "AxisLineTypeCBox", "AxisLineColorCBox", "AxisLineWidthEdit"},
        {"横線", "HLineTypeCBox", "HLineColorCBox", "HLineWidthEdit"},
        {"縦線", "VLineTypeCBox", "VLineColorCBox", "VLineWidthEdit"},
        {"副線", "SubLineTypeCBox", "SubLineColorCBox", "SubLineWidthEdit"},
    };
    int row = 0;
    for (const auto& r : rows) {
        l->addWidget(new QLabel(r[0]), row, 0);
        l->addWidget(List(r[1], LineStyleItems()), row, 1);
        l->addWidget(Colour(r[2]), row, 2);
        l->addWidget(Number(r[3], 1, 99), row, 3);
        ++row;
    }
    std::vector<std::string> counts;
    // Item i reads i, which lets the load and the store use the list index as the number of lines.
    for (int i = 0; i < 10; ++i) counts.push_back(std::to_string(i));
    l->addWidget(new QLabel("横副線の数"), row, 0);
    l->addWidget(List("HSubLineCountCBox", counts), row, 1);
    l->addWidget(new QLabel("縦副線の数"), row + 1, 0);
    l->addWidget(List("VSubLineCountCBox", counts), row + 1, 1);
    l->setRowStretch(row + 2, 1);
    tabs->addTab(lines, "枠・格子");
}

// Builds one set of controls that serves all the displays; changing the tab loads another record
// into it and creates nothing new.
QWidget* TTableConfigF::BuildDisplayPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel2");
    auto* g = new QGridLayout(panel);
    auto* typeRow = new QHBoxLayout;
    types_ = new QButtonGroup(this);
    types_->setExclusive(true);
    // The id counts from 0 and the name from 1: ChartTypeBtn1 has id 0, which is display type 0.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(panel);
        const std::string name = "ChartTypeBtn" + std::to_string(i + 1);
        b->setObjectName(Q(name));
        b->setText(kTypeCaptions[i]);
        b->setCheckable(true);
        types_->addButton(b, i);
        typeRow->addWidget(b);
        controls_[name] = b;
    }
    connect(types_, &QButtonGroup::idClicked, this, [this](int id) { ChooseType(id); });
    g->addLayout(typeRow, 0, 0, 1, 4);
    // A pair takes two of the four grid columns, the label at the given column and the control to
    // its right, so pairs start at column 0 or 2.
    const auto labelled = [&](const char* label, QWidget* w, int row, int column) {
        g->addWidget(new QLabel(label), row, column);
        g->addWidget(w, row, column + 1);
    };
    labelled("列範囲", List("ColSComboBox"), 1, 0);
    labelled("～", List("ColEComboBox"), 1, 2);
    labelled("行範囲", List("RowSComboBox"), 2, 0);
    labelled("～", List("RowEComboBox"), 2, 2);
    labelled("項目名", List("ColNameComboBox"), 3, 0);
    labelled("選択列", List("SelectComboBox"), 3, 2);
    labelled("背面ｲﾒｰｼﾞ", List("BkWallTypeCBox"), 4, 0);
    g->addWidget(Colour("BkWallColor1CBox"), 4, 2);
    g->addWidget(Colour("BkWallColor2CBox"), 4, 3);
    auto* lineLabel = new QLabel(panel);
    lineLabel->setObjectName("LabelLineType");
    // Registered by hand, as no helper makes labels, because LoadDisplay changes its text with the
    // display type.
    controls_["LabelLineType"] = lineLabel;
    g->addWidget(lineLabel, 5, 0);
    g->addWidget(List("LineComboBox"), 5, 1);
    g->addWidget(Colour("LineColorSCBox"), 5, 2);
    g->addWidget(Colour("LineColorECBox"), 5, 3);
    labelled("線幅", Number("LineWidthEdit", 1, 99), 6, 0);
    labelled("表示ｲﾒｰｼﾞ", List("ImageComboBox"), 7, 0);
    g->addWidget(Colour("ImgColorSCBox"), 7, 2);
    g->addWidget(Colour("ImgColorECBox"), 7, 3);
    labelled("ｻｲｽﾞ", Number("ImageSizeEdit", 0, 200), 6, 2);
    g->addWidget(Check("ChangeColor1CheckBox", "ﾃﾞｰﾀごとに色変更"), 8, 0, 1, 2);
    g->addWidget(Check("ChangeColor2CheckBox", "系列ごとに色変更"), 8, 2, 1, 2);
    g->addWidget(Check("StackCheckBox", "重ねて表示"), 9, 0, 1, 2);
    g->addWidget(Check("HorzDispCheckBox", "横向きに表示"), 9, 2, 1, 2);
    g->addWidget(Check("InputEnable2CheckBox", "実行時にﾄﾞﾗｯｸﾞやｷｰで値を編集"), 10, 0, 1, 4);
    scales_ = new QTabWidget(panel);
    scales_->setObjectName("ScalePageControl");
    // The Y sheet is added first and so has index 0, the one showEvent opens.
    scales_->addTab(BuildScaleSheet(true), "縦軸・目盛り （Ｙ側）");
    scales_->addTab(BuildScaleSheet(false), "横軸・目盛り\u3000(Ｘ側)");
    g->addWidget(scales_, 11, 0, 1, 4);
    return panel;
}

// Builds the sheet for one axis. The prefix in front of each control name is the one the scale
// lambdas in LoadDisplay and StoreDisplay pass in.
QWidget* TTableConfigF::BuildScaleSheet(bool y) {
    auto* sheet = new QWidget;
    const std::string p = y ? "Y" : "X";
    sheet->setObjectName(Q("Scale" + p + "TabSheet"));
    auto* g = new QGridLayout(sheet);
    // The string returned lives until the end of the statement that uses it, which is long enough
    // because the helpers copy the name.
    const auto name = [&](const char* rest) { return p + rest; };
    const auto labelled = [&](const char* label, QWidget* w, int row, int column) {
        g->addWidget(new QLabel(label), row, column);
        g->addWidget(w, row, column + 1);
    };
    labelled("ﾗﾍﾞﾙ", Text(name("TitleEdit").c_str()), 0, 0);
    labelled("ｻｲｽﾞ", Number(name("TitleSizeEdit").c_str(), 0, y ? 999 : 99), 0, 2);
    labelled("最小", Text(name("MinEdit").c_str()), 1, 0);
    labelled("最大", Text(name("MaxEdit").c_str()), 1, 2);
    labelled("増分", Text(name("IncEdit").c_str()), 2, 0);
    labelled("書式", Text(name("ScaleFmtEdit").c_str()), 2, 2);
    // The Y list keeps these three items. The X list gets new ones from LoadDisplay, according to
    // the display type.
    labelled("位置", List(name("ScaleAlignCBox").c_str(), {"左詰め", "中央", "右詰め"}), 3, 0);
    labelled("表示位置(%)", Number(name("DispSPosEdit").c_str(), 0, 100), 4, 0);
    g->addWidget(Number(name("DispEPosEdit").c_str(), 0, 100), 4, 2);
    // Unlike the start and end positions, the axis may lie outside 0 to 100.
    labelled("軸位置(%)", Number(name("DispAxisPosEdit").c_str(), -50, 150), 5, 0);
    g->addWidget(Check(name("InnerScaleCheckBox").c_str(), "内側に設定"), 6, 0, 1, 2);
    g->addWidget(Check(name("HideScaleCheckBox").c_str(), "目盛りを表示しない"), 6, 2, 1, 2);
    g->addWidget(Check(name("HideLatticeCheckBox").c_str(), "格子を表示しない"), 7, 0, 1, 2);
    return sheet;
}

// Every name here must already be registered, because the result of Control is used without a null
// check.
void TTableConfigF::SetHints() {
    const std::pair<const char*, const char*> titles[] = {
        {"FontSizeEdit", "文字のサイズ(FontSize)"}, {"ColSComboBox", "表示開始列(StartCol)"},
        {"ColEComboBox", "表示終了列(EndCol)"},     {"RowSComboBox", "表示開始行(StartRow)"},
        {"RowEComboBox", "表示終了行(EndRow)"},     {"SelectComboBox", "表示選択桁(SelectCol)"},
        {"ColNameComboBox", "項目名桁(NameCol)"},
    };
    for (const auto& [control, title] : titles) Control(control)->setToolTip(title);
    const std::pair<const char*, const char*> scale[] = {
        {"TitleEdit", "目盛りﾗﾍﾞﾙ(%1Label)"},
        {"TitleSizeEdit", "ﾗﾍﾞﾙｻｲｽﾞ(%1LabelSize)"},
        {"MinEdit", "目盛り最小値(%1Min)"},
        {"MaxEdit", "目盛り最大値(%1Max)"},
        {"IncEdit", "目盛り増分(%1Step)"},
        {"ScaleFmtEdit", "書式(%1Format)"},
        {"DispSPosEdit", "表示開始位置(%1StartPos)"},
        {"DispEPosEdit", "表示終了位置(%1EndPos)"},
    };
    for (const char* side : {"Y", "X"})
        for (const auto& [rest, title] : scale) {
            // The %1 becomes the axis letter, so "%1Min" reads YMin on one sheet and XMin on the
            // other.
            QString hint = QString::fromUtf8(title).arg(side);
            // The conversion to std::string makes this compare the characters; comparing two plain
            // pointers would compare addresses.
            if (std::string(rest) == "ScaleFmtEdit") hint += QString::fromUtf8(kFormatHelp);
            Control(std::string(side) + rest)->setToolTip(hint);
        }
    Control("ImageComboBox")->setToolTip(QString::fromUtf8(kImageHint));
}

}  // namespace tallisk
