#pragma once
// The main window's commands of the board tools (cuts, part editors, new text parts, the popup
// menu, the clipboard, transforms and the part action panel), carried out on the drawing engine.
#include <cstdint>

#include "board/BoardScreenGrab.h"
#include "dialogs/QzNew.h"
#include "mainwindow/WindowNeighbours.h"
#include "platform/ServiceSlot.h"
#include "platform/qt/QtClipboard.h"

namespace tallisk {

class TQzExeDM;

class TBoardToolAdapter : public TBoardToolCommands, public TBoardScreenGrab, public TNewPartCommands {
public:
    explicit TBoardToolAdapter(TQzExeDM& engine) : engine_(engine) {}

    void InstallInto(platform::ServiceInstallations& services);

    void ShowPartActionPanel(TObj& part, std::int32_t mode) override;
    void EditLastAddedPart() override;
    void ShowColorDialog() override;
    void ShowAnimEditor() override;
    void OpenToolPanel() override;
    void PasteFromClipboard(TObj* source) override;
    void ApplyChangeItem(TObj& part, std::intptr_t item) override;
    void ResizePartDialog(TObj& part, std::intptr_t item) override;
    void ApplyScaleCommand(std::intptr_t item) override;
    void OpenPartEditor(TObj* part) override;
    void OpenConnectorEditor(TObj& part) override;
    bool CutWithScissors(std::int32_t mode, bool wholeArea, bool coverCard) override;
    void RestoreStrokeAndCut() override;
    void StrokeToLinePart() override;
    bool ScissorsToolActive() override;
    void CutPartsAlongLine(TObj* shown) override;
    void CopyToClipboard(std::intptr_t item) override;
    void AddTextPartAtGesture(std::intptr_t style) override;
    void AddToNextPage(TObj& container, TObj* part) override;
    void ShowAddCameraImage() override;
    void ShowPopupMenu(std::int32_t x, std::int32_t y) override;

    bool GrabBehindView(const IntRect& view, TImg& image) override;

    void AddPartOfKind(std::int32_t kind, bool asChildOfSelected) override;

private:
    // The main window's number, which the clipboard marker carries.
    std::uint64_t WindowNumber() const;

    TQzExeDM& engine_;
    platform::QtClipboard clipboard_;
};

}  // namespace tallisk
