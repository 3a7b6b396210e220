// The record-end and new-board faces of TQzExePanel3F: how to keep a board recording that just
// ended, and the size of a new board.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/BoardSize.h"
#include "dialogs/DialogServices.h"
#include "dialogs/EditPanelRules.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/QzExeDialog.h"
#include "dialogs/QzExePanel3.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// One record-end button. Code is what a click leaves in ResultCode and also the key
// RecordEndButton searches by, so each entry needs a code of its own.
struct TRecordEndButtonText {
    std::int32_t Code;
    const char* Caption;
    const char* Hint;
    bool Placing;  // places the recording as record parts on the board
};

constexpr const char* kRepeatPauseHint =
    "繰返し再生と一時停止\n表示開始時に繰返し再生を開始するように左右反転して記録部品を配置します。再生中のク"
    "リ"
    "ックで一時停止します。";

// The buttons in rows of the panel: the six ways to place record parts, then the ways to save,
// the cancel button last.  Buttons the design leaves as pictures carry a short caption here.
constexpr TRecordEndButtonText kRecordEndButtons[] = {
    {5, "自動",
     "自動\n表示開始時に自動で再生を開始し最後で止まる記録部品を配置します。再生中のｸﾘｯｸで一時停止します。角"
     "度"
     "で再生速度が変ります。",
     true},
    {6, "ｸﾘｯｸ",
     "クリックで再生\nクリックで再生開始を行うように上下反転して記録部品を配置します。再生中のｸﾘｯｸで一時停止"
     "し"
     "ます。角度で再生速度が変ります",
     true},
    {9, "自動 ‖", kRepeatPauseHint, true},
    {4, "残す", "残す\nクリックで再生開始して再生終了時に元に戻さずに再生内容を残します。", true},
    {8, "繰返し",
     "クリックして繰返し再生\nクリックで繰返し再生を開始するように左右と上下を反転して配置します。再生中のｸﾘｯ"
     "ｸで停止します。一時停止指定がない繰返し再生は表示がなくなった時も停止します。",
     true},
    {7, "繰返し ‖", kRepeatPauseHint, true},
    {1, "動画",
     "動画ファイル保存\n記録した記録内容を動画ファイルに保存してから保存先ﾌｫﾙﾀﾞを開きます。ムービープレーヤー"
     "での再生やムービーメーカー等での読込みが出来ます。",
     false},
    {3, "GIF",
     "ｱﾆﾒGIFファイル保存\n記録した記録内容をアニメーションGIF画像ファイルに保存してから保存先ﾌｫﾙﾀﾞを開きます"
     "。"
     "画像の色数は２５６色になります。",
     false},
    {2, "保存",
     "保存n記録した記録内容をファイルに保存してから保存先フォルダを開きます。開くのチェックがない場合は保存だ"
     "け"
     "を行います。",
     false},
    {0, "▶",
     "記録した内容を記録フォルダに保存してからプレーヤーで再生します。記録中に部品の追加や削除、複数ページに"
     "わた"
     "る記録は記録部品での配置は出来ません。",
     false},
    {-1, "ｷｬﾝｾﾙ(保存しない)", "キャンセル（保存しない）記録した内容を保存せずに記録を終了します。", false},
};
// BuildRecordEndPanel stores button i in recEndButtons_[i] without a bounds check, and the header
// fixes that array at 11. An entry added to the table fails here until the array grows with it.
static_assert(std::size(kRecordEndButtons) == 11);

QCheckBox* NewCheckBox(QWidget* parent, const char* caption, const char* hint, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setToolTip(QString::fromUtf8(hint));
    box->setChecked(checked);
    return box;
}

}  // namespace

// Fills recEndButtons_ in table order, which is what lets RecordEndButton turn a table position
// into a button. It has to run before ShowRecordEndPanel, which uses the buttons and the three
// boxes without testing them for null.
void TQzExePanel3F::BuildRecordEndPanel() {
    auto* layout = new QVBoxLayout(recEndPanel_);
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < std::size(kRecordEndButtons); ++i) {
        const TRecordEndButtonText& text = kRecordEndButtons[i];
        auto* button = new QPushButton(QString::fromUtf8(text.Caption), recEndPanel_);
        button->setToolTip(QString::fromUtf8(text.Hint));
        recEndButtons_[i] = button;
        const std::int32_t code = text.Code;
        // The lambda keeps a copy of the code. Cancel also ends in accept(), so the opener tells
        // it from the other buttons by ResultCode being -1, not by the dialog's result.
        connect(button, &QAbstractButton::clicked, this, [this, code] {
            ResultCode = code;
            accept();
        });
        // The cancel button stays out of the grid; it is added below the check boxes at the end,
        // as a row of its own.
        if (code == -1) continue;
        const int at = static_cast<int>(i);
        // The column comes from the table position, so the six placing entries must stay first.
        // They take row 0, columns 0 to 5; the saving entries start at index 6, so the GIF entry
        // at index 7 lands in row 1, column 1.
        grid->addWidget(button, text.Placing ? 0 : 1, text.Placing ? at : at - 6);
    }
    layout->addLayout(grid);
    auto* boxes = new QHBoxLayout;
    UseRecSoundCBox =
        NewCheckBox(recEndPanel_, "音声",
                    "音声も記録\n記録時に録音した音声も同時に保存します。ﾁｪｯｸなしの場合は音声は保"
                    "存されません。",
                    true);
    AddConnectorToRecObjCBox =
        NewCheckBox(recEndPanel_, "ｺﾈｸﾀ",
                    "固定コネクタを記録部品に配置します。ページ変化のある部品に上に配置して"
                    "ページが１以上で再生が出来ます。",
                    true);
    AdjustTimeForLoopPlayCBox =
        NewCheckBox(recEndPanel_, "繰返しの時間を調整",
                    "繰返しの時間を調整\n最後の操作なし時間をなくして繰返しや次の再生が待"
                    "ち時間なしでスムーズに動くようにします。",
                    false);
    boxes->addWidget(UseRecSoundCBox);
    boxes->addWidget(AddConnectorToRecObjCBox);
    boxes->addWidget(AdjustTimeForLoopPlayCBox);
    layout->addLayout(boxes);
    layout->addWidget(RecordEndButton(-1));
}

// Codes do not follow the table order (code 5 is at index 0, code 0 at index 9), so the button is
// found by search. An unknown code gives nullptr, and the callers here use the result unchecked,
// so they may pass only codes from the table.
QAbstractButton* TQzExePanel3F::RecordEndButton(std::int32_t code) const {
    for (std::size_t i = 0; i < std::size(kRecordEndButtons); ++i)
        if (kRecordEndButtons[i].Code == code) return recEndButtons_[i];
    return nullptr;
}

// Sets the title and the enabled states anew on each call, since the same widgets serve every
// showing. Check marks are left alone, so the user's last choice in the three boxes carries over
// to the next recording.
void TQzExePanel3F::ShowRecordEndPanel() {
    setWindowTitle(QString::fromStdString(Caption));
    const bool own = !StandaloneProgramMode;
    UseRecSoundCBox->setEnabled(own);
    AddConnectorToRecObjCBox->setEnabled(own);
    AdjustTimeForLoopPlayCBox->setEnabled(own);
    // These are the four saving and playing buttons, the ones with Placing false. The placing
    // buttons and cancel are not touched here, so code 6 can take the focus in either mode.
    for (const std::int32_t code : {2, 0, 1, 3}) RecordEndButton(code)->setEnabled(own);
    RecordEndButton(6)->setFocus();
}

// Builds the widgets only. The size list stays empty until ShowNewBoardPanel fills it, so that
// must run before the panel is used.
void TQzExePanel3F::BuildNewBoardPanel() {
    auto* layout = new QVBoxLayout(newQzPanel_);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QString::fromUtf8("画像サイズ"), newQzPanel_));
    QzSizeCBox = new QComboBox(newQzPanel_);
    QzSizeCBox->setMaxVisibleItems(20);
    QzSizeCBox->setToolTip(QString::fromUtf8(
        "画面サイズ\n画面ｻｲｽﾞを設定します。選択リストの最後の（カスタム）を選択することで任意の"
        "サイズが設定可能です。"));
    sizeRow->addWidget(QzSizeCBox, 1);
    layout->addLayout(sizeRow);
    ClearAllPageCBox = new QCheckBox(QString::fromUtf8("現在の内容を全て消して、置換える"), newQzPanel_);
    layout->addWidget(ClearAllPageCBox);
    auto* buttons = new QHBoxLayout;
    ChangeNewQzOKBtn = new QPushButton(QString::fromUtf8("OK"), newQzPanel_);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), newQzPanel_);
    buttons->addStretch(1);
    buttons->addWidget(ChangeNewQzOKBtn);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ChangeNewQzOKBtn, &QAbstractButton::clicked, this, [this] { ChangeNewQzOKBtnClick(); });
    // activated fires only when the user picks an entry, not on setCurrentIndex, so the calls in
    // this file that set the index do not open the size dialog. It also fires when the current
    // entry is picked again, so a custom size can be typed anew.
    connect(QzSizeCBox, &QComboBox::activated, this, [this] { QzSizeCBoxSelect(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        ResultCode = -1;
        reject();
    });
}

void TQzExePanel3F::ShowNewBoardPanel() {
    setWindowTitle(QString::fromUtf8("新規 - 新しいボードを作成"));
    // The settings dialog's list, its first entry chosen.
    TQzExeDialogF::FillBoardSizeList(*QzSizeCBox, ScreenMonitorSizes());
    QzSizeCBox->setCurrentIndex(0);
    // Cleared for each showing because the panel is reused; otherwise a cancel would still carry
    // the OK of an earlier showing.
    NewBoardAccepted = false;
    ChangeNewQzOKBtn->setFocus();
}

void TQzExePanel3F::QzSizeCBoxSelect() {
    // In an empty list both this and currentIndex() are -1 and would compare equal, hence the
    // separate test for a negative index below.
    const std::int32_t custom = QzSizeCBox->count() - 1;
    TObj* board = QzExeDM ? QzExeDM->Board : nullptr;
    if (custom < 0 || QzSizeCBox->currentIndex() != custom || !board) return;
    // The last entry: the size is typed into the size dialog.
    IntRect rect{0, 0, board->Width, board->Height};
    // The dialog starts from the present board's size. If it is cancelled, the last entry stays
    // selected with the text it had.
    if (!BoardToolDialogs().AskPartBounds(*board, 0, rect)) return;
    // The typed size is kept only as the text of this entry, which ChangeNewQzOKBtnClick reads
    // back. Rewriting the entry in place keeps it last, so the test above still recognises it.
    QzSizeCBox->setItemText(
        custom, QString::fromStdString(CustomSizeEntry(static_cast<std::int32_t>(rect.Width()),
                                                       static_cast<std::int32_t>(rect.Height()))));
    QzSizeCBox->setCurrentIndex(custom);
}

// Takes the size from the text of the chosen entry, so listed and custom sizes go the same way.
// ResultCode is not set here; NewBoardAccepted is what marks the OK.
void TQzExePanel3F::ChangeNewQzOKBtnClick() {
    ParseBoardSizeEntry(QzSizeCBox->currentText().toStdString(), NewBoardWidth, NewBoardHeight);
    NewBoardAccepted = true;
    accept();
}

}  // namespace tallisk
