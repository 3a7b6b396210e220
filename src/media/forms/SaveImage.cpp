/*
 * Loads a board's remembered export choices into two panels of controls, turns the controls into a
 * save request and hands it to the writers. Showing the dialog runs FormShow, which needs Path,
 * Board and MoviePanel set beforehand; a newly checked radio button then goes through
 * FileTypeRBtnClick to enable the fitting controls. Both OK handlers pack the controls back into
 * the board with StoreSettings before writing, export through a TExportBoard and close with
 * accept. Since accept is called even after a recorded error, Result and not the dialog code tells
 * the two apart, with error_ carrying the failure between steps.
 */
#include "media/forms/SaveImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "files/FilePaths.h"
#include "media/ExportBoard.h"
#include "media/SaveImageCore.h"
#include "media/forms/SaveAVI.h"
#include "media/forms/SaveWMV.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Both helpers convert as UTF-8, so text keeps its characters on the way between controls and
// board.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A missing QzExeDM counts as limited, hence the pointer test first. The answer only steers the
// size MovieSize proposes; a size typed by hand is not held to it here.
bool MoviesLimitedTo480() { return !QzExeDM || !(QzExeDM->Settings.MediaFlags & 0x02); }

void SetSize(QLineEdit* w, QLineEdit* h, std::int32_t width, std::int32_t height) {
    w->setText(QString::number(width));
    h->setText(QString::number(height));
}

// The shift is done on an unsigned 1 and gives 0 when off, so results can be ORed together:
// Bit(true, 18) is 0x40000.
std::uint32_t Bit(bool on, int n) { return on ? 1u << n : 0u; }

// The width, height and size-list row of a panel.
QHBoxLayout* SizeRow(QWidget* panel, const char* suffix, QLineEdit*& width, QLineEdit*& height,
                     QComboBox*& list) {
    // The row has no parent until the caller adds it to the panel's layout, while the widgets
    // belong to the panel at once. The new pointers go back through the reference parameters, so
    // one function fills the fields of either panel.
    auto* row = new QHBoxLayout;
    width = new QLineEdit(panel);
    height = new QLineEdit(panel);
    list = new QComboBox(panel);
    // The suffix is empty for the image panel and "2" for the movie panel, which keeps object
    // names distinct inside the one dialog.
    width->setObjectName(QString("SaveSizeWEdit") + suffix);
    height->setObjectName(QString("SaveSizeHEdit") + suffix);
    list->setObjectName(QString("SizeSelectCBox") + suffix);
    width->setFixedWidth(70);
    height->setFixedWidth(70);
    row->addWidget(new QLabel(Q("ｻｲｽﾞ"), panel));
    row->addWidget(width);
    row->addWidget(new QLabel("x", panel));
    row->addWidget(height);
    row->addWidget(list);
    return row;
}

// OK, cancel and back-to-defaults of a panel.
QHBoxLayout* ButtonRow(QWidget* panel, const char* suffix, QPushButton*& ok, QPushButton*& cancel,
                       QPushButton*& defaults) {
    auto* row = new QHBoxLayout;
    ok = new QPushButton("OK", panel);
    ok->setObjectName(QString("OKBtn") + suffix);
    cancel = new QPushButton(Q("キャンセル"), panel);
    defaults = new QPushButton(Q("標準に戻す"), panel);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(defaults);
    return row;
}

}  // namespace

TSaveImageF::TSaveImageF(QWidget* parent) : QDialog(parent) {
    setObjectName("SaveImageF");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    // Both panels are built whatever MoviePanel will be, because the connections below and
    // handlers such as FormShow use the controls of both.
    BuildImagePanel();
    BuildMoviePanel();
    layout->addWidget(SaveImagePanel);
    layout->addWidget(SaveMoivePanel);
    for (QRadioButton* b : {BmpRBtn, JPEGRBtn, IconRBtn, ImgGIFRBtn, PNGRBtn, RecRBtn, GIFRBtn, WMVRBtn,
                            AllPageRBtn, OnePageRBtn, StartAndEndPageRBtn})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A switch emits toggled twice, off for the old button and on for the new one.
            // Reacting to the on signal alone runs the update once, when the new choice is in
            // place.
            if (on) FileTypeRBtnClick();
        });
    // The activated signal comes from the user's pick only. Filling or resetting the lists in
    // FormShow and SetDefaultBtnClick therefore does not overwrite the size fields.
    connect(SizeSelectCBox, QOverload<int>::of(&QComboBox::activated), this,
            [this] { SizeSelectCBoxClick(SizeSelectCBox); });
    connect(SizeSelectCBox2, QOverload<int>::of(&QComboBox::activated), this,
            [this] { SizeSelectCBoxClick(SizeSelectCBox2); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    connect(SetDefaultBtn2, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(OKBtn2, &QPushButton::clicked, this, [this] { OKBtn2Click(); });
    // Cancelling stores nothing and leaves Result at the false that FormShow gave it.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(CancelBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

TSaveImageF::~TSaveImageF() = default;

void TSaveImageF::BuildImagePanel() {
    SaveImagePanel = new QWidget(this);
    SaveImagePanel->setObjectName("SaveImagePanel");
    auto* v = new QVBoxLayout(SaveImagePanel);
    // The group box is the parent of the five format buttons, and radio buttons exclude each other
    // per parent, so checking one clears the other four and nothing else.
    auto* formats = new QGroupBox(Q("画像形式"), SaveImagePanel);
    auto* f = new QHBoxLayout(formats);
    auto radio = [](QWidget* owner, const char* name, const char* text) {
        auto* b = new QRadioButton(Q(text), owner);
        b->setObjectName(name);
        return b;
    };
    auto check = [](QWidget* owner, const char* name, const char* text) {
        auto* b = new QCheckBox(Q(text), owner);
        b->setObjectName(name);
        return b;
    };
    BmpRBtn = radio(formats, "BmpRBtn", "BMP(*.bmp)");
    JPEGRBtn = radio(formats, "JPEGRBtn", "JPEG(*.jpg)");
    IconRBtn = radio(formats, "IconRBtn", "ｱｲｺﾝ(*.ico)");
    ImgGIFRBtn = radio(formats, "ImgGIFRBtn", "GIF(*.gif)");
    PNGRBtn = radio(formats, "PNGRBtn", "PNG(*.png)");
    for (QRadioButton* b : {BmpRBtn, JPEGRBtn, IconRBtn, ImgGIFRBtn, PNGRBtn}) f->addWidget(b);
    v->addWidget(formats);
    AllPageCBox = check(SaveImagePanel, "AllPageCBox", "全ﾍﾟｰｼﾞを連番を付けて保存 (xxx_000)");
    ImageAndMaskCBox = check(SaveImagePanel, "ImageAndMaskCBox", "画像とマスク画像を保存 (xxx_M)");
    GIFTrColorCBox = check(SaveImagePanel, "GIFTrColorCBox", "透明色を使用 (GIF)");
    PNGTrColorCBox = check(SaveImagePanel, "PNGTrColorCBox", "透明色を使用 (PNG)");
    for (QCheckBox* b : {AllPageCBox, ImageAndMaskCBox, GIFTrColorCBox, PNGTrColorCBox}) v->addWidget(b);
    auto* jpeg = new QHBoxLayout;
    JpegCompLabel1 = new QLabel(Q("高画質"), SaveImagePanel);
    CompTrackBar = new QSlider(Qt::Horizontal, SaveImagePanel);
    CompTrackBar->setObjectName("CompTrackBar");
    // Eleven steps from best quality to strongest compression. OKBtnClick maps them to a JPEG
    // quality, and StoreSettings keeps the value in four bits, so a maximum above 15 would not fit
    // there.
    CompTrackBar->setRange(0, 10);
    JpegCompLabel2 = new QLabel(Q("高圧縮"), SaveImagePanel);
    jpeg->addWidget(JpegCompLabel1);
    jpeg->addWidget(CompTrackBar);
    jpeg->addWidget(JpegCompLabel2);
    v->addLayout(jpeg);
    v->addLayout(SizeRow(SaveImagePanel, "", SaveSizeWEdit, SaveSizeHEdit, SizeSelectCBox));
    HideRecSoundMidiObjCBox =
        check(SaveImagePanel, "HideRecSoundMidiObjCBox", "記録部品やｻｳﾝﾄﾞ,MIDI部品は表示しない");
    OpenAfterSaveCBox = check(SaveImagePanel, "OpenAfterSaveCBox", "保存後にフォルダを開く");
    v->addWidget(HideRecSoundMidiObjCBox);
    v->addWidget(OpenAfterSaveCBox);
    v->addLayout(ButtonRow(SaveImagePanel, "", OKBtn, CancelBtn, SetDefaultBtn));
}

void TSaveImageF::BuildMoviePanel() {
    SaveMoivePanel = new QWidget(this);
    SaveMoivePanel->setObjectName("SaveMoivePanel");
    auto* v = new QVBoxLayout(SaveMoivePanel);
    // The format buttons sit in this box and the page buttons in another further down. Separate
    // parents make two independent choices; under one parent, picking a page range would clear the
    // format.
    auto* formats = new QGroupBox(Q("保存形式"), SaveMoivePanel);
    auto* f = new QHBoxLayout(formats);
    RecRBtn = new QRadioButton(Q("記録ﾌｧｲﾙ (*.qzr) [専用ﾌﾟﾚｰﾔｰで再生]"), formats);
    GIFRBtn = new QRadioButton(Q("ｱﾆﾒGIF(*.gif)"), formats);
    WMVRBtn = new QRadioButton(Q("動画ﾌｧｲﾙ(*.wmv)"), formats);
    RecRBtn->setObjectName("RecRBtn");
    GIFRBtn->setObjectName("GIFRBtn");
    WMVRBtn->setObjectName("WMVRBtn");
    f->addWidget(RecRBtn);
    f->addWidget(GIFRBtn);
    f->addWidget(WMVRBtn);
    v->addWidget(formats);
    auto* gif = new QHBoxLayout;
    GIFTrColorCBox2 = new QCheckBox(Q("透明色を使用"), SaveMoivePanel);
    GIFTrColorCBox2->setObjectName("GIFTrColorCBox2");
    LoopCountLabel = new QLabel(Q("ﾙｰﾌﾟ回数"), SaveMoivePanel);
    LoopCountCBox = new QComboBox(SaveMoivePanel);
    LoopCountCBox->setObjectName("LoopCountCBox");
    // Being editable, the box accepts counts beyond the listed 1 to 10. WriteGif therefore reads
    // its text, not its index, and leaves the parsing to LoopCountOf.
    LoopCountCBox->setEditable(true);
    LoopCountCBox->addItem(Q("0 (連続)"));
    for (int i = 1; i <= 10; ++i) LoopCountCBox->addItem(QString::number(i));
    gif->addWidget(GIFTrColorCBox2);
    gif->addWidget(LoopCountLabel);
    gif->addWidget(LoopCountCBox);
    v->addLayout(gif);
    auto* fps = new QHBoxLayout;
    FPSLabel2 = new QLabel(Q("ｺﾏ/秒"), SaveMoivePanel);
    FPSUpDown = new QSpinBox(SaveMoivePanel);
    FPSUpDown->setObjectName("FPSUpDown");
    // FormShow clamps the stored rate to these same limits, and StoreSettings keeps it in eight
    // bits; change the three together.
    FPSUpDown->setRange(1, 100);
    // SaveAnimatedGif can run without the dialog ever being shown, so the rate needs a usable
    // value before FormShow loads one.
    FPSUpDown->setValue(10);
    fps->addWidget(FPSLabel2);
    fps->addWidget(FPSUpDown);
    v->addLayout(fps);
    v->addLayout(SizeRow(SaveMoivePanel, "2", SaveSizeWEdit2, SaveSizeHEdit2, SizeSelectCBox2));
    auto* pages = new QGroupBox(Q("ﾍﾟｰｼﾞ"), SaveMoivePanel);
    auto* p = new QHBoxLayout(pages);
    AllPageRBtn = new QRadioButton(Q("全ﾍﾟｰｼﾞ"), pages);
    OnePageRBtn = new QRadioButton(Q("現在のﾍﾟｰｼﾞ"), pages);
    StartAndEndPageRBtn = new QRadioButton(Q("範囲"), pages);
    AllPageRBtn->setObjectName("AllPageRBtn");
    OnePageRBtn->setObjectName("OnePageRBtn");
    StartAndEndPageRBtn->setObjectName("StartAndEndPageRBtn");
    StartPageNoEdit = new QLineEdit(pages);
    EndPageNoEdit = new QLineEdit(pages);
    StartPageNoEdit->setObjectName("StartPageNoEdit");
    EndPageNoEdit->setObjectName("EndPageNoEdit");
    // The element type is spelled out because a plain brace list mixing QRadioButton and QLineEdit
    // pointers has no common type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{AllPageRBtn, OnePageRBtn, StartAndEndPageRBtn,
                                                      StartPageNoEdit, EndPageNoEdit})
        p->addWidget(w);
    v->addWidget(pages);
    OpenAfterSaveCBox2 = new QCheckBox(Q("保存後にフォルダを開く"), SaveMoivePanel);
    OpenAfterSaveCBox2->setObjectName("OpenAfterSaveCBox2");
    v->addWidget(OpenAfterSaveCBox2);
    v->addLayout(ButtonRow(SaveMoivePanel, "2", OKBtn2, CancelBtn2, SetDefaultBtn2));
}

// The dialog takes the size of the one panel it shows, before it is placed on the screen.
void TSaveImageF::setVisible(bool visible) {
    // Only the step from hidden to shown picks the panel and refits the window, so a repeated show
    // call does not undo a size the user has given it.
    if (visible && !isVisible()) {
        SaveImagePanel->setVisible(!MoviePanel);
        SaveMoivePanel->setVisible(MoviePanel);
        adjustSize();
    }
    QDialog::setVisible(visible);
}

// Loading happens on showing and not in the constructor, since callers fill in Path, Board and
// MoviePanel after construction.
void TSaveImageF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Sets every choice from three sources: the extension of Path decides the format, the choices
// stored in the board decide most other options, and the board's own size and page count fill the
// rest. Without a board nothing is touched.
void TSaveImageF::FormShow() {
    if (!Board) return;
    busy_ = true;
    SaveImagePanel->setVisible(!MoviePanel);
    SaveMoivePanel->setVisible(MoviePanel);
    (MoviePanel ? OKBtn2 : OKBtn)->setDefault(true);
    Result = false;
    TObj& board = *Board;
    const TImageExportChoices stored = TImageExportChoices::Read(board);
    const std::string ext = FileExtension(Path);
    // Cleared on each load because the dialog can be shown again with another Path; it is set
    // below only when the name ends in ".jpeg", and OKBtnClick passes it on to the writer.
    jpegLong_ = false;
    // These two are the fallbacks for each panel. Checking them first means the branches below
    // need to act only when something else applies, for instance a ".bmp" path leaves the movie
    // choice on WMV.
    ImgGIFRBtn->setChecked(true);
    WMVRBtn->setChecked(true);
    if (ext == ".bmp") {
        BmpRBtn->setChecked(true);
    } else if (ext == ".jpg" || ext == ".jpeg") {
        JPEGRBtn->setChecked(true);
        jpegLong_ = ext == ".jpeg";
    } else if (ext == ".ico") {
        IconRBtn->setChecked(true);
    } else if (ext == ".gif") {
        ImgGIFRBtn->setChecked(true);
        GIFRBtn->setChecked(true);
    } else if (ext == ".png") {
        PNGRBtn->setChecked(true);
    } else if (ext == ".wmv" || ext == ".avi") {
        WMVRBtn->setChecked(true);
    } else if (ext == ".qzr") {
        RecRBtn->setChecked(true);
    } else {
        // The stored format counts only when the extension of Path decided nothing. The numbers
        // are those StoreSettings writes; its 5 for GIF lands in the default case, where the GIF
        // button is already checked.
        switch (stored.Format()) {
            case 0:
                BmpRBtn->setChecked(true);
                break;
            case 1:
                IconRBtn->setChecked(true);
                break;
            case 2:
                JPEGRBtn->setChecked(true);
                break;
            case 6:
                PNGRBtn->setChecked(true);
                break;
            default:
                break;
        }
        if (stored.MovieFormat() == 1) RecRBtn->setChecked(true);
        if (stored.MovieFormat() == 2) GIFRBtn->setChecked(true);
    }
    // A stored size is reused only if the board still has the dimensions it had when the size was
    // stored. A size saved for an 800 by 600 board is dropped once the board is 1024 by 768, and
    // the board's own size is proposed.
    if (stored.Width > 0 && stored.Height > 0 && stored.BoardWidth == board.Width &&
        stored.BoardHeight == board.Height)
        SetSize(SaveSizeWEdit, SaveSizeHEdit, stored.Width, stored.Height);
    else
        SetSize(SaveSizeWEdit, SaveSizeHEdit, board.Width, board.Height);
    std::int32_t mw, mh;
    // The movie size is always worked out afresh from the board, never taken from the stored size.
    MovieSize(board.Width, board.Height, MoviesLimitedTo480(), mw, mh);
    SetSize(SaveSizeWEdit2, SaveSizeHEdit2, mw, mh);
    CompTrackBar->setValue(stored.JpegSlider());
    // The stored byte can hold values outside the spin box's limits, such as 0, which becomes 1
    // here.
    FPSUpDown->setValue(std::clamp(stored.Fps(), 1, 100));
    AllPageCBox->setChecked(stored.Bit(ChoicePerPage));
    ImageAndMaskCBox->setChecked(stored.Bit(ChoiceMasks));
    GIFTrColorCBox->setChecked(stored.Bit(ChoiceGifTransparent));
    // This bit and the next two are stored inverted, so an options word of zero means folder
    // opened, PNG transparency on and media parts hidden.
    OpenAfterSaveCBox->setChecked(!stored.Bit(ChoiceNoFolder));
    PNGTrColorCBox->setChecked(!stored.Bit(ChoicePngOpaque));
    HideRecSoundMidiObjCBox->setChecked(!stored.Bit(ChoiceMediaShown));
    SizeSelectCBox->clear();
    SizeSelectCBox2->clear();
    for (const std::string& entry : ExportSizeEntries(board.Width, board.Height)) {
        SizeSelectCBox->addItem(Q(entry));
        SizeSelectCBox2->addItem(Q(entry));
    }
    SizeSelectCBox->setCurrentIndex(0);
    // No entry is marked, because the size from MovieSize need not match one of the list;
    // StoreSettings turns the -1 into 0.
    SizeSelectCBox2->setCurrentIndex(-1);
    LoopCountCBox->setCurrentIndex(0);
    GIFTrColorCBox2->setChecked(GIFTrColorCBox->isChecked());
    OpenAfterSaveCBox2->setChecked(OpenAfterSaveCBox->isChecked());
    (stored.PageRange() == 1   ? OnePageRBtn
     : stored.PageRange() == 2 ? StartAndEndPageRBtn
                               : AllPageRBtn)
        ->setChecked(true);
    StartPageNoEdit->setText("0");
    // Page numbers count from 0, so a board of 5 pages shows 0 to 4.
    EndPageNoEdit->setText(QString::number(board.PageCount() - 1));
    const bool wmv = MoviesAsWmv();
    WMVRBtn->setText(Q(wmv ? "動画ﾌｧｲﾙ(*.wmv)" : "動画ﾌｧｲﾙ(*.avi)"));
    WMVRBtn->setToolTip(Q(wmv ? "動画ﾌｧｲﾙ (*.wmv)\n動画ファイルとして保存します。"
                              : "動画ﾌｧｲﾙ (*.avi)\n動画ファイルとして保存します。"));
    busy_ = false;
    // Called outright because setChecked on a button that is already checked emits no signal, and
    // the enabled states and title would then stay as they were.
    FileTypeRBtnClick();
}

// Enables what the chosen format can use, then refreshes the title. It changes no values: a
// disabled box keeps its tick, which is why OKBtnClick tests the format again before it honours
// the per-page box.
void TSaveImageF::FileTypeRBtnClick() {
    if (!MoviePanel) {
        const bool bmp = BmpRBtn->isChecked(), jpeg = JPEGRBtn->isChecked(), png = PNGRBtn->isChecked();
        AllPageCBox->setEnabled(bmp || jpeg || png);
        for (QWidget* w : std::initializer_list<QWidget*>{JpegCompLabel1, CompTrackBar, JpegCompLabel2})
            w->setEnabled(jpeg);
        GIFTrColorCBox->setEnabled(ImgGIFRBtn->isChecked());
        GIFTrColorCBox2->setEnabled(ImgGIFRBtn->isChecked());
        for (QWidget* w :
             std::initializer_list<QWidget*>{FPSLabel2, FPSUpDown, LoopCountCBox, LoopCountLabel})
            w->setEnabled(false);
        PNGTrColorCBox->setEnabled(png);
        ImageAndMaskCBox->setEnabled(bmp || jpeg);
        // For an icon the size fields are locked, though their numbers still go into the request.
        SaveSizeWEdit->setEnabled(!IconRBtn->isChecked());
        SaveSizeHEdit->setEnabled(!IconRBtn->isChecked());
    } else {
        const bool gif = GIFRBtn->isChecked();
        AllPageCBox->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{JpegCompLabel1, CompTrackBar, JpegCompLabel2})
            w->setEnabled(false);
        GIFTrColorCBox->setEnabled(gif);
        GIFTrColorCBox2->setEnabled(gif);
        for (QWidget* w :
             std::initializer_list<QWidget*>{FPSLabel2, FPSUpDown, LoopCountCBox, LoopCountLabel})
            w->setEnabled(gif);
        // A record file is saved as a document, with no picture size passed to the writer, so the
        // fields have nothing to act on.
        SaveSizeWEdit2->setEnabled(!RecRBtn->isChecked());
        SaveSizeHEdit2->setEnabled(!RecRBtn->isChecked());
    }
    UpdateCaption();
}

// The extension shown follows the checked format, not the one Path came with. The unnamed last
// choice is PNG on the image panel and the WMV or AVI movie on the other.
void TSaveImageF::UpdateCaption() {
    std::string ext;
    if (!MoviePanel)
        ext = ImgGIFRBtn->isChecked() ? ".gif"
              : BmpRBtn->isChecked()  ? ".bmp"
              : IconRBtn->isChecked() ? ".ico"
              : JPEGRBtn->isChecked() ? ".jpg"
                                      : ".png";
    else
        ext = GIFRBtn->isChecked() ? ".gif" : RecRBtn->isChecked() ? ".qzr" : MoviesAsWmv() ? ".wmv" : ".avi";
    setWindowTitle(Q("保存 " + BaseNameOf(Path) + ext));
}

// An index below 0 means no entry is selected, as FormShow leaves the movie list, and there is no
// size to derive.
void TSaveImageF::SizeSelectCBoxClick(QComboBox* list) {
    if (!Board || list->currentIndex() < 0) return;
    std::int32_t w, h;
    SizeOfEntry(list->currentIndex(), S(list->currentText()), LeadingNumber(S(SaveSizeWEdit->text())),
                LeadingNumber(S(SaveSizeHEdit->text())), Board->Width, Board->Height, w, h);
    // Both pairs of fields get the result, whichever list was used, so the two panels hold the
    // same size after a pick.
    SetSize(SaveSizeWEdit, SaveSizeHEdit, w, h);
    SetSize(SaveSizeWEdit2, SaveSizeHEdit2, w, h);
}

// Resets options, sizes and pages but leaves the chosen file format alone. Nothing reaches the
// board until OK runs StoreSettings, so cancelling afterwards keeps the stored choices.
void TSaveImageF::SetDefaultBtnClick() {
    if (!Board) return;
    for (QCheckBox* b : {AllPageCBox, ImageAndMaskCBox, GIFTrColorCBox, GIFTrColorCBox2})
        b->setChecked(false);
    for (QCheckBox* b : {PNGTrColorCBox, OpenAfterSaveCBox, OpenAfterSaveCBox2, HideRecSoundMidiObjCBox})
        b->setChecked(true);
    // Slider position 0 is the best quality, 100 in OKBtnClick.
    CompTrackBar->setValue(0);
    FPSUpDown->setValue(10);
    LoopCountCBox->setEditText(Q("0(連続)"));
    AllPageRBtn->setChecked(true);
    StartPageNoEdit->setText("0");
    EndPageNoEdit->setText(QString::number(Board->PageCount() - 1));
    SizeSelectCBox->setCurrentIndex(0);
    SetSize(SaveSizeWEdit, SaveSizeHEdit, Board->Width, Board->Height);
    std::int32_t mw, mh;
    MovieSize(Board->Width, Board->Height, MoviesLimitedTo480(), mw, mh);
    SetSize(SaveSizeWEdit2, SaveSizeHEdit2, mw, mh);
    SizeSelectCBox2->setCurrentIndex(-1);
}

// Packs the controls into one options word plus two sizes and writes them to the board, where
// FormShow reads them next time. Options present on both panels are taken from the one in use; the
// rest come from their single control even if its panel is hidden.
void TSaveImageF::StoreSettings() {
    if (!Board) return;
    TImageExportChoices c;
    // These numbers are the stored form and must agree with the switch in FormShow. They have to
    // stay below 16, as the slider value begins at bit 4.
    const std::int32_t format = BmpRBtn->isChecked()    ? 0
                                : IconRBtn->isChecked() ? 1
                                : JPEGRBtn->isChecked() ? 2
                                : PNGRBtn->isChecked()  ? 6
                                                        : 5;
    const std::uint32_t range = OnePageRBtn->isChecked() ? 1u : StartAndEndPageRBtn->isChecked() ? 2u : 0u;
    // Zero stands for the WMV or AVI movie, so FormShow needs to test only for 1 and 2.
    const std::uint32_t movie = RecRBtn->isChecked() ? 1u : GIFRBtn->isChecked() ? 2u : 0u;
    QComboBox* sizes = MoviePanel ? SizeSelectCBox2 : SizeSelectCBox;
    // From the low end: format in bits 0 to 3, slider 4 to 7, frames per second 8 to 15, single
    // flags 16 to 21, page range 22 and 23, list index 24 to 27, movie format from 28. JPEG (2)
    // with slider 3 and 10 frames gives 0x2, 0x30 and 0xA00, together 0xA32 before the flags. The
    // index is tested for being above 0 because -1 masked with 0xF would be stored as 15.
    c.Options =
        static_cast<std::uint32_t>(format) | static_cast<std::uint32_t>(CompTrackBar->value() & 0xF) << 4 |
        static_cast<std::uint32_t>(FPSUpDown->value() & 0xFF) << 8 | Bit(AllPageCBox->isChecked(), 16) |
        Bit(ImageAndMaskCBox->isChecked(), 17) |
        Bit((MoviePanel ? GIFTrColorCBox2 : GIFTrColorCBox)->isChecked(), 18) |
        Bit(!(MoviePanel ? OpenAfterSaveCBox2 : OpenAfterSaveCBox)->isChecked(), 19) |
        Bit(!PNGTrColorCBox->isChecked(), 20) | Bit(!HideRecSoundMidiObjCBox->isChecked(), 21) | range << 22 |
        (sizes->currentIndex() > 0 ? static_cast<std::uint32_t>(sizes->currentIndex() & 0xF) << 24 : 0u) |
        movie << 28;
    c.Width = LeadingNumber(S((MoviePanel ? SaveSizeWEdit2 : SaveSizeWEdit)->text()));
    c.Height = LeadingNumber(S((MoviePanel ? SaveSizeHEdit2 : SaveSizeHEdit)->text()));
    // The board's dimensions are kept beside the chosen size so that FormShow can tell whether
    // that size still belongs to this board.
    c.BoardWidth = Board->Width;
    c.BoardHeight = Board->Height;
    c.Write(*Board);
}

// Writes the still pictures. Result starts out true and is taken back at the end if any step
// recorded an error; the choices are stored first, so they are kept even when the write fails.
void TSaveImageF::OKBtnClick() {
    if (!Board) return;
    Result = true;
    StoreSettings();
    error_ = false;
    TStillRequest request;
    request.Format = BmpRBtn->isChecked()    ? TStillFormat::Bmp
                     : JPEGRBtn->isChecked() ? TStillFormat::Jpeg
                     : IconRBtn->isChecked() ? TStillFormat::Icon
                     : PNGRBtn->isChecked()  ? TStillFormat::Png
                                             : TStillFormat::Gif;
    // Icon and GIF files are left out, so a tick remaining from another format does not split them
    // into pages.
    const bool perPageFormat = request.Format == TStillFormat::Bmp || request.Format == TStillFormat::Jpeg ||
                               request.Format == TStillFormat::Png;
    request.PerPage = perPageFormat && AllPageCBox->isChecked();
    request.Masks = perPageFormat && ImageAndMaskCBox->isChecked();
    // Each slider step costs 5 points: position 0 gives 100, 3 gives 85 and 10 gives 50.
    request.JpegQuality = 100 - 5 * CompTrackBar->value();
    request.JpegLong = jpegLong_;
    request.PngTransparent = PNGTrColorCBox->isChecked();
    // The extension is removed because the format may have been changed since Path was set; for
    // GIF the new one is added below.
    request.Path = WithoutExtension(Path);
    request.Width = LeadingNumber(S(SaveSizeWEdit->text()));
    request.Height = LeadingNumber(S(SaveSizeHEdit->text()));
    // One unusable field replaces both numbers, since keeping the other would distort the board's
    // proportions.
    if (request.Width < 1 || request.Height < 1) {
        request.Width = Board->Width;
        request.Height = Board->Height;
    }
    FastDraw = false;
    BeginProgress("画像ﾌｧｲﾙ保存中 - " + Board->Name, true);
    UpdateProgress("", -1);
    {
        // The block ends the life of the export board before the folder is opened and the progress
        // display is cleared.
        TExportBoard exported(*Board);
        // A board with a parent is part of another one and is exported from a copy. This comes
        // before the next two steps because they act on whatever exported.Board() then returns.
        if (Board->Parent) exported.MakeCopy();
        if (SimMainF && BoardRunning) SimMainF->StopAnimation(exported.Board(), nullptr);
        if (HideRecSoundMidiObjCBox->isChecked()) exported.HideMediaParts();
        if (request.Format == TStillFormat::Gif) {
            WriteGif(exported, request.Path + ".gif", false, request.Width, request.Height);
        } else {
            ExportStills(exported.Board(), request, error_);
        }
    }
    // The folder is opened only after a clean write, and failing to open it also counts as an
    // error, so Result can be false although the picture was written.
    if (!error_ && OpenAfterSaveCBox->isChecked() && !OpenFolderOf(Path)) error_ = true;
    BeginProgress("", false);
    if (error_) Result = false;
    accept();
}

// Entry for callers that want a GIF without the dialog. It goes straight to WriteGif, with none of
// the copying, animation stop or progress display of the OK handlers, and error_ is cleared first
// so that Failed speaks of this write only.
void TSaveImageF::SaveAnimatedGif(const std::string& path, bool animated, std::int32_t width,
                                  std::int32_t height) {
    if (!Board) return;
    error_ = false;
    TExportBoard exported(*Board);
    WriteGif(exported, path, animated, width, height);
}

// Shared by both OK handlers and SaveAnimatedGif. It only ever sets error_, so the caller must
// clear it beforehand.
void TSaveImageF::WriteGif(TExportBoard& exported, const std::string& path, bool animated, std::int32_t width,
                           std::int32_t height) {
    TGifRequest gif;
    gif.Path = path;
    gif.Animated = animated;
    // Each panel has its own transparency box; the animated flag, not MoviePanel, decides which
    // one counts.
    gif.Transparent = (animated ? GIFTrColorCBox2 : GIFTrColorCBox)->isChecked();
    gif.Fps = FPSUpDown->value();
    gif.LoopCount = LoopCountOf(S(LoopCountCBox->currentText()));
    gif.Width = width;
    gif.Height = height;
    TSimExportRun engine;
    try {
        // The namespace is needed: inside the class the plain name finds the member function,
        // which hides the free one. A Run supplied by the caller takes the place of the local
        // engine.
        tallisk::SaveAnimatedGif(exported, gif, Run ? *Run : engine, error_);
    } catch (const std::exception&) {
        // Standard exceptions stop here and become a message and error_, so the OK handlers still
        // reach their closing steps.
        ShowErrorBox("ﾌｧｲﾙ保存ｴﾗｰが発生しました。 " + gif.Path);
        error_ = true;
    }
}

// Writes the movie panel's formats in the same frame as OKBtnClick, with a page range worked out
// in addition.
void TSaveImageF::OKBtn2Click() {
    if (!Board) return;
    Result = true;
    StoreSettings();
    error_ = false;
    TObj& board = *Board;
    const std::string stripped = WithoutExtension(Path);
    std::int32_t width = LeadingNumber(S(SaveSizeWEdit2->text()));
    std::int32_t height = LeadingNumber(S(SaveSizeHEdit2->text()));
    if (width < 1 || height < 1) {
        width = board.Width;
        height = board.Height;
    }
    const std::int32_t lastPage = board.PageCount() - 1;
    std::int32_t first = 0, last = lastPage;
    if (OnePageRBtn->isChecked()) {
        // PagePos can lie between two pages; the fraction is cut off, so 2.7 exports page 2.
        first = last = static_cast<std::int32_t>(std::trunc(board.PagePos));
    } else if (StartAndEndPageRBtn->isChecked()) {
        first = LeadingNumber(S(StartPageNoEdit->text()));
        last = LeadingNumber(S(EndPageNoEdit->text()));
    }
    // Limits the range to existing pages, the upper end before the order is checked. With 5 pages,
    // 3 to 99 becomes 3 to 4, and a reversed 4 to 2 becomes page 2 alone.
    first = std::max(first, 0);
    last = std::min(last, lastPage);
    first = std::min(first, last);
    // Judged by the final numbers and not by the button, so a typed range covering the whole
    // board, or the current page of a one-page board, is not partial.
    const bool partial = first != 0 || last != lastPage;
    FastDraw = false;
    BeginProgress("画像ﾌｧｲﾙ保存中 - " + board.Name, true);
    UpdateProgress("", -1);
    {
        TExportBoard exported(board);
        // A page range is applied by copying just those pages, and a record file is made from a
        // copy in every case. The first argument is -1 when no pages are to be cut.
        if (board.Parent || RecRBtn->isChecked() || partial) exported.MakeCopy(partial ? first : -1, last);
        if (SimMainF && BoardRunning) SimMainF->StopAnimation(exported.Board(), nullptr);
        if (GIFRBtn->isChecked()) {
            WriteGif(exported, stripped + ".gif", true, width, height);
        } else if (RecRBtn->isChecked()) {
            const std::string path = stripped + ".qzr";
            BeginProgress("ﾌｧｲﾙ保存中 - " + path, false);
            // Any return value other than 0 is treated as a failed save.
            if (exported.Board().SaveDocument(path, true, 100) != 0) {
                ShowErrorBox("ﾌｧｲﾙ保存ｴﾗｰが発生しました。 " + path);
                error_ = true;
            }
            BeginProgress("", false);
        } else {
            // The writers receive only a pointer to the exported board, so this call has to finish
            // before the block ends.
            SaveMovieFile(exported.Board(), stripped, width, height);
        }
    }
    BeginProgress("", false);
    if (!error_ && OpenAfterSaveCBox2->isChecked() && !OpenFolderOf(Path)) error_ = true;
    BeginProgress("", false);
    if (error_) Result = false;
    accept();
}

// Tries WMV first where MoviesAsWmv allows it and otherwise, or when the WMV object reports an
// error on construction, lets the AVI dialog do the work.
void TSaveImageF::SaveMovieFile(TObj& board, const std::string& stripped, std::int32_t width,
                                std::int32_t height) {
    if (MoviesAsWmv()) {
        TSaveWMVF wmv(this);
        // The constructor fills ErrorText when the encoders are absent. The object is then dropped
        // at the end of this block, before the AVI dialog is created.
        if (wmv.ErrorText.empty()) {
            wmv.Board = &board;
            wmv.Path = stripped + ".wmv";
            wmv.PresetWidth = width;
            wmv.PresetHeight = height;
            wmv.Run = Run;
            // This dialog opens the folder afterwards when its own box asks for it; the hidden
            // writer's box, checked by default, would open it even when that box is cleared.
            wmv.OpenFolderCBox->setChecked(false);
            // Called directly, without showing the window; OkBtnClick fills the profile list
            // itself in that case. The return means a WMV export that fails or is cancelled here
            // is not repeated as AVI.
            wmv.OkBtnClick();
            return;
        }
    }
    TSaveAVIF avi(this);
    avi.Path = stripped + ".avi";
    avi.Board = &board;
    avi.PresetWidth = width;
    avi.PresetHeight = height;
    avi.Run = Run;
    // Unlike the WMV writer, this one is shown and runs modally, so board and Run stay valid until
    // it closes.
    avi.exec();
}

}  // namespace tallisk
