/*
 * Shows a print dialog with a live preview of the open board and sends its sheets to a printer.
 * Most control changes reach settings_ and start a short timer that leads to UpdatePreview;
 * printing walks the sheet order instead. Both end in RenderSheet, which lays a sheet out and
 * paints it, whole for the screen or in bands for the printer. While the shared guard rendering_
 * is set, code can move controls without waking the handlers that test it. FormActivate must run
 * first to supply board and printer; done writes the settings back.
 */
#include "files/forms/PrinterF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/MsgBox.h"
#include "common/Placement.h"
#include "common/forms/ToolWindows.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "files/forms/PrinterHost.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtListHints.h"
#include "platform/qt/QtScreen.h"

namespace tallisk {

namespace {

// 96 dpi divided by 25.4 mm per inch, rounded.
constexpr double kScreenPixelsPerMm = 3.78;
const char* const kNoPrinterText = "選択中ﾌﾟﾘﾝﾀなし";
// Pictures of pages are rendered at most this large on a side; the printer stretches them.
constexpr std::int32_t kMostPictureSide = 4096;

QString Q(const std::string& text) { return QString::fromStdString(text); }

QSpinBox* SpinBox(QWidget* parent, int low, int high) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

// The preview box: designed at about 105 × 111 mm at 96 dpi, narrower where the screen is too small
// for the dialog (the sheet then shows at a smaller zoom).
class TPreviewBox final : public QScrollArea {
public:
    static constexpr int kWidth = 397, kHeight = 420, kLeastWidth = 160;
    explicit TPreviewBox(QWidget* parent) : QScrollArea(parent) { setMinimumSize(kLeastWidth, kHeight); }
    QSize sizeHint() const override { return {kWidth, kHeight}; }
};

// The height is in pixels of the sheet being drawn. Qt rejects pixel sizes of zero or less, hence
// the floor of 1 for very small text.
QFont SheetFont(std::int32_t height) {
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(std::max(1, height));
    return font;
}

}  // namespace

// Takes the snapshot the sheet layout works from. PageCount is at least 1 even for a board without
// pages, while PageNames and PageTimes hold entries just for real pages and can be empty then.
TPrintBoardInfo PrintBoardInfo(TObj& board) {
    TPrintBoardInfo info;
    info.Width = board.Width;
    info.Height = board.Height;
    info.PageCount = std::max(1, board.PageCount());
    info.CurrentPage = board.CurPage;
    for (std::int32_t page = 0; page < board.PageCount(); ++page) {
        info.PageNames.push_back(board.PageList[static_cast<std::size_t>(page)].Text);
        info.PageTimes.push_back(board.GetPageTime(page));
    }
    auto describe = [](const TObj& part) {
        return TPrintBoardInfo::Part{part.Name,   part.Memo,    part.Width,
                                     part.Height, part.PagePos, std::max(1, part.PageCount())};
    };
    // The board itself is part 0 and its children follow from 1. PagePicture relies on this order
    // when it turns an entry back into a part.
    info.Parts.push_back(describe(board));
    for (const auto& child : board.Children) info.Parts.push_back(describe(*child));
    return info;
}

TPrinterF::TPrinterF(QWidget* parent) : QDialog(parent) {
    setObjectName("PrinterF");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    BuildForm();
    platform::SuppressHintsWhileListsOpen(*this);
}

TPrinterF::~TPrinterF() = default;

void TPrinterF::BuildForm() {
    auto* outer = new QHBoxLayout(this);
    auto* previewSide = new QVBoxLayout;
    ScrollBox = new TPreviewBox(this);
    ScrollBox->setObjectName("ScrollBox");
    Image = new QLabel;
    Image->setObjectName("Image");
    // The label stretches its pixmap, so a zoom change needs a resize and no new rendering.
    Image->setScaledContents(true);
    Image->resize(10, 10);
    // The scroll area takes ownership of the label, which is why it was made without a parent.
    ScrollBox->setWidget(Image);
    previewSide->addWidget(ScrollBox, 1);
    auto* zoomRow = new QHBoxLayout;
    ZoomLabel = new QLabel(this);
    ZoomScrollBar = new QScrollBar(Qt::Horizontal, this);
    ZoomScrollBar->setObjectName("ZoomScrollBar");
    // Whole percents: position 150 becomes a zoom_ of 1.5.
    ZoomScrollBar->setRange(5, 200);
    ZoomScrollBar->setPageStep(10);
    zoomRow->addWidget(ZoomLabel);
    zoomRow->addWidget(ZoomScrollBar, 1);
    previewSide->addLayout(zoomRow);
    auto* pageRow = new QHBoxLayout;
    PageLabel = new QLabel(this);
    PageScrollBar = new QScrollBar(Qt::Horizontal, this);
    PageScrollBar->setObjectName("PageScrollBar");
    pageRow->addWidget(PageLabel);
    pageRow->addWidget(PageScrollBar, 1);
    previewSide->addLayout(pageRow);
    outer->addLayout(previewSide, 1);

    auto* settingsSide = new QHBoxLayout;
    auto* firstColumn = new QVBoxLayout;
    auto* secondColumn = new QVBoxLayout;
    settingsSide->addLayout(firstColumn);
    settingsSide->addLayout(secondColumn);
    auto* target = new QGroupBox("印刷先", this);
    auto* targetGrid = new QGridLayout(target);
    PrinterNameEdit = new QLineEdit(target);
    PrinterNameEdit->setReadOnly(true);
    OutputNumEdit = SpinBox(target, 1, 999);
    OutputNumEdit->setObjectName("OutputNumEdit");
    PrinterSetupBtn = new QPushButton("プリンタ設定", target);
    targetGrid->addWidget(PrinterNameEdit, 0, 0, 1, 2);
    targetGrid->addWidget(new QLabel("部数", target), 1, 0);
    targetGrid->addWidget(OutputNumEdit, 1, 1);
    targetGrid->addWidget(PrinterSetupBtn, 2, 0, 1, 2);
    firstColumn->addWidget(target);

    auto* config = new QGroupBox("印刷設定", this);
    auto* configGrid = new QGridLayout(config);
    PrintTypeComboBox = new QComboBox(config);
    PrintTypeComboBox->setObjectName("PrintTypeComboBox");
    // The row number is stored as the print type, so the order is fixed by the settings already
    // saved in boards: a row inserted in the middle would change what they mean. The two list
    // types come last because RenderSheet treats types below PrintPageList as page grids.
    PrintTypeComboBox->addItems({"１ﾍﾟｰｼﾞを１枚に印刷", "２ﾍﾟｰｼﾞを１枚に印刷", "４ﾍﾟｰｼﾞを１枚に印刷",
                                 "６ﾍﾟｰｼﾞを１枚に印刷", "８ﾍﾟｰｼﾞを１枚に印刷", "９ﾍﾟｰｼﾞを１枚に印刷",
                                 "１２ﾍﾟｰｼﾞを１枚に印刷", "１６ﾍﾟｰｼﾞを１枚に印刷", "ﾍﾟｰｼﾞ一覧を印刷",
                                 "部品一覧を印刷"});
    TextSizeEdit = SpinBox(config, 1, 50);
    PrintPageNoComboBox = new QComboBox(config);
    // Here too the row number is the stored value; the first row means no page number.
    PrintPageNoComboBox->addItems({"なし", "下", "右下", "左下", "上", "右上", "左上"});
    configGrid->addWidget(PrintTypeComboBox, 0, 0, 1, 2);
    configGrid->addWidget(new QLabel("文字ｻｲｽﾞ", config), 1, 0);
    configGrid->addWidget(TextSizeEdit, 1, 1);
    configGrid->addWidget(new QLabel("ﾍﾟｰｼﾞ番号", config), 2, 0);
    configGrid->addWidget(PrintPageNoComboBox, 2, 1);
    firstColumn->addWidget(config);

    auto* size = new QGroupBox("印刷ｻｲｽﾞ", this);
    auto* sizeColumn = new QVBoxLayout(size);
    const char* sizeTexts[4] = {"用紙に収まるｻｲｽﾞに調整して印刷", "用紙に合わせて縦横を変形して印刷",
                                "画面と同じｻｲｽﾞで中央に印刷 (96dpi)", "画面と同じｻｲｽﾞで左上に印刷 (96dpi)"};
    for (int i = 0; i < 4; ++i) {
        // Radio buttons exclude each other within one parent, so the group box keeps this choice
        // apart from the page range buttons.
        SizeButtons[i] = new QRadioButton(sizeTexts[i], size);
        sizeColumn->addWidget(SizeButtons[i]);
    }
    firstColumn->addWidget(size);

    auto* space = new QGroupBox(" 余白 ", this);
    auto* spaceGrid = new QGridLayout(space);
    LeftSpaceEdit = SpinBox(space, -500, 500);
    TopSpaceEdit = SpinBox(space, -500, 500);
    RightSpaceEdit = SpinBox(space, -500, 500);
    BottomSpaceEdit = SpinBox(space, -500, 500);
    spaceGrid->addWidget(new QLabel("上", space), 0, 1);
    spaceGrid->addWidget(TopSpaceEdit, 1, 1);
    spaceGrid->addWidget(new QLabel("左", space), 2, 0);
    spaceGrid->addWidget(LeftSpaceEdit, 3, 0);
    spaceGrid->addWidget(new QLabel("右", space), 2, 2);
    spaceGrid->addWidget(RightSpaceEdit, 3, 2);
    spaceGrid->addWidget(new QLabel("下", space), 4, 1);
    spaceGrid->addWidget(BottomSpaceEdit, 5, 1);
    secondColumn->addWidget(space);

    auto* area = new QGroupBox("印刷範囲", this);
    auto* areaGrid = new QGridLayout(area);
    Print1PageRBtn = new QRadioButton("現在、表示中の１ページを印刷", area);
    PrintAllPageRBtn = new QRadioButton("全てのページを印刷", area);
    PrintSelectPageRBtn = new QRadioButton("指定範囲のページを印刷", area);
    StartPageComboBox = new QComboBox(area);
    EndPageComboBox = new QComboBox(area);
    LastPageTo1stPagePrintCBox = new QCheckBox("後ろのページから先に印刷", area);
    areaGrid->addWidget(Print1PageRBtn, 0, 0, 1, 3);
    areaGrid->addWidget(PrintAllPageRBtn, 1, 0, 1, 3);
    areaGrid->addWidget(PrintSelectPageRBtn, 2, 0, 1, 3);
    areaGrid->addWidget(StartPageComboBox, 3, 0);
    areaGrid->addWidget(new QLabel("～", area), 3, 1);
    areaGrid->addWidget(EndPageComboBox, 3, 2);
    areaGrid->addWidget(LastPageTo1stPagePrintCBox, 4, 0, 1, 3);
    secondColumn->addWidget(area);

    auto* buttons = new QHBoxLayout;
    PrintBtn = new QPushButton("印刷", this);
    PrintBtn->setObjectName("PrintBtn");
    CancelBtn = new QPushButton("閉じる", this);
    SetDefaultButton = new QPushButton("標準に戻す", this);
    buttons->addWidget(PrintBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(SetDefaultButton);
    firstColumn->addStretch(1);
    secondColumn->addStretch(1);
    secondColumn->addLayout(buttons);
    outer->addLayout(settingsSide);

    UpDateTimer = new QTimer(this);
    UpDateTimer->setInterval(250);
    connect(UpDateTimer, &QTimer::timeout, this, [this] {
        // Returning without stopping lets the timer fire again 250 ms later. The preview thus
        // waits until a slider or spin button held with the mouse is let go.
        if (rendering_ || (QApplication::mouseButtons() & Qt::LeftButton)) return;
        UpDateTimer->stop();
        UpdatePreview();
    });

    auto sheetEvent = [this] { SheetEvent(); };
    connect(PrintTypeComboBox, &QComboBox::currentIndexChanged, this, sheetEvent);
    connect(PrintPageNoComboBox, &QComboBox::currentIndexChanged, this, sheetEvent);
    connect(TextSizeEdit, &QSpinBox::valueChanged, this, sheetEvent);
    // Switching a radio button emits toggled twice, once for the button going off and once for the
    // one going on. Both restart the same timer, so one redraw follows.
    for (QRadioButton* button : SizeButtons) connect(button, &QRadioButton::toggled, this, sheetEvent);
    for (QRadioButton* button : {Print1PageRBtn, PrintAllPageRBtn, PrintSelectPageRBtn})
        connect(button, &QRadioButton::toggled, this, sheetEvent);
    // Picking a page implies the selected range. The explicit SheetEvent is needed when that radio
    // button is already on, because setChecked then emits nothing.
    auto pageCombo = [this] {
        if (rendering_ || !board_) return;
        PrintSelectPageRBtn->setChecked(true);
        SheetEvent();
    };
    // activated fires on a user's choice and not when code sets the index, so filling or loading
    // these lists does not switch the range button.
    connect(StartPageComboBox, &QComboBox::activated, this, pageCombo);
    connect(EndPageComboBox, &QComboBox::activated, this, pageCombo);
    // Margins are copied straight to settings_ without ReadControls, as they do not alter the page
    // range.
    for (QSpinBox* edit : {LeftSpaceEdit, TopSpaceEdit, RightSpaceEdit, BottomSpaceEdit}) {
        connect(edit, &QSpinBox::valueChanged, this, [this] {
            if (rendering_ || !board_) return;
            settings_.LeftMm = LeftSpaceEdit->value();
            settings_.TopMm = TopSpaceEdit->value();
            settings_.RightMm = RightSpaceEdit->value();
            settings_.BottomMm = BottomSpaceEdit->value();
            StartTimer();
        });
    }
    // No rendering_ test here or in the next handler: they merely store a value and start no
    // redraw.
    connect(OutputNumEdit, &QSpinBox::valueChanged, this, [this](int copies) { settings_.Copies = copies; });
    connect(LastPageTo1stPagePrintCBox, &QCheckBox::toggled, this,
            [this](bool on) { settings_.LastSheetFirst = on; });
    connect(ZoomScrollBar, &QScrollBar::valueChanged, this, [this](int position) {
        if (rendering_) return;
        zoom_ = position * 0.01;
        UpdateImageSize();
    });
    connect(PageScrollBar, &QScrollBar::valueChanged, this, [this](int position) {
        if (rendering_) return;
        sheet_ = position;
        StartTimer();
    });
    connect(PrinterSetupBtn, &QPushButton::clicked, this, [this] {
        if (printer_) printer_->setCopyCount(settings_.Copies);
        // ReadPaper sets this flag but does not clear it, so it is reset before the printer is
        // looked at again.
        noPrinter_ = false;
        // The dialog gives up its topmost place while the printer setup is open, which could
        // otherwise be hidden behind it.
        KeepInTopmostBand(*this, false);
        const bool chosen = printer_ && PrinterHost().SetUpPrinter(*printer_, this);
        KeepInTopmostBand(*this, true);
        // The spin box's own handler carries the new count into settings_.
        if (chosen) OutputNumEdit->setValue(printer_->copyCount());
        ReadPaper();
        zoom_ = FittingZoom();
        UpdatePreview();
    });
    connect(SetDefaultButton, &QPushButton::clicked, this, [this] { SetDefaultButtonClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        reject();
    });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
}

// Gives the zoom at which the current paper fits the preview box. PreviewZoom is handed
// millimetres on both sides: a box of 397 by 420 pixels becomes 397 * 1000 / 3780 = 105 by 111 mm.
// paper_ must be read beforehand.
double TPrinterF::FittingZoom() const {
    // The box's viewport is laid out only once the dialog shows: the box's own size stands in.
    const QSize box = ScrollBox->size();
    return PreviewZoom(box.width() * 1000 / 3780, box.height() * 1000 / 3780, paper_.WidthMm,
                       paper_.HeightMm);
}

// Prepares the dialog for one board, which is kept by pointer and must outlive its use here. The
// order matters: the page lists are filled before stored page numbers are selected in them, and
// the printer is chosen before the zoom, which depends on the paper.
void TPrinterF::FormActivate(TObj& board, const std::string& documentPath) {
    board_ = &board;
    name_ = DocumentNameOf(board.Name, documentPath);
    setWindowTitle(Q("印刷 - " + name_));
    cancel_ = false;
    noPrinter_ = false;
    sheet_ = 0;
    rendering_ = true;
    StartPageComboBox->clear();
    EndPageComboBox->clear();
    // Pages are numbered from 0 in the lists, so a list index is the page index. At least one
    // entry is added, which keeps the last index from being negative.
    for (std::int32_t page = 0; page < std::max(1, board.PageCount()); ++page) {
        StartPageComboBox->addItem(Q(std::to_string(page) + "ﾍﾟｰｼﾞ"));
        EndPageComboBox->addItem(Q(std::to_string(page) + "ﾍﾟｰｼﾞ"));
    }
    TPrintSettings stored;
    // A board without a container, or whose header yields no settings, starts with the defaults.
    const bool have = board.PFile && ReadPrintSettings(board.PFile->Header, stored);
    rendering_ = false;
    if (have) {
        LoadSettingsIntoControls(stored);
    } else {
        SetDefaultButtonClick();
        // Resetting to the defaults started the timer; the direct UpdatePreview below makes that
        // redraw needless.
        UpDateTimer->stop();
    }
    // Takes back what the controls accepted, since they limit values that are out of range, and
    // works out first_ and last_.
    ReadControls();
    ChoosePrinter(PrinterHost().DefaultPrinter());
    // Fitting may shrink the preview box, so it has to come before the zoom is computed from the
    // box's size.
    platform::FitWindowToScreen(*this);
    zoom_ = FittingZoom();
    PrintBtn->setFocus();
    UpdatePreview();
    // Until this is set, PrintBtnClick does nothing.
    ready_ = true;
}

// Shows stored settings in the controls with the handlers held off by rendering_. Values are
// clamped because the board may have changed since they were saved: an end page of 9 on a board
// that now has 4 pages selects page 3.
void TPrinterF::LoadSettingsIntoControls(const TPrintSettings& stored) {
    rendering_ = true;
    settings_ = stored;
    OutputNumEdit->setValue(stored.Copies);
    PrintTypeComboBox->setCurrentIndex(std::clamp(stored.Type, 0, 9));
    TextSizeEdit->setValue(stored.TextSize);
    PrintPageNoComboBox->setCurrentIndex(std::clamp(stored.PageNumberPosition, 0, 6));
    SizeButtons[std::min<std::uint8_t>(stored.SizeMode, 3)]->setChecked(true);
    LeftSpaceEdit->setValue(stored.LeftMm);
    RightSpaceEdit->setValue(stored.RightMm);
    TopSpaceEdit->setValue(stored.TopMm);
    BottomSpaceEdit->setValue(stored.BottomMm);
    const int lastPage = EndPageComboBox->count() - 1;
    // The whole board is preselected, so the lists hold sensible ends when the stored range names
    // no pages.
    StartPageComboBox->setCurrentIndex(0);
    EndPageComboBox->setCurrentIndex(lastPage);
    if (stored.Range == kPrintAllPages) {
        PrintAllPageRBtn->setChecked(true);
    } else if (stored.Range < 0) {
        Print1PageRBtn->setChecked(true);
    } else {
        PrintSelectPageRBtn->setChecked(true);
        StartPageComboBox->setCurrentIndex(std::clamp(stored.Range, 0, lastPage));
        EndPageComboBox->setCurrentIndex(std::clamp(stored.RangeEnd, 0, lastPage));
    }
    LastPageTo1stPagePrintCBox->setChecked(stored.LastSheetFirst);
    rendering_ = false;
}

// Collects the controls into settings_. Range holds either one of two marker values or, for a
// selected range, the first page's index; PrintRangeOf then turns this into the actual first_ and
// last_.
void TPrinterF::ReadControls() {
    settings_.Type = PrintTypeComboBox->currentIndex();
    settings_.Range = PrintAllPageRBtn->isChecked() ? kPrintAllPages
                      : Print1PageRBtn->isChecked() ? kPrintCurrentPage
                                                    : StartPageComboBox->currentIndex();
    settings_.RangeEnd = EndPageComboBox->currentIndex();
    settings_.PageNumberPosition = PrintPageNoComboBox->currentIndex();
    settings_.TextSize = TextSizeEdit->value();
    for (std::uint8_t mode = 0; mode < 4; ++mode)
        if (SizeButtons[mode]->isChecked()) settings_.SizeMode = mode;
    settings_.Copies = OutputNumEdit->value();
    settings_.LeftMm = LeftSpaceEdit->value();
    settings_.RightMm = RightSpaceEdit->value();
    settings_.TopMm = TopSpaceEdit->value();
    settings_.BottomMm = BottomSpaceEdit->value();
    settings_.LastSheetFirst = LastPageTo1stPagePrintCBox->isChecked();
    if (board_) PrintRangeOf(settings_, std::max(1, board_->PageCount()), board_->CurPage, first_, last_);
}

// An index outside the list is clamped, so -1 opens the first printer. Without printers printer_
// stays null and ReadPaper falls back to A4, which still allows a preview.
void TPrinterF::ChoosePrinter(std::int32_t index) {
    TPrinterHost& host = PrinterHost();
    const auto count = static_cast<std::int32_t>(host.PrinterNames().size());
    printerIndex_ = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    printer_ = count > 0 ? host.OpenPrinter(printerIndex_) : nullptr;
    ReadPaper();
    if (noPrinter_ && count > 1) {
        // The next printer gets one chance before the dialog gives up on printers.
        printerIndex_ = (printerIndex_ + 1) % count;
        printer_ = host.OpenPrinter(printerIndex_);
        noPrinter_ = false;
        ReadPaper();
        // Neither printer was usable: the 1 by 1 paper replaces the A4 size ReadPaper has just
        // filled in.
        if (noPrinter_) paper_ = {1, 1};
    }
}

// Reads the sheet size in whole millimetres and, for one page per sheet, may turn the printer to
// match the board. On failure it sets noPrinter_ and assumes A4 upright.
void TPrinterF::ReadPaper() {
    auto size = [this] {
        const QRectF full = printer_->pageLayout().fullRect(QPageLayout::Millimeter);
        return TPaperSize{static_cast<std::int32_t>(full.width()), static_cast<std::int32_t>(full.height())};
    };
    if (!printer_ || !printer_->isValid()) {
        noPrinter_ = true;
        paper_ = {210, 297};
        return;
    }
    paper_ = size();
    if (settings_.Type == PrintOnePerSheet && board_) {
        const bool landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
        // A wide board on upright paper turns the sheet: 210 x 297 becomes 297 x 210. The size is
        // read again afterwards because the layout swaps the sides. The branch below does the
        // reverse for a tall board; a square one changes nothing.
        if (board_->Width > board_->Height && paper_.WidthMm < paper_.HeightMm && !landscape) {
            printer_->setPageOrientation(QPageLayout::Landscape);
            paper_ = size();
        } else if (board_->Height > board_->Width && paper_.WidthMm > paper_.HeightMm && landscape) {
            printer_->setPageOrientation(QPageLayout::Portrait);
            paper_ = size();
        }
    }
    // Rounding down could give 0, which later scaling must not meet.
    paper_.WidthMm = std::max(1, paper_.WidthMm);
    paper_.HeightMm = std::max(1, paper_.HeightMm);
}

void TPrinterF::SheetEvent() {
    if (rendering_ || !board_) return;
    ReadControls();
    // A range that ends before it starts is pulled up to its start: from 5 to 2 becomes from 5 to
    // 5. The controls are then read again so that first_ and last_ follow.
    if (settings_.Range >= 0 && settings_.RangeEnd < settings_.Range) {
        rendering_ = true;
        EndPageComboBox->setCurrentIndex(settings_.Range);
        rendering_ = false;
        ReadControls();
    }
    StartTimer();
}

// Starting a running timer begins its interval anew, so a quick run of changes gives one redraw
// after the last.
void TPrinterF::StartTimer() { UpDateTimer->start(); }

// The controls are set under rendering_ and read once at the end by SheetEvent, which also
// schedules the redraw.
void TPrinterF::SetDefaultButtonClick() {
    rendering_ = true;
    OutputNumEdit->setValue(1);
    PrintTypeComboBox->setCurrentIndex(0);
    TextSizeEdit->setValue(8);
    PrintPageNoComboBox->setCurrentIndex(0);
    SizeButtons[0]->setChecked(true);
    for (QSpinBox* edit : {LeftSpaceEdit, TopSpaceEdit, RightSpaceEdit, BottomSpaceEdit}) edit->setValue(5);
    Print1PageRBtn->setChecked(true);
    StartPageComboBox->setCurrentIndex(0);
    EndPageComboBox->setCurrentIndex(EndPageComboBox->count() - 1);
    LastPageTo1stPagePrintCBox->setChecked(false);
    rendering_ = false;
    zoom_ = FittingZoom();
    sheet_ = 0;
    SheetEvent();
}

void TPrinterF::UpdateImageSize() {
    ZoomLabel->setText(Q("表示倍率 (" + std::to_string(static_cast<int>(zoom_ * 100 + 0.5)) + "%)"));
    Image->resize(static_cast<int>(paper_.WidthMm * zoom_ * kScreenPixelsPerMm),
                  static_cast<int>(paper_.HeightMm * zoom_ * kScreenPixelsPerMm));
}

// Brings title, controls and sheet count in line with the settings, then draws the current sheet.
// sheet_ may arrive out of range, as from SetSheet, and is limited here.
void TPrinterF::UpdatePreview() {
    if (rendering_ || !board_) return;
    rendering_ = true;
    const std::string printerName =
        printer_ ? PrinterHost().PrinterNames()[static_cast<std::size_t>(printerIndex_)] : "";
    std::string title = "印刷 - ";
    title.append(name_);
    if (noPrinter_) {
        title.append(" (").append(kNoPrinterText).append(")");
    } else {
        title.append(" (印刷先 ").append(printerName).append(" ");
        title.append(std::to_string(paper_.WidthMm)).append("x").append(std::to_string(paper_.HeightMm));
        title.append("mm)");
    }
    setWindowTitle(Q(title));
    PrinterNameEdit->setText(noPrinter_ ? Q(kNoPrinterText) : Q(printerName));
    OutputNumEdit->setValue(settings_.Copies);
    ZoomScrollBar->setValue(static_cast<int>(zoom_ * 100 + 0.5));
    const TPrintGrid grid = PrintGridFor(settings_.Type, paper_.WidthMm, paper_.HeightMm);
    sheets_ = PrintSheetCount(settings_.Type, first_, last_, std::max(1, board_->PageCount()),
                              static_cast<std::int32_t>(board_->Children.size()), grid);
    sheet_ = std::clamp(sheet_, 0, sheets_ - 1);
    PageScrollBar->setRange(0, sheets_ - 1);
    PageScrollBar->setValue(sheet_);
    PageLabel->setText(Q("印刷ﾍﾟｰｼﾞ (" + std::to_string(sheet_) + "/" + std::to_string(sheets_) + ")"));
    if (!noPrinter_) ReadPaper();
    UpdateImageSize();
    SizeButtons[std::min<std::uint8_t>(settings_.SizeMode, 3)]->setChecked(true);
    // The guard is dropped before drawing; RenderSheet has its own, inSheet_.
    rendering_ = false;
    RenderSheet(nullptr, nullptr, 0, 1);
}

// Renders one entry as a picture. In the part list entry 0 is the board and entry n is child n -
// 1, each at its current page; otherwise the entry is a page number of the board.
QImage TPrinterF::PagePicture(std::int32_t entry, std::int32_t width, std::int32_t height, bool partList) {
    TObj* part = board_;
    if (partList && entry > 0 && entry <= static_cast<std::int32_t>(board_->Children.size()))
        part = board_->Children[static_cast<std::size_t>(entry - 1)].get();
    const std::int32_t page = partList ? part->CurPage : entry;
    // Rendered at the part's own proportions, no larger than needed; the painter stretches it.
    const double fit =
        std::min({1.0 * width / std::max(1, part->Width), 1.0 * height / std::max(1, part->Height),
                  1.0 * kMostPictureSide / std::max(part->Width, part->Height)});
    const auto w = std::max(1, static_cast<std::int32_t>(part->Width * fit));
    const auto h = std::max(1, static_cast<std::int32_t>(part->Height * fit));
    TImg image(w, h);
    // Opaque white stands wherever the page draws nothing.
    image.Fill(0xFFFFFFFFu);
    part->RenderPageToImage(image, page);
    platform::Bitmap bitmap;
    image.CopyToBitmap(bitmap);
    return platform::ToQImage(bitmap);
}

// Paints sheet_ either whole into the preview, when no printer is given, or one horizontal band of
// it onto the printer's page. Banding keeps the sheet image small at printer resolution. inSheet_
// turns a nested call into a no-op, so each return after it is set must clear it.
void TPrinterF::RenderSheet(QPrinter* printer, QPainter* page, std::int32_t band, std::int32_t bands) {
    if (inSheet_ || !board_) return;
    inSheet_ = true;
    // The kept picture is dropped for a preview and at the first band of a printed sheet, so it
    // does not outlive changes to the board or the target size between sheets.
    if (!printer || band < 1) cachedEntry_ = -1;
    const TSheetMetrics metrics = SheetMetrics(paper_.WidthMm, paper_.HeightMm,
                                               printer ? kPrinterPixelsPerMetre : kPreviewPixelsPerMetre);
    // Rounded up so that the bands cover the whole height: 1000 rows in 3 bands give 334 each, and
    // the last reaches slightly past the edge.
    const std::int32_t bandHeight = printer ? (metrics.Height + bands - 1) / bands : metrics.Height;
    const QFont font = SheetFont(metrics.Px(settings_.TextSize));
    const QFontMetrics measure(font);
    const TPrintBoardInfo info = PrintBoardInfo(*board_);
    // Text is measured with the font used for drawing below, so the layout's widths match what is
    // painted.
    const TSheetContent content =
        LayoutSheet(settings_, paper_, metrics, info, sheet_,
                    [&measure](const std::string& text) { return measure.horizontalAdvance(Q(text)); });
    if (content.Empty) {
        if (!printer) {
            preview_ = QImage();
            Image->clear();
        }
        inSheet_ = false;
        return;
    }
    QImage sheet(metrics.Width, bandHeight, printer ? QImage::Format_RGB888 : QImage::Format_RGB16);
    sheet.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the sheet before the
        // image is used below.
        QPainter painter(&sheet);
        // Content is laid out in whole-sheet coordinates; the shift brings this band's part to the
        // top of the image.
        painter.translate(0, -band * bandHeight);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool partList = settings_.Type == PrintPartList;
        const bool grid = settings_.Type < PrintPageList;
        for (const TSheetPicture& picture : content.Pictures) {
            const QRect target(picture.Target.left, picture.Target.top,
                               static_cast<int>(picture.Target.Width()),
                               static_cast<int>(picture.Target.Height()));
            const QRect visible(0, band * bandHeight, metrics.Width, bandHeight);
            // A picture outside this band is not rendered, which saves the costly step. Framed
            // ones go on regardless, as the frame may reach into the band where the picture does
            // not.
            if (!target.intersects(visible) && picture.Frame.IsEmpty()) continue;
            // A page drawn in one band is kept for the next band that shows it again.
            if (!grid || cachedEntry_ != picture.Entry) {
                cached_ = PagePicture(picture.Entry, target.width(), target.height(), partList);
                // One picture is kept, and for page grids alone; -1 matches no entry, so the list
                // types render afresh.
                cachedEntry_ = grid ? picture.Entry : -1;
            }
            painter.drawImage(target, cached_);
            if (!picture.Frame.IsEmpty()) {
                painter.setPen(QPen(Qt::gray, 5));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRect(QPoint(picture.Frame.left, picture.Frame.top),
                                       QPoint(picture.Frame.right, picture.Frame.bottom)));
            }
        }
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The layout gives the top of a line while drawText wants its baseline, hence the added
        // ascent.
        for (const TSheetText& text : content.Texts)
            painter.drawText(QPoint(text.X, text.Y + measure.ascent()), Q(text.Text));
        if (!printer) {
            painter.setPen(QPen(Qt::blue, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(1, 1), QPoint(metrics.Width - 1, metrics.Height - 1)));
        }
    }
    if (printer && page) {
        // The same rounding in the printer's own pixels, so neighbouring strips meet without a
        // gap. The band image is stretched to the strip.
        const int stripHeight = (printer->height() + bands - 1) / bands;
        page->drawImage(QRect(0, band * stripHeight, printer->width(), stripHeight), sheet);
    } else {
        preview_ = sheet;
        Image->setPixmap(QPixmap::fromImage(sheet));
    }
    inSheet_ = false;
}

// Prints the chosen sheets band by band with a progress display that can stop the run. The early
// returns leave the dialog open; once printing has begun it closes at the end, cancelled or not.
void TPrinterF::PrintBtnClick() {
    if (!ready_ || !board_) return;
    PumpMessages();
    if (noPrinter_ || !printer_) {
        ShowInfoBox("ﾌﾟﾘﾝﾀが選択されていないため印刷出来ません。");
        return;
    }
    // A PDF printer needs a file name before painting begins. An empty answer means no print.
    if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
        const std::string file = PrinterHost().AskOutputFile(name_);
        if (file.empty()) return;
        printer_->setOutputFileName(Q(file));
    }
    const std::int32_t bands = PrintBandCount(printer_->width(), printer_->height());
    printer_->setDocName(Q(name_));
    printer_->setCopyCount(settings_.Copies);
    QPainter page;
    if (!page.begin(printer_.get())) {
        ShowErrorBox("印刷を開始出来ません。\r" + PrinterNameEdit->text().toStdString());
        return;
    }
    BeginProgress("印刷", true);
    printed_.clear();
    const std::vector<std::int32_t> order = PrintSheetOrder(sheets_, settings_.LastSheetFirst);
    for (std::size_t q = 0; q < order.size() && !cancel_; ++q) {
        // RenderSheet draws whichever sheet sheet_ names, so it is set before the bands.
        sheet_ = order[q];
        rendering_ = true;
        PageScrollBar->setValue(sheet_);
        PageLabel->setText(Q("印刷ﾍﾟｰｼﾞ (" + std::to_string(sheet_) + "/" + std::to_string(sheets_) + ")"));
        rendering_ = false;
        const std::string text =
            "印刷中 Page (" + std::to_string(q + 1) + "/" + std::to_string(sheets_) + ")";
        for (std::int32_t band = 0; band < bands; ++band) {
            RenderSheet(printer_.get(), &page, band, bands);
            // With 4 bands the display runs 33, 50, 66, 83 percent for each sheet. A true result
            // means the user stopped; cancel_ then ends the outer loop too.
            if (UpdateProgress(text, (band + 2) * 100 / (bands + 2))) {
                cancel_ = true;
                break;
            }
        }
        printed_.push_back(sheet_);
        // A new page is started between sheets and not after the last, which would leave a blank
        // one.
        if (q + 1 < order.size() && !cancel_) printer_->newPage();
    }
    page.end();
    BeginProgress("", false);
    TObj::SetDirtyFlags(*board_, board_->DirtyFlags | 0x10);
    // Ends in done, which stores the settings.
    accept();
}

// Stores the settings in the board's header; a board without a container has nowhere to keep them.
void TPrinterF::FormDeactivate() {
    if (!board_ || !board_->PFile) return;
    ReadControls();
    WritePrintSettings(board_->PFile->Header, settings_);
}

// Both accept and reject pass through here, so the settings are kept even when nothing was
// printed. The timer stops first so that no redraw follows the closing.
void TPrinterF::done(int result) {
    UpDateTimer->stop();
    FormDeactivate();
    QDialog::done(result);
}

void TPrinterF::showEvent(QShowEvent* event) {
    // Opens at the pointer, as every dialog of the board does.
    TPlacedWidget placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
}

void TPrinterF::keyPressEvent(QKeyEvent* event) {
    // Escape also sets cancel_, which the print loop tests, and does not reach the board.
    if (event->key() == Qt::Key_Escape) {
        cancel_ = true;
        reject();
        return;
    }
    // Enter is withheld from the board because it works the dialog's buttons. Other keys go to
    // both.
    if (KeyToBoard && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) KeyToBoard(*event);
    QDialog::keyPressEvent(event);
}

// Takes a factor, 1.0 being full size. The zoom bar catches up at the next UpdatePreview.
void TPrinterF::SetZoom(double zoom) {
    zoom_ = zoom;
    UpdateImageSize();
}

void TPrinterF::SetSheet(std::int32_t sheet) {
    sheet_ = sheet;
    UpdatePreview();
}

// Changing the row runs SheetEvent, which reads the new type; the direct UpdatePreview shows it
// without waiting for the timer.
void TPrinterF::SetPrintType(std::int32_t type) {
    PrintTypeComboBox->setCurrentIndex(type);
    UpdatePreview();
}

// The three controls change under rendering_ so that a half-set range is not read. SheetEvent then
// reads them together and corrects an end before the start.
void TPrinterF::SetRange(std::int32_t first, std::int32_t last) {
    rendering_ = true;
    PrintSelectPageRBtn->setChecked(true);
    StartPageComboBox->setCurrentIndex(first);
    EndPageComboBox->setCurrentIndex(last);
    rendering_ = false;
    SheetEvent();
    UpdatePreview();
}

// The check box's handler passes the value to settings_; the preview stays as it is, since just
// the printing order changes.
void TPrinterF::SetLastSheetFirst(bool on) { LastPageTo1stPagePrintCBox->setChecked(on); }

}  // namespace tallisk
