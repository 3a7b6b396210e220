/*
 * Asks for the settings of an AVI export and then runs it. FormShow fills the controls from the
 * choices stored with the board, picking from the size list rewrites the two size fields, and
 * OKBtnClick packs everything back through StoreSettings before calling WriteAvi with the dialog
 * hidden. Path and Board must be set before the dialog is shown, because FormShow reads both;
 * without a Board the handlers do nothing. The option word packed in StoreSettings and unpacked in
 * FormShow must keep the same bit layout in both.
 */
#include "media/forms/SaveAVI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "files/FilePaths.h"
#include "media/ExportBoard.h"
#include "media/SaveAVICore.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

TSaveAVIF::TSaveAVIF(QWidget* parent) : QDialog(parent) {
    setObjectName("SaveAVIF");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(this);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFixedWidth(70);
        return e;
    };
    auto check = [this](const char* name, const char* text) {
        auto* b = new QCheckBox(Q(text), this);
        b->setObjectName(name);
        return b;
    };
    auto* size = new QHBoxLayout;
    SaveSizeWEdit = edit("SaveSizeWEdit");
    SaveSizeHEdit = edit("SaveSizeHEdit");
    SizeSelectCBox = new QComboBox(this);
    SizeSelectCBox->setObjectName("SizeSelectCBox");
    for (const std::string& entry : AviSizeEntries()) SizeSelectCBox->addItem(Q(entry));
    size->addWidget(new QLabel(Q("ｻｲｽﾞ"), this));
    size->addWidget(SaveSizeWEdit);
    size->addWidget(new QLabel("x", this));
    size->addWidget(SaveSizeHEdit);
    size->addWidget(SizeSelectCBox);
    v->addLayout(size);
    auto* fps = new QHBoxLayout;
    FPSUpDown = new QSpinBox(this);
    FPSUpDown->setObjectName("FPSUpDown");
    FPSUpDown->setRange(1, 100);
    FPSUpDown->setValue(10);
    fps->addWidget(new QLabel(Q("ｺﾏ/秒"), this));
    fps->addWidget(FPSUpDown);
    v->addLayout(fps);
    auto* split = new QHBoxLayout;
    UseMinMaxTimeCheckBox = check("UseMinMaxTimeCheckBox", "１ファイルの保存時間(秒)");
    MinTimeEdit = edit("MinTimeEdit");
    MaxTimeEdit = edit("MaxTimeEdit");
    split->addWidget(UseMinMaxTimeCheckBox);
    split->addWidget(MinTimeEdit);
    split->addWidget(new QLabel(Q("～"), this));
    split->addWidget(MaxTimeEdit);
    v->addLayout(split);
    AVISaveOptionCBox = check("AVISaveOptionCBox", "ファイル保存形式のオプション設定を行う.");
    // The compressor is fixed here: the choice is kept in the file but cannot be made.
    AVISaveOptionCBox->setEnabled(false);
    HideRecSoundMidiObjCBox = check("HideRecSoundMidiObjCBox", "記録部品やｻｳﾝﾄﾞ,MIDI部品は表示しない");
    OpenAfterSaveCBox = check("OpenAfterSaveCBox", "保存後にフォルダを開く");
    v->addWidget(AVISaveOptionCBox);
    v->addWidget(HideRecSoundMidiObjCBox);
    v->addWidget(OpenAfterSaveCBox);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Q("キャンセル"), this);
    SetDefaultBtn = new QPushButton(Q("標準に戻す"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(SetDefaultBtn);
    v->addLayout(buttons);
    // FormShow does not touch the split settings and StoreSettings does not save them, so what the
    // user enters lasts as long as this dialog object.
    UseMinMaxTimeCheckBox->setChecked(true);
    MinTimeEdit->setText("180");
    MaxTimeEdit->setText("300");
    // activated fires only for a choice made by the user, not for setCurrentIndex, which is why
    // FormShow calls SizeSelectCBoxClick itself.
    connect(SizeSelectCBox, QOverload<int>::of(&QComboBox::activated), this,
            [this] { SizeSelectCBoxClick(); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

TSaveAVIF::~TSaveAVIF() = default;

void TSaveAVIF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TSaveAVIF::FormShow() {
    if (!Board) return;
    Result = false;
    const TAviExportChoices stored = TAviExportChoices::Read(*Board);
    std::int32_t w = Board->Width, h = Board->Height;
    // A stored size counts only while the board still has the dimensions it was stored for. With
    // 640 x 480 saved for a 1280 x 960 board that is now 1280 x 720, the fields start at 1280 x
    // 720.
    if (stored.Width > 0 && stored.Height > 0 && stored.BoardWidth == Board->Width &&
        stored.BoardHeight == Board->Height) {
        w = stored.Width;
        h = stored.Height;
    }
    // Each preset dimension overrides on its own; the default of -1 means none.
    if (PresetWidth > 0) w = PresetWidth;
    if (PresetHeight > 0) h = PresetHeight;
    SaveSizeWEdit->setText(QString::number(w));
    SaveSizeHEdit->setText(QString::number(h));
    // Bits 8 to 15 hold the frame rate: 0x1E00 gives 30. Zero stands for unset and becomes 10, and
    // larger values such as 200 are cut to 100.
    const std::int32_t fps = static_cast<std::int32_t>((stored.Options >> 8) & 0xFF);
    FPSUpDown->setValue(fps == 0 ? 10 : std::clamp(fps, 1, 100));
    AVISaveOptionCBox->setChecked(stored.Options >> 22 & 1);
    // Bits 19 and 21 are stored inverted, so an option word of zero leaves both boxes ticked.
    OpenAfterSaveCBox->setChecked(!(stored.Options >> 19 & 1));
    HideRecSoundMidiObjCBox->setChecked(!(stored.Options >> 21 & 1));
    // The top byte is the size entry. A valid entry above 0 recomputes the size fields and so
    // replaces the numbers set above; entry 0, or one beyond the list, leaves them alone.
    const auto entry = static_cast<std::int32_t>(stored.Options >> 24);
    if (entry > 0 && entry < SizeSelectCBox->count()) {
        SizeSelectCBox->setCurrentIndex(entry);
        SizeSelectCBoxClick();
    } else {
        SizeSelectCBox->setCurrentIndex(0);
    }
    setWindowTitle(Q("保存 " + FileNameOf(Path)));
}

void TSaveAVIF::SizeSelectCBoxClick() {
    if (!Board) return;
    std::int32_t w, h;
    AviSizeOfEntry(SizeSelectCBox->currentIndex(), S(SizeSelectCBox->currentText()), Board->Width,
                   Board->Height, w, h);
    SaveSizeWEdit->setText(QString::number(w));
    SaveSizeHEdit->setText(QString::number(h));
}

// Restores what FormShow would show for an option word of zero, plus the board's own size and the
// split times. Only the controls change; the board keeps its stored choices until StoreSettings
// runs.
void TSaveAVIF::SetDefaultBtnClick() {
    if (!Board) return;
    FPSUpDown->setValue(10);
    AVISaveOptionCBox->setChecked(false);
    OpenAfterSaveCBox->setChecked(true);
    HideRecSoundMidiObjCBox->setChecked(true);
    SizeSelectCBox->setCurrentIndex(0);
    SaveSizeWEdit->setText(QString::number(Board->Width));
    SaveSizeHEdit->setText(QString::number(Board->Height));
    UseMinMaxTimeCheckBox->setChecked(true);
    MinTimeEdit->setText("180");
    MaxTimeEdit->setText("300");
}

// The counterpart of FormShow's unpacking; needs Board, which OKBtnClick checks first. 30 frames,
// folder opening off, media hidden, save option off and entry 3 pack to 0x1E00 | 0x80000 |
// 0x3000000 = 0x03081E00.
void TSaveAVIF::StoreSettings() {
    TAviExportChoices c;
    // currentIndex() is -1 when nothing is selected, which would otherwise fill the whole top
    // byte.
    const auto entry = static_cast<std::uint32_t>(std::max(SizeSelectCBox->currentIndex(), 0));
    c.Options = static_cast<std::uint32_t>(FPSUpDown->value() & 0xFF) << 8 |
                (OpenAfterSaveCBox->isChecked() ? 0u : 1u << 19) |
                (HideRecSoundMidiObjCBox->isChecked() ? 0u : 1u << 21) |
                (AVISaveOptionCBox->isChecked() ? 1u << 22 : 0u) | (entry > 0 ? (entry & 0xFF) << 24 : 0u);
    c.Width = LeadingNumber(S(SaveSizeWEdit->text()));
    c.Height = LeadingNumber(S(SaveSizeHEdit->text()));
    // Saved beside the chosen size so that FormShow can tell whether the board has been resized
    // since.
    c.BoardWidth = Board->Width;
    c.BoardHeight = Board->Height;
    c.Write(*Board);
}

void TSaveAVIF::OKBtnClick() {
    if (!Board) return;
    Result = true;
    // Stored before the checks below, so the choices are kept even when the export is refused for
    // its length.
    StoreSettings();
    bool error = false;
    TAviRequest request;
    request.Path = Path;
    request.Width = LeadingNumber(S(SaveSizeWEdit->text()));
    request.Height = LeadingNumber(S(SaveSizeHEdit->text()));
    // If either number is unusable both are replaced, as mixing one typed dimension with one of
    // the board would distort the picture: 640 x 0 becomes the full board size.
    if (request.Width < 1 || request.Height < 1) {
        request.Width = Board->Width;
        request.Height = Board->Height;
    }
    if (ExportTotalTime(*Board) > kLongestMovieMs) {
        ShowWarningBox("全体の時間が10時間を超えているため保存出来ません。分割して下さい。");
        return;
    }
    request.Fps = FPSUpDown->value();
    request.Split = UseMinMaxTimeCheckBox->isChecked();
    // Widened before multiplying: 3000000 seconds make 3000000000 ms, more than 32 signed bits
    // hold.
    request.MinMs = std::int64_t{LeadingNumber(S(MinTimeEdit->text()))} * 1000;
    request.MaxMs = std::int64_t{LeadingNumber(S(MaxTimeEdit->text()))} * 1000;
    request.HideMedia = HideRecSoundMidiObjCBox->isChecked();
    FastDraw = false;
    // The window stays on top of others, so it is hidden before the export starts.
    hide();
    {
        TExportBoard exported(*Board);
        TSimExportRun engine;
        // A caller's Run takes the place of the local engine. The block destroys the export board
        // and the engine before the folder is opened.
        WriteAvi(exported, request, Run ? *Run : engine, error);
    }
    // The folder is opened only after a write without error. Failing to open it also counts as an
    // error and turns Result false, although the movie has been written.
    if (!error && OpenAfterSaveCBox->isChecked() && !OpenFolderOf(Path)) error = true;
    BeginProgress("", false);
    if (error) Result = false;
    // The dialog is accepted after a failed export too, so callers must look at Result and not at
    // the dialog code.
    accept();
}

}  // namespace tallisk
