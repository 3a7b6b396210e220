/*
 * Shows and edits the animation, mouse and effect settings of one part while the board runs.
 * Refresh copies the part into the controls; what a person does goes through ApplyControl or a
 * smaller apply method, which writes to the part between BeginChange and EndChange. busy_ is
 * raised in both directions, so signals caused by the window's own writes are dropped. A timer,
 * started when the window becomes active and stopped when it is hidden, repeats the refresh and
 * advances a small looping preview of the chosen effect. Board parts get an undo step for their
 * changes.
 */
#include "editors/AnimEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string_view>

#include "common/FormServices.h"
#include "common/Globals.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"
#include "machine/RunCommandServices.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtScreen.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The position in this list is the stored value, kept in the low four bits of MouseByte.
// Reordering entries would change the meaning of saved parts; new ones belong at the end.
const char* const kMouseModes[] = {"何も行わない",         "ｸﾘｯｸで次ﾍﾟｰｼﾞへ", "押している間だけ次ﾍﾟｰｼﾞへ",
                                   "ｸﾘｯｸで実行(指定回数)", "ｸﾘｯｸで実行/停止", "押している間だけ実行"};
// The position is stored in the high four bits of MouseByte. The 16 entries use up every value
// those bits can hold.
const char* const kParentModes[] = {"何も行わない",
                                    "ｸﾘｯｸで指定ﾍﾟｰｼﾞへ",
                                    "ｸﾘｯｸで実行(指定回数)",
                                    "ｸﾘｯｸで実行/停止",
                                    "ｸﾘｯｸで停止",
                                    "移動とｸﾘｯｸでﾘﾝｸ先へ移動",
                                    "回転とｸﾘｯｸでﾘﾝｸ先へ移動",
                                    "ｸﾘｯｸでﾘﾝｸ先へ移動",
                                    "ｸﾘｯｸでﾘﾝｸ先へｱﾆﾒｰｼｮﾝ開始",
                                    "移動でﾘﾝｸ先へ移動",
                                    "回転でﾘﾝｸ先へ移動",
                                    "ﾄﾞﾗｯｸﾞで親を移動",
                                    "ﾄﾞﾗｯｸﾞで親を変形",
                                    "ﾄﾞﾗｯｸﾞで親を回転",
                                    "ｸﾘｯｸでのみﾘﾝｸ先へ移動",
                                    "ﾄﾞﾗｯｸﾞ受け入れでのみ移動"};
// The position is stored in the low four bits of DragByte; bit 4 of the same byte belongs to the
// nextAtCursor_ box.
const char* const kDragModes[] = {"移動なし",         "移動",
                                  "移動・回転",       "移動・変形",
                                  "移動・変形・回転", "移動・変形・回転(背景用)",
                                  "移動なし(背景用)", "移動なし(取込用)"};
// The position is the effect kind, stored in bits 16 to 23 of the effect word; 0 means no effect.
const char* const kEffects[] = {"画像効果なし",       "スクロール",     "ワイプ（縦・横）",
                                "ワイプ（丸・四角）", "合成・モザイク", "ランダム"};

template <std::size_t N>
QComboBox* ListBox(QWidget* parent, const char* const (&items)[N]) {
    auto* box = new QComboBox(parent);
    for (const char* item : items) box->addItem(QString::fromUtf8(item));
    return box;
}

// The preview's pictures: a coloured square with a white digit as high as the picture.
QImage PreviewPicture(QSize size, const QColor& colour, const QString& digit) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(size.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, digit);
    return image;
}

// Added to the part's dirty flags after each ApplyControl change; flags that are already set stay
// set.
constexpr std::uint8_t kChangedFlags = 0x73;
// Bit 4 of the run flags: the run engine has activated the part (it is shown during a run).
constexpr std::uint8_t kActiveFlag = 0x10;

TImg ToImg(const QImage& picture) {
    platform::Bitmap bitmap = platform::FromQImage(picture);
    TImg image(picture.width(), picture.height());
    image.AssignBitmap(bitmap, true);
    return image;
}

QImage ToPicture(const TImg& image) {
    platform::Bitmap bitmap;
    image.CopyToBitmap(bitmap);
    return platform::ToQImage(bitmap);
}

}  // namespace

TAnimEditF::TAnimEditF(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AnimEditF"));
    setWindowTitle(QStringLiteral("ｱﾆﾒｰｼｮﾝ -"));
    auto* row = new QHBoxLayout(this);
    auto* pages = new QWidget(this);
    auto* settings = new QWidget(this);
    row->addWidget(pages);
    row->addWidget(settings);
    // Both builders run before the lines below, which use the controls they create.
    BuildPageList(pages);
    BuildSettings(settings);
    // A standalone board program keeps its pages.
    for (QPushButton* button : {addPage_, copyPage_, deletePage_, movePrev_, moveNext_})
        button->setEnabled(!StandaloneProgramMode);
    timer_ = new QTimer(this);
    // Five ticks a second. The timer is not started here but by changeEvent, on the first
    // activation.
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, [this] { RunPreviewTick(); });
    preview_->setPixmap(QPixmap::fromImage(PreviewPicture(QSize(48, 36), Qt::red, QStringLiteral("０"))));
}

TAnimEditF::~TAnimEditF() = default;

void TAnimEditF::BuildSettings(QWidget* parent) {
    // The groups scroll above the buttons where the screen is too small for all of them.
    auto* outerColumn = new QVBoxLayout(parent);
    outerColumn->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new platform::FittingScrollArea(parent);
    auto* groups = new QWidget(scroll);
    auto* column = new QVBoxLayout(groups);
    column->setContentsMargins(0, 0, 0, 0);

    auto* run = new QGroupBox(QStringLiteral("ｱﾆﾒｰｼｮﾝ"), parent);
    settingsGroup_ = run;
    auto* runGrid = new QGridLayout(run);
    runStatus_ = new QCheckBox(QStringLiteral("実行"), run);
    startAnim_ = new QCheckBox(QStringLiteral("表示開始時に実行"), run);
    autoAnim_ = new QCheckBox(QStringLiteral("繰り返し実行"), run);
    loopCount_ = new QComboBox(run);
    loopCount_->setEditable(true);
    // Typed counts must not become entries of their own, because ShowLoopCount relies on an
    // entry's index being its count.
    loopCount_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : LoopCountItems()) loopCount_->addItem(Q(item));
    time1_ = new QLineEdit(run);
    time2_ = new QLineEdit(run);
    stepAnim_ = new QCheckBox(QStringLiteral("こま送り"), run);
    autoZeroPage_ = new QCheckBox(QStringLiteral("先頭ﾍﾟｰｼﾞへ"), run);
    pageMode_[0] = new QRadioButton(QStringLiteral("繰り返し動作 (0-1-2-0)"), run);
    pageMode_[1] = new QRadioButton(QStringLiteral("往復動作 (0-1-2-1-0)"), run);
    pageMode_[2] = new QRadioButton(QStringLiteral("最終ﾍﾟｰｼﾞまで動作 (0-1-2-2)"), run);
    auto* modes = new QButtonGroup(run);
    for (QRadioButton* button : pageMode_) modes->addButton(button);
    runGrid->addWidget(runStatus_, 0, 0);
    runGrid->addWidget(startAnim_, 0, 1);
    runGrid->addWidget(autoAnim_, 1, 0);
    runGrid->addWidget(loopCount_, 1, 1);
    runGrid->addWidget(new QLabel(QStringLiteral("待ち時間(秒)"), run), 2, 0);
    auto* waits = new QHBoxLayout;
    waits->addWidget(time1_);
    waits->addWidget(new QLabel(QStringLiteral("～"), run));
    waits->addWidget(time2_);
    runGrid->addLayout(waits, 2, 1);
    runGrid->addWidget(stepAnim_, 3, 0);
    runGrid->addWidget(autoZeroPage_, 3, 1);
    for (int i = 0; i < 3; ++i) runGrid->addWidget(pageMode_[i], 4 + i, 0, 1, 2);
    column->addWidget(run);

    auto* mouse = new QGroupBox(QStringLiteral("ﾏｳｽ操作"), parent);
    mouseGroup_ = mouse;
    auto* mouseGrid = new QGridLayout(mouse);
    mouseMode_ = ListBox(mouse, kMouseModes);
    parentMode_ = ListBox(mouse, kParentModes);
    parentMode_->setToolTip(
        QStringLiteral("親部品へのﾏｳｽ操作(MouseParentMode)"
                       "\n親部品に対してのﾏｳｽ操作を設定します。複数ページに異なる位置や角度で"
                       "配置してﾄﾞﾗｯｸﾞによる親部品のﾍﾟｰｼﾞ変更等も可能です。"));
    jumpPage_ = new QComboBox(mouse);
    dragMode_ = ListBox(mouse, kDragModes);
    nextAtCursor_ = new QCheckBox(QStringLiteral("ﾏｳｽ通過時に次ﾍﾟｰｼﾞを表示"), mouse);
    mouseGrid->addWidget(mouseMode_, 0, 0);
    mouseGrid->addWidget(parentMode_, 1, 0);
    mouseGrid->addWidget(jumpPage_, 2, 0);
    mouseGrid->addWidget(dragMode_, 3, 0);
    mouseGrid->addWidget(nextAtCursor_, 4, 0);
    column->addWidget(mouse);

    auto* effect = new QGroupBox(QStringLiteral("ｱﾆﾒｰｼｮﾝ効果"), parent);
    effectGroup_ = effect;
    auto* effectGrid = new QGridLayout(effect);
    effect_ = ListBox(effect, kEffects);
    effectParam_ = new QComboBox(effect);
    effectTime_ = new QSlider(Qt::Horizontal, effect);
    effectTime_->setRange(0, 16);
    effectTime_->setTickInterval(4);
    effectTime_->setTickPosition(QSlider::TicksBelow);
    effectTime_->setToolTip(
        QStringLiteral("ｱﾆﾒｰｼｮﾝ効果時間(AnimEffectTime)"
                       "\nｱﾆﾒｰｼｮﾝ効果時間を設定します。ﾍﾟｰｼﾞ時間が10秒のﾍﾟｰｼﾞに対して効果時間を"
                       "１秒に設定した場合は、ﾍﾟｰｼﾞ番号が0.9から1."
                       "0までの１秒間だけ効果が有効となります。MAXはﾍﾟｰｼﾞ時間の全てが"
                       "効果時間になります。"));
    auto* marks = new QHBoxLayout;
    // The five labels match the slider's ticks at 0, 4, 8, 12 and 16, so one step is a quarter of
    // a second. No stretch follows MAX, which keeps it at the right end.
    for (const char* mark : {"0.0", "1.0", "2.0", "3.0", "MAX"}) {
        marks->addWidget(new QLabel(QString::fromUtf8(mark), effect));
        if (std::string_view(mark) != "MAX") marks->addStretch();
    }
    effectAtPage_ = new QCheckBox(QStringLiteral("ﾍﾟｰｼﾞごとに効果を設定"), effect);
    preview_ = new QLabel(effect);
    preview_->setFixedSize(48, 36);
    effectGrid->addWidget(effect_, 0, 0);
    effectGrid->addWidget(preview_, 0, 1, 2, 1);
    effectGrid->addWidget(effectParam_, 1, 0);
    effectGrid->addWidget(effectTime_, 2, 0, 1, 2);
    effectGrid->addLayout(marks, 3, 0, 1, 2);
    effectGrid->addWidget(effectAtPage_, 4, 0, 1, 2);
    column->addWidget(effect);
    scroll->setWidget(groups);
    outerColumn->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    pause_ = new QToolButton(parent);
    pause_->setText(QStringLiteral("一時停止"));
    pause_->setCheckable(true);
    close_ = new QPushButton(QStringLiteral("閉じる"), parent);
    buttons->addWidget(pause_);
    buttons->addStretch();
    buttons->addWidget(close_);
    outerColumn->addLayout(buttons);

    // Every control applies through one handler; the window's own refreshes are ignored there.
    for (QCheckBox* box : {runStatus_, startAnim_, autoAnim_, stepAnim_, autoZeroPage_, effectAtPage_})
        connect(box, &QCheckBox::clicked, this, [this, box] { ApplyControl(box); });
    for (QRadioButton* button : pageMode_)
        connect(button, &QRadioButton::clicked, this, [this, button] { ApplyControl(button); });
    // activated comes from a person's choice, even of the same entry again, and not from
    // setCurrentIndex, so refreshing a list applies nothing.
    for (QComboBox* box : {loopCount_, mouseMode_, parentMode_, jumpPage_, dragMode_, effect_, effectParam_})
        connect(box, &QComboBox::activated, this, [this, box] { ApplyControl(box); });
    // Unlike the signals above, valueChanged also fires when ShowEffect moves the slider; the
    // busy_ test in ApplyControl is what stops that from being written back.
    connect(effectTime_, &QSlider::valueChanged, this, [this] { ApplyControl(effectTime_); });
    connect(nextAtCursor_, &QCheckBox::clicked, this, [this] { ApplyNextPageAtCursor(); });
    for (QLineEdit* edit : {time1_, time2_}) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { ApplyWait(edit); });
        // The filter supplies the stepping with Up and Down, Enter, Escape and the applying on
        // focus loss.
        edit->installEventFilter(this);
    }
    // The list's own keys: an editable list hands them to its edit without the edit's filters.
    loopCount_->installEventFilter(this);
    connect(pause_, &QToolButton::clicked, this, [] { RunPause().TogglePause(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

// Stored modes count from 1 and the array from 0, so mode 2 gives pageMode_[1]; a mode outside 1
// to 3 gives null.
QRadioButton* TAnimEditF::PageModeButton(int mode) const {
    return mode >= 1 && mode <= 3 ? pageMode_[mode - 1] : nullptr;
}

// --- the shown part ---

bool TAnimEditF::Runs() const { return BoardRunning != 0; }

// Tells whether the shown part hangs below the main window's root. ApplyControl uses the answer to
// decide about undo, ApplyWait to decide whether it writes at all.
bool TAnimEditF::InBoard() const {
    TObj* root = SimMainF ? SimMainF->Root : nullptr;
    return shown_ && root && root->ContainsPart(shown_);
}

void TAnimEditF::SetObj(TObj* part) {
    // During a run, null stands for the selected part, or for the root when nothing is selected.
    if (!part && Runs() && SimMainF) part = SimMainF->SelectedPart ? SimMainF->SelectedPart : SimMainF->Root;
    if (part == shown_) return;
    shown_ = part;
    // Forced, so that text half typed for the previous part gives way to the new part's values.
    Refresh(shown_, true);
}

void TAnimEditF::ShowForPart(TObj& part) {
    // The part is set before show, because showEvent refreshes from shown_.
    SetObj(&part);
    show();
    raise();
    activateWindow();
}

// To be called before a part goes away, since shown_ is a plain pointer. The test covers the whole
// branch, so removing a parent also drops a shown child.
void TAnimEditF::ForgetPart(TObj& part) {
    if (shown_ && part.ContainsPart(shown_)) {
        // Cleared here as well, because Refresh returns without touching shown_ when the board is
        // not running.
        shown_ = nullptr;
        Refresh(nullptr, true);
    }
}

// setChecked raises no clicked signal, so showing the state does not toggle the pause again.
void TAnimEditF::SetPauseButton(bool down) { pause_->setChecked(down); }

void TAnimEditF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    close_->setVisible(true);
    deletePage_->setVisible(true);
    Refresh(shown_, true);
    // With the focus on the page list, none of the setting lists and edits is held back from the
    // refreshes.
    grid_->setFocus();
    // Fitted to the screen when it first opens; afterwards it keeps where the person put it.
    if (!fitted_) platform::FitWindowToScreen(*this);
    fitted_ = true;
}

void TAnimEditF::hideEvent(QHideEvent* event) {
    // The pause button disappears with the window, so a pause still in force is toggled off first.
    if (pause_->isChecked()) RunPause().TogglePause();
    timer_->stop();
    // Forgetting the part also means that a later SetObj with the same part is not skipped as
    // unchanged.
    shown_ = nullptr;
    QWidget::hideEvent(event);
}

void TAnimEditF::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            // One tick at once brings the controls up to date without waiting for the timer.
            // Losing the activation does not stop the timer; hideEvent does.
            RunPreviewTick();
            timer_->start();
        } else if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                   edit && isAncestorOf(edit)) {
            // Typing left behind by a switch to another window still counts.
            if (edit == time1_ || edit == time2_) ApplyWait(edit);
            // ApplyWait tests the modified flag itself; for the two page edits the caller tests
            // it.
            if (edit == pageTime_ && edit->isModified()) ApplyPageTime();
            if (edit == totalTime_ && edit->isModified()) ApplyTotalTime();
        }
    }
    QWidget::changeEvent(event);
}

// Opens a change: call it before the first write, because the undo record has to hold the old
// values. shown_ must not be null and must stay the same until the matching EndChange, which takes
// the same flag.
void TAnimEditF::BeginChange(bool undoable) {
    busy_ = true;
    if (undoable) ChangeHub().RecordObjInfoUndo(*shown_, nullptr);
}

// busy_ falls before the listeners are told, so the controls respond again by then; the undo step
// is closed after the notice.
void TAnimEditF::EndChange(bool undoable) {
    busy_ = false;
    if (undoable) {
        ChangeHub().NotifyObjInfoChanged(*shown_, nullptr);
        ChangeHub().EndUndoStep();
    }
}

// --- refresh ---

void TAnimEditF::Refresh(TObj* part, bool force) {
    // With the board stopped, neither the controls nor shown_ change, so a caller that needs
    // shown_ changed sets it itself, as SetObj and ForgetPart do.
    if (!Runs()) return;
    shown_ = part;
    if (!part) {
        setWindowTitle(QStringLiteral("ｱﾆﾒｰｼｮﾝ設定 -"));
        // Without a part there is nothing to edit, so the groups are hidden and the page list is
        // emptied.
        for (QWidget* group : {settingsGroup_, mouseGroup_, effectGroup_}) group->setVisible(false);
        grid_->setRowCount(0);
        return;
    }
    // Raised before the first control is written. It is lowered at the end whatever it was before,
    // so do not call Refresh between BeginChange and EndChange.
    busy_ = true;
    TObj& p = *part;
    setWindowTitle(p.Parent ? Q("ｱﾆﾒｰｼｮﾝ設定 - " + p.GetPathBelowRoot())
                            : QStringLiteral("ｱﾆﾒｰｼｮﾝ設定 - (ボード)"));
    // A part keeps at least one page, so the last one cannot be deleted.
    deletePage_->setEnabled(!StandaloneProgramMode && p.PageCount() > 1);
    dragMode_->setEnabled(p.Parent != nullptr);
    for (QWidget* group : {settingsGroup_, mouseGroup_, effectGroup_}) group->setVisible(true);
    ShowSettings(force);
    ShowPageList(force);
    ShowEffect();
    busy_ = false;
}

// Shows counts 0 to 15 by the fixed entries and a larger one by a single extra entry at index 16.
// A count of 20 adds or rewrites that entry; going back to 3 removes it and selects index 3.
void TAnimEditF::ShowLoopCount(std::int32_t count) {
    if (count <= 15) {
        if (loopCount_->count() > 16) loopCount_->removeItem(16);
        loopCount_->setCurrentIndex(count);
    } else {
        if (loopCount_->count() > 16)
            loopCount_->setItemText(16, Q(LoopCountText(count)));
        else
            loopCount_->addItem(Q(LoopCountText(count)));
        loopCount_->setCurrentIndex(16);
    }
    loopCount_->setEditText(loopCount_->currentText());
}

void TAnimEditF::ShowSettings(bool force) {
    TObj& p = *shown_;
    TObjSettings& s = p.Settings;
    // Neither typing nor an open list is overwritten by the window's own refresh.
    auto untouched = [force](QWidget* control) {
        // An open list is a popup of its own, so asking the box for the focus is not enough; its
        // view is checked too.
        auto* box = qobject_cast<QComboBox*>(control);
        return force || (!control->hasFocus() && !(box && box->view()->isVisible()));
    };
    runStatus_->setChecked(s.AnimRunning() != 0);
    const bool control = p.Kind == KindControl;
    for (QWidget* w : std::initializer_list<QWidget*>{startAnim_, autoAnim_, loopCount_, time1_, time2_})
        w->setEnabled(!control);
    // Mouse modes and the jump page refer to the parent, so these controls are disabled for a part
    // without one, such as the board.
    const bool childOfSomething = !control && p.Parent != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{mouseMode_, parentMode_, jumpPage_, nextAtCursor_})
        w->setEnabled(childOfSomething);
    startAnim_->setChecked(s.DispAnim() != 0);
    autoAnim_->setChecked(s.LoopAnim() != 0);
    if (untouched(loopCount_)) ShowLoopCount(s.AnimCount());
    if (untouched(time1_)) time1_->setText(Q(WaitText(s.AnimMinWait())));
    if (untouched(time2_)) time2_->setText(Q(WaitText(s.AnimMaxWait())));
    // MouseByte 0x21 shows parent entry 2 and mouse entry 1. In these three lists, min puts a
    // stored value beyond the end on the last entry, such as drag mode 9 on entry 7; the part
    // keeps its 9.
    if (untouched(parentMode_))
        parentMode_->setCurrentIndex(std::min<int>(s.MouseByte() >> 4, parentMode_->count() - 1));
    if (untouched(dragMode_))
        dragMode_->setCurrentIndex(std::min<int>(s.DragByte() & 0x0F, dragMode_->count() - 1));
    if (untouched(mouseMode_))
        mouseMode_->setCurrentIndex(std::min<int>(s.MouseByte() & 0x0F, mouseMode_->count() - 1));
    nextAtCursor_->setChecked((s.DragByte() & 0x10) != 0);

    // The jump leads to a page of the parent, so the list needs the parent's page names, not the
    // part's own.
    std::vector<std::string> names;
    if (p.Parent)
        for (std::int32_t i = 0; i < p.Parent->PageCount(); ++i) names.push_back(p.Parent->GetPageName(i));
    const std::int32_t jump = s.MouseJumpPage();
    if (untouched(jumpPage_)) {
        const std::vector<std::string> items = JumpPageItems(jump, names);
        const int jumpIndex = JumpPageIndex(jump);
        // The list is rebuilt when its length changes; otherwise just the differing texts are
        // replaced, since this runs on every timer tick.
        if (jumpPage_->count() != static_cast<int>(items.size())) {
            jumpPage_->clear();
            for (const std::string& item : items) jumpPage_->addItem(Q(item));
        }
        for (int i = 0; i < jumpPage_->count(); ++i) {
            const QString text =
                Q(i == jumpIndex ? JumpPageShownText(jump, names) : items[static_cast<std::size_t>(i)]);
            if (jumpPage_->itemText(i) != text) jumpPage_->setItemText(i, text);
        }
        jumpPage_->setCurrentIndex(jumpIndex);
    }

    // A page mode the window does not know is stored as the first one.
    if (std::abs(static_cast<std::int8_t>(s.AnimModeCode())) > 3) s.AnimModeCode() = 1;
    // The byte is read as signed and the sign is ignored here: 0xFE is -2 and selects the button
    // of mode 2.
    const int mode = std::abs(static_cast<std::int8_t>(s.AnimModeCode()));
    for (int i = 0; i < 3; ++i) pageMode_[i]->setChecked(mode == i + 1);
    if (mode == 0) {
        for (QRadioButton* button : pageMode_) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
    autoZeroPage_->setChecked(s.AutoZeroPage() != 0);
    stepAnim_->setChecked(s.StepAnim() != 0);
}

void TAnimEditF::ShowEffect() {
    TObj& p = *shown_;
    // Set first, because SetEffectWord, which may be called further down, reads this box.
    effectAtPage_->setChecked(EffectSetPerPage(p.PageEffects, p.CurPage, p.Settings.DefaultEffect()));
    const std::int32_t word = p.GetAnimEffect();
    effectTime_->setValue(EffectTimeOf(word));
    const int kind = EffectKindOf(word);
    effect_->setCurrentIndex(std::min(kind, effect_->count() - 1));
    // Kinds count from 1 and option lists from 0, so kind 2 takes list 1. Where there is no list,
    // a single entry is shown.
    const std::vector<std::string>* options = AnimEffectDM ? AnimEffectDM->GetOptionLists(kind - 1) : nullptr;
    const std::vector<std::string> none{"なし"};
    const std::vector<std::string>& texts = options ? *options : none;
    // With an equal number of options the texts are overwritten in place, which leaves the current
    // entry selected.
    if (effectParam_->count() != static_cast<int>(texts.size())) {
        effectParam_->clear();
        for (const std::string& text : texts) effectParam_->addItem(Q(text));
    } else {
        for (int i = 0; i < effectParam_->count(); ++i)
            effectParam_->setItemText(i, Q(texts[static_cast<std::size_t>(i)]));
    }
    // A variant past the end of the list, as after a switch to a kind with fewer options, is reset
    // to 0 in the part too: with three options, 0x020504 becomes 0x020004. A refresh can therefore
    // write to the part.
    const int param = EffectVariantOf(word);
    if (param >= effectParam_->count()) {
        SetEffectWord(static_cast<std::int32_t>(static_cast<std::uint32_t>(word) & ~0xFF00u));
        effectParam_->setCurrentIndex(0);
    } else {
        effectParam_->setCurrentIndex(param);
    }
}

// Hands the word on together with the current page and the state of the per-page box, so that box
// has to be up to date before the call.
void TAnimEditF::SetEffectWord(std::int32_t word) {
    TObj& p = *shown_;
    StoreEffectWord(p.PageEffects, p.PageCount(), p.CurPage, effectAtPage_->isChecked(), word,
                    p.Settings.DefaultEffect());
}

// --- applying ---

void TAnimEditF::ApplyControl(QObject* sender) {
    if (busy_ || !shown_) return;
    TObj& p = *shown_;
    TObjSettings& s = p.Settings;
    // Asked once and kept, so that BeginChange and EndChange agree about the undo step.
    const bool undoable = InBoard();
    BeginChange(undoable);
    // Replaces one field of the effect word and keeps the rest: time in bits 0 to 7, variant in 8
    // to 15, kind in 16 to 23. For word 0x020304, mask 0xFF00 with shift 8 and value 1 gives
    // 0x020104.
    auto replaceBits = [&](std::uint32_t mask, int shift, int value) {
        const auto word = static_cast<std::uint32_t>(p.GetAnimEffect());
        SetEffectWord(static_cast<std::int32_t>((word & ~mask) |
                                                ((static_cast<std::uint32_t>(value) << shift) & mask)));
    };
    if (sender == autoZeroPage_) {
        s.AutoZeroPage() = autoZeroPage_->isChecked() ? 1 : 0;
    } else if (sender == startAnim_) {
        s.DispAnim() = startAnim_->isChecked() ? 1 : 0;
    } else if (sender == autoAnim_) {
        s.LoopAnim() = autoAnim_->isChecked() ? 1 : 0;
    } else if (sender == stepAnim_) {
        s.StepAnim() = stepAnim_->isChecked() ? 1 : 0;
        // Stepping shows whole pages, so a position of 2.7 goes back to 2.
        if (stepAnim_->isChecked()) p.SetPagePos(std::floor(p.PagePos));
    } else if (sender == loopCount_) {
        const int index = loopCount_->currentIndex();
        // The index is the count for entries 0 to 15, unless the text was edited: with entry 3
        // current and 20 typed, the index can still be 3, so the text decides. Entry 16 is not its
        // own number and is parsed as well.
        bool typed = index < 0 || index > 15 || loopCount_->currentText() != loopCount_->itemText(index);
        std::int32_t count = index;
        // A parsed value of 300000 gives 300, which is held to 255.
        if (typed) count = std::clamp(ParsePageTime(loopCount_->currentText().toStdString()) / 1000, 0, 255);
        p.SetAnimCount(count);
        // Needed here because the refresh below passes over the list while it has the focus. It
        // shows the part's own value, and so what was stored.
        ShowLoopCount(s.AnimCount());
    } else if (sender == dragMode_) {
        // The high bits are kept for the nextAtCursor_ flag: 0x13 with entry 5 becomes 0x15.
        s.DragByte() = static_cast<std::uint8_t>((s.DragByte() & 0xF0) | (dragMode_->currentIndex() & 0x0F));
    } else if (sender == mouseMode_) {
        s.MouseByte() =
            static_cast<std::uint8_t>((s.MouseByte() & 0xF0) | (mouseMode_->currentIndex() & 0x0F));
    } else if (sender == parentMode_) {
        // The mouse mode in the low bits is kept: 0x21 with entry 4 becomes 0x41.
        s.MouseByte() =
            static_cast<std::uint8_t>((s.MouseByte() & 0x0F) | ((parentMode_->currentIndex() & 0x0F) << 4));
    } else if (sender == jumpPage_) {
        // The entries start at -7: index 0 is stored as -7, index 7 as 0 and index 8 as 1.
        s.SetMouseJumpPage(static_cast<std::int16_t>(jumpPage_->currentIndex() - 7));
    } else if (sender == effectTime_) {
        replaceBits(0xFFu, 0, effectTime_->value());
    } else if (sender == effect_) {
        replaceBits(0xFF0000u, 16, effect_->currentIndex());
    } else if (sender == effectParam_) {
        replaceBits(0xFF00u, 8, effectParam_->currentIndex());
    } else if (sender == effectAtPage_) {
        // The word stays the same; it is stored again under the new state of the box.
        SetEffectWord(p.GetAnimEffect());
    }
    // The radio buttons are read whichever control was used, so they need no branch of their own
    // above.
    for (int i = 0; i < 3; ++i)
        if (pageMode_[i]->isChecked()) s.AnimModeCode() = static_cast<std::uint8_t>(i + 1);
    // Modes 2 and 3 do not run on from the last page to the first, so a position beyond the last
    // page is pulled back: with three pages, 2.5 becomes 2.
    if ((s.AnimModeCode() == 2 || s.AnimModeCode() == 3) && p.PageCount() > 0 &&
        p.PagePos > p.PageCount() - 1)
        p.SetPagePos(p.PageCount() - 1);
    if (Runs() && (sender == startAnim_ || sender == autoAnim_ || sender == runStatus_)) {
        // A change of the start or repeat box first works out whether the part should be running:
        // with start on display set, if the engine has activated it, otherwise if it repeats. The
        // result goes into runStatus_ and is then handled like a click there.
        if (sender != runStatus_)
            runStatus_->setChecked(s.DispAnim() ? (s.RunFlags() & kActiveFlag) != 0 : s.LoopAnim() != 0);
        // Acts on a difference alone, so an animation that already runs is not started again.
        if (runStatus_->isChecked() != (s.AnimRunning() != 0)) {
            if (runStatus_->isChecked()) {
                CommandRunEngine().StartAnimation(p, -1, 0, nullptr);
            } else {
                CommandRunEngine().StopAnimation(p, nullptr);
                // The animation may stop between two pages; this puts the part on its whole
                // current page.
                p.SetPagePos(p.CurPage);
            }
        }
    }
    TObj::SetDirtyFlags(p, p.DirtyFlags | kChangedFlags);
    EndChange(undoable);
    Refresh(shown_, false);
    MainWindowServices().UpdateBoardIfRunning();
}

void TAnimEditF::ApplyNextPageAtCursor() {
    if (busy_ || !shown_) return;
    const bool undoable = InBoard();
    BeginChange(undoable);
    std::uint8_t& drag = shown_->Settings.DragByte();
    // Changes bit 4 alone: drag mode 3 is 0x03 without the flag and 0x13 with it.
    drag = static_cast<std::uint8_t>(nextAtCursor_->isChecked() ? drag | 0x10 : drag & ~0x10);
    EndChange(undoable);
}

void TAnimEditF::ApplyWait(QLineEdit* edit) {
    if (busy_ || !shown_) return;
    // The flag separates typing from text the window wrote, because setText clears it.
    if (!edit->isModified()) return;
    // Cleared before the value is applied, so a focus loss afterwards does not apply the same text
    // twice.
    edit->setModified(false);
    const std::int32_t ms = WaitTextToMs(edit->text().toStdString());
    TObjSettings& s = shown_->Settings;
    const std::int32_t old = edit == time1_ ? s.AnimMinWait() : s.AnimMaxWait();
    // A part outside the open board keeps its waits.
    if (InBoard() && ms != old) {
        BeginChange(true);
        if (edit == time1_)
            s.SetAnimMinWait(static_cast<std::uint16_t>(ms));
        else
            s.SetAnimMaxWait(static_cast<std::uint16_t>(ms));
        EndChange(true);
    }
    // Unforced, so an edit that still has the focus is not reformatted in the middle of a number.
    Refresh(shown_, false);
}

void TAnimEditF::StepWaitEdit(QLineEdit* edit, bool up, Qt::KeyboardModifiers modifiers) {
    // strtod reads the leading number and gives 0 for empty or unreadable text, so stepping then
    // starts from 0.
    const double seconds = std::strtod(edit->text().toStdString().c_str(), nullptr);
    const double value =
        StepWait(seconds, up, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier));
    char text[32];
    // The number is padded to seven characters, so 1.5 is written as two spaces and 1.500.
    std::snprintf(text, sizeof text, "%7.3f", value);
    edit->setText(QString::fromLatin1(text));
    // setText has just cleared the flag, and without it ApplyWait would return at once.
    edit->setModified(true);
    ApplyWait(edit);
    edit->selectAll();
}

// Focus loss and mouse release are observed and passed on to the control. Keys that are handled
// here return true, so the control does not act on them as well.
bool TAnimEditF::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::FocusOut) {
        // Leaving an edit applies what was typed there, never what the window itself wrote.
        if (watched == time1_ || watched == time2_) ApplyWait(static_cast<QLineEdit*>(watched));
        if (watched == pageTime_ && pageTime_->isModified()) ApplyPageTime();
        if (watched == totalTime_ && totalTime_->isModified()) ApplyTotalTime();
        return false;
    }
    if (type == QEvent::MouseButtonRelease && (watched == time1_ || watched == time2_)) {
        static_cast<QLineEdit*>(watched)->selectAll();
        return false;
    }
    if (type != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    const bool upDown = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    if (watched == time1_ || watched == time2_) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (upDown) {
            StepWaitEdit(edit, key->key() == Qt::Key_Up, key->modifiers());
            return true;
        }
        if (enter || escape) {
            if (enter) ApplyWait(edit);
            // Forced, because the edit has the focus and an ordinary refresh would leave its text
            // alone.
            if (escape) Refresh(shown_, true);
            edit->selectAll();
            return true;
        }
    } else if (watched == loopCount_) {
        if (enter) ApplyControl(loopCount_);
        if (escape) Refresh(shown_, true);
        return enter || escape;
    } else if (watched == pageTime_) {
        if (upDown) {
            StepPageTimeEdit(key->key() == Qt::Key_Up, key->modifiers());
            return true;
        }
        if (enter) ApplyPageTime();
        if (escape) Refresh(shown_, true);
        if (enter || escape) {
            pageTime_->selectAll();
            return true;
        }
    } else if (watched == totalTime_) {
        // The total has no stepping, so these keys are swallowed without effect.
        if (upDown) return true;
        if (enter) ApplyTotalTime();
        if (escape) Refresh(shown_, true);
        if (enter || escape) {
            totalTime_->selectAll();
            return true;
        }
    } else if (watched == grid_ && enter) {
        RenamePage();
        return true;
    }
    return false;
}

// --- effect preview ---

void TAnimEditF::RunPreviewTick() {
    // Both the timer and changeEvent call this, so a call that arrives during a tick is dropped.
    if (ticking_) return;
    ticking_ = true;
    // Comes before the effect word is read, because ShowEffect may correct the variant in it.
    if (Runs()) Refresh(shown_, false);
    // During a pause the controls are still refreshed, but the preview stands still.
    if (shown_ && !RunPause().RunPaused()) {
        const std::int32_t word = shown_->GetAnimEffect();
        const bool running = EffectKindOf(word) != 0;
        // previewRan_ allows one more drawing after the effect is switched off, at phase 0; after
        // that the preview is left alone.
        if (running || previewRan_) {
            if (!running) phase_ = 0;
            previewRan_ = running;
            // The phase covers red to blue from 0 to 1 and back again from 1 to 2. Subtracting
            // keeps the remainder, so 2.1 goes on at 0.1; once is enough, as a step is at most
            // 0.8.
            if (phase_ >= 2) phase_ -= 2;
            const QSize size = preview_->size();
            const QImage zero = PreviewPicture(size, Qt::red, QStringLiteral("０"));
            const QImage one = PreviewPicture(size, Qt::blue, QStringLiteral("１"));
            const bool forward = phase_ < 1;
            TImg dest = ToImg(forward ? zero : one);
            TImg entering = ToImg(forward ? one : zero);
            // Both halves pass a progress from 0 to below 1: phase 1.25 is 0.25 of the way back.
            // Without AnimEffectDM the leaving picture is shown unchanged.
            if (AnimEffectDM)
                AnimEffectDM->DrawTransition(dest, &entering, word, forward ? phase_ : phase_ - 1, nullptr);
            preview_->setPixmap(QPixmap::fromImage(ToPicture(dest)));
            const std::int32_t time = EffectTimeOf(word);
            // At five ticks a second, time 4 steps by 0.2 and takes one second for each half, as
            // the slider's 1.0 mark says; time 16 steps by 0.05 and takes four. Time 0 cannot be
            // divided by and gets a fixed step of 0.1, two seconds for each half.
            phase_ += time != 0 ? 0.8 / time : 0.1;
        }
    }
    ticking_ = false;
}

}  // namespace tallisk
