/*
 * Shows a grid of buttons for starting a board, opening the board folder, pasting and adding
 * parts, and passes each choice on to other services. The constructor builds the buttons from one
 * table and connects them, and showEvent refreshes what depends on the selection and the
 * clipboard. New board and paste go out as posted commands, part buttons go to the board tools as
 * a kind code, and the teaching pages open a dialog of their own. Each handler ends in reject(),
 * so the dialog's result does not tell the opener what was chosen.
 */
#include "dialogs/QzNew.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "board/BoardWindow.h"
#include "common/MsgBox.h"
#include "common/forms/QtFormScaling.h"
#include "container/File.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/TeachingPages.h"
#include "dialogs/ToolButtonDrag.h"
#include "files/Open.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Commands of the main window that the dialog posts.
constexpr std::int32_t CommandNewBoardPanel = 30;
constexpr std::int32_t CommandPaste = 25;

struct ButtonText {
    TQzNewButton Id;
    const char* Caption;
    const char* Hint;
};

// Table order decides the place in the grid, while Id decides the slot in buttons_. Every button
// id needs an entry, because the constructor connects them all without a null check.
constexpr ButtonText kButtons[] = {
    {NewQzBitBtn, "新規",
     "新規\n新しいボードにします。現在のボードの内容は全て消されます。サイズ設定と確認ダイアログが表示されま"
     "す。"
     "ファイル一覧で開きたい場合は設定でスタート時の設定をファイル一覧にして下さい。"},
    {OpenQzBitBtn, "ﾌｫﾙﾀﾞ",
     "開く\n新しくファイルを開いたり、ファイルを読み込んで追加します。ファイルはショートカット上へのドラッグ"
     "や右ク"
     "リックメニューの送るでも開けます。"},
    {AddObjFromCBBtn, "貼付け",
     "貼付\nｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を参照して部品を作成します。Ctrl+"
     "Vｷｰでも可能です。貼付での追加は、選択部品内に作成を"
     "チェックしても同じ階層に追加されます。 "
     "\n\nｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰした画像やﾃｷｽﾄ、ﾌｧｲﾙ、ｼｮｰﾄｶｯﾄのｺﾋﾟｰ等を使って部品が"
     "作成されます。別のボードやQuorvelanとの間でも部品のｺﾋﾟｰと貼り付けが行えます。"},
    {AddRecImgBtn, "画面",
     "画面\nPC画面から静止画や動画を取り込み追加します。ﾀﾞｲｱﾛｸﾞが表示されるのでﾄﾞﾗｯｸﾞで範囲を指定しから取り込"
     "みま"
     "す。\n\n静止画の取り込みはPrintScreenｷｰやALT+"
     "PrintScreenｷｰで取り込んでからｸﾘｯﾌﾟﾎﾞｰﾄﾞ参照でも行うことが出来"
     "ます。"},
    {AddTextBitBtn, "ﾃｷｽﾄ",
     "ﾃｷｽﾄ\nﾃｷｽﾄ部品を中央に作成します。一番手前に表示中のﾃｷｽﾄ部品の色、角度、枠等を継承します。\n\nﾍﾟｰｼﾞ内に"
     "ﾃｷｽﾄ"
     "部品がない場合は、１つ前のﾍﾟｰｼﾞまで調べて継承します。継承した属性はﾃｷｽﾄ編集のﾃｷｽﾄ属性ｸﾘｱﾎﾞﾀﾝでｸﾘｱ出来ま"
     "す。"},
    {AddSoundObjBtn, "ｻｳﾝﾄﾞ  ",
     "ｻｳﾝﾄﾞ\nｻｳﾝﾄﾞ部品を新規に作成します。読込みや録音開始ﾎﾞﾀﾝをｸﾘｯｸして録音が可能です。\n\n配置後のｻｳﾝﾄﾞの編"
     "集"
     "は、はさみでｻｳﾝﾄﾞ部品をｸﾘｯｸして編集ﾀﾞｲｱﾛｸﾞ/ｻｳﾝﾄﾞ編集で可能です。"},
    {AddTableObjBtn, "表ｸﾞﾗﾌ",
     "表ｸﾞﾗﾌ\n表やｸﾞﾗﾌを表示するﾃｰﾌﾞﾙ部品を作成します。ﾄﾞﾗｯｸﾞしての値の編集やｸﾘｯｸしてｷｰﾎﾞｰﾄﾞからの入力が出来"
     "ます"
     "。\n\n"},
    {AddQAPageBtn, "教材",
     "教材\nページ内の隠す部品等を対象とした教材ページを作成します。隠すペンで答えを隠したページから穴埋め問"
     "題等が"
     "作れます。"},
    {AddRecObjBtn, "記録",
     "記録\nﾍﾟﾝによる描画や部品の位置変化等を記録し再生する記録部品を作成します。ｸﾘｯｸで記録待ち、記録開始、記"
     "録終了"
     "になります。記録後はｸﾘｯｸのたびに再生します。\n\n部品の子部品として配置した場合はﾍﾟﾝによる描画の記録は行"
     "わず"
     "配置先部品と子部品の位置等のみが記録されます。"},
    {CloseBtn, "ｷｬﾝｾﾙ", "キャンセル\nこのﾀﾞｲｱﾛｸﾞを閉じて、戻ります。"},
};

// The kind code each part button hands to the board tools.
std::int32_t KindCode(TQzNewButton button) {
    switch (button) {
        case AddRecImgBtn:
            return 8;
        case AddTextBitBtn:
            return 1;
        case AddSoundObjBtn:
            return 3;
        case AddTableObjBtn:
            return 6;
        case AddRecObjBtn:
            return 10;
        // Buttons that make no part have no kind code. AddPartClick is connected only to the five
        // buttons listed above, so a click does not get here.
        default:
            return -1;
    }
}

}  // namespace

TQzNewF::TQzNewF(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8("新規・追加"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int at = 0;
    for (const ButtonText& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), this);
        button->setToolTip(QString::fromUtf8(b.Hint));
        buttons_[static_cast<std::size_t>(b.Id)] = button;
        // Three buttons to a row: the text button is fifth, so at is 4 and it goes to row 1,
        // column 1. The close button is left out and later added under the check box.
        if (b.Id != CloseBtn) grid->addWidget(button, at / 3, at % 3);
        ++at;
    }
    layout->addLayout(grid);
    // The numbers are what a dragged button stands for and are separate from the codes of
    // KindCode: the text button drags as 35, but a click on it sends kind 1.
    for (const auto& [which, id] :
         {std::pair{NewQzBitBtn, 31}, std::pair{OpenQzBitBtn, 32}, std::pair{AddObjFromCBBtn, 33},
          std::pair{AddRecImgBtn, 34}, std::pair{AddTextBitBtn, 35}, std::pair{AddSoundObjBtn, 36},
          std::pair{AddQAPageBtn, 75}, std::pair{AddRecObjBtn, 38}, std::pair{AddTableObjBtn, 37}})
        MakeButtonDraggable(*Button(which), id);
    AtSelectObjCBox = new QCheckBox(QString::fromUtf8("子部品として追加"), this);
    AtSelectObjCBox->setToolTip(
        QString::fromUtf8("選択中部品内に作成\nﾁｪｯｸ時には、現在選択中の部品の子部品として作成します。\n\n子部"
                          "品として作成することで部品"
                          "移動時に同時に移動します。"));
    layout->addWidget(AtSelectObjCBox);
    layout->addWidget(Button(CloseBtn));

    connect(Button(NewQzBitBtn), &QAbstractButton::clicked, this, [this] { NewQzBitBtnClick(); });
    connect(Button(OpenQzBitBtn), &QAbstractButton::clicked, this, [this] { OpenQzBitBtnClick(); });
    connect(Button(AddObjFromCBBtn), &QAbstractButton::clicked, this, [this] { AddObjFromCBBtnClick(); });
    for (const TQzNewButton id : {AddRecImgBtn, AddTextBitBtn, AddSoundObjBtn, AddTableObjBtn, AddRecObjBtn})
        connect(Button(id), &QAbstractButton::clicked, this, [this, id] { AddPartClick(id); });
    connect(Button(AddQAPageBtn), &QAbstractButton::clicked, this, [this] { AddQAPageBtnClick(); });
    connect(Button(CloseBtn), &QAbstractButton::clicked, this, [this] { reject(); });
    ScaleQtFormToScreen(*this);
}

TQzNewF::~TQzNewF() = default;

void TQzNewF::keyPressEvent(QKeyEvent* event) {
    // The board's shortcuts for every window (F1, Shift+F1 for the grid, F2, F3) work here too.
    ForwardKeyToBoard(*event);
    // Called whatever the board did with the key, so QDialog's own handling, such as Escape
    // closing the dialog, keeps working.
    QDialog::keyPressEvent(event);
}

void TQzNewF::showEvent(QShowEvent* event) {
    // The size must be settled before the placing below, which computes the offset from Height():
    // 400 gives 400 / 5 - 40 = 40, and anything under 200 gives a negative offset.
    adjustSize();
    TPlacedQDialog placed(*this);
    PlaceDialogAt(placed, 0, placed.Height() / 5 - 40);
    Button(CloseBtn)->setFocus();
    // A child part needs a selected part to go into. The tick is also cleared at each showing, so
    // adding as a child has to be chosen every time.
    AtSelectObjCBox->setEnabled(SimMainServices().FocusPart() != nullptr);
    AtSelectObjCBox->setChecked(false);
    Button(AddObjFromCBBtn)->setEnabled(FileM && FileM->ClipboardHasPasteable());
    QDialog::showEvent(event);
}

void TQzNewF::NewQzBitBtnClick() {
    PostBoardCommand(CommandNewBoardPanel);
    reject();
}

void TQzNewF::OpenQzBitBtnClick() {
    OpenFolderButtonFolder();
    reject();
}

void TQzNewF::AddObjFromCBBtnClick() {
    // The paste command carries no flag for the check box, so the choice travels through the
    // selection: without the tick it is dropped, and this must happen before the command is
    // posted.
    if (!AtSelectObjCBox->isChecked()) SimMainServices().SelectRunObject(nullptr);
    PostBoardCommand(CommandPaste);
    reject();
}

void TQzNewF::AddQAPageBtnClick() {
    // Made for one showing: the builder reads the page as it is now.
    {
        // Owned by this dialog's parent rather than by the dialog itself, and destroyed at the end
        // of the block, before reject() closes the dialog.
        TActionPageF builder(parentWidget());
        ShowModalTracked(static_cast<QWidget*>(&builder));
    }
    reject();
}

// Unlike the paste, the check box is passed along as an argument, so the selection stays as it is.
void TQzNewF::AddPartClick(TQzNewButton button) {
    NewPartCommands().AddPartOfKind(KindCode(button), AtSelectObjCBox->isChecked());
    reject();
}

}  // namespace tallisk
