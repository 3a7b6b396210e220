#pragma once
// The edit panel as the main window opens it: the add/replace panel at a clicked part and the
// part commands it leads to, the new-board panel, and the record-end panel of board recordings.
#include <cstdint>
#include <string>

#include "board/BoardNeighbours.h"
#include "mainwindow/WindowNeighbours.h"
#include "platform/ServiceSlot.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {

class TDropDialogsF;
class TQzExeDM;
class TQzExePanel3F;

class TEditPanelLink final : public TWindowEditPanel, public TBoardPartCommands, public TRecordEndPanel {
public:
    TEditPanelLink(TQzExeDM& engine, TDropDialogsF& dialogs);
    TEditPanelLink(const TEditPanelLink&) = delete;
    TEditPanelLink& operator=(const TEditPanelLink&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

    void ShowEditPanelAt(TObj* part, std::int32_t kind, bool paste) override;
    void ShowRunModeEditPanel() override;
    std::int32_t RunObjMenuCommand(TObj* part, std::int32_t command, std::int32_t code) override;
    bool Available() override { return true; }
    TRecordEndAnswer Ask(const std::string& caption, bool useSound) override;

    // The pending add-or-replace state between the panel and the add operation.
    TObj* PanelPart() const { return panelPart_; }
    std::int32_t OperationCode() const { return operation_; }
    std::int32_t BackgroundFlags() const { return backgroundFlags_; }

private:
    TQzExePanel3F& Panel();
    TObj* Board() const;
    void DeletePageOrPart(TObj& part, std::int32_t code);
    void SetMouseOperation(TObj& part, bool on);
    void TakeNewBoard(const TQzExePanel3F& panel);

    TQzExeDM& engine_;
    TDropDialogsF& dialogs_;
    TObj* panelPart_ = nullptr;
    TObj* target_ = nullptr;
    std::int32_t operation_ = -1;
    std::int32_t backgroundFlags_ = 0;
};

}  // namespace tallisk
