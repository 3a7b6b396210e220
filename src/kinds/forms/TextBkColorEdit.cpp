/*
 * Lets the user edit the background, shadow and frame of a text part on a private copy, with a
 * live preview. showEvent copies TargetPart, which must be set by then, and points page0_ and
 * other_ at two records inside the copy. ShowRecord carries a record into the controls and
 * DataChange carries the controls back, while updating_ stops the signals of one from starting the
 * other. Changes restart a short timer that ends in UpdatePreview. OkClick hands the records to
 * ApplyFrameDialog, and hideEvent then drops the copy and the pointers into it.
 */
#include "kinds/forms/TextBkColorEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/Globals.h"
#include "common/forms/QtFormScaling.h"
#include "imaging/Image.h"
#include "kinds/TextBackgroundFile.h"
#include "kinds/TextBkColorEditRules.h"
#include "kinds/TextDialogsApply.h"
#include "kinds/TextEdit.h"
#include "kinds/TextObjData.h"
#include "kinds/forms/ColorCombo.h"
#include "parts/Obj.h"
#include "platform/Bitmap.h"
#include "platform/Codec.h"
#include "platform/FileDialogs.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtListHints.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The order of these two captions in the page list matters: CurrentRecord takes row 1 as the
// settings for the other pages and anything else as page 0.
constexpr const char* kPage0 = "0ページの設定";
constexpr const char* kOtherPages = "0ページ以外の設定";
constexpr const char* kLoadBackground = "(背景の読込み)";
// Serves both as the unscaled side of the scroll area and as the divisor in UpdatePreview, so the
// two uses must stay equal for the fitted preview to come out right.
constexpr std::int32_t kPreviewBox = 210;

QString Hint(const char* control) { return QString::fromStdString(HintOf(TextBkColorEditHints(), control)); }

// The cast to unsigned comes before the shift because a stored value with its top bit set is
// negative, and a signed shift would smear the sign: 0xFF000000 has to give 255, not -1.
std::uint32_t Alpha(std::int32_t colour) { return static_cast<std::uint32_t>(colour) >> 24; }
// Replaces the top byte and keeps the low 24 bits, so alpha 128 with colour 0x112233 gives
// 0x80112233. The alpha must lie in 0..255, since higher bits are lost in the shift; DataChange
// clamps it first.
std::int32_t WithAlpha(std::uint32_t alpha, std::uint32_t colour) {
    return static_cast<std::int32_t>((alpha << 24) | (colour & 0xFFFFFF));
}

// A sample of frame style 1..11 drawn from its ten-line pattern.
QIcon FrameSample(int style) {
    QPixmap pixmap(60, 12);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    const std::string pattern = FrameTypePattern(style);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '_') continue;
        // A '*' is black and a digit is a grey of 50 times its value, so '3' gives 150. Digits
        // above 5 would pass the 255 limit of a colour channel. A '_' was skipped above and leaves
        // the white ground showing.
        const int level = c == '*' ? 0 : (c - '0') * 50;
        painter.setPen(QColor(level, level, level));
        painter.drawLine(2, static_cast<int>(1 + i), 57, static_cast<int>(1 + i));
    }
    return QIcon(pixmap);
}

}  // namespace

// The object names given here are more than labels: AddBox picks the signal wiring from them, the
// tooltips are looked up by them, and the other methods find the controls through them. Renaming a
// control means changing those uses too.
TTextBkColorEditF::TTextBkColorEditF(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    resize(544, 250);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* back = new QGroupBox(QStringLiteral("背景・影"), this);
    auto* backGrid = new QGridLayout(back);
    // Created empty because its rows depend on the children of the part being edited;
    // FillBackgrounds fills it at show time.
    backGrid->addWidget(AddBox("BkTypeComboBox", {}, false), 0, 0, 1, 2);
    backGrid->addWidget(AddColour("BkColorComboBox"), 0, 2);
    backGrid->addWidget(AddBox("BkTrRateComboBox", BkRateItems(), true), 0, 3);
    backGrid->addWidget(AddBox("BkDispTypeComboBox", {"拡大表示", "並べて表示"}, false), 1, 0, 1, 2);
    backGrid->addWidget(new QLabel(QStringLiteral("文字透明度"), back), 1, 2);
    backGrid->addWidget(AddBox("TextTrRateComboBox", BkRateItems(), true), 1, 3);
    backGrid->addWidget(new QLabel(QStringLiteral("影 (四角)"), back), 2, 0);
    backGrid->addWidget(AddBox("ShadowLengthComboBox", ShadowLengthItems(), true), 2, 1);
    backGrid->addWidget(AddColour("ShadowColorComboBox"), 2, 2);
    backGrid->addWidget(AddBox("ShadowTrRateComboBox", ShortRateItems(), true), 2, 3);
    left->addWidget(back);
    auto* frame = new QGroupBox(QStringLiteral("枠"), this);
    auto* frameGrid = new QGridLayout(frame);
    frameGrid->addWidget(AddBox("FrameTypeComboBox", {}, false), 0, 0, 1, 2);
    frameGrid->addWidget(new QLabel(QStringLiteral("幅"), frame), 0, 2);
    frameGrid->addWidget(AddBox("FrameLineSizeComboBox", FrameLineSizeItems(), true), 0, 3);
    frameGrid->addWidget(new QLabel(QStringLiteral("丸"), frame), 0, 4);
    frameGrid->addWidget(AddBox("FrameLineRSizeComboBox", FrameCornerItems(), true), 0, 5);
    frameGrid->addWidget(AddColour("FrameColor1ComboBox"), 1, 0);
    frameGrid->addWidget(AddBox("FrameTrRate1ComboBox", ShortRateItems(), true), 1, 1);
    frameGrid->addWidget(AddColour("FrameColor2ComboBox"), 1, 2, 1, 2);
    frameGrid->addWidget(AddBox("FrameTrRate2ComboBox", ShortRateItems(), true), 1, 4, 1, 2);
    frameGrid->addWidget(new QLabel(QStringLiteral("余白"), frame), 2, 0);
    frameGrid->addWidget(AddBox("FrameAddSizeLComboBox", MarginItems(), true), 2, 1);
    frameGrid->addWidget(new QLabel(QStringLiteral("上"), frame), 2, 2);
    frameGrid->addWidget(AddBox("FrameAddSizeTComboBox", MarginItems(), true), 2, 3);
    frameGrid->addWidget(new QLabel(QStringLiteral("下"), frame), 2, 4);
    frameGrid->addWidget(AddBox("FrameAddSizeBComboBox", MarginItems(), true), 2, 5);
    frameGrid->addWidget(AddCheck("NotSameLRTBSizeCheckBox", "個別に設定"), 3, 0, 1, 2);
    frameGrid->addWidget(new QLabel(QStringLiteral("右"), frame), 3, 2);
    frameGrid->addWidget(AddBox("FrameAddSizeRComboBox", MarginItems(), true), 3, 3);
    left->addWidget(frame);
    auto* pages = new QGroupBox(QStringLiteral("ﾍﾟｰｼﾞ"), this);
    auto* pageRow = new QHBoxLayout(pages);
    pageRow->addWidget(AddCheck("UseOther0PageConfigCheckBox", "ﾍﾟｰｼﾞごとに設定を行う"));
    pageRow->addWidget(AddCheck("SetNextPageMouseActionCheckBox", "ｸﾘｯｸで次ページを設定"));
    pageRow->addWidget(AddBox("PageSelectComboBox", {kPage0, kOtherPages}, false));
    left->addWidget(pages);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName("ScrollBox");
    scrollBox_->setToolTip(Hint("ScrollBox"));
    scrollBox_->setFixedSize(kPreviewBox, kPreviewBox);
    scrollBox_->setAlignment(Qt::AlignCenter);
    image_ = new QLabel;
    image_->setObjectName("Image");
    image_->setToolTip(Hint("Image"));
    image_->resize(200, 200);
    image_->installEventFilter(this);
    scrollBox_->setWidget(image_);
    right->addWidget(scrollBox_);
    right->addWidget(AddCheck("DispMag1CheckBox", "１倍表示"));
    auto* defaults = new QPushButton(QStringLiteral("標準設定に戻す"), this);
    defaults->setObjectName("SetDefaultBtn");
    defaults->setToolTip(Hint("SetDefaultBtn"));
    connect(defaults, &QPushButton::clicked, this, &TTextBkColorEditF::SetDefaults);
    right->addWidget(defaults);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("OkBtn");
    ok->setToolTip(Hint("OkBtn"));
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName("CancelBtn");
    cancel->setToolTip(Hint("CancelBtn"));
    connect(ok, &QPushButton::clicked, this, &TTextBkColorEditF::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TTextBkColorEditF::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    layout->addLayout(right);

    QComboBox* frameType = Box("FrameTypeComboBox");
    frameType->setIconSize(QSize(60, 12));
    const std::vector<std::string> styles = FrameTypeItems();
    // Adding the first row changes the current index and so reaches DataChange, which returns at
    // once as long as there is no record to write.
    for (std::size_t i = 0; i < styles.size(); ++i)
        frameType->addItem(i == 0 ? QIcon() : FrameSample(static_cast<int>(i)),
                           QString::fromStdString(styles[i]));
    // ShowRecord enables or greys the three dependent margin boxes. On switching off, DataChange
    // then copies the left margin over the other three. It gets a null sender so that no
    // switched-off frame, background or shadow is turned on as a side effect.
    connect(Check("NotSameLRTBSizeCheckBox"), &QCheckBox::clicked, this, [this](bool on) {
        ShowRecord();
        if (!on) DataChange(nullptr);
    });
    connect(Check("UseOther0PageConfigCheckBox"), &QCheckBox::clicked, this,
            &TTextBkColorEditF::UseOtherPagesClick);
    connect(Box("PageSelectComboBox"), &QComboBox::activated, this, &TTextBkColorEditF::PageSelect);
    // The magnification belongs to the view and not to a record, so a redraw is enough here.
    connect(Check("DispMag1CheckBox"), &QCheckBox::clicked, this, [this] { timer_->start(); });
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    // Starting a single-shot timer that is already running restarts it, so a burst of typing leads
    // to one redraw, 100 ms after the last change.
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TTextBkColorEditF::UpdatePreview);
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TTextBkColorEditF::~TTextBkColorEditF() = default;

// Creates a combo box and wires it by its name. Names with "TrRate" or "Size" go through
// TypedChange, which corrects the text first; the background type uses the activated signal, which
// setting the row from code does not raise, so that refilling the list cannot open the file
// dialog. The items are added before the signals are connected, so filling them here triggers
// nothing. PageSelectComboBox matches no case and is connected in the constructor.
QComboBox* TTextBkColorEditF::AddBox(const char* name, const std::vector<std::string>& items, bool entry) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->setEditable(entry);
    box->setMaxVisibleItems(entry ? 16 : 64);
    box->setToolTip(Hint(name));
    for (const std::string& item : items) box->addItem(QString::fromStdString(item));
    const std::string n = name;
    if (n.find("TrRate") != std::string::npos) {
        connect(box, &QComboBox::editTextChanged, this,
                [this, box] { TypedChange(box, [](std::string& t) { ClampRateText(t); }); });
    } else if (n.find("Size") != std::string::npos) {
        connect(box, &QComboBox::editTextChanged, this, [this, box] { TypedChange(box, FixSizeText); });
    } else if (n == "BkTypeComboBox") {
        connect(box, &QComboBox::activated, this, &TTextBkColorEditF::BkTypeSelect);
    } else if (n == "ShadowLengthComboBox" || n == "FrameTypeComboBox" || n == "BkDispTypeComboBox") {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { DataChange(box); });
        // An editable box can change by typing without its row changing, so the text signal is
        // needed as well. A list choice may raise both, which merely writes the same record twice.
        if (entry) connect(box, &QComboBox::editTextChanged, this, [this, box] { DataChange(box); });
    }
    // Enter and Esc typed in a box neither close the dialog nor reach the box.
    box->installEventFilter(this);
    return box;
}

TColorComboBox* TTextBkColorEditF::AddColour(const char* name) {
    auto* box = new TColorComboBox(this, QString());
    box->setObjectName(name);
    box->setToolTip(Hint(name));
    connect(box, &TColorComboBox::ColourChosen, this, [this, box] { DataChange(box); });
    return box;
}

// Connects no handler; the constructor does that for the boxes that act at once. The state of
// SetNextPageMouseActionCheckBox is simply read when OK is pressed.
QCheckBox* TTextBkColorEditF::AddCheck(const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), this);
    box->setObjectName(name);
    box->setToolTip(Hint(name));
    return box;
}

// findChild gives null for an unknown name, and the callers use the result unchecked, so a name
// passed here must match one set in the constructor.
QComboBox* TTextBkColorEditF::Box(const char* name) const { return findChild<QComboBox*>(name); }
QCheckBox* TTextBkColorEditF::Check(const char* name) const { return findChild<QCheckBox*>(name); }
TColorComboBox* TTextBkColorEditF::ColourBox(const char* name) const {
    return findChild<TColorComboBox*>(name);
}

TTextBkColorData* TTextBkColorEditF::CurrentRecord() const {
    return Box("PageSelectComboBox")->currentIndex() == 1 ? other_ : page0_;
}

bool TTextBkColorEditF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == image_ && event->type() == QEvent::MouseButtonRelease) {
        // A click on the preview switches between the two page settings.
        if (Check("UseOther0PageConfigCheckBox")->isChecked()) {
            QComboBox* select = Box("PageSelectComboBox");
            // One minus the row swaps 0 and 1. Setting the row from code does not raise activated,
            // so PageSelect has to be called by hand.
            select->setCurrentIndex(1 - select->currentIndex());
            PageSelect();
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTextBkColorEditF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Held during the setup so that signals from the controls being filled do not write
    // half-loaded values into the copy.
    updating_ = true;
    TTextObjData* target = TextDataOf(TargetPart);
    if (!target) {
        // Closing is put off until control returns to the event loop, so that the dialog is not
        // rejected in the middle of its own show event.
        QTimer::singleShot(0, this, &TTextBkColorEditF::reject);
        return;
    }
    Check("DispMag1CheckBox")->setChecked(false);
    preview_ = std::make_unique<TObj>(nullptr, *TargetPart, false, -1);
    // A part with one page gets a second one in the copy, so that the settings for the other pages
    // have a page to be drawn on.
    if (preview_->PageCount() == 1) preview_->InsertPageCopy(0, "", -1);
    // Blank text would leave no letters to judge the settings by, so the copy gets a sample text;
    // TargetPart keeps its own.
    if (QString::fromStdString(preview_->Text).trimmed().isEmpty()) preview_->SetText("ABC");
    TTextObjData* copy = TextDataOf(preview_.get());
    // Must be read before the missing records are created below. After that OtherPageFrame is no
    // longer null, and the box would come up checked for each part.
    Check("UseOther0PageConfigCheckBox")->setChecked(copy->OtherPageFrame != nullptr);
    Check("SetNextPageMouseActionCheckBox")->setChecked(TargetPart->GetMouseMode() == 1);
    if (!copy->Page0Frame) copy->Page0Frame = std::make_unique<TTextBkColorData>();
    if (!copy->OtherPageFrame) copy->OtherPageFrame = std::make_unique<TTextBkColorData>();
    // These are borrowed pointers to records owned by the copy. They are valid only as long as
    // preview_ lives, which is why hideEvent clears them together with it.
    page0_ = copy->Page0Frame.get();
    other_ = copy->OtherPageFrame.get();
    setWindowTitle(QStringLiteral("ﾃｷｽﾄ枠・背景 - ") + QString::fromStdString(TargetPart->Name));
    FillBackgrounds();
    Box("PageSelectComboBox")->setCurrentIndex(0);
    const TTextBkColorData& r = *page0_;
    // Separate margins are switched on when the four of page 0 differ: 5, 5, 5 and 8 check the
    // box, four times 5 leaves it clear.
    Check("NotSameLRTBSizeCheckBox")
        ->setChecked(!(r.FrameAddSizeL == r.FrameAddSizeR && r.FrameAddSizeL == r.FrameAddSizeT &&
                       r.FrameAddSizeL == r.FrameAddSizeB));
    // Has to be released before ShowRecord, which returns at once while the flag is set.
    updating_ = false;
    ShowRecord();
    timer_->start();
}

bool TTextBkColorEditF::CanLoadBackground() const {
    // A part of a board other than the running one keeps the backgrounds it has.
    return !BoardRunning || (SimMainF && SimMainF->Root && SimMainF->Root->ContainsPart(TargetPart));
}

// Row 0 is no background, row 1 a plain colour, and the children of the copy follow from row 2.
// The load command comes last, so with two children it is row 4 of a count of 5. When loading is
// not allowed the list ends after row 1, and BkTypeSelect therefore repeats the same test before
// it treats the last row as a command.
void TTextBkColorEditF::FillBackgrounds() {
    QComboBox* box = Box("BkTypeComboBox");
    box->clear();
    box->addItem(QStringLiteral("なし"));
    box->addItem(QStringLiteral("指定色で塗る"));
    if (!CanLoadBackground()) return;
    for (const std::unique_ptr<TObj>& child : preview_->Children)
        box->addItem(QString::fromStdString(child->Name));
    box->addItem(QString::fromUtf8(kLoadBackground));
}

void TTextBkColorEditF::BkTypeSelect(int row) {
    if (updating_ || !preview_) return;
    if (!CanLoadBackground() || row != Box("BkTypeComboBox")->count() - 1) {
        DataChange(Box("BkTypeComboBox"));
        return;
    }
    TObj* child = nullptr;
    const std::vector<std::string> chosen = platform::FileDialogService().Open(BackgroundFileRequest());
    // An empty list means the file dialog was cancelled. In that case, or when the file gives no
    // object, child stays null and the branch below puts the list back.
    if (!chosen.empty())
        if (std::unique_ptr<TObj> loaded = LoadBackgroundFile(chosen.front()))
            child = AddBackgroundChild(*preview_, *loaded, TargetPart->Height);
    if (!child) {
        // Cancelled or unreadable: the list shows the background the record has.
        ShowRecord();
        return;
    }
    // The list is rebuilt to include the new child, which is then selected by name. As this raises
    // no activated signal, DataChange is called explicitly to store the choice.
    updating_ = true;
    FillBackgrounds();
    Box("BkTypeComboBox")->setCurrentText(QString::fromStdString(child->Name));
    updating_ = false;
    DataChange(Box("BkTypeComboBox"));
}

// Copies the current record into the controls. updating_ is set throughout, because each
// assignment can raise a change signal, and DataChange would then overwrite the record from
// controls that are only partly filled.
void TTextBkColorEditF::ShowRecord() {
    if (updating_ || !page0_) return;
    updating_ = true;
    const bool separate = Check("UseOther0PageConfigCheckBox")->isChecked();
    // Without separate page settings the list goes back to row 0, so that CurrentRecord below and
    // later edits use page0_. This must come before the record is fetched.
    if (!separate) Box("PageSelectComboBox")->setCurrentIndex(0);
    image_->setCursor(separate ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const TTextBkColorData& r = *CurrentRecord();
    const auto number = [this](const char* name, std::int64_t value) {
        Box(name)->setEditText(QString::number(value));
    };
    // A stored style outside the list is brought to its nearest end: a negative one shows row 0
    // and one that is too high shows the last row.
    Box("FrameTypeComboBox")
        ->setCurrentIndex(std::clamp(r.FrameType, 0, Box("FrameTypeComboBox")->count() - 1));
    number("FrameLineSizeComboBox", r.FrameLineSize);
    number("FrameLineRSizeComboBox", r.FrameLineRSize);
    ColourBox("FrameColor1ComboBox")->SetColour(static_cast<std::uint32_t>(r.FrameColor1));
    ColourBox("FrameColor2ComboBox")->SetColour(static_cast<std::uint32_t>(r.FrameColor2));
    number("FrameTrRate1ComboBox", Alpha(r.FrameColor1));
    number("FrameTrRate2ComboBox", Alpha(r.FrameColor2));
    const bool each = Check("NotSameLRTBSizeCheckBox")->isChecked();
    const std::pair<const char*, std::int32_t> margins[] = {{"FrameAddSizeLComboBox", r.FrameAddSizeL},
                                                            {"FrameAddSizeRComboBox", r.FrameAddSizeR},
                                                            {"FrameAddSizeTComboBox", r.FrameAddSizeT},
                                                            {"FrameAddSizeBComboBox", r.FrameAddSizeB}};
    for (const auto& [name, value] : margins) {
        Box(name)->setEditText(QString::fromStdString(MarginText(value)));
        // The left margin stays enabled because it supplies the value for all four when they are
        // not separate. The comparison is of pointers, which works since name refers to the entry
        // of the same array.
        if (name != margins[0].first) Box(name)->setEnabled(each);
    }
    QComboBox* bkType = Box("BkTypeComboBox");
    // BkType packs three values: the background type in the low 16 bits, the tiling flag in bit 16
    // and the text transparency in the top byte.
    const std::int32_t type = r.BkType & 0xFFFF;
    int row = type <= 1 ? type : 0;
    if (type >= 2) {
        // The stored number is not used as a row, since the children may be listed in another
        // order; the name decides. Type 5 whose name stands at row 3 shows row 3. A name that is
        // missing, or that matches one of the two fixed rows, shows row 0.
        const int named = bkType->findText(QString::fromStdU16String(r.BkName));
        row = named >= 2 ? named : 0;
    }
    bkType->setCurrentIndex(row);
    Box("BkDispTypeComboBox")->setEnabled(row > 1);
    Box("BkDispTypeComboBox")->setCurrentIndex((r.BkType & 0x10000) ? 1 : 0);
    number("TextTrRateComboBox", Alpha(r.BkType));
    ColourBox("BkColorComboBox")->SetColour(static_cast<std::uint32_t>(r.BkColor));
    number("BkTrRateComboBox", Alpha(r.BkColor));
    if (r.ShadowLength == 0) {
        Box("ShadowLengthComboBox")->setCurrentIndex(0);
        Box("ShadowLengthComboBox")->setEditText(QStringLiteral("なし"));
    } else {
        number("ShadowLengthComboBox", r.ShadowLength);
    }
    ColourBox("ShadowColorComboBox")->SetColour(static_cast<std::uint32_t>(r.ShadowColor));
    number("ShadowTrRateComboBox", Alpha(r.ShadowColor));
    Box("PageSelectComboBox")->setEnabled(separate);
    updating_ = false;
}

// Writes the whole current record from the controls, whichever of them changed, so the controls
// must already show that record. The sender matters only for the switching-on rules below and may
// be null.
void TTextBkColorEditF::DataChange(QObject* sender) {
    if (updating_ || !page0_) return;
    updating_ = true;
    const auto is = [sender](std::initializer_list<const char*> names) {
        if (!sender) return false;
        for (const char* n : names)
            if (sender->objectName() == QLatin1String(n)) return true;
        return false;
    };
    // A colour, width or transparency chosen for something switched off switches it on.
    if (is({"FrameColor1ComboBox", "FrameColor2ComboBox", "FrameTrRate1ComboBox", "FrameTrRate2ComboBox",
            "FrameLineSizeComboBox", "FrameLineRSizeComboBox"}) &&
        Box("FrameTypeComboBox")->currentIndex() == 0)
        Box("FrameTypeComboBox")->setCurrentIndex(1);
    if (is({"BkColorComboBox", "BkTrRateComboBox"}) && Box("BkTypeComboBox")->currentIndex() == 0)
        Box("BkTypeComboBox")->setCurrentIndex(1);
    // These switches are made before the fields are read, so the same pass stores them. The
    // signals they raise come back here and return at once because updating_ is set. Row 5
    // supplies the starting shadow length.
    if (is({"ShadowColorComboBox", "ShadowTrRateComboBox"}) &&
        Box("ShadowLengthComboBox")->currentText() == QStringLiteral("なし"))
        Box("ShadowLengthComboBox")->setCurrentIndex(5);
    const auto value = [this](const char* name) {
        return LeadingInteger(Box(name)->currentText().toStdString());
    };
    // Kept within one byte because the result becomes the top byte of a packed value: 300 is
    // stored as 255 and -4 as 0.
    const auto rate = [&](const char* name) {
        return static_cast<std::uint32_t>(std::clamp(value(name), 0, 255));
    };
    TTextBkColorData& r = *CurrentRecord();
    r.FrameType = Box("FrameTypeComboBox")->currentIndex();
    r.FrameLineSize = value("FrameLineSizeComboBox");
    r.FrameLineRSize = value("FrameLineRSizeComboBox");
    r.FrameColor1 = WithAlpha(rate("FrameTrRate1ComboBox"), ColourBox("FrameColor1ComboBox")->Colour());
    r.FrameColor2 = WithAlpha(rate("FrameTrRate2ComboBox"), ColourBox("FrameColor2ComboBox")->Colour());
    const bool each = Check("NotSameLRTBSizeCheckBox")->isChecked();
    const QString left = Box("FrameAddSizeLComboBox")->currentText();
    for (const char* name : {"FrameAddSizeRComboBox", "FrameAddSizeTComboBox", "FrameAddSizeBComboBox"}) {
        // Must run before the margins are read below, so that with separate margins off the left
        // text reaches all four fields.
        if (!each) Box(name)->setEditText(left);
        Box(name)->setEnabled(each);
    }
    const auto margin = [this](const char* name) {
        return MarginValue(Box(name)->currentText().toStdString());
    };
    r.FrameAddSizeL = margin("FrameAddSizeLComboBox");
    r.FrameAddSizeR = margin("FrameAddSizeRComboBox");
    r.FrameAddSizeT = margin("FrameAddSizeTComboBox");
    r.FrameAddSizeB = margin("FrameAddSizeBComboBox");
    // A list without a selection reports row -1, which would spill into the other packed bits; it
    // counts as no background.
    const int row = std::max(0, Box("BkTypeComboBox")->currentIndex());
    const bool tiled = Box("BkDispTypeComboBox")->currentIndex() == 1;
    // For example, row 2, tiled, with text transparency 128 gives 2 + 0x10000 + 0x80000000 =
    // 0x80010002. ShowRecord takes it apart with the same masks.
    r.BkType = static_cast<std::int32_t>(static_cast<std::uint32_t>(row) + (tiled ? 0x10000u : 0u) +
                                         rate("TextTrRateComboBox") * 0x1000000u);
    // The name is what ShowRecord finds the child by later; the two fixed rows have none, so an
    // old name is cleared.
    r.BkName = row >= 2 ? Box("BkTypeComboBox")->currentText().toStdU16String() : std::u16string();
    r.BkColor = WithAlpha(rate("BkTrRateComboBox"), ColourBox("BkColorComboBox")->Colour());
    r.ShadowLength = value("ShadowLengthComboBox");
    r.ShadowColor = WithAlpha(rate("ShadowTrRateComboBox"), ColourBox("ShadowColorComboBox")->Colour());
    Box("BkDispTypeComboBox")->setEnabled(row > 1);
    updating_ = false;
    timer_->start();
}

// Runs the typed text through the given correction and then stores the record. The box is
// rewritten only when the text really changed, because setEditText moves the cursor to the end and
// would disturb normal typing. updating_ keeps that rewrite from re-entering this method.
void TTextBkColorEditF::TypedChange(QComboBox* box, void (*fix)(std::string&)) {
    if (updating_) return;
    std::string text = box->currentText().toStdString();
    const std::string typed = text;
    fix(text);
    if (text != typed) {
        updating_ = true;
        box->setEditText(QString::fromStdString(text));
        updating_ = false;
    }
    DataChange(box);
}

void TTextBkColorEditF::UseOtherPagesClick() {
    if (updating_ || !page0_) return;
    const bool on = Check("UseOther0PageConfigCheckBox")->isChecked();
    // Switching on starts the other pages from the settings of page 0. Switching off keeps the
    // settings on display: if the other pages were selected, their record replaces that of page 0.
    // The copying must precede ShowRecord, which returns the list to page 0.
    if (on) {
        *other_ = *page0_;
    } else if (Box("PageSelectComboBox")->currentIndex() == 1) {
        *page0_ = *other_;
    }
    Check("SetNextPageMouseActionCheckBox")->setChecked(on);
    ShowRecord();
}

void TTextBkColorEditF::PageSelect() {
    if (!preview_) return;
    const bool other = Check("UseOther0PageConfigCheckBox")->isChecked() &&
                       Box("PageSelectComboBox")->currentIndex() == 1 && preview_->PageCount() > 1;
    // Page 1 of the copy stands for all pages other than 0.
    preview_->SetPagePos(other ? 1 : 0);
    ShowRecord();
    timer_->start();
}

void TTextBkColorEditF::SetDefaults() {
    if (!page0_) return;
    for (const char* name : {"DispMag1CheckBox", "NotSameLRTBSizeCheckBox", "UseOther0PageConfigCheckBox"})
        Check(name)->setChecked(false);
    // Both records are reset first and then shown. Calling DataChange before ShowRecord would read
    // the old values still in the controls and write them over the new defaults.
    TTextObjData::InitBkColorData(*page0_);
    TTextObjData::InitBkColorData(*other_);
    ShowRecord();
    DataChange(nullptr);
    timer_->start();
}

void TTextBkColorEditF::UpdatePreview() {
    timer_->stop();
    if (!preview_) return;
    const IntRect bounds = preview_->GetBoundsRect(preview_.get(), 1.0, nullptr);
    const double bw = bounds.Width(), bh = bounds.Height();
    // An empty area keeps the last image and avoids a division by zero in the scale below.
    if (bw <= 0 || bh <= 0) return;
    double scale = 1;
    if (!Check("DispMag1CheckBox")->isChecked())
        scale = scrollBox_->width() * 200.0 / kPreviewBox / std::max(bw, bh);
    // Very thin parts would round down to nothing: 1000 by 2 at scale 0.2 has a height of 0.4,
    // which is raised to 1.
    const auto w = std::max(1, static_cast<std::int32_t>(bw * scale));
    const auto h = std::max(1, static_cast<std::int32_t>(bh * scale));
    // The area is centred on the origin. The right and bottom edges are computed from the left and
    // top ones so that odd sizes stay exact: a width of 201 runs from -100 to 101.
    TImg image(IntRect{-w / 2, -h / 2, -w / 2 + w, -h / 2 + h});
    image.Fill(0xFFFFFFFFu);
    const bool other = Box("PageSelectComboBox")->currentIndex() == 1 && preview_->PageCount() > 1;
    preview_->RenderSelfOnly(preview_.get(), image, other ? 1 : 0, scale, scale);
    platform::Bitmap bitmap;
    image.CopyToBitmap(bitmap);
    previewImage_ = platform::ToQImage(bitmap);
    image_->setPixmap(QPixmap::fromImage(previewImage_));
    image_->resize(w, h);
}

void TTextBkColorEditF::OkClick() {
    if (!TargetPart || !page0_) return;
    // DataChange writes the records at once, so there is no need to wait for a pending preview.
    // This must come before accept, which hides the dialog and so destroys the copy that owns both
    // records.
    ApplyFrameDialog(*TargetPart, preview_.get(), *page0_, *other_,
                     Check("UseOther0PageConfigCheckBox")->isChecked(),
                     Check("SetNextPageMouseActionCheckBox")->isChecked());
    accept();
}

void TTextBkColorEditF::hideEvent(QHideEvent* event) {
    timer_->stop();
    // Cleared before the copy that owns the records is destroyed. From then on the handlers that
    // test these pointers do nothing until the next showEvent builds a new copy.
    page0_ = other_ = nullptr;
    preview_.reset();
    image_->clear();
    image_->resize(200, 200);
    Check("DispMag1CheckBox")->setChecked(false);
    QDialog::hideEvent(event);
}

}  // namespace tallisk
