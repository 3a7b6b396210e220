#pragma once
// The part editors as the main window holds them: the editors' own installation, and the services
// whose interfaces live in this folder.
#include <memory>

#include "editors/EditorsInstallation.h"
#include "mainwindow/EditorFontSize.h"
#include "mainwindow/WindowNeighbours.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TPartEditorsLink final : public TPartInfoWindowFont, public TWindowPartEditors {
public:
    TPartEditorsLink();
    ~TPartEditorsLink() override;
    TPartEditorsLink(const TPartEditorsLink&) = delete;
    TPartEditorsLink& operator=(const TPartEditorsLink&) = delete;

    void InstallInto(platform::ServiceInstallations& services);
    TEditorsInstallation& Editors() { return editors_; }

    void SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight) override;

    // TWindowPartEditors: command 23, commands 28 and 29 of the information window, and the
    // reload of its expression after command 58 compiled the part.
    void ShowAnimEditorFor(TObj& part) override;
    void DeleteAnimPages(TObj* part) override;
    void ExportExpressions() override;
    void ImportExpressions() override;
    void RefreshExpression(TObj& part) override;
    TDraggedVariable* DraggedVariable() override;
    void VariableDropped() override;

private:
    TEditorsInstallation editors_;
};

// The main window's word that a part leaves the board (no new parent) or moves: the editors'
// windows, the text editor among them, forget a deleted part and everything inside it.
void ForgetPartInEditors(TObj& part, TObj* newParent);

}  // namespace tallisk
