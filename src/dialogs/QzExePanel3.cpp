/*
 * Drives a single reusable modal dialog that shows one of four panels, picked by PanelMode, and
 * hands back a number for the button pressed. The constructor builds the panels once; showEvent
 * then shows the wanted one and fills it from Parts and Options, so those must be set before
 * exec(). A press either stores a code in ResultCode and closes, or does its work on the spot and
 * leaves -1, meaning nothing remains for the opener. AskAddOrReplace runs that whole cycle on a
 * dialog that outlives each question, which is why state is reset before and read after.
 */
#include "dialogs/QzExePanel3.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "common/forms/QtFormScaling.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/EditPanelRules.h"
#include "dialogs/PlacedQDialog.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/qt/QtListHints.h"

namespace tallisk {

namespace {

// The part's current page fitted into a w x h picture on `background`, centred along the other axis.
QPixmap Thumbnail(TObj& part, int w, int h, QColor background) {
    // At least one pixel each way, since a QImage with a zero side is null and could not be filled
    // or painted.
    QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
    picture.fill(background);
    const IntRect bounds = part.GetBoundsWithChildren(&part, 1.0, 1.0, false, false);
    const int bw = std::max(static_cast<int>(bounds.Width()), part.Width);
    const int bh = std::max(static_cast<int>(bounds.Height()), part.Height);
    if (bw > 0 && bh > 0) {
        // The smaller ratio wins so that both sides fit. A 192 x 96 part without larger children
        // in a 96 x 72 picture gives min(0.5, 0.75) = 0.5, so it is drawn 96 x 48, starting 12
        // pixels down.
        const double scale = std::min(static_cast<double>(w) / bw, static_cast<double>(h) / bh);
        const int iw = std::max(1, static_cast<int>(part.Width * scale));
        const int ih = std::max(1, static_cast<int>(part.Height * scale));
        TImg image(iw, ih);
        image.Fill(0);
        part.RenderPage(nullptr, image, part.PagePos, scale, scale);
        // Wraps the pixels of image without copying them, so image has to live until drawImage is
        // done. The stride of iw * 4 relies on rows lying back to back from Row(0) with four bytes
        // a pixel.
        const QImage drawn(reinterpret_cast<const uchar*>(image.Row(0)), iw, ih, iw * 4,
                           QImage::Format_ARGB32);
        QPainter painter(&picture);
        painter.drawImage((w - iw) / 2, (h - ih) / 2, drawn);
    }
    return QPixmap::fromImage(picture);
}

}  // namespace

// Builds all four panels into one layout; showEvent later hides all but one. Each button is filed
// in buttons_ under its id, and BuildAddReplaceLayout walks every id below DropPanelButtonCount
// without a null check, so a new id needs a button made here.
TQzExePanel3F::TQzExePanel3F(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    dropPanel_ = new QWidget(this);
    outer->addWidget(dropPanel_);
    auto* layout = new QVBoxLayout(dropPanel_);
    auto* grid = new QGridLayout;
    // The buttons in rows of the panel; the layout decides which are shown.
    static constexpr TDropPanelButton kRows[][3] = {
        {MoveToFrontBtn, ColorEditBtn3, DragMoveBtn3},         {ObjEditBtn, PutObjBtn4, DrawAndDelBtn},
        {PutChildObjBtn, AnimEditBitBtn, AddObjToNewPagetBtn}, {DragBitBtnNew, AddObjBtn, AddPageSmallBtn},
        {DragBitBtnObj, DragBitBtnImg, AddTPagerBtn},
    };
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column) {
            const TDropPanelButton id = kRows[row][column];
            auto* button = new QPushButton(dropPanel_);
            buttons_[static_cast<std::size_t>(id)] = button;
            grid->addWidget(button, row, column);
            // id is captured by value because the lambda runs long after the loop variable is
            // gone.
            connect(button, &QAbstractButton::clicked, this, [this, id] { Press(id); });
        }
    layout->addLayout(grid);
    auto* pictures = new QHBoxLayout;
    auto* source = new QPushButton(dropPanel_);
    source->setIconSize(QSize(72, 72));
    buttons_[SrcImgBitBtn] = source;
    connect(source, &QAbstractButton::clicked, this, [this] { Press(SrcImgBitBtn); });
    pictures->addWidget(source);
    target_ = new QLabel(dropPanel_);
    target_->setFixedSize(96, 72);
    pictures->addWidget(target_);
    layout->addLayout(pictures);
    BackColorToTrColorCBox = new QCheckBox(QString::fromUtf8("背景色を透明"), dropPanel_);
    AdjustBrightCBox = new QCheckBox(QString::fromUtf8("外側を透明"), dropPanel_);
    layout->addWidget(BackColorToTrColorCBox);
    layout->addWidget(AdjustBrightCBox);
    auto* close = new QPushButton(dropPanel_);
    buttons_[DropObjCanclelBtn] = close;
    connect(close, &QAbstractButton::clicked, this, [this] { Press(DropObjCanclelBtn); });
    layout->addWidget(close);
    objEditPanel_ = new QWidget(this);
    outer->addWidget(objEditPanel_);
    BuildActionButtons();
    recEndPanel_ = new QWidget(this);
    outer->addWidget(recEndPanel_);
    BuildRecordEndPanel();
    newQzPanel_ = new QWidget(this);
    outer->addWidget(newQzPanel_);
    BuildNewBoardPanel();

    // Only created here, not started: showEvent starts it when the layout closes by pointer,
    // AddContinuously after a press, and hideEvent stops it.
    mouseCheck_ = new QTimer(this);
    mouseCheck_->setInterval(100);
    connect(mouseCheck_, &QTimer::timeout, this, [this] { MouseCheck(); });
    ResetState();
    platform::SuppressHintsWhileListsOpen(*this);
    ScaleQtFormToScreen(*this);
}

TQzExePanel3F::~TQzExePanel3F() = default;

// Parts and Options are left as they are; the caller fills those in after this call.
void TQzExePanel3F::ResetState() {
    PanelMode = 0;
    SubMode = 0;
    ResultCode = -1;
    TextEditObj = nullptr;
    MediaEditObj = nullptr;
}

void TQzExePanel3F::BuildAddReplaceLayout() {
    // The picture the start-up could not make the board is asked about once.
    Options.LargeStartPicture = RefusedPicturePages != 0;
    // Cleared only after the flag above has been taken from it; the other way round the flag would
    // always be false.
    RefusedPicturePages = 0;
    // With no primary screen the sizes already in Options stay in force.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        Options.ScreenWidth = screen->geometry().width();
        Options.ScreenHeight = screen->geometry().height();
    }
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // arguments, and hides the free function.
    layout_ = tallisk::BuildAddReplaceLayout(Parts, Options);
    setWindowTitle(QString::fromStdString(layout_.Title));
    for (std::int32_t id = 0; id < DropPanelButtonCount; ++id) {
        const TPanelButton& spec = layout_.Buttons[static_cast<std::size_t>(id)];
        QAbstractButton* button = buttons_[static_cast<std::size_t>(id)];
        button->setText(QString::fromStdString(spec.Caption));
        button->setToolTip(QString::fromStdString(spec.Hint));
        button->setEnabled(spec.Enabled);
        button->setVisible(spec.Visible);
    }
    // The dialog is reused, so ticks from the previous question must not carry over into this
    // answer.
    BackColorToTrColorCBox->setChecked(false);
    AdjustBrightCBox->setChecked(false);
    BackColorToTrColorCBox->setVisible(layout_.CheckBoxesVisible);
    AdjustBrightCBox->setVisible(layout_.CheckBoxesVisible);
    ShowThumbnails();
}

void TQzExePanel3F::ShowThumbnails() {
    target_->setToolTip(QString::fromStdString(layout_.TargetHint));
    target_->setVisible(layout_.ShowsTarget);
    if (layout_.ShowsTarget && Parts.Target)
        target_->setPixmap(Thumbnail(*Parts.Target, target_->width(), target_->height(), Qt::white));
    if (Parts.Source) {
        auto* source = static_cast<QPushButton*>(Button(SrcImgBitBtn));
        // Read from the button at show time rather than taken as the 72 set in the constructor, so
        // the picture follows any later change of icon size.
        const int side = source->iconSize().width();
        source->setIcon(QIcon(Thumbnail(*Parts.Source, side, side, Qt::white)));
    }
}

// Handles every button of the add-or-replace panel. AddObjBtn keeps the dialog open, SrcImgBitBtn
// does its work and closes with -1, and the rest close with the code the layout gave them, except
// for a table's settings.
void TQzExePanel3F::Press(TDropPanelButton button) {
    if (button == AddObjBtn) {
        AddContinuously();
        return;
    }
    if (button == SrcImgBitBtn) {
        AddToNextPage();
        return;
    }
    const std::int32_t code = layout_.Buttons[static_cast<std::size_t>(button)].Code;
    if (button == DragMoveBtn3 && code == 101 && Parts.Source && Parts.Source->Kind == KindTable) {
        // The table's own settings, edited here; nothing is left for the opener.
        if (EditTableSettings) EditTableSettings(*Parts.Source);
        ResultCode = -1;
        accept();
        return;
    }
    // Must be worked out before accept(), which hides the dialog and so lets hideEvent clear
    // Parts.Source.
    ResultCode = PressedCode(layout_, button, Parts);
    accept();
}

// Posts one add command per press without closing. The new caption goes on DragBitBtnNew, not on
// the button that was pressed.
void TQzExePanel3F::AddContinuously() {
    const TContinuousAdd step = ContinuousAddStep(Parts, AddCount);
    Button(DragBitBtnNew)->setText(QString::fromStdString(step.Caption));
    TBoardCommand command;
    command.Code = step.Command;
    command.Part = step.Part;
    command.Other = step.Other;
    BoardWindowServices().PostCommand(command);
    // The panel stays for the next press; the pointer may now close it.
    mouseCheck_->start();
    // If the pointer or Escape closes the panel later, the opener sees no choice and does not add
    // the part again.
    ResultCode = -1;
}

// Carries out the choice made by NextPageAddOf itself, either directly or by a posted command, and
// then closes with -1.
void TQzExePanel3F::AddToNextPage() {
    switch (NextPageAddOf(Parts)) {
        case TNextPageAdd::CopyShownPage: {
            // Parts.Current is used unchecked, so CopyShownPage may only be chosen when it is set.
            TObj& page = *Parts.Current;
            if (QzExeDM) QzExeDM->InsertBoardPage(&page, true, true);
            // Adds bits to the flags already there and clears none: 0x04 becomes 0x77. The cast is
            // needed because the OR yields an int.
            TObj::SetDirtyFlags(page, static_cast<std::uint8_t>(page.DirtyFlags | 0x73));
            break;
        }
        case TNextPageAdd::ToSourcesParent:
        case TNextPageAdd::ToTarget: {
            TBoardCommand command;
            command.Code = 72;
            command.Part = Parts.Source;
            command.Other =
                NextPageAddOf(Parts) == TNextPageAdd::ToTarget ? Parts.Target : Parts.Source->Parent;
            // When the source has no parent, nothing is posted, yet the panel still closes.
            if (command.Part && command.Other) BoardWindowServices().PostCommand(command);
            break;
        }
    }
    ResultCode = -1;
    accept();
}

// Prepares the dialog afresh on each show. ResultCode starts at -1, so closing without a button
// counts as no choice.
void TQzExePanel3F::showEvent(QShowEvent* event) {
    ResultCode = -1;
    AddCount = 2;
    dropPanel_->setVisible(PanelMode == AddReplaceMode);
    objEditPanel_->setVisible(PanelMode == PartActionMode);
    recEndPanel_->setVisible(PanelMode == RecordEndMode);
    newQzPanel_->setVisible(PanelMode == NewBoardMode);
    if (PanelMode == PartActionMode) {
        ShowPartActionPanel();
    } else if (PanelMode == RecordEndMode || PanelMode == NewBoardMode) {
        // These two close only by their buttons.
        if (PanelMode == RecordEndMode)
            ShowRecordEndPanel();
        else
            ShowNewBoardPanel();
        adjustSize();
        TPlacedQDialog placed(*this);
        PlaceDialog(placed);
    } else {
        if (PanelMode == AddReplaceMode) BuildAddReplaceLayout();
        // The first of the three that can be used gets the focus. This has to follow
        // BuildAddReplaceLayout, which sets both states tested here.
        for (const TDropPanelButton id : {DragBitBtnNew, DragBitBtnObj, DragBitBtnImg})
            if (Button(id)->isVisible() && Button(id)->isEnabled()) {
                Button(id)->setFocus();
                break;
            }
        adjustSize();
        TPlacedQDialog placed(*this);
        // Width() is read after adjustSize so that it matches the new content; a width of 400
        // gives 100.
        PlaceDialogAt(placed, placed.Width() / 4, 20);
        if (layout_.ClosesByPointer) mouseCheck_->start();
    }
    // Uses the same clock that MouseCheck later passes to Tick, so the two times can be compared.
    closer_.Shown(MsOfDay());
    QDialog::showEvent(event);
}

// Runs on every way of closing. ResultCode and the check boxes are kept for the caller to read,
// but the source pointer is dropped so the lasting dialog does not hold on to a part.
void TQzExePanel3F::hideEvent(QHideEvent* event) {
    mouseCheck_->stop();
    Parts.Source = nullptr;
    QDialog::hideEvent(event);
}

void TQzExePanel3F::keyPressEvent(QKeyEvent* event) {
    // The board's shortcuts keep working while the panel is shown; Escape still closes it.
    ForwardKeyToBoard(*event);
    QDialog::keyPressEvent(event);
}

// Runs on each timer tick and asks closer_ whether the pointer should close the panel. It does
// nothing while the dialog is hidden or disabled. reject() leaves ResultCode untouched, so the
// opener gets -1.
void TQzExePanel3F::MouseCheck() {
    if (!isVisible() || !isEnabled()) return;
    const QRect frame = frameGeometry();
    const QPoint cursor = QCursor::pos();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1: a frame at 100 that
    // is 200 wide has right() 299 and the bound 300.
    const IntRect bounds{frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1};
    const Qt::MouseButtons buttons = QApplication::mouseButtons();
    // A held left button keeps the panel: the user may be dragging onto it.
    if (closer_.Tick(MsOfDay(), bounds, cursor.x(), cursor.y(), buttons & Qt::RightButton,
                     buttons & Qt::LeftButton))
        reject();
}

TDropDialogsF::TDropDialogsF() = default;
TDropDialogsF::~TDropDialogsF() = default;

// Makes the dialog on first use and keeps it in panel_ for later questions.
TQzExePanel3F& TDropDialogsF::Panel() {
    if (!panel_) panel_ = std::make_unique<TQzExePanel3F>();
    return *panel_;
}

// Tests panel_ directly instead of calling Panel(), so that merely asking does not create the
// dialog.
bool TDropDialogsF::PanelVisible() { return panel_ && panel_->isVisible(); }

// Blocks until the dialog closes. ResetState has to come first because it also clears PanelMode.
TAddReplaceAnswer TDropDialogsF::AskAddOrReplace(const TAddReplaceParts& parts) {
    TQzExePanel3F& panel = Panel();
    panel.ResetState();
    panel.PanelMode = TQzExePanel3F::AddReplaceMode;
    panel.Parts = parts;
    panel.Options.StandaloneProgram = StandaloneProgramMode;
    panel.exec();
    TAddReplaceAnswer answer;
    answer.Code = panel.ResultCode;
    // The first box gives bit 1 and the second bit 2, so both ticked make 3. They are read even
    // when Code is -1.
    answer.BackgroundFlags =
        (panel.BackColorToTrColorCBox->isChecked() ? 1 : 0) | (panel.AdjustBrightCBox->isChecked() ? 2 : 0);
    return answer;
}

}  // namespace tallisk
