#pragma once
// The part editors as the rest of the program reaches them: the information window, the part
// search and the find dialog, made on first use with the main window as owner.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "board/BoardNeighbours.h"
#include "common/ColorPick.h"
#include "editors/HintEdit.h"
#include "expr/ExpressionExport.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "platform/ServiceSlot.h"
#include "recording/RecordingNeighbours.h"
#include "run/RunNeighbours.h"

class QWidget;

namespace tallisk {

class TAnimEditF;
class TFindObjF;
class TConnectorEditF;

class TEditorsInstallation final : public TRunEditors,
                                   public TMachineInfoWindow,
                                   public TCommandInfoWindow,
                                   public TExpressionFileDialogs,
                                   public TBoardEditorServices,
                                   public TColorPick,
                                   public TRecordingEditors,
                                   public THintEditHost {
public:
    TEditorsInstallation();
    ~TEditorsInstallation() override;
    TEditorsInstallation(const TEditorsInstallation&) = delete;
    TEditorsInstallation& operator=(const TEditorsInstallation&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

    // The windows, made when first needed; null until then (the ...IfMade forms).
    THintEditF& InfoWindow();
    TFindObjF& SearchWindow();
    THintEditF* InfoWindowIfMade() const { return info_.get(); }
    TFindObjF* SearchWindowIfMade() const { return search_.get(); }
    TConnectorEditF& ConnectorEditor();
    TAnimEditF& AnimWindow();
    TAnimEditF* AnimWindowIfMade() const { return anim_.get(); }
    // The information window's text size: applied now if it is made, else when it is.
    void SetInfoWindowFont(std::int32_t fontHeight, std::int32_t itemHeight);
    // A part leaves the board: no window keeps it.
    void ForgetPart(TObj& part);

    // TRunEditors
    bool InfoWindowExists() override { return info_ != nullptr; }
    bool InfoWindowVisible() override;
    TObj* InfoWindowPart() override;
    void InfoWindowSetObj(TObj* part) override;
    void ShowExprPosition(TObj* part, std::int32_t line, std::int32_t column) override;
    void InfoWindowUpdateValues() override;
    void InfoWindowRefreshText() override;
    void SetAnimWindowPauseButton(bool down) override;
    void AnimWindowSetObj(TObj* part) override;

    // TMachineInfoWindow
    bool Exists() override { return info_ != nullptr; }
    void SetCaption(const std::string& caption) override;
    void ShowRunStack(TExecDM& machine, std::int32_t depth, const std::string& suffix) override;
    void TraceWatchedValue(TExecDM& machine, const std::string& name, std::int32_t flags, TValData* value,
                           TObj* part, std::int32_t height) override;

    // TCommandInfoWindow
    TObj* GetObj() override;
    void MarkForRefresh() override;
    void UpdateFromObj() override;

    // TExpressionFileDialogs
    std::string RunSaveDialog(const std::string& title, const std::string& folder,
                              const std::string& fileName) override;
    std::string RunOpenDialog(const std::string& title, const std::string& folder,
                              const std::string& fileName) override;

    // TBoardEditorServices
    void TogglePartInfo(TObj* part) override;
    void ShowPartSearch(bool toggle) override;
    void EditPartColors(TObj& target) override;
    void EditConnectors(TObj& part, bool figureMode) override;

    // TColorPick
    bool PickColor(std::uint32_t& colour, const std::string& caption) override;

    // TRecordingEditors
    void SettingsApplied(TObj& part) override;

    // The main window's update cycle, run at once: the colour dialog's live repaint.
    std::function<void()> RepaintBoard;

    // THintEditHost
    void ShowPartInSearch(TObj& part) override;
    void ShowPartSearch() override { ShowPartSearch(false); }
    void ShowMessageWindow() override;
    void QueueMessageLine(const std::string& line) override;
    std::pair<std::int32_t, std::int32_t> StoredInfoWindowLayout() override;
    void StoreInfoWindowLayout(std::int32_t sizeWord, std::int32_t messagePanelHeight) override;

private:
    QWidget* Owner() const;

    std::unique_ptr<THintEditF> info_;
    std::optional<std::pair<std::int32_t, std::int32_t>> infoFont_;
    std::unique_ptr<TFindObjF> search_;
    std::unique_ptr<TConnectorEditF> connectors_;
    std::unique_ptr<TAnimEditF> anim_;
};

}  // namespace tallisk
