/*
 * Runs the modal dialog that starts, joins, renames and stops a shared board session and sends or
 * fetches single pages. The networking itself lies in the engine behind Net(); this code copies
 * the engine's rows into rows_, draws them in the grid and derives the state of the buttons from
 * the selected row. ShowSharingDialog builds the widgets on first use, starts discovery and a 100
 * ms timer, and blocks until the dialog closes. Each timer tick runs the countdown, one discovery
 * step and a grid refresh. The button handlers copy the selected row, hide the window, call the
 * engine and then close the dialog.
 */
#include "net/forms/NetWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>

#include "board/BoardSettings.h"
#include "common/forms/ToolWindows.h"
#include "net/NetJobs.h"
#include "net/NetStartup.h"
#include "platform/Clock.h"

namespace tallisk {

// Set by the constructor and cleared by the destructor, the latter only when it still points to
// the window being destroyed.
TNetWindowF* NetWindow = nullptr;

namespace {

constexpr int kGridWidth = 637;
// The countdown caption in Countdown counts from a literal 10, so a change here has to be made
// there too.
constexpr std::int64_t kAutoStartMs = 10000;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

// No widget is made here, so the pointers to them stay null until EnsureWidgets has run. The
// installation must exist before the first Net() call in the body, since Net() goes through it.
TNetWindowF::TNetWindowF(TBoardSettings& settings)
    : settings_(settings), installation_(std::make_unique<TNetInstallation>(*this, settings)) {
    setWindowTitle(QStringLiteral("ネットワーク接続"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setObjectName(QStringLiteral("NetF"));
    // Discovery asks the local segment unless the administrator names another address.
    if (const char* address = std::getenv("TALLISK_DISCOVERY_ADDRESS")) Net().SetDiscoveryAddress(address);
    NetWindow = this;
}

TNetWindowF::~TNetWindowF() {
    if (NetWindow == this) NetWindow = nullptr;
}

// The widgets come with the window's first showing or first job report: most runs never share, and
// the program's start does not wait for them.
void TNetWindowF::EnsureWidgets() {
    // connectionPanel_ doubles as the mark that the widgets exist, so repeated calls cost nothing
    // and never build a second set.
    if (connectionPanel_) return;
    auto* outer = new QVBoxLayout(this);
    // The window keeps to the size its layout asks for, so it grows or shrinks with the panels
    // that are visible and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connectionPanel_ = new QWidget(this);
    connectionPanel_->setObjectName(QStringLiteral("LinkSelectPanel"));
    outer->addWidget(connectionPanel_);
    auto* layout = new QGridLayout(connectionPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* message =
        new QLabel(QStringLiteral("接続開始時はボードの内容を全て消して相手の内容を共有します。"), this);
    layout->addWidget(message, 0, 0, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("接続名"), this), 1, 0);
    linkNameEdit_ = new QLineEdit(this);
    linkNameEdit_->setObjectName(QStringLiteral("LinkNameEdit"));
    layout->addWidget(linkNameEdit_, 1, 1);
    startBtn_ = new QPushButton(QStringLiteral("共有開始"), this);
    startBtn_->setObjectName(QStringLiteral("StartBtn"));
    startBtn_->setToolTip(QStringLiteral("共有の開始か選択中の相手への接続を開始します。"));
    startBtn_->setDefault(true);
    layout->addWidget(startBtn_, 1, 2);
    stopBtn_ = new QPushButton(QStringLiteral("接続停止"), this);
    stopBtn_->setObjectName(QStringLiteral("StopBtn"));
    stopBtn_->setToolTip(QStringLiteral("共有の終了か選択中の相手への接続を終了します。"));
    layout->addWidget(stopBtn_, 1, 3);
    dispLinkNameCBox_ = new QCheckBox(QStringLiteral("接続名を一覧に表示"), this);
    dispLinkNameCBox_->setChecked(true);
    layout->addWidget(dispLinkNameCBox_, 2, 1);
    // The code a joining board must type; the teacher may type another before starting.
    codeLabel_ = new QLabel(QStringLiteral("接続コード"), this);
    layout->addWidget(codeLabel_, 3, 0);
    codeEdit_ = new QLineEdit(this);
    codeEdit_->setObjectName(QStringLiteral("JoinCodeEdit"));
    layout->addWidget(codeEdit_, 3, 1);
    layout->addWidget(
        new QLabel(QStringLiteral(" 同じIPグループ(同じアクセスポイント)"
                                  "でファイアウォールに許可されているアプリケーションを検索します。"),
                   this),
        4, 0, 1, 4);
    grid_ = new QTableWidget(1, 4, this);
    grid_->setObjectName(QStringLiteral("ServerInfoGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("状態"), QStringLiteral("接続名"),
                                      QStringLiteral("ホスト名"), QStringLiteral("IPアドレス")});
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The widths are shares of 40, which is also their sum. With kGridWidth 637 the integer
    // division gives 637 * 4 / 40 = 63 for the state column and 637 * 12 / 40 = 191 for each of
    // the others, 636 in all.
    const int widths[4] = {4, 12, 12, 12};
    for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, kGridWidth * widths[c] / 40);
    grid_->setMinimumSize(kGridWidth + 4, 160);
    layout->addWidget(grid_, 5, 0, 1, 4);
    send1PageBtn_ = new QPushButton(QStringLiteral("１ページ送信"), this);
    send1PageBtn_->setToolTip(QStringLiteral("選択中の相手へ表示中の１ページを送信します。"));
    recive1PageBtn_ = new QPushButton(QStringLiteral("１ページ受信"), this);
    recive1PageBtn_->setToolTip(QStringLiteral("選択中の相手の表示中の１ページを受信します。"));
    // This button and sendBtn stay local because RefreshServerGrid never switches them; the window
    // owns them as their parent.
    auto* cancel = new QPushButton(QStringLiteral("閉じる"), this);
    cancel->setToolTip(QStringLiteral("キャンセルボタン\nこのﾀﾞｲｱﾛｸﾞを閉じて戻ります。"));
    sendPageNoBtn_ = new QPushButton(QStringLiteral("強く送信"), this);
    sendPageNoBtn_->setObjectName(QStringLiteral("SendPageNoBtn"));
    sendPageNoBtn_->setToolTip(QStringLiteral(
        "強く送信\nﾍﾟｰｼﾞ番号を送信します。ﾍﾟｰｼﾞ固定中（赤や青のﾍﾟｰｼﾞ番号）の場合には固定を解除してから"
        "ﾍﾟｰｼﾞ番号を変更します。接続先がない場合は無効です。"));
    auto* sendBtn = new QPushButton(QStringLiteral("送る"), this);
    sendBtn->setObjectName(QStringLiteral("SendBtn"));
    sendBtn->setToolTip(
        QStringLiteral("複数台への送受信やメール送信を行います。ﾀﾞｲｱﾛｸﾞの送るボタンと同じです。"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {send1PageBtn_, recive1PageBtn_, sendPageNoBtn_, sendBtn}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 6, 0, 1, 4);

    // From the link name the code comes next, then the start button (the default on Enter).
    setTabOrder(linkNameEdit_, codeEdit_);
    setTabOrder(codeEdit_, startBtn_);
    connect(startBtn_, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(stopBtn_, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sendPageNoBtn_, &QPushButton::clicked, this, [this] { SendPageNoBtnClick(); });
    connect(sendBtn, &QPushButton::clicked, this, [this] { ShowSendPanel(true); });
    connect(send1PageBtn_, &QPushButton::clicked, this, [this] { PageJobClick(false); });
    connect(recive1PageBtn_, &QPushButton::clicked, this, [this] { PageJobClick(true); });
    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] { ServerInfoGridClick(); });
    // textEdited comes only from the user's typing, not from setText. The texts filled in by
    // ShowSharingDialog and ServerInfoGridClick therefore leave an automatic countdown running,
    // while a typed character ends it.
    connect(linkNameEdit_, &QLineEdit::textEdited, this, [this] {
        automatic_ = false;
        RefreshServerGrid(true);
    });
    connect(codeEdit_, &QLineEdit::editingFinished, this, [this] { JoinCodeEdited(); });
    linkNameEdit_->installEventFilter(this);
    // sendPanel_ and progressPanel_ are null until their builders have run, so both calls must
    // come before the layout takes the panels.
    BuildSendPanel();
    BuildProgressPanel();
    outer->addWidget(sendPanel_);
    outer->addWidget(progressPanel_);
    ShowPanel(connectionPanel_);
    timer_ = new QTimer(this);
    // The timer is only prepared here. ShowSharingDialog starts it and stops it again, so nothing
    // ticks while the window is merely built.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { Countdown(); });
}

TNetF& TNetWindowF::Net() { return installation_->Engine(); }

void TNetWindowF::showEvent(QShowEvent* event) {
    // The window opens at the pointer, as every dialog of the board does, until the user moves it.
    if (!placed_) {
        TPlacedWidget placed(*this);
        PlaceDialog(placed);
        placed_ = true;
    }
    QDialog::showEvent(event);
}

void TNetWindowF::InstallInto(platform::ServiceInstallations& services) {
    installation_->InstallInto(services);
}

// The order matters: the refresh fills rows_ and the grid before a row is selected, and discovery
// and the timer run only around exec(), which returns when the dialog is hidden or closed. The
// start time is taken before the timer starts, as Countdown measures from it.
void TNetWindowF::ShowSharingDialog(bool automatic) {
    EnsureWidgets();
    automatic_ = automatic;
    openedAt_ = platform::MonotonicMs();
    ShowPanel(connectionPanel_);
    setWindowTitle(QStringLiteral("ネットワーク接続"));
    linkNameEdit_->setText(Q(Net().IsActive() ? Net().OwnRecord().linkName : settings_.LinkName));
    dispLinkNameCBox_->setChecked(settings_.NetShowInList);
    // A join code that is already set is kept, so opening the window again does not change it.
    if (Net().JoinCode().empty()) Net().SetJoinCode({});
    RefreshServerGrid(true);
    // A changed selection runs ServerInfoGridClick, which for row 1 replaces the link name just
    // filled in with that of the selected machine.
    grid_->selectRow(Net().IsClientConnected() ? 1 : 0);
    // Entering the link name stops the countdown: an automatic start keeps the focus on its button.
    if (automatic)
        startBtn_->setFocus();
    else
        linkNameEdit_->setFocus();
    Net().StartDiscovery();
    timer_->start();
    exec();
    timer_->stop();
    Net().StopDiscovery();
}

// Gives an index into rows_, falling back to row 0 when nothing is selected (-1) or the row has
// gone: current row 3 with two rows left gives 0. Callers index rows_ with it directly, so rows_
// must not be empty.
std::int32_t TNetWindowF::SelectedRow() const {
    const int row = grid_->currentRow();
    return row >= 0 && row < static_cast<int>(rows_.size()) ? row : 0;
}

// Takes a fresh copy of the engine's rows, writes them into the grid, then sets the buttons and
// the code field from the selected row. References into rows_ do not survive this call.
void TNetWindowF::RefreshServerGrid(bool force) {
    rows_ = Net().Rows();
    // Twice the timeout, in milliseconds: a timeout of 5 seconds gives 10000.
    const std::int64_t limit = std::int64_t{Net().TimeoutSeconds()} * 2000;
    // Taking away the selected row changes the selection, whose handler refreshes the grid again
    // in the middle of this one; the buttons below follow the selection all the same.
    const QSignalBlocker quiet(grid_);
    if (force || grid_->rowCount() != static_cast<int>(rows_.size()))
        grid_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TNetRow& r = rows_[i];
        // Row 0 shows its link name in any case; another machine that is not listed shows question
        // marks instead.
        std::string state, name = i == 0 || r.info.listed == 'S' ? r.info.linkName : "????";
        const std::string silent = std::to_string(r.silentMs / 1000) + "秒通信がありません";
        switch (r.letter) {
            case 'H':
                state = Net().IsServing() ? "共有中" : "停止中";
                break;
            case 'C':
            case 'L':
                // A lost connection is tested before silence, so it is shown as cut off however
                // short the silence is. With a limit of 10000, a row silent for 12900 ms becomes
                // unknown and its name gives way to "12秒通信がありません"; at exactly 10000 it still
                // counts as connected.
                if (r.letter == 'L' && !Net().IsClientConnected()) {
                    state = "切断中";
                    name = silent;
                } else if (r.silentMs > limit) {
                    state = "不明";
                    name = silent;
                } else {
                    state = "接続中";
                }
                break;
            case 'S':
                break;
            default:
                state = "????";
        }
        std::string address = r.info.addressText;
        // Port 0 means no port is shown, only the address.
        if (r.info.port != 0) address += ":" + std::to_string(r.info.port);
        const std::string cells[4] = {state, name, r.info.hostName, address};
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem* item = grid_->item(static_cast<int>(i), c);
            // Cells are created once and then reused; the table owns them. Writing only changed
            // texts spares needless updates at ten refreshes a second.
            if (!item) grid_->setItem(static_cast<int>(i), c, item = new QTableWidgetItem);
            if (item->text() != Q(cells[c])) item->setText(Q(cells[c]));
        }
    }
    // The selection is read again here because the row count may just have changed; a vanished row
    // leaves row 0 as the selected one.
    const TNetRow& selected = rows_[static_cast<std::size_t>(SelectedRow())];
    const bool serving = Net().IsServing();
    const bool client = Net().IsClientConnected();
    const std::string typed = Trimmed(linkNameEdit_->text());
    // Each button is set once: a button disabled for a moment in the middle of a press (the grid
    // refreshes ten times a second) loses the press.
    const bool named = selected.letter == 'S' && typed == Trimmed(Q(selected.info.linkName));
    send1PageBtn_->setEnabled(named);
    recive1PageBtn_->setEnabled(named);
    // A forced page number needs someone to receive it: the server this board joined, or at least
    // one peer when serving.
    sendPageNoBtn_->setEnabled(client || (serving && Net().PeerCount() > 0));
    if (selected.letter == 'H') {
        stopBtn_->setText(QStringLiteral("共有終了"));
        stopBtn_->setEnabled(serving || client);
        // These captions follow the order of the branches in StartBtnClick: a colon in the text
        // wins over serving, and serving over a fresh start. Change both together, or the button
        // will announce something other than what it does.
        startBtn_->setText(typed.find(':') != std::string::npos ? QStringLiteral("接続開始")
                           : serving                            ? QStringLiteral("接続名変更")
                                                                : QStringLiteral("共有開始"));
        startBtn_->setEnabled(true);
        dispLinkNameCBox_->setEnabled(true);
    } else if (selected.letter == 'S') {
        // A machine found on the network: joined when the typed link name is its own.
        startBtn_->setText(client ? QStringLiteral("接続先変更") : QStringLiteral("接続開始"));
        startBtn_->setEnabled(named);
        stopBtn_->setText(QStringLiteral("接続終了"));
        stopBtn_->setEnabled(client);
        dispLinkNameCBox_->setChecked(selected.info.listed == 'S');
        dispLinkNameCBox_->setEnabled(false);
    } else {
        startBtn_->setText(QStringLiteral("接続開始"));
        startBtn_->setEnabled(false);
        stopBtn_->setText(QStringLiteral("接続終了"));
        // Matches StopBtnClick, which drops the single client for 'C' and closes the connections
        // for 'L'.
        stopBtn_->setEnabled((selected.letter == 'C' && serving) || selected.letter == 'L');
        dispLinkNameCBox_->setChecked(selected.info.listed == 'S');
        dispLinkNameCBox_->setEnabled(false);
    }
    // The code this server asks of joining boards; a board password is never shown.
    const bool password = Net().BoardPasswordIsCode();
    // While the user is in the field its text is left alone, as a refresh every 100 ms would wipe
    // out a half-typed code.
    codeEdit_->setEnabled(!password && !client);
    if (password)
        codeEdit_->setText(QStringLiteral("(ボードのパスワード)"));
    else if (!codeEdit_->hasFocus())
        codeEdit_->setText(Q(Net().JoinCode()));
}

// Selecting another machine copies its link name into the edit, which is what enables the start
// button. An unlisted machine empties the edit instead, so its name has to be typed by hand. Row 0
// leaves the typed text as it is.
void TNetWindowF::ServerInfoGridClick() {
    const int row = grid_->currentRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const std::string name = rows_[static_cast<std::size_t>(row)].info.linkName;
    if (row != 0)
        linkNameEdit_->setText(Q(rows_[static_cast<std::size_t>(row)].info.listed == 'S' ? name : ""));
    RefreshServerGrid(false);
}

void TNetWindowF::JoinCodeEdited() {
    const std::string code = Trimmed(codeEdit_->text());
    // With a board password in use the field holds only a placeholder text, which must not become
    // the code. An unchanged code is not set again.
    if (!Net().BoardPasswordIsCode() && code != Net().JoinCode()) Net().SetJoinCode(code);
}

void TNetWindowF::StartBtnClick() {
    // A click cannot arrive on a disabled button, but Countdown also calls this when its time is
    // up; the window then just closes without starting anything.
    if (!startBtn_->isEnabled()) {
        reject();
        return;
    }
    // The timer goes on ticking while AskJoinCode waits for input. If this stayed set, Countdown
    // would call this method again during the question.
    automatic_ = false;
    // A copy, so that a refresh of rows_ while the code is being asked for cannot alter the chosen
    // machine.
    const TNetRow selected = rows_[static_cast<std::size_t>(SelectedRow())];
    // With the window hidden, AskJoinCode opens its question without a parent.
    hide();
    if (selected.letter == 'H') {
        const std::string text = Trimmed(linkNameEdit_->text());
        // The text is saved even when it is a direct address, so the next showing offers it again
        // if sharing is not active.
        settings_.LinkName = text.substr(0, 64);
        settings_.NetShowInList = dispLinkNameCBox_->isChecked();
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos) {
            // A direct connection to an address and port.
            TNetServerInfo target = Net().OwnRecord();
            // The target starts as a copy of this machine's own record, and only address and port
            // are replaced. The first colon divides the text: "host:5000" gives the address "host"
            // and the port 5000.
            target.addressText = text.substr(0, std::min<std::size_t>(colon, 255));
            target.port = std::atoi(text.c_str() + colon + 1);
            if (const std::optional<std::string> code = AskJoinCode(text.substr(0, 1024)))
                Net().JoinServer(target, *code);
        } else if (Net().IsServing()) {
            // Renaming while serving changes the record in place; StartServing is not called
            // again.
            Net().OwnRecord().linkName = settings_.LinkName;
            Net().OwnRecord().listed = settings_.NetShowInList ? 'S' : 'H';
        } else {
            // The code field may hold text that has not been handed over yet, so it is passed to
            // the engine before serving starts.
            JoinCodeEdited();
            Net().StartServing();
        }
    } else if (selected.letter == 'S') {
        // This text only names the machine in the question; the join itself uses the selected
        // record.
        const std::string target = selected.info.addressText + ":" + std::to_string(selected.info.port);
        if (const std::optional<std::string> code = AskJoinCode(target))
            Net().JoinServer(selected.info, *code);
    }
    // Reached after a cancelled question too: nothing is joined then, yet the dialog still closes
    // as accepted.
    accept();
}

// Queues a job for one page with the selected machine and closes the window. For any row other
// than 'S' no job is added.
void TNetWindowF::PageJobClick(bool receive) {
    const TNetRow selected = rows_[static_cast<std::size_t>(SelectedRow())];
    hide();
    if (selected.letter == 'S')
        Net().AddJob(selected.info.addressText, selected.info.port,
                     receive ? TSendMessageData::JobReceivePage : TSendMessageData::JobSendPage);
    accept();
}

// For 'H' and 'L' the connections are closed as a whole; for 'C' only the selected client is
// dropped, found by its address and host name.
void TNetWindowF::StopBtnClick() {
    const TNetRow selected = rows_[static_cast<std::size_t>(SelectedRow())];
    hide();
    if (selected.letter == 'H' || selected.letter == 'L')
        Net().CloseConnections();
    else if (selected.letter == 'C')
        Net().DropClient(selected.info.addressText, selected.info.hostName);
    accept();
}

std::optional<std::string> TNetWindowF::AskJoinCode(const std::string& server) {
    bool ok = false;
    const QString code = QInputDialog::getText(isVisible() ? this : nullptr, QStringLiteral("接続コード"),
                                               Q(server + " の接続コードを入力して下さい。"),
                                               QLineEdit::Password, QString(), &ok);
    // No value means the user cancelled, whereas confirming an empty field returns an empty
    // string. Callers join only when there is a value.
    if (!ok) return std::nullopt;
    return code.trimmed().toStdString();
}

bool TNetWindowF::eventFilter(QObject* watched, QEvent* event) {
    // Entering and leaving the link name, not the window losing the focus, changes the caption.
    if (watched == linkNameEdit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
        if (event->type() == QEvent::FocusIn) {
            // This also keeps Countdown from writing its own caption over the one set next.
            automatic_ = false;
            setWindowTitle(QStringLiteral("ネットワーク接続 接続名にIPアドレス:ポート番号を指定して直接接続も可能です。"));
        } else {
            setWindowTitle(
                QStringLiteral("ネットワーク接続 同じアクセスポイント(同じIPグループ)に接続中のボードの共有が出来ます。"));
        }
    }
    // The filter only watches: the event goes on to the edit, which needs it for its own focus
    // handling.
    return QDialog::eventFilter(watched, event);
}

void TNetWindowF::SharingChanged() {
    // A notice may come before the widgets exist. Nothing is lost by skipping it while hidden,
    // since ShowSharingDialog refreshes the grid when it opens.
    if (isVisible()) RefreshServerGrid(false);
}

void TNetWindowF::Countdown() {
    if (automatic_) {
        const std::int64_t passed = platform::MonotonicMs() - openedAt_;
        // After 3200 ms the division gives 3, so the caption says 7 seconds; it reaches 0 at 10000
        // ms, the tick that starts or closes.
        setWindowTitle(Q("ネットワーク接続開始 (約 " + std::to_string(10 - passed / 1000) +
                         " 秒後に自動で開始または閉じます)"));
        if (passed >= kAutoStartMs) {
            StartBtnClick();
            return;
        }
    }
    // Discovery advances only by these steps while the dialog runs. The grid is refreshed even
    // when nothing was found, because the silence times go on growing; the send list is rebuilt
    // only after a find.
    const bool found = Net().DiscoveryStep();
    if (connectionPanel_->isVisible()) RefreshServerGrid(found);
    if (found && sendPanel_->isVisible()) RefreshSendList();
}

}  // namespace tallisk
