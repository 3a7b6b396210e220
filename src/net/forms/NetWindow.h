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
class QPushButton;
class QTableWidget;
class QTimer;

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

    // The handlers, as the buttons call them.
    void RefreshServerGrid(bool force);
    void StartBtnClick();
    void StopBtnClick();
    // "１ページ送信" and "１ページ受信" for the selected machine.
    void PageJobClick(bool receive);
    void ServerInfoGridClick();

private:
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
    QTimer* timer_ = nullptr;
    bool automatic_ = false;
    std::int64_t openedAt_ = 0;
};

// The one sharing window of the program, set while it exists.
extern TNetWindowF* NetWindow;

}  // namespace tallisk
