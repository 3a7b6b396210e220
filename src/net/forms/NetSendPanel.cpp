// The sharing window's send panel "送受信" (pages to or from several listed machines, a request that
// they join this board) and its progress panel, which shows a running job step by step.
#include <QTimer>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "board/BoardWindow.h"
#include "common/MsgBox.h"
#include "net/NetJobs.h"
#include "net/forms/NetWindow.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"

namespace tallisk {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// QString's trimming removes Unicode spaces too, so a name made only of full-width blanks counts
// as empty in RefreshSendList.
std::string Trim(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// The send list: a press toggles the item under the mouse, and a drag gives the items it passes
// over the state of the first one.
class TSendListWidget final : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Gets the item and true on a press, the item and false on a drag, and null on release. It
    // must be set before the first mouse event, since calling an empty std::function throws.
    std::function<void(QListWidgetItem*, bool)> touched;

protected:
    // The base class is not called: its own handling would change the selection and the check box
    // as well, beside what `touched` does. A press on an empty place reports nothing, so no drag
    // begins there.
    void mousePressEvent(QMouseEvent* event) override {
        if (QListWidgetItem* item = itemAt(event->position().toPoint())) touched(item, true);
    }
    // A move has no button of its own that caused it; the buttons held down during it tell a drag
    // from plain hovering.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            if (QListWidgetItem* item = itemAt(event->position().toPoint())) touched(item, false);
    }
    void mouseReleaseEvent(QMouseEvent*) override { touched(nullptr, false); }
};

// The parent owns the button. A null hint leaves it without a tooltip.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

}  // namespace

// Creates the panel's widgets and wires them, but fills in no machines; RefreshSendList does that.
// The signals of the two option boxes are connected only after their initial states are set,
// because their handler ends in UpdateSendButtons, which needs buttons created further down.
void TNetWindowF::BuildSendPanel() {
    sendPanel_ = new QWidget(this);
    sendPanel_->setObjectName(QStringLiteral("SendToUDPPanel"));
    auto* layout = new QVBoxLayout(sendPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(
        QStringLiteral("同じネットﾜｰｸで動作中のボードへの送信等を行います。ドラッグで複数選択が出来ます。"),
        sendPanel_));
    auto* list = new TSendListWidget(sendPanel_);
    list->setObjectName(QStringLiteral("SendListView"));
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::TopToBottom);
    list->setMinimumSize(480, 200);
    // With A unchecked, B checked and C unchecked, a press on A checks A, and dragging on over B
    // and C leaves both checked, as they copy A's state. A itself is not touched again during the
    // drag, and dragLast_ keeps small moves inside one item from setting it repeatedly.
    list->touched = [this](QListWidgetItem* item, bool press) {
        if (!item) {
            dragStart_ = dragLast_ = nullptr;
            return;
        }
        if (press) {
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            dragStart_ = dragLast_ = item;
        } else if (dragStart_ && item != dragLast_ && item != dragStart_) {
            item->setCheckState(dragStart_->checkState());
            dragLast_ = item;
        }
    };
    sendList_ = list;
    // The check state leads and the selection highlight follows it. Selecting an item does not
    // emit itemChanged, so the handler does not call itself.
    connect(sendList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const bool checked = item->checkState() == Qt::Checked;
        if (item->isSelected() != checked) item->setSelected(checked);
        UpdateSendButtons();
    });
    layout->addWidget(sendList_);
    auto* boxes = new QHBoxLayout;
    dispHostNameCBox_ = new QCheckBox(QStringLiteral("ホスト名とIPアドレスを表示"), sendPanel_);
    dispHostNameCBox_->setObjectName(QStringLiteral("DispHostNameAndIPAddrCBox"));
    autoSetSendBtnCBox_ = new QCheckBox(QStringLiteral("返信用ボタンを追加する"), sendPanel_);
    autoSetSendBtnCBox_->setObjectName(QStringLiteral("AutoSetSendBtnCBox"));
    autoSetSendBtnCBox_->setChecked(true);
    // Delivering to many at once is not offered: its box, like its button, is kept hidden and off.
    auto* udpSendCBox = new QCheckBox(QStringLiteral("選択中の複数台に同時に配信"), sendPanel_);
    udpSendCBox->setObjectName(QStringLiteral("UDPSendCBox"));
    boxes->addWidget(dispHostNameCBox_);
    boxes->addWidget(udpSendCBox);
    boxes->addWidget(autoSetSendBtnCBox_);
    layout->addLayout(boxes);
    connect(dispHostNameCBox_, &QCheckBox::toggled, this, [this] { RefreshSendList(); });
    // This box changes no caption, but it decides whether the sending buttons work without a
    // target, and the refresh ends by updating them.
    connect(autoSetSendBtnCBox_, &QCheckBox::toggled, this, [this] { RefreshSendList(); });

    auto* selection = new QHBoxLayout;
    QPushButton* all = Button(sendPanel_, "SelectAllBtn", "全て選択", "全て選択します。");
    QPushButton* none = Button(sendPanel_, "DeselectAllBtn", "選択解除", "選択を解除します。");
    selection->addWidget(all);
    selection->addWidget(none);
    selection->addStretch();
    layout->addLayout(selection);
    connect(all, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { SelectAll(false); });

    auto* actions = new QHBoxLayout;
    send1PageToAllBtn_ = Button(sendPanel_, "Send1PageToAllBtn", "１ページ送信",
                                "選択中の相手へ表示中の１ページを送信します。");
    rplaseAllPageToAllBtn_ =
        Button(sendPanel_, "RplaseAllPageToAllBtn", "全ページ置換",
               "接続先の全ページを置換えます。相手側のページは全て削除されてから置き換わります。");
    recive1PageFromAllBtn_ = Button(sendPanel_, "Recive1PageFromAllBtn", "１ページ受信",
                                    "選択中の相手の表示中の１ページを受信します。");
    sendConnetReqBtn_ =
        Button(sendPanel_, "SendConnetReqBtn", "全ページ共有",
               "接続先の全ページを置き換えて共有を開始します。相手側のページは全て削除されてから"
               "置き換わります。");
    QPushButton* sendUdpAllPageBtn = Button(sendPanel_, "SendUDPAllPageBtn", "全ページ配信", nullptr);
    QPushButton* mail = Button(sendPanel_, "SendMailBtn", "メール送信", "メールを送信します。");
    QPushButton* close =
        Button(sendPanel_, "CancelBtn2", "閉じる", "閉じるボタン\nこのﾀﾞｲｱﾛｸﾞを閉じて戻ります。");
    for (QPushButton* b :
         {send1PageToAllBtn_, rplaseAllPageToAllBtn_, sendUdpAllPageBtn, recive1PageFromAllBtn_, sendConnetReqBtn_,
          mail})
        actions->addWidget(b);
    // Both must exist as widgets but take no input: disabled as well as hidden, and connected to
    // no handler.
    for (QWidget* off : std::initializer_list<QWidget*>{udpSendCBox, sendUdpAllPageBtn}) {
        off->setEnabled(false);
        off->hide();
    }
    actions->addStretch();
    actions->addWidget(close);
    layout->addLayout(actions);
    send1PageToAllBtn_->setDefault(true);
    connect(send1PageToAllBtn_, &QPushButton::clicked, this,
            [this] { SendToAllClick(TSendButton::OnePage); });
    connect(rplaseAllPageToAllBtn_, &QPushButton::clicked, this,
            [this] { SendToAllClick(TSendButton::ReplaceAll); });
    connect(recive1PageFromAllBtn_, &QPushButton::clicked, this,
            [this] { SendToAllClick(TSendButton::Receive); });
    connect(sendConnetReqBtn_, &QPushButton::clicked, this, [this] { SendToAllClick(TSendButton::Connect); });
    connect(mail, &QPushButton::clicked, this, [this] { SendMailBtnClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TNetWindowF::SendMailBtnClick() {
    if (!AskYesNo("ページをメールまたはアプリに送信してよろしいですか？\r")) return;
    // The main window makes the page's snapshot and sends once this window is gone (command 63).
    BoardWindowServices().PostCommand({63, nullptr, nullptr, 0, {}, false});
    reject();
}

// The bar keeps Qt's default range of 0 to 100, which is the scale of the percentages given to
// ShowJobProgress.
void TNetWindowF::BuildProgressPanel() {
    progressPanel_ = new QWidget(this);
    progressPanel_->setObjectName(QStringLiteral("ProgressPanel"));
    auto* layout = new QVBoxLayout(progressPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    progressLabel_ = new QLabel(progressPanel_);
    progressLabel_->setObjectName(QStringLiteral("ProgressLabel"));
    progressBar_ = new QProgressBar(progressPanel_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setToolTip(QStringLiteral("おおよその進行具合を示します。"));
    progressMemo_ = new QPlainTextEdit(progressPanel_);
    progressMemo_->setObjectName(QStringLiteral("ProgressMemo"));
    progressMemo_->setReadOnly(true);
    progressMemo_->setMinimumSize(480, 160);
    layout->addWidget(progressLabel_);
    layout->addWidget(progressBar_);
    layout->addWidget(progressMemo_);
    auto* buttons = new QHBoxLayout;
    progressCloseBtn_ = Button(progressPanel_, "ProgressCloseBtn", "閉じる", nullptr);
    progressQuitBtn_ = Button(progressPanel_, "ProgressQuitBtn", "中断", nullptr);
    buttons->addStretch();
    buttons->addWidget(progressCloseBtn_);
    buttons->addWidget(progressQuitBtn_);
    layout->addLayout(buttons);
    // Either closes the window; a running job goes on and reports again at its next step.
    for (QPushButton* b : {progressCloseBtn_, progressQuitBtn_})
        connect(b, &QPushButton::clicked, this, [this] {
            ShowPanel(connectionPanel_);
            reject();
        });
}

void TNetWindowF::ShowPanel(QWidget* panel) {
    // Shows one panel and hides the others. A panel that has not been built yet is null and is
    // passed over.
    for (QWidget* p : {connectionPanel_, sendPanel_, progressPanel_})
        if (p) p->setVisible(p == panel);
    // Enter presses the shown panel's own default button: the window holds one default at a time.
    if (panel == connectionPanel_) startBtn_->setDefault(true);
    if (panel == sendPanel_) send1PageToAllBtn_->setDefault(true);
    // The panels differ in size, so the window is fitted to the new one before its position is
    // checked against the screen.
    adjustSize();
    // The window keeps its centre and stays inside the screen's work area.
    if (isVisible())
        if (const QScreen* screen = this->screen()) {
            // On an area from 0 to 1919, a window 600 wide may start at 1319 at the most, so a
            // left edge of 1500 moves to 1319. For a window wider than the area the inner max
            // raises the upper bound to the left edge; std::clamp is undefined when its upper
            // bound lies below the lower one.
            const QRect area = screen->availableGeometry();
            QRect frame = geometry();
            frame.moveLeft(
                std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
            frame.moveTop(
                std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
            setGeometry(frame);
        }
}

void TNetWindowF::ShowSendPanel(bool show) {
    if (!show) return;
    setWindowTitle(QStringLiteral("送受信"));
    ShowPanel(sendPanel_);
    // Emptying the list first drops the marks of an earlier opening: the refresh creates its items
    // unchecked.
    sendList_->clear();
    RefreshSendList();
}

// Keeps the order of rows_. RefreshSendList shows row i in item i and SendToAllClick looks up the
// address of item i in the same way, so both have to go through this one filter.
std::vector<TNetRow> TNetWindowF::SendRows() const {
    std::vector<TNetRow> rows;
    for (const TNetRow& r : rows_)
        if (r.letter != 'H' && r.letter != 'C' && r.letter != 'L' && r.info.listed == 'S') rows.push_back(r);
    return rows;
}

void TNetWindowF::RefreshSendList() {
    rows_ = Net().Rows();
    const std::vector<TNetRow> rows = SendRows();
    // Setting texts and check states would emit itemChanged for the items one by one; with the
    // signals held back, the single UpdateSendButtons at the end is enough.
    const QSignalBlocker quiet(sendList_);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    while (sendList_->count() > static_cast<int>(rows.size()))
        delete sendList_->takeItem(sendList_->count() - 1);
    while (sendList_->count() < static_cast<int>(rows.size())) {
        // Constructing an item with the list as its parent also appends it, which is what brings
        // the loop to its end.
        auto* item = new QListWidgetItem(sendList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TNetServerInfo& r = rows[i].info;
        // With the box checked the caption is link name, host name and address:port, trimmed
        // because an empty link name would leave a leading blank. Otherwise it is the link name
        // alone, or failing that the host name, or failing that the address.
        std::string caption = Trim(r.linkName);
        if (dispHostNameCBox_->isChecked())
            caption =
                Trim(r.linkName + " " + r.hostName + " " + r.addressText + ":" + std::to_string(r.port));
        else if (caption.empty())
            caption = Trim(r.hostName).empty() ? r.addressText : Trim(r.hostName);
        QListWidgetItem* item = sendList_->item(static_cast<int>(i));
        if (item->text() != Q(caption)) item->setText(Q(caption));
    }
    UpdateSendButtons();
}

// With the reply box checked the sending buttons work even when no machine is marked, since
// SendToAllClick then just adds the reply button. Receiving needs a marked machine in either case.
void TNetWindowF::UpdateSendButtons() {
    int selected = 0;
    for (int i = 0; i < sendList_->count(); ++i) selected += sendList_->item(i)->checkState() == Qt::Checked;
    const bool some = selected > 0 || autoSetSendBtnCBox_->isChecked();
    send1PageToAllBtn_->setEnabled(some);
    rplaseAllPageToAllBtn_->setEnabled(some);
    sendConnetReqBtn_->setEnabled(some);
    recive1PageFromAllBtn_->setEnabled(selected > 0);
}

void TNetWindowF::SelectAll(bool select) {
    {
        // Blocked so that a long list does not recount its marks once per item. The itemChanged
        // handler is silent too, so the selection it would have matched is set here by hand.
        const QSignalBlocker quiet(sendList_);
        for (int i = 0; i < sendList_->count(); ++i) {
            sendList_->item(i)->setCheckState(select ? Qt::Checked : Qt::Unchecked);
            sendList_->item(i)->setSelected(select);
        }
    }
    UpdateSendButtons();
}

// Collects the marked machines, asks before anything is deleted at the other end, then switches to
// the progress panel and starts the job. Each early return leaves the send panel showing, so the
// user can correct the choice.
void TNetWindowF::SendToAllClick(TSendButton button) {
    const std::vector<TNetRow> rows = SendRows();
    std::vector<std::string> targets;
    // The second bound keeps the index inside `rows` should the list hold more items than there
    // are rows.
    for (int i = 0; i < sendList_->count() && i < static_cast<int>(rows.size()); ++i)
        if (sendList_->item(i)->checkState() == Qt::Checked)
            targets.push_back(rows[static_cast<std::size_t>(i)].info.addressText + ":" +
                              std::to_string(rows[static_cast<std::size_t>(i)].info.port));
    // A reply button belongs to what is sent; receiving adds none even with the box checked.
    const bool reply = autoSetSendBtnCBox_->isChecked() && button != TSendButton::Receive;
    // Without a target no job starts; at most the reply button is added, and the message says
    // which of the two happened.
    if (targets.empty()) {
        if (autoSetSendBtnCBox_->isChecked()) {
            ShowInfoBox("送信先が指定されていません。送信ボタンの追加のみ行います。");
            Net().AddReplyButton();
        } else {
            ShowInfoBox("送信先が指定されていません。");
        }
        return;
    }
    if (button == TSendButton::ReplaceAll &&
        !AskYesCancel("送信先のページを全て削除して置き換えてよろしいですか？\r"))
        return;
    if (button == TSendButton::Connect &&
        !AskYesCancel("接続先のページを全て削除して置き換えてよろしいですか？\r"))
        return;
    // Comes after the questions, so that a cancelled send adds no button.
    if (reply) Net().AddReplyButton();
    // OnePage and ReplaceAll both start JobSendMany and differ only in the two flags passed to
    // StartManyJob: OnePage gives true and false, ReplaceAll false and true. Receive gives true
    // and false, Connect false for both.
    const std::int32_t first = button == TSendButton::Connect   ? TSendMessageData::JobConnectRequest
                               : button == TSendButton::Receive ? TSendMessageData::JobReceiveMany
                                                                : TSendMessageData::JobSendMany;
    progressMemo_->clear();
    // While the job runs only the quit button is enabled; JobEnded swaps the two.
    progressCloseBtn_->setEnabled(false);
    progressQuitBtn_->setEnabled(true);
    ShowJobProgress("送信 経過時間 0秒", "送信開始", 0);
    Net().StartManyJob(first, std::move(targets),
                       button == TSendButton::OnePage || button == TSendButton::Receive,
                       button == TSendButton::ReplaceAll);
}

// Runs the window modally: exec returns only when it closes, so discovery and the timer run just
// as long as the send window is open. The connection panel is put back at the end, whichever panel
// was showing.
void TNetWindowF::ShowSendDialog() {
    EnsureWidgets();
    automatic_ = false;
    openedAt_ = platform::MonotonicMs();
    ShowSendPanel(true);
    Net().StartDiscovery();
    RefreshSendList();
    timer_->start();
    exec();
    timer_->stop();
    Net().StopDiscovery();
    ShowPanel(connectionPanel_);
}

void TNetWindowF::ShowSendProgress() {
    EnsureWidgets();
    replying_ = true;
    progressCloseBtn_->setEnabled(false);
    progressQuitBtn_->setEnabled(true);
    if (!Net().JobCount()) return;
    timer_->start();
    // Returns when the user closes the window, or when JobEnded accepts it after a successful
    // reply.
    exec();
    timer_->stop();
    replying_ = false;
    ShowPanel(connectionPanel_);
}

// Can be called at each step of a job: an empty text or a negative percentage leaves the shown
// value as it is, and values equal to the shown ones are not set again. The caption has no such
// exception and replaces the title even when empty.
void TNetWindowF::ShowJobProgress(const std::string& caption, const std::string& text, std::int32_t percent) {
    EnsureWidgets();
    // The log is cleared only on the way to showing the panel; while it is visible, the lines
    // added by AppendJobLog stay.
    if (!progressPanel_->isVisible()) {
        progressMemo_->clear();
        ShowPanel(progressPanel_);
    }
    if (windowTitle() != Q(caption)) setWindowTitle(Q(caption));
    if (!text.empty() && progressLabel_->text() != Q(text)) progressLabel_->setText(Q(text));
    if (percent >= 0 && progressBar_->value() != percent) progressBar_->setValue(percent);
}

void TNetWindowF::AppendJobLog(const std::string& line) {
    EnsureWidgets();
    progressMemo_->appendPlainText(Q(line));
}

// Called with closeWhenDone false, or for a job started from the send panel, it leaves the window
// open, so that the log can be read and closed by hand.
void TNetWindowF::JobEnded(bool closeWhenDone) {
    EnsureWidgets();
    progressCloseBtn_->setEnabled(true);
    progressQuitBtn_->setEnabled(false);
    // A reply button's send closes the window by itself when every machine got the page.
    if (replying_ && closeWhenDone && isVisible()) {
        // The panel is switched before accept, which ends the exec in ShowSendProgress.
        ShowPanel(connectionPanel_);
        accept();
    }
}

// Without a board the window merely closes. Otherwise it is hidden before the command goes out, so
// it is off the screen while the command is handled.
void TNetWindowF::SendPageNoBtnClick() {
    TObj* board = Net().Board();
    hide();
    if (board) {
        char text[32];
        // Six significant digits without trailing zeros: 3.0 becomes "3" and 2.5 stays "2.5". Even
        // the longest result, with sign and exponent, fits the 32 characters.
        std::snprintf(text, sizeof text, "%.6g", board->PagePos);
        ChangeHub().NotifyTextCommand(*board, 64, text, nullptr, -1, {});
    }
    accept();
}

}  // namespace tallisk
