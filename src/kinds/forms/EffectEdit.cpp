/*
 * Runs a dialog that edits a working copy of a text part's effect and previews it on the part's
 * rendered letters. Showing the dialog loads the copy from the part's file, ShowSettings carries
 * it to the controls, and ParamDataChange carries the controls back and starts a short timer that
 * rebuilds the preview. A flag mutes the control signals while values are being filled in. OK
 * applies the copy to the part and cancelling drops it; either one is put off while a preview is
 * being built. SetPart has to come before the dialog is shown.
 */
#include "kinds/forms/EffectEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/Globals.h"
#include "common/forms/QtFormScaling.h"
#include "container/VFile.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "kinds/EffectEditRules.h"
#include "kinds/KindStorage.h"
#include "kinds/TextDialogsApply.h"
#include "kinds/TextEdit.h"
#include "kinds/TextObjData.h"
#include "kinds/forms/ColorCombo.h"
#include "parts/Obj.h"
#include "platform/Bitmap.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtListHints.h"

namespace tallisk {

namespace {

// The tab that was active when the dialog last closed.
int g_lastTab = 0;

QString Hint(const char* control) { return QString::fromStdString(HintOf(EffectEditHints(), control)); }

// Ties one editable list to one integer of the effect. Building the tab, showing values and
// reading them back all walk the table, so a new row is enough to add a field. The name serves as
// object name, lookup key and hint key.
struct NumberField {
    const char* name;
    const char* label;
    std::vector<std::string> (*items)();
    std::int32_t TEffect::*field;
};
const NumberField kNumbers[] = {
    {"ShadowAngleCBox", "角度", ShadowAngleItems, &TEffect::ShadowAngle},
    {"ShadowLenCBox", "距離", ShadowLenItems, &TEffect::ShadowLen},
    {"ShadowDrawRateCBox", "不透明", ShadowDrawRateItems, &TEffect::ShadowDrawRate},
    {"FrameOutWidthCBox", "外側幅", FrameWidthItems, &TEffect::FrameOutWidth},
    {"FrameInWidthCBox", "内側幅", FrameWidthItems, &TEffect::FrameInWidth},
    {"FrameLightCBox", "立体効果", FrameLightItems, &TEffect::FrameLight},
    {"FrameShadeCBox", "ぼかし", FrameWidthItems, &TEffect::FrameShade},
    {"ShadeRCBox", "ぼかし半径", ShadeRItems, &TEffect::ShadeR},
    {"ShadeRateCBox", "効果", ShadeRateItems, &TEffect::ShadeRate},
};

struct CheckField {
    const char* name;
    const char* caption;
    bool TEffect::*field;
};
// The order fixes the grid rows: the two colour boxes are placed at rows 1 and 3, beside the
// second and fourth check boxes. Inserting a row means moving them too.
const CheckField kChecks[] = {
    {"ShadowCBox", "影を付ける", &TEffect::Shadow},
    {"ShadowColorCBox", "色の指定", &TEffect::ShadowColorOn},
    {"FrameCBox", "枠を付ける", &TEffect::Frame},
    {"FrameColorCBox", "色の指定", &TEffect::FrameColorOn},
    {"JustFrameCBox", "内部を透明にする", &TEffect::JustFrame},
    {"ShadeCBox", "画像をぼかす", &TEffect::Shade},
};

// Lets the four sliders of a tab reach their parameters by index.
double TEffect::*const kColorParams[4] = {&TEffect::ColorParam1, &TEffect::ColorParam2, &TEffect::ColorParam3,
                                          &TEffect::ColorParam4};
double TEffect::*const kTransParams[4] = {&TEffect::TransParam1, &TEffect::TransParam2, &TEffect::TransParam3,
                                          &TEffect::TransParam4};

QComboBox* ListBox(QWidget* parent, const char* name, const std::vector<std::string>& items, bool editable) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    for (const std::string& item : items) box->addItem(QString::fromStdString(item));
    box->setToolTip(Hint(name));
    return box;
}

}  // namespace

TEffectEditF::TEffectEditF(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("画像効果の設定 - "));
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(12);
    setFont(font);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    tabs_ = new QTabWidget(this);
    const std::vector<std::string> captions = EffectTabCaptions();
    // The pages are added before currentChanged is connected, since adding the first page already
    // emits that signal.
    tabs_->addTab(BuildFirstTab(), QString::fromStdString(captions[0]));
    tabs_->addTab(BuildBarTab(true), QString::fromStdString(captions[1]));
    tabs_->addTab(BuildBarTab(false), QString::fromStdString(captions[2]));
    // Changing tabs fills the new tab's controls from the effect.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        updating_ = true;
        ShowSettings();
    });
    left->addWidget(tabs_);
    auto* buttons = new QHBoxLayout;
    auto* ok = okBtn_ = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("OKBtn");
    ok->setToolTip(Hint("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName("CancelBtn");
    cancel->setToolTip(Hint("CancelBtn"));
    connect(ok, &QPushButton::clicked, this, &TEffectEditF::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TEffectEditF::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName("ScrollBox");
    scrollBox_->setToolTip(Hint("ScrollBox"));
    scrollBox_->setFixedSize(255, 255);
    image_ = new QLabel;
    // The label stretches its pixmap, so zooming just resizes the label and the preview stays at
    // the part's own size.
    image_->setScaledContents(true);
    scrollBox_->setWidget(image_);
    scrollBox_->setAlignment(Qt::AlignCenter);
    right->addWidget(scrollBox_);
    auto* zoomRow = new QHBoxLayout;
    auto* zoomLabel = new QLabel(QStringLiteral("表示倍率"), this);
    zoomLabel->setToolTip(Hint("ZoomLabel"));
    zoomBox_ = ListBox(this, "ZoomComboBox", ZoomItems(), false);
    // The activated signal comes from user choices and not from setCurrentIndex, so resetting the
    // list on opening does not alter the zoom.
    connect(zoomBox_, &QComboBox::activated, this, &TEffectEditF::ZoomChange);
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(zoomBox_);
    right->addLayout(zoomRow);
    updateLabel_ = new QLabel(QStringLiteral("画像更新中"), this);
    updateLabel_->setObjectName("UpDateLabel");
    updateLabel_->setToolTip(Hint("UpDateLabel"));
    updateLabel_->hide();
    right->addWidget(updateLabel_);
    right->addStretch();
    layout->addLayout(right);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    // Each start begins the 100 ms wait anew, so a run of quick edits, such as dragging a slider,
    // leads to one rebuild after the last of them.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TEffectEditF::TimerTick);
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TEffectEditF::~TEffectEditF() = default;

QWidget* TEffectEditF::BuildFirstTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    for (const CheckField& c : kChecks) {
        auto* box = new QCheckBox(QString::fromUtf8(c.caption), page);
        box->setObjectName(c.name);
        box->setToolTip(Hint(c.name));
        // Unlike the text and slider signals connected elsewhere, clicked is not emitted by
        // setChecked, so filling in the boxes does not trigger it.
        connect(box, &QCheckBox::clicked, this, &TEffectEditF::ParamDataChange);
        grid->addWidget(box, row++, 0);
    }
    row = 0;
    for (const NumberField& n : kNumbers) {
        grid->addWidget(new QLabel(QString::fromUtf8(n.label), page), row, 1);
        QComboBox* box = ListBox(page, n.name, n.items(), true);
        connect(box, &QComboBox::editTextChanged, this, &TEffectEditF::ParamDataChange);
        grid->addWidget(box, row++, 2);
    }
    shadowColor_ = new TColorComboBox(page, QString());
    shadowColor_->setObjectName("ShadowColorComboBox");
    shadowColor_->setToolTip(Hint("ShadowColorComboBox"));
    frameColor_ = new TColorComboBox(page, QString());
    frameColor_->setObjectName("FrameColorComboBox");
    frameColor_->setToolTip(Hint("FrameColorComboBox"));
    for (TColorComboBox* box : {shadowColor_, frameColor_})
        connect(box, &TColorComboBox::ColourChosen, this, &TEffectEditF::ColourChange);
    grid->addWidget(shadowColor_, 1, 3);
    grid->addWidget(frameColor_, 3, 3);
    auto* reset = new QPushButton(QStringLiteral("初期値に戻す"), page);
    reset->setObjectName("ResetEffectBtn");
    reset->setToolTip(Hint("ResetEffectBtn"));
    connect(reset, &QPushButton::clicked, this, &TEffectEditF::ResetFirstTab);
    // The counter has passed the number fields by now, so the button sits one row below the last
    // of them.
    grid->addWidget(reset, row, 3);
    return page;
}

// Builds the colour tab or the transform tab from the same layout. The flag picks which set of
// members is filled, and the object names follow it.
QWidget* TEffectEditF::BuildBarTab(bool colour) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // A reference to the member pointer, so the assignment below stores the new widget in the
    // dialog itself. The same trick is used for the list and the rows.
    QCheckBox*& on = colour ? changeColor_ : trans_;
    on = new QCheckBox(QString::fromUtf8(colour ? "色や明るさなどを変更する" : "画像の変形を行なう"), page);
    on->setObjectName(colour ? "ChangeColorCBox" : "TransCBox");
    on->setToolTip(Hint(colour ? "ChangeColorCBox" : "TransCBox"));
    connect(on, &QCheckBox::clicked, this, &TEffectEditF::ParamDataChange);
    grid->addWidget(on, 0, 0, 1, 3);
    QComboBox*& kind = colour ? colorType_ : transType_;
    kind = ListBox(page, colour ? "ColorTypeComboBox" : "TransTypeComboBox",
                   colour ? ColorTypeItems() : TransTypeItems(), false);
    connect(kind, &QComboBox::activated, this, &TEffectEditF::SelectDataChange);
    grid->addWidget(kind, 1, 0, 1, 3);
    for (int i = 0; i < 4; ++i) {
        QLabel*& label = (colour ? colorLabels_ : transLabels_)[i];
        QLineEdit*& value = (colour ? colorEdits_ : transEdits_)[i];
        QSlider*& bar = (colour ? colorBars_ : transBars_)[i];
        const std::string n = std::to_string(i + 1);
        label = new QLabel(page);
        value = new QLineEdit(page);
        // The field only mirrors its slider; ParamDataChange writes the text.
        value->setReadOnly(true);
        value->setObjectName(QString::fromStdString((colour ? "ColorEdit" : "TransEdit") + n));
        value->setToolTip(Hint(value->objectName().toUtf8().constData()));
        value->setFixedWidth(40);
        bar = new QSlider(Qt::Horizontal, page);
        bar->setObjectName(QString::fromStdString((colour ? "ColorBar" : "TransBar") + n));
        bar->setToolTip(Hint(bar->objectName().toUtf8().constData()));
        bar->setPageStep(10);
        bar->setTickPosition(QSlider::TicksBothSides);
        connect(bar, &QSlider::valueChanged, this, &TEffectEditF::ParamDataChange);
        grid->addWidget(label, 2 + i, 0);
        grid->addWidget(value, 2 + i, 1);
        grid->addWidget(bar, 2 + i, 2);
    }
    auto* reset = new QPushButton(QStringLiteral("初期値に戻す"), page);
    reset->setObjectName(colour ? "ResetColorBtn" : "ResetTransBtn");
    reset->setToolTip(Hint(colour ? "ResetColorBtn" : "ResetTransBtn"));
    connect(reset, &QPushButton::clicked, this, [this, colour] { ResetBars(colour); });
    grid->addWidget(reset, 6, 2);
    return page;
}

// The search goes by object name and gives null for an unknown one. Callers use the result
// unchecked, which holds as long as their names come from the tables that built the controls.
QComboBox* TEffectEditF::NumberBox(const char* name) const { return findChild<QComboBox*>(name); }
QCheckBox* TEffectEditF::CheckBox(const char* name) const { return findChild<QCheckBox*>(name); }

// Keeps a plain pointer, so the part must outlive its use here. Control signals stay muted until
// ShowSettings has filled in the new values.
void TEffectEditF::SetPart(TObj* part) {
    part_ = part;
    updating_ = true;
    busy_ = okPending_ = closePending_ = false;
}

void TEffectEditF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const bool text = part_ && part_->Kind == KindText;
    setToolTip(QString::fromUtf8(EffectFormHint(text)));
    if (!text) {
        // Queued with a zero timer so that the dialog closes after the show event has returned,
        // not in the middle of it.
        QTimer::singleShot(0, this, &TEffectEditF::reject);
        return;
    }
    setWindowTitle(QString::fromStdString(EffectCaption(part_->Name)));
    // A default effect stands in when the part has no container or its effect file is empty.
    effect_ = std::make_unique<TEffect>();
    if (part_->Root && part_->Root->PFile) {
        TVFile stream(part_->Root->PFile.get(), KindFileName(*part_, "Effect"));
        if (stream.GetSize() > 0) {
            stream.Seek(0);
            effect_ = std::make_unique<TEffect>(&stream);
        }
    }
    updating_ = true;
    // Switching to another tab runs ShowSettings at once, still with the earlier zoom; the call
    // further down repeats it with the new one.
    tabs_->setCurrentIndex(g_lastTab);
    // The preview stays on the page that was current at opening. The fraction is cut off, so
    // position 2.7 gives page 2.
    page_ = static_cast<std::int32_t>(part_->PagePos);
    const QSize client = scrollBox_->viewport()->size();
    zoom_ = OpeningZoom(client.width(), client.height(), part_->Width, part_->Height);
    zoomBox_->setCurrentIndex(0);
    ShowSettings();
    // Enter applies at every opening, whichever button closed the dialog last time.
    okBtn_->setFocus();
    updateLabel_->show();
    timer_->start();
}

// Copies the effect to the controls, then lets ParamDataChange read them back once. That fills the
// slider texts and starts a rebuild, and it also leaves the slider parameters as whole numbers
// within the slider ranges.
void TEffectEditF::ShowSettings() {
    if (!part_ || !effect_) return;
    updating_ = true;
    const TEffect& e = *effect_;
    image_->resize(static_cast<int>(part_->Width * zoom_), static_cast<int>(part_->Height * zoom_));
    for (const CheckField& c : kChecks) CheckBox(c.name)->setChecked(e.*c.field);
    for (const NumberField& n : kNumbers) NumberBox(n.name)->setEditText(QString::number(e.*n.field));
    shadowColor_->SetColour(static_cast<std::uint32_t>(e.ShadowColor));
    frameColor_->SetColour(static_cast<std::uint32_t>(e.FrameColor));
    for (const bool colour : {true, false}) {
        EffectParamBars bars{};
        // A type without a description gets empty labels, and its sliders keep the range they had.
        const bool known = colour ? ColorParamBars(e.ColorType, bars) : TransParamBars(e.TransType, bars);
        (colour ? changeColor_ : trans_)->setChecked(colour ? e.ChangeColor : e.Trans);
        (colour ? colorType_ : transType_)->setCurrentIndex(colour ? e.ColorType : e.TransType);
        for (int i = 0; i < 4; ++i) {
            QSlider* bar = (colour ? colorBars_ : transBars_)[i];
            (colour ? colorLabels_ : transLabels_)[i]->setText(known ? QString::fromUtf8(bars.labels[i])
                                                                     : QString());
            // The range has to be set before the position is worked out from it. Qt may move the
            // slider at this point to fit the new range, and the resulting signal is muted.
            if (known) bar->setRange(bars.min[i], bars.max[i]);
            const double stored = e.*(colour ? kColorParams : kTransParams)[i];
            const std::int32_t position = BarPosition(stored, bar->minimum(), bar->maximum());
            if (bar->value() != position) bar->setValue(position);
        }
    }
    // Lifted before the call below, which would otherwise return without doing anything.
    updating_ = false;
    ParamDataChange();
}

// Reads all the check boxes, numbers and sliders whichever one sent the signal, so one slot serves
// them all. Types and colours are not read here; SelectDataChange and ColourChange store those.
void TEffectEditF::ParamDataChange() {
    if (updating_ || !effect_) return;
    TEffect& e = *effect_;
    for (const CheckField& c : kChecks) e.*c.field = CheckBox(c.name)->isChecked();
    for (const NumberField& n : kNumbers)
        e.*n.field = LeadingInteger(NumberBox(n.name)->currentText().toStdString());
    e.ChangeColor = changeColor_->isChecked();
    e.Trans = trans_->isChecked();
    for (int i = 0; i < 4; ++i) {
        e.*kColorParams[i] = colorBars_[i]->value();
        e.*kTransParams[i] = transBars_[i]->value();
        colorEdits_[i]->setText(QString::number(colorBars_[i]->value()));
        transEdits_[i]->setText(QString::number(transBars_[i]->value()));
    }
    timer_->start();
}

void TEffectEditF::SelectDataChange() {
    if (updating_ || !effect_) return;
    effect_->ColorType = colorType_->currentIndex();
    effect_->TransType = transType_->currentIndex();
    // Labels and ranges depend on the type, so the sliders are set up again and the kept
    // parameters are fitted to the new ranges.
    ShowSettings();
    timer_->start();
}

// Needs no check of the filling flag, because the colour boxes emit their signal from Choose and
// not from SetColour.
void TEffectEditF::ColourChange() {
    if (!part_ || !effect_) return;
    effect_->ShadowColor = static_cast<std::int32_t>(shadowColor_->Colour());
    effect_->FrameColor = static_cast<std::int32_t>(frameColor_->Colour());
    timer_->start();
    RebuildPreview();
}

void TEffectEditF::ZoomChange(int index) {
    if (!part_) return;
    // The new zoom is worked out from the present one as well as the entry, so the same entry need
    // not give the same zoom each time.
    zoom_ = ZoomAfterSelect(zoom_, index, scrollBox_->viewport()->height(), part_->Height);
    ShowSettings();
    timer_->start();
}

void TEffectEditF::ResetFirstTab() {
    if (!effect_) return;
    // The qualified name reaches the free function that changes the effect; without it the call
    // would find this member instead.
    tallisk::ResetFirstTab(*effect_);
    ShowSettings();
}

void TEffectEditF::ResetBars(bool colour) {
    EffectParamBars bars{};
    if (colour ? !ColorParamBars(colorType_->currentIndex(), bars) : !TransParamBars(0, bars)) return;
    // Each slider that really moves emits valueChanged, and through it ParamDataChange updates the
    // effect and starts the timer. Nothing is stored here directly.
    for (int i = 0; i < 4; ++i) (colour ? colorBars_ : transBars_)[i]->setValue(bars.reset[i]);
}

void TEffectEditF::TimerTick() {
    static bool running = false;  // the message pump may bring the timer back inside itself
    if (running) return;
    running = true;
    timer_->stop();
    updateLabel_->show();
    RebuildPreview();
    // A timer running again means that something changed during the rebuild, so the notice stays
    // up until the next one is done.
    if (!timer_->isActive()) updateLabel_->hide();
    running = false;
}

// Renders the part's text, applies the working effect and shows the result. A call that arrives
// during another rebuild is not nested but tried again when the timer next fires.
void TEffectEditF::RebuildPreview() {
    if (busy_) {
        timer_->start();
        return;
    }
    TTextObjData* text = TextDataOf(part_);
    if (!text || !effect_) return;
    busy_ = true;
    const double pagePos = part_->PagePos;
    // The part is moved to the opening page just for the rendering. The position is restored below
    // before any pending OK is carried out, so the effect is applied with the part back on its own
    // page.
    part_->SetPagePosQuiet(page_);
    // At least one pixel each way, so a part with no width or height still gets a valid image.
    const IntRect rect{0, 0, std::max(1, part_->Width), std::max(1, part_->Height)};
    TImg letters(rect.right, rect.bottom);
    letters.Fill(0);
    text->Render(&letters);
    effect_->Apply(letters);
    // A timer started during the rendering means this result is out of date, so the display step
    // is skipped and the next tick draws it.
    if (!timer_->isActive()) {
        TImg checker(rect.right, rect.bottom);
        for (std::int32_t y = 0; y < checker.Height; ++y) {
            std::uint32_t* row = checker.Row(y);
            for (std::int32_t x = 0; x < checker.Width; ++x) row[x] = CheckerPixel(x, y);
        }
        // Laying the letters over a checker pattern makes their transparent areas visible.
        letters.DrawOnto(checker, checker.PlaceRect, 255);
        platform::Bitmap bitmap;
        checker.CopyToBitmap(bitmap);
        preview_ = platform::ToQImage(bitmap);
        image_->setPixmap(QPixmap::fromImage(preview_));
    }
    part_->SetPagePosQuiet(pagePos);
    busy_ = false;
    // A close asked for during the rebuild is carried out now, and OK wins over cancel when both
    // are waiting. This has to stay the last step, because Finish releases the effect used above.
    if (okPending_) {
        OkClick();
    } else if (closePending_) {
        Finish();
    }
}

// While a preview is being built the request is only noted, and RebuildPreview calls this again at
// its end.
void TEffectEditF::OkClick() {
    if (!part_ || !effect_) return;
    timer_->stop();
    updateLabel_->show();
    if (busy_) {
        okPending_ = true;
        return;
    }
    okPending_ = false;
    // Must come before Finish, which discards the working copy.
    ApplyEffectDialog(*part_, *effect_);
    BoardUpdatePending = true;
    accept();
    Finish();
}

// The Cancel button, the Escape key and the queued close for parts that are not text all arrive
// here.
void TEffectEditF::reject() {
    timer_->stop();
    if (busy_) {
        closePending_ = true;
        return;
    }
    QDialog::reject();
    Finish();
}

void TEffectEditF::closeEvent(QCloseEvent* event) {
    if (busy_) {
        closePending_ = true;
        // Keeps the window open until the rebuild has ended and can close it through Finish.
        event->ignore();
        return;
    }
    // Qt's own handler calls reject for a visible dialog, so Finish can run twice in one closing.
    // Its steps can be repeated without a change in outcome.
    QDialog::closeEvent(event);
    Finish();
}

// Shared end of every way out: it remembers the tab for the next opening and empties the preview.
// With the working copy gone, late control signals find no effect and return at once.
void TEffectEditF::Finish() {
    if (isVisible()) hide();
    g_lastTab = tabs_->currentIndex();
    image_->clear();
    image_->resize(10, 10);
    effect_.reset();
    closePending_ = false;
}

}  // namespace tallisk
