/*
 * Runs the dialog that edits one record part, with its text above a list of build messages and the
 * speed and option controls below. Showing it copies the part, loads the controls and stops the
 * recorder. Text reaches the recorder through Build, which compiles it, shows the text that comes
 * back and refills the message list; speed and options go straight into the part. Hiding applies
 * the speed, builds changed text and reports the session with the help of the copy. Part has to be
 * set before the dialog is shown, since the copy is taken then.
 */
#include "recording/forms/RecEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/forms/QtFormScaling.h"
#include "common/forms/QtRichEditTabs.h"
#include "common/forms/ToolWindows.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "recording/RecCapture.h"
#include "recording/RecEditRules.h"
#include "recording/RecObjData.h"
#include "recording/RecPlayback.h"
#include "recording/RecorderHub.h"

namespace tallisk {

namespace {

constexpr const char* kMemoHint =
    "記録内容\n部品名/"
    "変数=定数;や#待ち時間;(ﾏｲﾅｽは一時停止)を編集します。@MouseXや@SimTime等の常に変化するｼｽﾃﾑ変数は"
    "記録対象外です。Ctrlｷｰとｴﾝﾀｰｷｰを同時に押すことで構築が行なわれﾒｯｾｰｼﾞが更新されます。Ctrl+"
    "Aで全て選択してCtrl+Xで"
    "切り取りやCtrl+Vでの貼り付けも可能です。";
constexpr const char* kListHint = "警告ﾒｯｾｰｼﾞの表示\nﾒｯｾｰｼﾞのｸﾘｯｸや上下キーでの選択で対象に移動します。";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Edited and built text are compared through this, so whitespace at either end is no change:
// "a=1;" with and without a trailing line break are equal and start no build.
std::string Trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

TRecEditF::TRecEditF(QWidget* owner) : QDialog(owner) {
    setObjectName("RecEditF");
    setWindowTitle("記録 - ");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(360, 360);
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    memo_ = new QPlainTextEdit(split);
    memo_->setObjectName("RecMemo");
    memo_->setToolTip(kMemoHint);
    // The built-in menu is off because eventFilter opens popup_ when the right button is released.
    memo_->setContextMenuPolicy(Qt::NoContextMenu);
    SetRichEditTabs(*memo_);
    // Two filters are needed: key and focus events arrive at the editor itself, mouse events at
    // its viewport.
    memo_->installEventFilter(this);
    memo_->viewport()->installEventFilter(this);
    messages_ = new QListWidget(split);
    messages_->setObjectName("MsgListBox");
    messages_->setToolTip(kListHint);
    // Follows the current row, so the arrow keys work like a click. The row is -1 when the list
    // loses its current item, which SelectMessage has to accept.
    connect(messages_, &QListWidget::currentRowChanged, this, [this](int row) { SelectMessage(row); });
    layout->addWidget(split, 1);

    auto* controls = new QGridLayout;
    layout->addLayout(controls);
    speed_ = new QComboBox(this);
    speed_->setObjectName("PlaySpeedComboBox");
    speed_->setEditable(true);
    for (const char* item :
         {"200:高速", "175:高速", "150:高速", "125:高速", "100:標準", "75:低速", "50:低速", "25:低速"})
        speed_->addItem(item);
    speed_->setCurrentText("100:標準");
    speed_->installEventFilter(this);
    // activated reports choices by the user, not setCurrentText, so ApplySpeed can rewrite the
    // text without calling itself. Typed speeds come in through editingFinished.
    connect(speed_, &QComboBox::activated, this, [this] { ApplySpeed(); });
    connect(speed_->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplySpeed(); });
    controls->addWidget(speed_, 0, 0);
    auto* clear = new QPushButton("記録ｸﾘｱ", this);
    clear->setObjectName("ClrTextBtn");
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the speed box
    // could then press this one and clear the recording.
    clear->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] { ClearRecording(); });
    controls->addWidget(clear, 0, 1);
    auto* close = new QPushButton("閉じる", this);
    close->setObjectName("CloseBtn");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    controls->addWidget(close, 0, 2);
    const std::pair<const char*, const char*> checks[] = {
        {"AutoRestoreCBox", "一時停止"},       {"LoopPlayCBox", "繰返し再生"},
        {"UseAutoPlayCBox", "表示で再生開始"}, {"LocalCBox", "表示なし(ﾛｰｶﾙ）"},
        {"NoMouseCBox", "ﾏｳｽ操作なし"},        {"NotRestoreCBox", "元に戻す"},
    };
    int at = 0;
    for (const auto& [name, caption] : checks) {
        // Three boxes to a row below the speed row: the fifth, with at = 4, lands in row 1 + 4 / 3
        // = 2, column 4 % 3 = 1.
        controls->addWidget(AddCheck(name, caption), 1 + at / 3, at % 3);
        ++at;
    }
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(true);
    layout->addWidget(status);

    popup_ = new QMenu(this);
    popup_->setObjectName("RecEditPopupMenu");
    const auto item = [this](const char* name, const char* caption, auto&& onClick) {
        QAction* action = popup_->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, onClick);
        return action;
    };
    QAction* undo = item("EquUndoMItem", "元に戻す(&U)", [this] { memo_->undo(); });
    popup_->addSeparator();
    item("EquCutMItem", "切り取り(&T)", [this] { memo_->cut(); });
    item("EquCopyMItem", "コピー(&C)", [this] { memo_->copy(); });
    item("EquPasteMItem", "貼り付け(&P)", [this] { memo_->paste(); });
    item("EquSelectAllMItem", "全て選択(&L)", [this] { memo_->selectAll(); });
    // undoAvailable fires on a change only, so the starting state is set by hand below.
    connect(memo_, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    undo->setEnabled(false);
    ScaleQtFormToScreen(*this);
}

TRecEditF::~TRecEditF() = default;

// A size of 0 or less falls back to 15, which gives a 24 pixel font and rows 26 high. AddMessage
// reads itemHeight_ when it creates a row, so this has to run before the list is filled, as
// showEvent does.
void TRecEditF::ApplyEditorFont() {
    const int size = EditorFontSize > 0 ? EditorFontSize : 15;
    for (QWidget* w : std::initializer_list<QWidget*>{memo_, messages_}) {
        QFont font = w->font();
        font.setPixelSize(size + 9);
        w->setFont(font);
    }
    SetRichEditTabs(*memo_);
    itemHeight_ = size + 11;
}

QCheckBox* TRecEditF::AddCheck(const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // toggled also fires for setChecked in code. ApplyOptions writes all six boxes, so without the
    // loading_ test the first box LoadFromPart sets would write the stale state of the others into
    // the part.
    connect(box, &QCheckBox::toggled, this, [this] {
        if (!loading_) ApplyOptions();
    });
    return box;
}

// Gives null for an unknown name, and the callers here use the result unchecked, so their names
// must match the table in the constructor.
QCheckBox* TRecEditF::Check(const char* name) const { return findChild<QCheckBox*>(name); }

void TRecEditF::showEvent(QShowEvent* event) {
    ApplyEditorFont();
    TPlacedWidget placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
    // Taken before the controls can change the part, so that it holds the state from before the
    // session.
    copy_ = Part ? std::make_unique<TObj>(nullptr, *Part, false, -1) : nullptr;
    LoadFromPart();
    if (TRecObjData* r = Part ? RecorderOf(*Part) : nullptr) r->Stop();
    // Forgets the mouse bits of the previous session, which may have belonged to another part.
    rememberedMouse_ = -1;
}

void TRecEditF::hideEvent(QHideEvent* event) {
    // Pending speed and text are brought in first because both change the part. The test for an
    // emptied recording relies on this order, as it reads the recordText that Build has just
    // written.
    if (Part) {
        ApplySpeed();
        if (Trimmed(memo_->toPlainText().toStdString()) != Trimmed(savedText_)) Build();
        TRecObjData* r = RecorderOf(*Part);
        // An emptied recording leaves the part as a new record part.
        if (r && Trimmed(r->recordText).empty() && r->state != RecEmpty) {
            if (r->recording) EndRecording(*r);
            RecorderHub().RequestStop(*r);
            r->SetState(RecEmpty);
            TObj::SetDirtyFlags(*Part, 0x73);
        }
        if (copy_) {
            ChangeHub().NotifyObjReplaced(copy_.get(), Part, -1, nullptr);
            ChangeHub().EndUndoStep();
        }
    }
    copy_.reset();
    QDialog::hideEvent(event);
}

void TRecEditF::LoadFromPart() {
    // Held until the end, so that setting the check boxes below does not write back into the part.
    loading_ = true;
    setWindowTitle(Q("記録 - " + (Part ? Part->GetPathBelowRoot() : std::string())));
    TRecObjData* r = Part ? RecorderOf(*Part) : nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{memo_, messages_, speed_}) w->setEnabled(r != nullptr);
    for (QCheckBox* box : findChildren<QCheckBox*>()) box->setEnabled(r != nullptr);
    if (r) {
        speed_->setCurrentText(Q(SpeedText(std::clamp(PlaybackSpeedPercent(Part->Angle), 0, 99999))));
        // The options live in signs and zero values of ordinary part fields: a negative X scale
        // means looping, and a Y scale of 0 or below means pausing. ApplyOptions writes the same
        // encoding.
        Check("LoopPlayCBox")->setChecked(Part->GetScaleX() < 0);
        Check("AutoRestoreCBox")->setChecked(Part->GetScaleY() <= 0);
        Check("NotRestoreCBox")->setChecked(Part->Settings.StepAnim() == 0);
        Check("LocalCBox")->setChecked(Part->Local);
        Check("NoMouseCBox")->setChecked((Part->Settings.MouseByte() & 0x0F) == 0);
        Check("UseAutoPlayCBox")->setChecked(Part->Settings.DispAnim() != 0);
        memo_->setPlainText(Q(r->recordText));
        // The baseline that hideEvent and the focus-out handler compare with to decide whether a
        // build is due.
        savedText_ = r->recordText;
        messages_->clear();
        if (!r->IsEventListEmpty())
            BuildMessages();
        else
            AddMessage("--構築前のためﾒｯｾｰｼﾞはありません-- (Ctrl+Enterで構築)");
    } else {
        speed_->setCurrentText("100:標準");
        Check("LoopPlayCBox")->setChecked(false);
        Check("AutoRestoreCBox")->setChecked(true);
        for (const char* name : {"LocalCBox", "NoMouseCBox", "UseAutoPlayCBox"})
            Check(name)->setChecked(false);
        memo_->clear();
        savedText_.clear();
        messages_->clear();
    }
    loading_ = false;
}

void TRecEditF::Build() {
    TRecObjData* r = Part ? RecorderOf(*Part) : nullptr;
    if (!r) return;
    r->recordText = memo_->toPlainText().toStdString();
    messages_->clear();
    AddMessage("--構築中--");
    r->CompileRecordText();
    // Shows whatever the compiler left in recordText. setPlainText also drops the undo history, so
    // undo does not reach back past a build.
    memo_->setPlainText(Q(r->recordText));
    savedText_ = r->recordText;
    BuildMessages();
}

QListWidgetItem* TRecEditF::AddMessage(const QString& text) {
    auto* item = new QListWidgetItem(text, messages_);
    if (text.startsWith('*')) item->setForeground(Qt::blue);
    if (text.startsWith('-')) item->setForeground(Qt::darkGreen);
    QFont font = messages_->font();
    if (text.startsWith('?')) {
        font.setBold(true);
        item->setFont(font);
    }
    // Measured with the bold font for "?" lines, which run wider than the plain ones; 10 pixels
    // are spare.
    item->setSizeHint(QSize(QFontMetrics(font).horizontalAdvance(text) + 10, itemHeight_));
    return item;
}

void TRecEditF::BuildMessages() {
    TRecObjData* r = Part ? RecorderOf(*Part) : nullptr;
    if (!r) return;
    const std::int32_t seconds = platform::MsOfDay() / 1000;
    // Time of day from seconds: 45296 gives 45296 / 3600 = 12, 754 % 60 = 34 and 45296 % 60 = 56,
    // so 12:34:56.
    const QString time = QString::asprintf("%2d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Clearing and refilling would otherwise change the current row and let SelectMessage move the
    // text cursor.
    messages_->blockSignals(true);
    messages_->clear();
    // Each case below puts one headline in row 0, so warning n, counted from 1, sits in row n.
    // SelectMessage depends on that.
    const std::size_t count = r->warnings ? r->warnings->size() : 0;
    if (memo_->toPlainText().isEmpty()) {
        AddMessage("--記録内容がありません -- " + time + " (Ctrl+Enterで構築)");
    } else if (count > 0) {
        AddMessage("--記録内容に警告が " + QString::number(count) + " あります " + time +
                           " -- (Ctrl+Enterで構築)");
        for (const RecordWarningLine& line : *r->warnings) {
            QListWidgetItem* item = AddMessage(Q(line.Text));
            // The length travels with the row, as SelectMessage reads only the position from the
            // text.
            item->setData(Qt::UserRole, line.TokenLength);
        }
    } else {
        AddMessage("--記録内容に警告はありません -- " + time + " (Ctrl+Enterで構築)");
    }
    messages_->blockSignals(false);
}

void TRecEditF::SelectMessage(int row) {
    TRecObjData* r = Part ? RecorderOf(*Part) : nullptr;
    QTextCursor cursor = memo_->textCursor();
    std::int32_t line = 0, column = 0;
    const QListWidgetItem* item = messages_->item(row);
    // Row 0 is the headline and -1 is no row; for these, or when the text yields no position, the
    // selection is just removed.
    if (r && r->warnings && row >= 1 && row <= static_cast<int>(r->warnings->size()) && item &&
        WarningPosition(item->text().toStdString(), line, column)) {
        const std::int32_t start = TextOffsetOf(memo_->toPlainText().toStdString(), line, column);
        // The first call drops the anchor and the second extends from it: start 12 with length 5
        // selects 12 up to 17.
        cursor.setPosition(start);
        cursor.setPosition(start + item->data(Qt::UserRole).toInt(), QTextCursor::KeepAnchor);
    } else {
        cursor.clearSelection();
    }
    memo_->setTextCursor(cursor);
}

void TRecEditF::ApplySpeed() {
    if (!Part) return;
    const std::int32_t percent = SpeedFromText(speed_->currentText().toStdString());
    // Writes the speed back in the form SpeedText gives it, so the box shows the value that was
    // understood rather than what was typed.
    speed_->setCurrentText(Q(SpeedText(percent)));
    Part->SetAngle(AngleForSpeed(percent, Part->Angle));
    TObj::SetDirtyFlags(*Part, 0x73);
}

void TRecEditF::ApplyOptions() {
    if (!Part) return;
    TObj& part = *Part;
    part.Settings.DispAnim() = Check("UseAutoPlayCBox")->isChecked() ? 1 : 0;
    part.Local = Check("LocalCBox")->isChecked();
    // Starting from the absolute values keeps the size and makes repeated calls harmless: 1.5
    // becomes -1.5 when checked and stays -1.5 on the next call.
    const double sx = std::fabs(part.GetScaleX()), sy = std::fabs(part.GetScaleY());
    part.SetScaleX(Check("LoopPlayCBox")->isChecked() ? -sx : sx);
    part.SetScaleY(Check("AutoRestoreCBox")->isChecked() ? -sy : sy);
    part.Settings.StepAnim() = Check("NotRestoreCBox")->isChecked() ? 0 : 1;
    std::uint8_t& mouse = part.Settings.MouseByte();
    if (Check("NoMouseCBox")->isChecked()) {
        // This runs for every toggled box, so bits already cleared must not overwrite the
        // remembered ones. 0x23 is remembered as 3 and becomes 0x20; unchecking restores 0x23, or
        // sets 1 if nothing was remembered.
        if (mouse & 0x0F) rememberedMouse_ = mouse & 0x0F;
        mouse &= 0xF0;
    } else if ((mouse & 0x0F) == 0) {
        mouse |= static_cast<std::uint8_t>(rememberedMouse_ >= 0 ? rememberedMouse_ : 1);
    }
    TObj::SetDirtyFlags(part, 0x73);
    MainWindowServices().UpdateBoardIfRunning();
}

void TRecEditF::ClearRecording() {
    memo_->clear();
    // Building the empty text also empties the recorder's recordText and renews the messages.
    Build();
    if (!Part) return;
    // Runs from the end so that a removal does not shift the children still to be visited.
    for (std::size_t i = Part->Children.size(); i-- > 0;)
        if (Part->Children[i]->Kind == KindSound) Part->Children[i]->RemoveFromParent(-1, nullptr);
}

bool TRecEditF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (ctrl && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Ctrl+Enter builds and never breaks the line.
            Build();
            return true;
        }
        // Swallows Insert alone; with a modifier, as in Shift+Insert, it still reaches the editor.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) return true;
    }
    // Does not return, so the editor still handles losing the focus. Build renews savedText_,
    // which keeps the next focus loss from building the same text again.
    if (watched == memo_ && event->type() == QEvent::FocusOut &&
        Trimmed(memo_->toPlainText().toStdString()) != Trimmed(savedText_))
        Build();
    if (watched == memo_->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // Opens 8 pixels up and to the left, so the pointer starts inside the menu.
        popup_->popup(QCursor::pos() - QPoint(8, 8));
        return true;
    }
    if (watched == speed_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape applies an empty speed text, leaving the resulting speed to SpeedFromText. The
        // key is consumed here because it would otherwise close the dialog.
        speed_->setCurrentText("");
        ApplySpeed();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tallisk
