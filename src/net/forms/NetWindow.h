#pragma once
// The sharing window "ネットワーク接続": the machines of the sharing in a grid (this machine, the
// clients of this server, the server this board joined), the link name or a direct address, the
// join code, and the buttons that start and stop serving or joining.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "net/Net.h"
#include "platform/ServiceSlot.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;

namespace tallisk {

class TNetInstallation;

class TNetWindowF final : public QDialog, public TNetHost {
public:
    explicit TNetWindowF(TBoardSettings& settings);
    ~TNetWindowF() override;

    TNetF& Net();
    void InstallInto(platform::ServiceInstallations& services);

    // The command dialog's "共有": shown modally; `automatic` counts down and starts by itself.
    void ShowSharingDialog(bool automatic);

    // --- TNetHost ---
    std::optional<std::string> AskJoinCode(const std::string& server) override;
    void SharingChanged() override;
    void ShowJobProgress(const std::string& caption, const std::string& text, std::int32_t percent) override;
    void AppendJobLog(const std::string& line) override;
    void JobEnded(bool closeWhenDone) override;
    // The command dialog's "送受信": the send panel, shown modally.
    void ShowSendDialog() override;
    void ShowSendProgress() override;

    // The handlers, as the buttons call them.
    void RefreshServerGrid(bool force);
    void StartBtnClick();
    void StopBtnClick();
    // "１ページ送信" and "１ページ受信" for the selected machine.
    void PageJobClick(bool receive);
    void ServerInfoGridClick();
    // "強く送信": the shown page number goes to the other machines as a forced page change.
    void SendPageNoBtnClick();

    // --- the send panel and the progress panel (NetSendPanel.cpp) ---
    enum class TSendButton { OnePage, ReplaceAll, Receive, Connect };
    void ShowSendPanel(bool show);
    void RefreshSendList();
    void UpdateSendButtons();
    void SendToAllClick(TSendButton button);
    void SelectAll(bool select);
    // "メール送信": after a question, the main window mails the page (its command 63).
    void SendMailBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void EnsureWidgets();
    void BuildSendPanel();
    void BuildProgressPanel();
    void ShowPanel(QWidget* panel);
    // The machines the send panel lists: found by discovery and willing to be listed.
    std::vector<TNetRow> SendRows() const;
    std::int32_t SelectedRow() const;
    void JoinCodeEdited();
    void Countdown();

    TBoardSettings& settings_;
    std::unique_ptr<TNetInstallation> installation_;
    std::vector<TNetRow> rows_;
    QLineEdit* linkNameEdit_ = nullptr;
    QCheckBox* dispLinkNameCBox_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* startBtn_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QPushButton* send1PageBtn_ = nullptr;
    QPushButton* recive1PageBtn_ = nullptr;
    QLabel* codeLabel_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QPushButton* sendPageNoBtn_ = nullptr;
    QTimer* timer_ = nullptr;
    bool automatic_ = false;
    bool placed_ = false;  // placed at the pointer when first shown; where the user moves it, it stays
    std::int64_t openedAt_ = 0;

    QWidget* connectionPanel_ = nullptr;
    QWidget* sendPanel_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QListWidget* sendList_ = nullptr;
    QCheckBox* dispHostNameCBox_ = nullptr;
    QCheckBox* autoSetSendBtnCBox_ = nullptr;
    QPushButton* send1PageToAllBtn_ = nullptr;
    QPushButton* rplaseAllPageToAllBtn_ = nullptr;
    QPushButton* recive1PageFromAllBtn_ = nullptr;
    QPushButton* sendConnetReqBtn_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPlainTextEdit* progressMemo_ = nullptr;
    QPushButton* progressCloseBtn_ = nullptr;
    QPushButton* progressQuitBtn_ = nullptr;
    // The drag over the send list: the item it started from and the last it reached.
    QListWidgetItem* dragStart_ = nullptr;
    QListWidgetItem* dragLast_ = nullptr;
    // A reply button's send is shown: the window closes by itself when it ends without error.
    bool replying_ = false;
};

// The one sharing window of the program, set while it exists.
extern TNetWindowF* NetWindow;

}  // namespace tallisk
