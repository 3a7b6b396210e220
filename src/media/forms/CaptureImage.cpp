/*
 * Edits camera settings, either the four stored words of the board defaults or the settings of one
 * camera part, and builds camera parts along the same path. ShowSettings fills the widgets and
 * remembers the target in part_; OKBtnClick reads the widgets back through Choice() and stores
 * them there, so ShowSettings has to come first. The two makers use this pair without showing the
 * dialog: they load the defaults for a new part and apply them at once. The sizes, scale and text
 * of a part are worked out in ApplyToPart, and the client is told afterwards.
 */
#include "media/forms/CaptureImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/ColorPick.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/ImageObjData.h"
#include "media/CaptureImage.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Camera.h"

namespace tallisk {

const char* const CameraProgram = "_CommandLine$ = \"*CaptureImage.sys\";\r\n_CommandArg$ = \"\";\r\n\r\n";

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Stands at index 0 when no camera is found, so the device list is not left empty.
constexpr const char* NoCameraEntry = "使用可能なｶﾒﾗが見つかりません";
// Has to equal the number of texts the constructor puts into DispSizeCBox. Index 7, just behind
// them, is the place of the one extra entry for an odd size.
constexpr std::int32_t FixedDisplayEntries = 7;
// The same limit for SizeCBox, which is filled from CaptureSizeTable: indices below 14 are looked
// up in that table, index 14 is the extra entry.
constexpr std::int32_t FixedCaptureEntries = 14;

// The colour box's pure colours: red, green and blue on as bits 0, 1 and 2 of the index.
std::uint32_t PureColour(int index) {
    // Index 5 has bits 0 and 2 set and gives 0xFF00FF; index 0 gives black and index 7 white.
    return (index & 1 ? 0xFF0000u : 0) | (index & 2 ? 0x00FF00u : 0) | (index & 4 ? 0x0000FFu : 0);
}

QIcon Swatch(std::uint32_t colour) {
    QPixmap pixmap(24, 12);
    pixmap.fill(QColor::fromRgb(static_cast<QRgb>(colour | 0xFF000000u)));
    return QIcon(pixmap);
}

// Gives null for a part of another kind or with other kind data, so callers test the result.
TExeObjData* ExeDataOf(TObj& part) {
    return part.Kind == KindExe ? dynamic_cast<TExeObjData*>(part.KindData.get()) : nullptr;
}

// A 64 x 64 button picture around 0: grey frame, light face, and the mark drawn by `mark`.
template <class Mark>
std::unique_ptr<TImg> ButtonPicture(Mark mark) {
    auto image = std::make_unique<TImg>(IntRect{-32, -32, 32, 32});
    const IntRect r{-32, -32, 32, 32};
    image->Fill(0x40808080u);
    // The face is inset by 6 on each side and the mark by 12, which leaves the mark a square from
    // -20 to 20.
    image->FillRect({r.left + 6, r.top + 6, r.right - 6, r.bottom - 6}, 0x40E0E0E0u);
    mark(*image, IntRect{r.left + 12, r.top + 12, r.right - 12, r.bottom - 12});
    return image;
}

TObj* MakeButton(TObj& camera, const char* name, std::unique_ptr<TImg> picture, double x, const char* program) {
    auto* button = new TObj(&camera, name, KindImage, 0x8000);
    if (auto* image = dynamic_cast<TImageObjData*>(button->KindData.get())) image->SetPageImage(0, picture.get(), nullptr);
    // The inverse of the camera's scale cancels it, so the button keeps its size however the
    // camera is scaled: a camera at 0.5 gives a button scale of 2. The camera's scales must not be
    // 0.
    const double sx = 1.0 / std::fabs(camera.GetScaleX()), sy = 1.0 / std::fabs(camera.GetScaleY());
    button->SetScaleX(sx);
    button->SetScaleY(sy);
    button->SetX(x);
    // Puts the button outside the camera's edge: half the camera's height, half the button's
    // height and a gap of 2. A height of 480 at scale 1 gives -240 - 32 - 2 = -274.
    button->SetY(static_cast<std::int32_t>(-(camera.Height / 2) - sy * 64 / 2 - 2));
    button->Settings.MouseByte() = 1;
    button->ExprSource = program;
    // Compiled after ExprSource is set, since that is the program to be compiled.
    ProgServices().CompileObject(*button, true);
    return button;
}

}  // namespace

// Both the client and the defaults are kept as references and have to outlive the dialog.
TCaptureImageF::TCaptureImageF(TCaptureClient& client, std::array<std::int32_t, 4>& defaults, QWidget* owner)
    : QDialog(owner), client_(client), defaults_(defaults) {
    setWindowTitle(Q("カメラ設定"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* grid = new QGridLayout;
    int row = 0;
    // Each call takes the next grid row. The label is returned so that a tool tip can be put on
    // it.
    auto addRow = [&](const char* label, QWidget* widget) {
        auto* l = new QLabel(Q(label), this);
        grid->addWidget(l, row, 0);
        grid->addWidget(widget, row++, 1);
        return l;
    };
    DeviceNoCBox = new QComboBox(this);
    DeviceNoCBox->setObjectName("DeviceNoCBox");
    addRow("カメラ", DeviceNoCBox);
    DispSizeCBox = new QComboBox(this);
    DispSizeCBox->setObjectName("DispSizeCBox");
    // The position of a text is its index into DisplaySizeTable in ApplyToPart, so the order here
    // and in the table has to agree.
    for (const char* s : {"160x120", "320x240", "640x480", "全画面", "160x90", "320x180", "640x360"})
        DispSizeCBox->addItem(Q(s));
    addRow("表示サイズ", DispSizeCBox);
    SizeCBox = new QComboBox(this);
    SizeCBox->setObjectName("SizeCBox");
    for (const TCameraSize& size : CaptureSizeTable) SizeCBox->addItem(Q(SizeName(size)));
    QLabel* sizeLabel = addRow("取り込み画像ｻｲｽﾞ", SizeCBox);
    sizeLabel->setToolTip(Q("取り込み画像ｻｲｽﾞ\nカメラから取り込む画像ｻｲｽﾞを設定します。ｻｲｽﾞは部品の実サイズとして設定されま"
                            "す。ｻｲｽﾞが大きい場合は動きが遅くなります。"));
    RecSpeedCBox = new QComboBox(this);
    RecSpeedCBox->setObjectName("RecSpeedCBox");
    // Other intervals can be typed in; Choice() takes the text as it stands, without checking it.
    RecSpeedCBox->setEditable(true);
    for (const char* s : {"0.1", "0.2", "0.5", "1", "2", "5", "10", "30", "60", "180"}) RecSpeedCBox->addItem(Q(s));
    addRow("録画間隔(秒)", RecSpeedCBox);
    RecSizeCBox = new QComboBox(this);
    RecSizeCBox->setObjectName("RecSizeCBox");
    // The record sizes are the first RecordSizeCount entries of the capture sizes, so changing the
    // start of that table changes both lists.
    for (std::int32_t i = 0; i < RecordSizeCount; ++i)
        RecSizeCBox->addItem(Q(SizeName(CaptureSizeTable[static_cast<std::size_t>(i)])));
    addRow("録画サイズ", RecSizeCBox);
    TrColorComboBox = new QComboBox(this);
    TrColorComboBox->setObjectName("TrColorComboBox");
    // Entries 0 to 7 are the pure colours and entry 8 the freely picked one; SelectColour and
    // ColourChosen count on these positions.
    for (int i = 0; i < 8; ++i) TrColorComboBox->addItem(Swatch(PureColour(i)), QString());
    TrColorComboBox->addItem(Swatch(colour_), Q("設定"));
    addRow("透明色", TrColorComboBox);

    CaptRevHCBox = new QCheckBox(Q("左右反転取込み"), this);
    CaptRevVCBox = new QCheckBox(Q("上下反転取込み"), this);
    BackColorToTrColorCBox = new QCheckBox(Q("指定した色を透明にする"), this);
    AddjustSizeToScreenCBox = new QCheckBox(Q("画面の縦横比率にサイズを合わせる"), this);
    CaptRevHCBox->setObjectName("CaptRevHCBox");
    CaptRevVCBox->setObjectName("CaptRevVCBox");
    BackColorToTrColorCBox->setObjectName("BackColorToTrColorCBox");
    AddjustSizeToScreenCBox->setObjectName("AddjustSizeToScreenCBox");
    for (QCheckBox* box : {CaptRevHCBox, CaptRevVCBox, BackColorToTrColorCBox, AddjustSizeToScreenCBox})
        grid->addWidget(box, row++, 0, 1, 2);

    SetDefaultBtn = new QPushButton(Q("標準設定"), this);
    OKBtn = new QPushButton(Q("OK"), this);
    CancelBtn = new QPushButton(Q("キャンセル"), this);
    SetDefaultBtn->setObjectName("SetDefaultBtn");
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    OKBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SetDefaultBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Storing and closing are separate steps, so code can call OKBtnClick on a dialog that is not
    // open.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    // activated comes from the user's choice and not from setCurrentIndex, so SelectColour can
    // move the selection without running ColourChosen again.
    connect(TrColorComboBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { ColourChosen(i); });
}

TCaptureImageF::~TCaptureImageF() = default;

std::vector<std::string> TCaptureImageF::EnumerateCameras() {
    std::vector<std::string> names;
    // Stand-in pattern cameras take the devices' place where they are asked for.
    if (const std::int32_t standIns = platform::TestCameraCount(); standIns > 0) {
        for (std::int32_t i = 0; i < standIns; ++i) names.push_back("Test pattern " + std::to_string(i));
        return names;
    }
    for (const platform::CameraDevice& device : platform::ListCameras()) {
        // A camera's index is kept in the low byte of OptionWord, so 255 is the highest that can
        // be stored.
        if (names.size() >= 256) break;
        names.push_back(device.Name);
    }
    return names;
}

// Finds the list entry for a colour: 0x00FF00 selects entry 2, while 0x123456 matches no pure
// colour and selects entry 8. The swatch of entry 8 follows the current colour in both cases.
void TCaptureImageF::SelectColour(std::uint32_t colour) {
    colour_ = colour & 0xFFFFFF;
    int index = 8;
    for (int i = 0; i < 8; ++i)
        if (PureColour(i) == colour_) index = i;
    TrColorComboBox->setItemIcon(8, Swatch(colour_));
    TrColorComboBox->setCurrentIndex(index);
}

void TCaptureImageF::ColourChosen(int index) {
    if (index >= 0 && index < 8) {
        colour_ = PureColour(index);
    } else if (index == 8) {
        std::uint32_t colour = colour_;
        // When PickColor returns false colour_ stays as it was, and SelectColour below moves the
        // list back to the entry of the old colour. A picked colour that is pure, such as
        // 0xFF0000, ends on its own entry 1 instead of 8.
        if (ColorPick().PickColor(colour, "")) colour_ = colour & 0xFFFFFF;
    }
    SelectColour(colour_);
}

// A list has at most one extra entry, at index `fixedEntries`. A further odd size overwrites its
// text instead of adding another: 800x600 shows as (800x600) until the next one replaces it.
void TCaptureImageF::SelectOrAddSize(QComboBox& box, std::int32_t fixedEntries, TCameraSize size) {
    const QString name = Q(SizeName(size));
    for (int i = 0; i < fixedEntries && i < box.count(); ++i)
        if (box.itemText(i) == name) {
            box.setCurrentIndex(i);
            return;
        }
    const QString extra = "(" + name + ")";
    if (box.count() > fixedEntries)
        box.setItemText(fixedEntries, extra);
    else
        box.addItem(extra);
    box.setCurrentIndex(fixedEntries);
}

// Reads the widgets without changing anything. A box with nothing selected has index -1, which is
// raised to 0. For an extra size entry the index returned is 7 or 14, outside the fixed entries.
TCameraChoice TCaptureImageF::Choice() const {
    TCameraChoice c;
    c.Device = std::max(0, DeviceNoCBox->currentIndex());
    if (DeviceNoCBox->currentText() == Q(NoCameraEntry)) c.Device = 0;
    c.DisplayEntry = std::max(0, DispSizeCBox->currentIndex());
    c.CaptureEntry = std::max(0, SizeCBox->currentIndex());
    c.RecordEntry = std::max(0, RecSizeCBox->currentIndex());
    c.Interval = RecSpeedCBox->currentText().toStdString();
    c.Transparent = BackColorToTrColorCBox->isChecked();
    c.MirrorLeftRight = CaptRevHCBox->isChecked();
    c.MirrorTopBottom = CaptRevVCBox->isChecked();
    c.AspectFit = AddjustSizeToScreenCBox->isChecked();
    c.Colour = colour_;
    return c;
}

// Brings values that do not fit the lists into range: a camera number beyond the present list
// selects the first camera, and an unknown record size selects entry 1. The display and capture
// sizes are held to the fixed entries, so an extra size has to be selected after this call.
void TCaptureImageF::SetChoice(const TCameraChoice& c) {
    busy_ = true;
    DeviceNoCBox->setCurrentIndex(c.Device >= 0 && c.Device < DeviceNoCBox->count() ? c.Device : 0);
    DispSizeCBox->setCurrentIndex(std::clamp(c.DisplayEntry, 0, FixedDisplayEntries - 1));
    SizeCBox->setCurrentIndex(std::clamp(c.CaptureEntry, 0, FixedCaptureEntries - 1));
    RecSizeCBox->setCurrentIndex(c.RecordEntry >= 0 && c.RecordEntry < RecordSizeCount ? c.RecordEntry : 1);
    RecSpeedCBox->setEditText(Q(c.Interval));
    BackColorToTrColorCBox->setChecked(c.Transparent);
    CaptRevHCBox->setChecked(c.MirrorLeftRight);
    CaptRevVCBox->setChecked(c.MirrorTopBottom);
    AddjustSizeToScreenCBox->setChecked(c.AspectFit);
    SelectColour(c.Colour);
    busy_ = false;
}

void TCaptureImageF::ShowSettings(TObj* part, bool useDefaults) {
    // Cleared here so that a dialog closed without OK reads as not applied.
    Applied = false;
    // Only the pointer is kept, so the part has to live until OKBtnClick is done with it.
    part_ = part;
    setWindowTitle(Q(part ? "カメラ設定 - " + part->Name : std::string("カメラ設定")));
    DeviceNoCBox->clear();
    // Listed anew on each call, so the entries match the cameras present now.
    const std::vector<std::string> cameras = EnumerateCameras();
    for (std::size_t i = 0; i < cameras.size(); ++i) DeviceNoCBox->addItem(Q(std::to_string(i) + ":" + cameras[i]));
    if (cameras.empty()) DeviceNoCBox->addItem(Q(NoCameraEntry));
    // The size lists lose any extra entry of an earlier part.
    while (DispSizeCBox->count() > FixedDisplayEntries) DispSizeCBox->removeItem(FixedDisplayEntries);
    while (SizeCBox->count() > FixedCaptureEntries) SizeCBox->removeItem(FixedCaptureEntries);

    // With `useDefaults` the values come from the stored defaults, but part_ still names the part:
    // OK then writes the defaults into the part.
    if (!part || useDefaults) {
        SetChoice(DecodeCameraDefaults(defaults_));
        return;
    }
    TCameraChoice c;
    // The low byte of OptionWord is the camera's index and the flags lie beside it; ApplyToPart
    // builds the same layout.
    c.Device = part->OptionWord & 0xFF;
    c.Transparent = (part->OptionWord & CameraTransparent) != 0;
    c.MirrorLeftRight = (part->OptionWord & CameraMirrorLeftRight) != 0;
    c.MirrorTopBottom = (part->OptionWord & CameraMirrorTopBottom) != 0;
    // Stored the other way round: the fit is on while the flag is clear.
    c.AspectFit = (part->OptionWord & CameraAspectFitOff) == 0;
    std::string interval, record;
    if (ReadRecordFields(part->Text, interval, record)) {
        c.Interval = interval;
        // findText gives -1 for a record size that is not in the list; entry 1 then takes its
        // place.
        c.RecordEntry = RecSizeCBox->findText(Q(record));
        if (c.RecordEntry < 0) c.RecordEntry = 1;
    }
    c.Colour = TransparentColourFromText(part->Text);
    // Has to come before the sizes are selected, because it sets both size boxes to fixed entries.
    SetChoice(c);
    // The size on the board is the real size times the scale: a width of 640 at scale 0.5 shows as
    // 320.
    const TCameraSize shown{static_cast<std::int32_t>(std::lround(part->ScaleX * part->Width)),
                            static_cast<std::int32_t>(std::lround(part->ScaleY * part->Height))};
    // Tested before the fixed sizes: a part of 640x480 that fills a parent of 640x480 shows the
    // parent entry, not 640x480.
    if (part->Parent && shown == TCameraSize{part->Parent->Width, part->Parent->Height})
        DispSizeCBox->setCurrentIndex(DisplayParentEntry);
    else
        SelectOrAddSize(*DispSizeCBox, FixedDisplayEntries, shown);
    SelectOrAddSize(*SizeCBox, FixedCaptureEntries, client_.GetRequestedSize(*part));
}

void TCaptureImageF::SetDefaultBtnClick() {
    // Four zero words decode to the standard settings. The chosen camera is kept, and nothing is
    // stored before OK.
    TCameraChoice factory = DecodeCameraDefaults({0, 0, 0, 0});
    factory.Device = std::max(0, DeviceNoCBox->currentIndex());
    SetChoice(factory);
}

// Stores the widgets into the target chosen by ShowSettings. Without a part they become the new
// defaults, and DefaultsChanged tells EditCameraDefaults to pass them on to an existing capture
// page part. With a part the target is forgotten afterwards, so ShowSettings has to name it again
// before the next OK for it.
void TCaptureImageF::OKBtnClick() {
    if (!part_) {
        defaults_ = EncodeCameraDefaults(Choice());
        if (client_.CapturePagePart()) DefaultsChanged = true;
        Applied = true;
        return;
    }
    ApplyToPart(*part_);
    Applied = true;
    part_ = nullptr;
}

void TCaptureImageF::ApplyToPart(TObj& part) {
    const TCameraChoice c = Choice();
    part.Memo = "下側のボタンで録画と一時停止が出来ます。";
    std::uint16_t word = static_cast<std::uint16_t>(c.Device & 0xFF);
    if (c.Transparent) word |= CameraTransparent;
    if (c.MirrorLeftRight) word |= CameraMirrorLeftRight;
    if (c.MirrorTopBottom) word |= CameraMirrorTopBottom;
    if (!c.AspectFit) word |= CameraAspectFitOff;
    const bool deviceChanged = (part.OptionWord & 0xFF) != (word & 0xFF);
    if (deviceChanged && client_.HasSlot(part)) {
        // Disconnect runs while OptionWord still names the old camera and Connect when it names
        // the new one. A part without a slot in the client only gets the new word below.
        client_.Disconnect(part, true);
        part.OptionWord = word;
        client_.Connect(part);
    }
    part.OptionWord = word;

    // Starts from the size shown now, which stays when the extra entry at index 7 is selected,
    // since neither branch below takes it.
    TCameraSize shown{static_cast<std::int32_t>(std::lround(part.ScaleX * part.Width)),
                      static_cast<std::int32_t>(std::lround(part.ScaleY * part.Height))};
    const std::int32_t display = DispSizeCBox->currentIndex();
    if (display == DisplayParentEntry)
        shown = part.Parent ? TCameraSize{part.Parent->Width, part.Parent->Height} : TCameraSize{part.Width, part.Height};
    else if (display >= 0 && display < FixedDisplayEntries)
        shown = DisplaySizeTable[static_cast<std::size_t>(display)];
    // The extra entry at index 14 likewise leaves the part's present real size in place.
    const std::int32_t entry = SizeCBox->currentIndex();
    TCameraSize capture = entry >= 0 && entry < FixedCaptureEntries ? CaptureSizeTable[static_cast<std::size_t>(entry)]
                                                                   : TCameraSize{part.Width, part.Height};
    if (c.AspectFit) {
        const TObj* board = part.Root ? part.Root : part.Parent;
        // The conversion to double comes before the division, so a board of 1280x720 gives about
        // 1.78 and not 1. Without a board, or with a height of 0, the aspect passed on is 0.
        const double aspect = board && board->Height > 0 ? static_cast<double>(board->Width) / board->Height : 0;
        capture = FitToAspect(capture, aspect);
        shown = FitToAspect(shown, aspect);
    }
    // Both sides are at least 1 because they are the divisors of the scales below.
    capture.Width = std::max(capture.Width, 1);
    capture.Height = std::max(capture.Height, 1);
    const std::string record = RecSizeCBox->currentText().toStdString();
    part.SetText(FormatCameraSettingsText(c.Interval, record, capture, c.Colour));
    if (capture.Width != part.Width || capture.Height != part.Height) {
        part.SetSize(capture.Width, capture.Height, nullptr);
        // The scale turns the capture size into the size shown: 640 captured and 320 shown gives
        // 0.5.
        part.SetScaleX(static_cast<double>(shown.Width) / capture.Width);
        part.SetScaleY(static_cast<double>(shown.Height) / capture.Height);
    }
    if (TExeObjData* exeData = ExeDataOf(part)) exeData->SetImage(nullptr);
    part.Settings.DragByte() = 0;
    // Comes last, when OptionWord, the text and the size all hold their new values.
    client_.SendRequestedSize(part);
}

// Makes the part on the first call and afterwards only sets it live again, without looking at
// `board`. A caller that changes boards has to remove the old part first, as CreateCameraPart
// does.
void TCaptureImageF::CreateCameraObj(TObj& board) {
    if (client_.CapturePagePart()) {
        client_.LiveFlag = 1;
        return;
    }
    auto part = std::make_unique<TObj>(nullptr, "Camera", KindExe, 0);
    // The part has no parent, so Root is set by hand; ApplyToPart, reached through OKBtnClick
    // below, needs it for the aspect of the board.
    part->Root = &board;
    if (part->PageCount() > 0) part->PageList[0].Text = "0\tREC";
    part->AssignPageIds();
    part->Settings.RunFlags() |= 0x10;
    ShowSettings(part.get(), true);
    OKBtnClick();
    part->ExprSource += CameraProgram;
    ProgServices().CompileObject(*part, true);
    part->SetPagePos(1.0);
    // Ownership moves to the client on the next line, while Connect still needs the part after
    // that.
    TObj* raw = part.get();
    client_.SetCapturePagePart(std::move(part));
    client_.LiveFlag = 1;
    client_.Connect(*raw);
}

// Makes the part under `parent` but does not connect it; preparing it for the run is left to the
// caller.
TObj* TCaptureImageF::CreateCameraObjWithButtons(TObj& parent) {
    auto* part = new TObj(&parent, "Camera", KindExe, 0x8000);
    part->AssignPageIds();
    part->Settings.RunFlags() |= 0x10;
    part->Text.clear();
    ShowSettings(part, true);
    // Has to run before the buttons are made, since it settles the width, height and scale from
    // which they are placed.
    OKBtnClick();
    part->ExprSource = CameraProgram;
    ProgServices().CompileObject(*part, true);

    // Lines the button up with the camera's left edge: a width of 640 at scale 1 gives -320 + 32 =
    // -288. A click switches @@P between 0.2 and 0, and @R follows it with 255 or 0.
    MakeButton(*part, "$Rec",
               ButtonPicture([](TImg& image, const IntRect& r) { image.FillEllipse(r, 0x80FF0000u); }),
               static_cast<std::int32_t>(-(part->Width / 2) + (1.0 / std::fabs(part->GetScaleX())) * 64 / 2),
               "if(@MouseClick){(@@P!=0.2)?@@P=0.2:@@P=0;}\r\n@R =(@@P == 0)?0:255\r\n");
    // One button width further right than $Rec, so the two touch without overlapping: -320 + 96 =
    // -224 in the same example. A click switches @@P between 0.1 and 0.
    MakeButton(*part, "$Pause",
               ButtonPicture([](TImg& image, const IntRect& r) {
                   // Two bars, from -20 to -3 and from 3 to 20, with a gap of 6 between them.
                   image.FillRect({r.left, r.top, -3, r.bottom}, 0x80008000u);
                   image.FillRect({3, r.top, r.right, r.bottom}, 0x80008000u);
               }),
               static_cast<std::int32_t>(-(part->Width / 2) + (1.0 / std::fabs(part->GetScaleX())) * 64 * 3 / 2),
               "if(@MouseClick){(@@P!=0.1)?@@P=0.1:@@P=0;}\r\n");
    // The same value that the program of $Pause writes to @@P.
    part->SetPagePos(0.1);
    return part;
}

}  // namespace tallisk
