/*
 * Builds the main command dialog in code and turns its button presses into work done elsewhere.
 * The constructor fills buttons_ with one widget for each TQzDialogButton, and Refresh copies the
 * state worked out by ComputeQzDialogView onto them. Before it closes the dialog, a handler
 * typically opens another dialog, posts a command that runs later, or changes the engine QzExeDM,
 * where window and background requests wait as PendingLayout and PendingPageKind. While the dialog
 * is shown, a timer closes it once the pointer has been inside and left again.
 */
#include "dialogs/QzDialog.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "common/TimeOfDay.h"
#include "common/forms/QtFormScaling.h"
#include "dialogs/BoardKeys.h"
#include "dialogs/FloatingPanel.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/QzExePanel2.h"
#include "dialogs/QzNew.h"
#include "dialogs/SettingsControls.h"
#include "dialogs/ToolButtonDrag.h"
#include "files/DropList.h"
#include "files/FilePaths.h"
#include "files/Open.h"
#include "files/Save.h"
#include "parts/PageSnapshotParts.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Commands of the main window that the dialog posts.
constexpr std::int32_t CommandSave = 8;
constexpr std::int32_t CommandCloseUnderAutoSave = 18;
constexpr std::int32_t CommandPrint = 19;
// The help, with the hint window beside it.
constexpr std::int32_t CommandHelp = 21;

// One row of the constructor's tables. Id is also the index into buttons_, so moving a row within
// its table changes only the button's place in the grid.
struct ButtonText {
    TQzDialogButton Id;
    const char* Caption;
    const char* Hint;
};

// The command that switches the current page's kind, and the kind of a page with a linked program.
constexpr std::int32_t kSwitchPageKindCommand = 64;
constexpr std::int32_t kLinkedProgramPage = 2;
// The camera panel's choices, the camera page kind and the command of the camera's still picture.
constexpr std::int32_t kCameraPartChoice = 0, kCameraBackgroundChoice = 1, kCameraSettingsChoice = 2,
                       kCameraStillChoice = 5;
constexpr std::int32_t kCameraPage = 3;
constexpr std::int32_t kCameraStillCommand = 86;

}  // namespace

// The two tables give 8 command buttons and 11 toggles; help and cancel, made by hand, bring
// buttons_ to the 21 entries of QzDialogButtonCount. A new enumerator needs a widget here as well,
// because Refresh goes through the whole array without a null check. That is also why the first
// Refresh stands near the end.
TQzDialogF::TQzDialogF(TQzDialogHost& host, QWidget* owner) : QDialog(owner), host_(host) {
    setWindowTitle(QString::fromUtf8("ダイアログ"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    static const ButtonText commands[] = {
        {NewBtn, "新規追加",
         "新規・追加\n新しいボードや部品を作成して追加します。ﾌｧｲﾙを読み込んで追加することや新しいﾎﾞｰﾄﾞを作成"
         "する事も出来ます。\n\nﾃｷｽﾄ,ｻｳﾝﾄﾞ,ｶﾒﾗからの画像,記録部品,値を持つ部品等の作成も可能です。"},
        {OpenBtn, "開く",
         "フォルダを開く\n通常はﾏｲﾄﾞｷｭﾒﾝﾄ/Tallisk "
         "ﾌｫﾙﾀﾞが前面に開きます。ﾌｫﾙﾀﾞからﾌｧｲﾙをﾄﾞﾗｯｸﾞして部品の追加やﾌｫﾙﾀﾞに部品をﾄﾞﾗｯｸﾞして保存が出来ます。"
         "\n\nﾌｧｲﾙをﾀﾞﾌﾞﾙｸﾘｯｸして開くことも出来ます。ﾄﾞﾗｯｸﾞする場合、部品を選択状態にしてからその選択枠内にﾄﾞ"
         "ﾗｯｸﾞすることで部品の置き換えの選択を含んだﾀﾞｲｱﾛｸﾞを表示させることが出来ます。画像やｻｳﾝﾄﾞだけでなくﾘ"
         "ｯﾁﾃｷｽﾄやｼｮｰﾄｶｯﾄ等のﾌｧｲﾙも追加可能です。設定ﾌｧｲﾙでの起動時は、その場所が基準ﾌｫﾙﾀﾞになります。"},
        {SaveBtn, "上書保存",
         "上書き保存（保存）\n上書き保存します。画像ﾌｧｲﾙを開いている場合は画像ﾌｧｲﾙでの保存ﾀﾞｲｱﾛｸﾞが表示されま"
         "す。\n\n拡張子がJPEGでないﾌｧｲﾙを開いた場合や書込み禁止の場合は名前を付けて保存になります。"},
        {SaveAsBtn, "別名保存",
         "別名保存\n別名や別の種類(画像ﾌｧｲﾙ,単体実行等)"
         "で保存します。保存種類の選択が表示されます。\n\nJPEG部品ﾌｧｲﾙ、画像・動画（ｱﾆﾒGIF,AVI)"
         "、HTML形式、単体で実行可能な実行形式の保存が可能です。"},
        {SendBtn, "送受信",
         "送受信\nページやボードの内容を同じネットワークで動作中のボードやメールで送ります。\n\nメール送信は"
         "通常はMAPIかMailToで行いますが、宛て先にブラウザのアドレス等を指定することでブラウザメールを開きメ"
         "ール送信用ﾌｫﾙﾀﾞ内に一時作成されたﾌｧｲﾙを手動で添付して送ることも可能です。メール送信用ﾌｫﾙﾀﾞはソフト"
         "起動時にﾁｪｯｸされ24時間以上過ぎた添付ﾌｧｲﾙは自動的に削除されます。"},
        {ExitBtn, "終了", "終了\nTalliskを終了します。保存の問い合わせがあります。"},
        {PrintBtn, "印刷",
         "印刷\n現在の内容を印刷します。印刷内容を設定する印刷ダイアログが表示されます。\n\nﾍﾟｰｼﾞ範囲の指定や"
         "１枚に複数のﾍﾟｰｼﾞを印刷することが出来ます。"},
        {ConfigBtn, "設定",
         "設定\n設定を行います。サイズやメール宛先などが設定出来ます。\n\n設定は設定ﾌｧｲﾙとして保存や読込みが"
         "出来ます。保存した設定ﾌｧｲﾙをﾀﾞﾌﾞﾙｸﾘｯｸして任意の設定で起動することが出来ます。異なる画面サイズやメー"
         "ル宛先を持った設定ﾌｧｲﾙを複数保存することでそれぞれの設定で起動することが出来ます。ショートカット上"
         "にドラッグしての起動や動作中にドラッグして設定を読み込むことも可能です。"},
    };
    static const ButtonText toggles[] = {
        {PageBackQzBtn, "白板", "白板\n白い背景に切り換えます。"},
        {PageBackPCBtn, "透明",
         "透明\n透明背景に切り替えます。デスクトップが表示されます。次のﾍﾟｰｼﾞに移動時に取込が行われます。"},
        {PageBackCameraBtn, "カメラ",
         "カメラ\n接続中のWebカメラの画像を部品や背景として追加します。どのカメラを使うかは設定のカメラ設定で"
         "行います。"},
        {PageBackFileBtn, "ファイル",
         "ファイル\nファイルを開いて部品やページとして追加します。ファイルは外からドラッグして追加することも"
         "出来ます。"},
        {NormalWindowBtn, "通常",
         "通常\n通常表示に切り替えます。すでに通常表示の場合はｳｨﾝﾄﾞｳｻｲｽﾞを標準のｻｲｽﾞに戻します。\n\n"},
        {TopMostWindowBtn, "前面",
         "前面\nウィンドウを他のウィンドウの手前に表示します。ウィンドウを手前に表示してメモ書き等に使えます"
         "。"},
        {FullScreenBtn, "全画面", "全画面\n全画面表示に切り替えます。ｳｨﾝﾄﾞｳ枠は表示されません。"},
        {GridDispBtn, "ｸﾞﾘｯﾄﾞ",
         "ｸﾞﾘｯﾄﾞ (Shift+F1ｷｰ)\nｸﾞﾘｯﾄﾞ表示のON/OFFを切替ます。ｸﾞﾘｯﾄﾞの設定は設定ﾎﾞﾀﾝで行います。\n\n"},
        {SendToNetBtn, "共有", "共有\nﾈｯﾄﾜｰｸでの共有の開始や接続先の切換を行います。"},
        {HideOrShowToolBtn, "隠す", "道具を約１秒で隠します。マウスが道具位置に移動で表示します。"},
        {HintDispBtn, "ﾋﾝﾄ",
         "ﾋﾝﾄ "
         "(Ctrl+F1ｷｰ)"
         "\nﾎﾟｯﾌﾟｱｯﾌﾟﾋﾝﾄ表示を切り替えます。ﾏｳｽ位置の道具や部品のﾋﾝﾄが表示されます。ﾋﾝﾄｳｨﾝﾄﾞｳ表示中はﾎﾟｯﾌﾟｱｯﾌ"
         "ﾟﾋﾝﾄは表示されません。\n\nﾎﾟｯﾌﾟｱｯﾌﾟﾋﾝﾄ表示は空白行の手前までしか表示しませんが、ﾋﾝﾄｳｨﾝﾄﾞｳは全ての行"
         "を表示するため、より多くの行が表示されます。ﾋﾝﾄ表示の範囲や文字サイズは設定ﾀﾞｲｱﾛｸﾞで設定可能です"
         "。"},
    };
    auto* layout = new QVBoxLayout(this);
    auto* commandGrid = new QGridLayout;
    int at = 0;
    for (const ButtonText& b : commands) {
        auto* button = new QPushButton(QString::fromUtf8(b.Caption), this);
        button->setToolTip(QString::fromUtf8(b.Hint));
        buttons_[static_cast<std::size_t>(b.Id)] = button;
        // Two columns, filled row by row: the fifth button, at = 4, lands in row 2, column 0.
        commandGrid->addWidget(button, at / 2, at % 2);
        ++at;
    }
    layout->addLayout(commandGrid);
    // The drag ids 14 to 21 do not follow the enumerators, so the pairs are written out: OpenBtn
    // is 1 in the enum but 18 here.
    for (const auto& [which, id] :
         {std::pair{NewBtn, 14}, std::pair{SaveBtn, 15}, std::pair{SaveAsBtn, 16}, std::pair{ExitBtn, 17},
          std::pair{OpenBtn, 18}, std::pair{SendBtn, 19}, std::pair{PrintBtn, 20}, std::pair{ConfigBtn, 21}})
        MakeButtonDraggable(*Button(which), id);
    group_ = new QGroupBox(this);
    auto* groupGrid = new QGridLayout(group_);
    at = 0;
    for (const ButtonText& b : toggles) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.Caption));
        button->setToolTip(QString::fromUtf8(b.Hint));
        // Qt turns a checkable button over before it emits clicked, even when the button merely
        // starts something. The view leaves Down false for SendToNetBtn and HideOrShowToolBtn, so
        // the Refresh of the next showing releases them.
        button->setCheckable(true);
        buttons_[static_cast<std::size_t>(b.Id)] = button;
        // Four to a row: GridDispBtn is the eighth, at = 7, and lands in row 1, column 3.
        groupGrid->addWidget(button, at / 4, at % 4);
        ++at;
    }
    layout->addWidget(group_);
    auto* bottom = new QHBoxLayout;
    auto* help = new QPushButton(QString::fromUtf8("ﾍﾙﾌﾟ"), this);
    help->setToolTip(QString::fromUtf8("ﾍﾙﾌﾟ (F1ｷｰ)\nｵﾝﾗｲﾝﾍﾙﾌﾟを開きます。ヘルプはF1ｷｰでも開きます。\n\n"));
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    cancel->setToolTip(QString::fromUtf8("キャンセルボタン\nこのﾀﾞｲｱﾛｸﾞを閉じて戻ります。"));
    buttons_[HelpBtn] = help;
    buttons_[CancelBtn1] = cancel;
    bottom->addWidget(help);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // The handlers hang on clicked, which setChecked does not emit, so Refresh can set the toggles
    // without starting a command.
    connect(Button(NewBtn), &QAbstractButton::clicked, this, [this] { NewBtnClick(); });
    connect(Button(OpenBtn), &QAbstractButton::clicked, this, [this] { OpenBtnClick(); });
    connect(Button(SaveBtn), &QAbstractButton::clicked, this, [this] { SaveBtnClick(); });
    connect(Button(SaveAsBtn), &QAbstractButton::clicked, this, [this] { SaveAsBtnClick(); });
    connect(Button(ExitBtn), &QAbstractButton::clicked, this, [this] { ExitBtnClick(); });
    connect(Button(PrintBtn), &QAbstractButton::clicked, this, [this] { PrintBtnClick(); });
    connect(Button(ConfigBtn), &QAbstractButton::clicked, this, [this] { ConfigBtnClick(); });
    connect(Button(SendToNetBtn), &QAbstractButton::clicked, this, [this] { SendToNetBtnClick(); });
    connect(Button(SendBtn), &QAbstractButton::clicked, this, [this] { SendBtnClick(); });
    connect(Button(PageBackFileBtn), &QAbstractButton::clicked, this, [this] { PageBackFileBtnClick(); });
    // These six share one handler. Each lambda keeps its own copy of id, since the loop variable
    // is gone by the time of the click.
    for (const TQzDialogButton id :
         {PageBackQzBtn, PageBackPCBtn, PageBackCameraBtn, NormalWindowBtn, TopMostWindowBtn, FullScreenBtn})
        connect(Button(id), &QAbstractButton::clicked, this, [this, id] { WindowModeBtnClick(id); });
    connect(Button(GridDispBtn), &QAbstractButton::clicked, this, [this] { GridDispBtnClick(); });
    connect(Button(HintDispBtn), &QAbstractButton::clicked, this, [this] { HintDispBtnClick(); });
    connect(Button(HideOrShowToolBtn), &QAbstractButton::clicked, this, [this] { HideOrShowToolBtnClick(); });
    connect(help, &QAbstractButton::clicked, this, [this] { HelpBtnClick(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });

    // Only prepared here: showEvent starts the timer and hideEvent stops it.
    mouseCheck_ = new QTimer(this);
    mouseCheck_->setInterval(100);
    connect(mouseCheck_, &QTimer::timeout, this, [this] { MouseCheck(); });
    Refresh();
    ScaleQtFormToScreen(*this);
}

// The stored pointers own nothing: the buttons, the group and the timer sit below the dialog in
// Qt's object tree and are deleted with it.
TQzDialogF::~TQzDialogF() = default;

// Asks the host for fresh inputs at each call, because the dialog lives on between showings while
// the board changes.
void TQzDialogF::Refresh() {
    const TQzDialogView view = ComputeQzDialogView(host_.Inputs());
    group_->setTitle(QString::fromStdString(view.GroupCaption));
    for (std::int32_t id = 0; id < QzDialogButtonCount; ++id) {
        QAbstractButton* button = buttons_[static_cast<std::size_t>(id)];
        button->setEnabled(view.Enabled[static_cast<std::size_t>(id)]);
        if (button->isCheckable()) button->setChecked(view.Down[static_cast<std::size_t>(id)]);
    }
    Button(HideOrShowToolBtn)->setText(QString::fromStdString(view.HideToolCaption));
}

void TQzDialogF::keyPressEvent(QKeyEvent* event) {
    // The board's shortcuts for every window (F1, Shift+F1 for the grid, F2, F3) work here too.
    ForwardKeyToBoard(*event);
    QDialog::keyPressEvent(event);
}

void TQzDialogF::showEvent(QShowEvent* event) {
    // Nothing is pending until a button of this showing asks for it.
    if (QzExeDM) QzExeDM->PendingLayout = QzExeDM->PendingPageKind = -1;
    // The size is settled first because the placement is worked out from it: a dialog of 300 by
    // 400 passes 100 and 100 to PlaceDialogAt.
    adjustSize();
    TPlacedQDialog placed(*this);
    PlaceDialogAt(placed, placed.Width() / 3, placed.Height() / 4);
    Refresh();
    if (Button(SaveBtn)->isEnabled()) Button(SaveBtn)->setFocus();
    // Restarts the closer's 750 ms wait and forgets an earlier visit of the pointer, which has to
    // happen before the first tick. With ticks 100 ms apart, the one at 800 ms can note that the
    // pointer is inside, and the one at 900 ms is the earliest that can close the dialog.
    closer_.Shown(MsOfDay());
    mouseCheck_->start();
    QDialog::showEvent(event);
}

// Handlers hide the dialog and may then run a modal one; with the timer stopped, MouseCheck cannot
// reject in the middle of it.
void TQzDialogF::hideEvent(QHideEvent* event) {
    mouseCheck_->stop();
    QDialog::hideEvent(event);
}

// While the dialog is disabled the pointer test is skipped, so a pointer that wanders off then
// does not close it.
void TQzDialogF::MouseCheck() {
    if (isEnabled() && PointerClosesPanel(*this, closer_)) reject();
}

void TQzDialogF::NewBtnClick() {
    // The on-board tool buttons' road to this handler (the text command "New") is not here yet: the
    // button opens the dialog itself.  Hidden first, so that the new dialog comes to the front.
    hide();
    TQzNewF dialog(parentWidget());
    dialog.exec();
    // hide() alone does not report a dialog as finished, so the handlers that hide follow it with
    // reject().
    reject();
}

void TQzDialogF::OpenBtnClick() {
    hide();
    const std::vector<std::string> chosen = AskFilesToOpen("ファイルを開く");
    // An empty choice opens nothing, and without an open context the choice is dropped.
    if (TOpenContext* context = host_.OpenContext())
        for (const std::string& path : chosen) OpenFileAsBoard(*context, path);
    reject();
}

// Takes one of three routes: a running presentation is shown on this page too, a newly chosen
// presentation is linked, and other files are queued for import. A page that already shows the
// linked program skips the first route, so the user can pick another file there.
void TQzDialogF::PageBackFileBtnClick() {
    hide();
    TObj* root = QzExeDM ? QzExeDM->Board : nullptr;
    // A presentation already runs: this page shows it too, without asking for a file again.
    if (root && host_.Inputs().ApplicationLinked && root->GetPageKind(root->CurPage) != kLinkedProgramPage) {
        TBoardCommand command;
        command.Code = kSwitchPageKindCommand;
        command.Value = kLinkedProgramPage;
        BoardWindowServices().PostCommand(command);
        return reject();
    }
    const std::vector<std::string> chosen = AskFilesToOpen("ファイルを開く");
    // This test must come before chosen.front() below, which needs at least one entry.
    if (chosen.empty()) return reject();
    // A presentation becomes the linked program behind a new last page (not while the board is
    // shared: the other boards could not show it); every other file is brought onto the board.
    const bool sharing = (BoardNetServices().StatusWord() & 0xFF) != 0;
    // The first chosen file alone decides the route: when it is a presentation, the rest of the
    // selection is not used. For sharing only the low byte of the status word counts, so 0x0100
    // means not shared and 0x0101 means shared.
    if (root && !sharing && IsPresentationExt(FileExtension(chosen.front()))) {
        const std::int32_t last = root->PageCount() - 1;
        // Goes to the last page first, so that the new page comes after it. With 5 pages last is
        // 4; with no pages it is -1 and the step is skipped.
        if (last >= 0 && root->CurPage != last) root->ChangePagePos(nullptr, -1, last);
        TBoardCommand command;
        command.Code = kSwitchPageKindCommand;
        command.Value = kLinkedProgramPage;
        command.Text = chosen.front();
        // The command carries both the page kind and the file path in Text; the route for a
        // running presentation leaves Text empty because the program is already linked.
        BoardWindowServices().PostCommand(command);
    } else if (TOpenContext* context = host_.OpenContext()) {
        QueueDroppedFileList(*context, chosen);
    }
    reject();
}

void TQzDialogF::WindowModeBtnClick(TQzDialogButton button) {
    // The camera needs a choice from its panel before anything can be requested, so it has a
    // handler of its own.
    if (button == PageBackCameraBtn) {
        CameraBtnClick();
        return;
    }
    // Only recorded here: whoever showed the dialog hands the requests to the main window once the
    // dialog has gone.
    if (QzExeDM) {
        // Starts from what is already pending, because RequestWindowMode fills in only the fields
        // its button concerns. From -1 and -1, the full screen button gives layout 2 and leaves
        // the page kind at -1.
        TWindowRequest request{QzExeDM->PendingLayout, QzExeDM->PendingPageKind};
        RequestWindowMode(button, host_.Inputs().WindowLayout, request);
        QzExeDM->PendingLayout = request.Layout;
        QzExeDM->PendingPageKind = request.PageKind;
        // Done while the request is still waiting, so the current page is the one whose background
        // is about to change. The camera button makes the same call in CameraBtnClick.
        if (button == PageBackPCBtn) DropSnapshotForNewBackground();
    }
    hide();
    reject();
}

void TQzDialogF::GridDispBtnClick() {
    hide();
    if (QzExeDM) {
        // The button has turned over already: its state is the grid's new one.
        QzExeDM->GridOn = Button(GridDispBtn)->isChecked();
        QzExeDM->WriteExeConfig(nullptr);
        QzExeDM->UpdateGridState();
        // The new flags are added to those already set, so a redraw that is still due is not lost.
        if (TObj* board = QzExeDM->Board) TObj::SetDirtyFlags(*board, board->DirtyFlags | DirtyAll);
    }
    reject();
}

void TQzDialogF::HintDispBtnClick() {
    hide();
    // The engine does the switching, and the button's own state is not read; the next Refresh sets
    // it from the hint level.
    if (QzExeDM) QzExeDM->HintWinMItemClick();
    reject();
}

void TQzDialogF::HideOrShowToolBtnClick() {
    if (QzExeDM) {
        // Bit 0x100 of the bar's display word hides the buttons until the pointer comes to them.
        TQzExeDM& engine = *QzExeDM;
        // The old bit is passed as the new visibility, so this call has to come before the flip. A
        // word of 0x100 shows the buttons and becomes 0; a word of 0 hides them and becomes 0x100.
        engine.ShowToolButtons((engine.BarDisplay & 0x100) != 0, false);
        engine.BarDisplay ^= 0x100;
        // A low byte of 1 clears the whole word after the flip: 0x101 becomes 0x001 and then 0.
        if ((engine.BarDisplay & 0xFF) == 1) engine.BarDisplay = 0;
    }
    hide();
    reject();
}

// Does nothing without a board.
void TQzDialogF::DropSnapshotForNewBackground() {
    if (QzExeDM && QzExeDM->Board && !AddsPageOnBackgroundChange(*QzExeDM))
        RemovePageSnapshots(*QzExeDM->Board, -1, true);
}

void TQzDialogF::CameraBtnClick() {
    hide();
    TBoardMediaServices& cameras = BoardMediaServices();
    // Runs the shared panel to its end and acts on the answer. Any other value, such as that of a
    // panel closed without a choice, falls to the default and changes nothing.
    switch (SharedPanel2().Run(Panel2Camera)) {
        case kCameraPartChoice:
            cameras.AddCameraPart();
            break;
        case kCameraBackgroundChoice:
            // The page switch makes the camera part behind the page.
            if (QzExeDM) {
                DropSnapshotForNewBackground();
                // Waits on the engine like the requests of WindowModeBtnClick, and the layout is
                // left alone.
                QzExeDM->PendingPageKind = kCameraPage;
            }
            break;
        case kCameraSettingsChoice:
            cameras.EditCameraDefaults();
            break;
        case kCameraStillChoice:
            PostBoardCommand(kCameraStillCommand);
            break;
        default:
            break;
    }
    reject();
}

void TQzDialogF::SaveBtnClick() {
    hide();
    // Posted without a save type or a board, unlike SaveAsBtnClick, which passes both with the
    // same command.
    PostBoardCommand(CommandSave);
    reject();
}

void TQzDialogF::SaveAsBtnClick() {
    const TQzDialogInputs inputs = host_.Inputs();
    // For a standalone program the whole step is skipped and the dialog just closes.
    if (!inputs.StandaloneProgram) {
        hide();
        TQzExePanel2F& panel = SharedPanel2();
        // The panel is shared with other uses, so its inputs are set before each run.
        panel.DocumentPath = inputs.DocumentPath;
        panel.StandaloneProgram = inputs.StandaloneProgram;
        const std::int32_t type = panel.Run(Panel2SaveType);
        // The save type first and the board second: the save command then asks for a new name.
        const TOpenContext* context = host_.OpenContext();
        // The board travels as its address in the second argument. Nothing is posted when there is
        // no board or when the panel answers -1.
        if (TObj* board = context && context->Save ? context->Save->Board : nullptr; board && type != -1)
            host_.PostCommand(type, reinterpret_cast<std::intptr_t>(board), CommandSave);
    }
    reject();
}

void TQzDialogF::ConfigBtnClick() {
    hide();
    BoardSettingsDialog().ShowSettingsDialog();
    reject();
}

void TQzDialogF::ExitBtnClick() {
    const TQzDialogInputs inputs = host_.Inputs();
    // With auto-save deciding, no question is asked, and the main window does the closing once the
    // posted command runs.
    if (DecideExit(host_.AutoSaveMode(), !inputs.DocumentPath.empty()) == TExitStep::CloseUnderAutoSave) {
        PostBoardCommand(CommandCloseUnderAutoSave);
        reject();
        return;
    }
    PumpMessages();
    // Asked while the dialog is still on screen; it is hidden only after the answer.
    const std::int32_t choice = host_.AskSaveBeforeExit();
    hide();
    // Answer 1 saves and lets the save command end the run through SaveAndEndRun, 0 stops the run
    // without saving, and -1 only closes this dialog.
    if (choice == 1)
        host_.PostCommand(SaveAndEndRun, 0, CommandSave);
    else if (choice != -1 && SimMainF)
        SimMainF->RequestStop();
    reject();
}

void TQzDialogF::PrintBtnClick() {
    hide();
    PostBoardCommand(CommandPrint);
    reject();
}

void TQzDialogF::HelpBtnClick() {
    if (host_.Inputs().StandaloneProgram) {
        // A board running as a program of its own has no help; the dialog stays.
        ShowNoticeBox(
            windowTitle().toStdString() +
            "\r現在、単一ﾌｧｲﾙで動作可能な実行形式Exeﾌｧｲﾙとして動作中です。\r実行形式では、別名保存や設定、"
            "ﾍﾙﾌﾟ表示等の機能は使用出来ません。");
        return;
    }
    hide();
    PostBoardCommand(CommandHelp);
    reject();
}

void TQzDialogF::SendToNetBtnClick() {
    hide();
    // The sharing window is modal, so reject() is reached only after it has closed.
    host_.ShowSharingDialog();
    reject();
}

void TQzDialogF::SendBtnClick() {
    hide();
    host_.ShowSendDialog();
    reject();
}

}  // namespace tallisk
