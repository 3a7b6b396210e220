#pragma once
// The main window's commands of the board tools (cuts, part editors, new text parts, the popup
// menu, the clipboard, transforms and the part action panel), carried out on the drawing engine.
#include <cstdint>
#include <optional>
#include <vector>

#include "board/BoardMenu.h"
#include "board/BoardScreenGrab.h"
#include "dialogs/QzNew.h"
#include "dialogs/ToolButtonActions.h"
#include "mainwindow/WindowNeighbours.h"
#include "platform/ServiceSlot.h"
#include "platform/qt/QtClipboard.h"

class QMenu;

namespace tallisk {

class TDropDialogsF;
class TQzExeDM;
class TMediaInstallation;

class TBoardToolAdapter : public TBoardToolCommands,
                          public TBoardScreenGrab,
                          public TNewPartCommands,
                          public TToolButtonHost {
public:
    // Sound parts are made and edited by the media.
    TBoardToolAdapter(TQzExeDM& engine, TMediaInstallation& media) : engine_(engine), media_(media) {}

    void InstallInto(platform::ServiceInstallations& services);
    // The program's one edit panel, which the part action panel shows.
    void UsePanel(TDropDialogsF& dialogs) { panelSource_ = &dialogs; }
    // The part action panel's code run at once on the selected part (the board without one).
    void RunPresetPartAction(std::int32_t code);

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

    // What the tool buttons' actions ask of the window.
    QWidget* Owner() override;
    TQzDialogF* MainDialog() override;
    void RunPartAction(std::int32_t code) override { RunPresetPartAction(code); }
    void OpenPartEditor(TObj& part) override { OpenPartEditor(&part); }
    void RunScissorsAnswer(std::int32_t answer) override { ActOnScissorsAnswer(answer); }
    void SayNotAvailable(const std::string& function) override;

private:
    bool InBoard(const TObj* part) const;
    // What the scissors panel's answer asks for.
    void ActOnScissorsAnswer(std::int32_t answer);
    // Opens the part action panel on the part (or takes the preset code) and carries the code out.
    void RunPartAction(TObj* part, std::int32_t mode, std::optional<std::int32_t> preset);
    // One code of the panel on the part; x, y the client point.  The part the code made, if any.
    TObj* CarryOutPartAction(std::int32_t code, TObj& part, std::int32_t x, std::int32_t y);
    // The add operation with the window's placement, the selection and add options cleared.
    TObj* AddForAction(std::int32_t operation, TObj* source, TObj* target, std::int32_t x, std::int32_t y);
    // The menu's items, submenus and separators as Qt actions carrying their action and tag.
    static void AddMenuItems(QMenu& menu, const std::vector<TMenuItem>& items);
    // The main window's number, which the clipboard marker carries.
    std::uint64_t WindowNumber() const;

    TQzExeDM& engine_;
    TMediaInstallation& media_;
    TDropDialogsF* panelSource_ = nullptr;
    platform::QtClipboard clipboard_;
};

}  // namespace tallisk
