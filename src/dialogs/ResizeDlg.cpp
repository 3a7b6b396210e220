/*
 * Lets the user pick a new size for a part or the board and leaves the outcome in ResultRect and
 * OkPressed. The opener sets TargetPart and ChangeMode first; showEvent then works out four
 * candidate rectangles, one for each radio button. Choosing a button copies its candidate to
 * ResultRect and its size to the edits, and OK applies the edits to that rectangle. The dialog
 * does not resize the part itself.
 */
#include "dialogs/ResizeDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/FormServices.h"
#include "common/forms/QtFormScaling.h"
#include "common/forms/ToolWindows.h"
#include "dialogs/PlacedQDialog.h"
#include "kinds/EditorRules.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// The index is the choice number shared by ResizeRBtn and CandidateRects, so the three must keep
// one order. ResizeRBtnClick also relies on the typed size being number 3.
constexpr struct {
    const char* Caption;
    const char* Hint;
} kChoices[4] = {
    {"透明部分を削除したｻｲｽﾞに調整",
     "透明部分を削除したｻｲｽﾞに調整します。透明部分は、全てのページに対してチェックされます。"},
    {"表示中の子部品を含むｻｲｽﾞに調整",
     "表示中の子部品を含んだｻｲｽﾞに調整します。別ページにある子部品については対象外になります。"},
    {"今のｻｲｽﾞの２倍に拡大",
     "今のｻｲｽﾞの２倍のｻｲｽﾞに拡大します。今のｻｲｽﾞに対して上下左右に均等にｻｲｽﾞが拡大されます。"},
    {"新しいｻｲｽﾞを入力して調整",
     "新しいｻｲｽﾞを入力して調整。今のｻｲｽﾞに対して上下左右に均等にｻｲｽﾞが調整されます。"},
};

// Doubles the coordinates, not the size around the middle. Growth is even on both sides only for a
// rectangle centred on 0: -50..50 becomes -100..100, but 0..100 becomes 0..200.
IntRect Doubled(const IntRect& r) { return {r.left * 2, r.top * 2, r.right * 2, r.bottom * 2}; }

}  // namespace

// Limits each side to 1..4096 and spreads the difference over both edges, with an odd unit going
// to the right or bottom. From 0..100 to width 105, dw is 5: left moves by 2 to -2 and right by 3
// to 103. Shrinking works the same way: width 97 gives 1..98.
IntRect ResizedEvenly(const IntRect& rect, std::int32_t width, std::int32_t height) {
    const std::int32_t w = std::clamp(width, 1, 4096), h = std::clamp(height, 1, 4096);
    const std::int32_t dw = w - (rect.right - rect.left), dh = h - (rect.bottom - rect.top);
    IntRect r = rect;
    r.left -= dw / 2;
    r.right += dw - dw / 2;
    r.top -= dh / 2;
    r.bottom += dh - dh / 2;
    return r;
}

TChangeObjF::TChangeObjF(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setToolTip(Q("新しいサイズです。値を確認・編集してからＯＫボタンを押して下さい。"));
    auto* box = new QVBoxLayout(panel);
    auto* group = new QGroupBox(Q("新しいｻｲｽﾞ"), panel);
    auto* grid = new QGridLayout(group);
    WidthEdit = new QLineEdit(group);
    WidthEdit->setToolTip(Q("新しいサイズの幅、1～2048の設定が可能です。"));
    HeightEdit = new QLineEdit(group);
    HeightEdit->setToolTip(Q("新しいサイズの高さ、1～2048の設定が可能です。"));
    grid->addWidget(new QLabel(Q("幅"), group), 0, 0);
    grid->addWidget(WidthEdit, 0, 1);
    grid->addWidget(new QLabel(Q("高さ"), group), 1, 0);
    grid->addWidget(HeightEdit, 1, 1);
    box->addWidget(group);
    for (std::size_t i = 0; i < 4; ++i) {
        ResizeRBtn[i] = new QRadioButton(Q(kChoices[i].Caption), panel);
        ResizeRBtn[i]->setToolTip(Q(kChoices[i].Hint));
        box->addWidget(ResizeRBtn[i]);
        // clicked is not sent by setChecked, which is why showEvent calls ResizeRBtnClick itself
        // after choosing the first button.
        connect(ResizeRBtn[i], &QRadioButton::clicked, this, [this] { ResizeRBtnClick(); });
    }
    OkBtn2 = new QPushButton(Q("OK"), panel);
    OkBtn2->setToolTip(Q("OKボタン"));
    ImgSizeCancelBtn = new QPushButton(Q("キャンセル"), panel);
    ImgSizeCancelBtn->setToolTip(Q("キャンセルボタン\\nこのﾀﾞｲｱﾛｸﾞを閉じて戻ります。"));
    // With autoDefault on, QDialog would press one of these buttons when Enter is typed elsewhere
    // in the dialog.
    for (QPushButton* b : {OkBtn2, ImgSizeCancelBtn}) b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(OkBtn2);
    row->addWidget(ImgSizeCancelBtn);
    box->addLayout(row);
    layout->addWidget(panel);
    WidthEdit->installEventFilter(this);
    HeightEdit->installEventFilter(this);
    connect(OkBtn2, &QPushButton::clicked, this, [this] { OkBtn2Click(); });
    connect(ImgSizeCancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    ScaleQtFormToScreen(*this);
}

TChangeObjF::~TChangeObjF() = default;

void TChangeObjF::showEvent(QShowEvent* event) {
    // Reset at each showing, so closing without OK cannot leave the true of an earlier showing.
    OkPressed = false;
    KeepInTopmostBand(*this, true);
    // Without a part the candidates keep their former values, so TargetPart has to be set before
    // the dialog is shown.
    if (TargetPart) {
        TObj& part = *TargetPart;
        CandidateRects[3] = part.GetLocalRect();
        CandidateRects[2] = Doubled(CandidateRects[3]);
        if (ChangeMode == 1) {
            setWindowTitle(Q("ｻｲｽﾞ調整・透明削除 - ") + QString::fromStdString(part.Name));
            CandidateRects[0] = part.GetContentRect(false);
            CandidateRects[1] = part.GetContentRect(true);
        } else {
            setWindowTitle(Q("画面ｻｲｽﾞ調整"));
            // For the board the first two choices are disabled below; they get the present size so
            // that no rectangle of an earlier part remains in them.
            CandidateRects[0] = CandidateRects[1] = CandidateRects[3];
        }
    }
    const bool board = ChangeMode != 1;
    ResizeRBtn[0]->setEnabled(!board);
    ResizeRBtn[1]->setEnabled(!board);
    // The board starts on the typed size, a part on the size that includes its visible children.
    QRadioButton* chosen = ResizeRBtn[board ? 3 : 1];
    chosen->setChecked(true);
    chosen->setFocus();
    ResizeRBtnClick();
    adjustSize();
    TPlacedQDialog placed(*this);
    PlaceDialog(placed);
    QDialog::showEvent(event);
}

void TChangeObjF::changeEvent(QEvent* event) {
    // Above a stay-on-top board the dialog leaves the topmost band once it is active, so that a
    // window it opens next comes to the front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Forms().MainFormStayOnTop())
        KeepInTopmostBand(*this, false);
    QDialog::changeEvent(event);
}

void TChangeObjF::ResizeRBtnClick() {
    // The typed size is the fallback, so only the first three buttons need testing.
    std::size_t choice = 3;
    for (std::size_t i = 0; i < 3; ++i)
        if (ResizeRBtn[i]->isChecked()) choice = i;
    ResultRect = CandidateRects[choice];
    WidthEdit->setEnabled(choice == 3);
    HeightEdit->setEnabled(choice == 3);
    // The edits are filled even when disabled, because OkBtn2Click reads them for every choice.
    WidthEdit->setText(QString::number(ResultRect.right - ResultRect.left));
    HeightEdit->setText(QString::number(ResultRect.bottom - ResultRect.top));
}

bool TChangeObjF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (watched == WidthEdit ? static_cast<QWidget*>(HeightEdit) : OkBtn2)->setFocus();
            // The key is used up here: Enter leads from width to height and from height to the OK
            // button, and does not reach the edit or the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TChangeObjF::OkBtn2Click() {
    // For the first three choices the edits hold the size of ResultRect itself, so the difference
    // is 0 and the rectangle passes unchanged if within 1..4096. For a typed size ResultRect is
    // the present rectangle: 0..100 with 200 typed becomes -50..150.
    ResultRect = ResizedEvenly(ResultRect, LeadingInteger(WidthEdit->text().toStdString()),
                               LeadingInteger(HeightEdit->text().toStdString()));
    OkPressed = true;
    accept();
}

// Also forgets the part, so the opener must set TargetPart again before the next showing. Escape
// goes to QDialog's reject() without passing here and leaves TargetPart set; OkPressed is false
// either way.
void TChangeObjF::CancelBtnClick() {
    TargetPart = nullptr;
    reject();
}

}  // namespace tallisk
