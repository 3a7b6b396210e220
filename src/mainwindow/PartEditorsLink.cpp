/*
 * Passes the main window's requests on to the part editors it owns. A file-level pointer to the
 * newest link lets ForgetPartInEditors, a free function, reach the same editors. Requests about
 * the information window use it only if it was already made, so they never create it.
 */
#include "mainwindow/PartEditorsLink.h"

#include "editors/AnimEdit.h"
#include "mainwindow/MainForRun.h"

namespace tallisk {

namespace {

TPartEditorsLink* current = nullptr;

}  // namespace

// The repaint callback looks up the main window at each call, so it does nothing while there is
// none.
TPartEditorsLink::TPartEditorsLink() {
    current = this;
    editors_.RepaintBoard = [] {
        if (MainForRunF) MainForRunF->RunUpdateCycle();
    };
}

TPartEditorsLink::~TPartEditorsLink() {
    // An older link that goes away must not clear the pointer of a newer one.
    if (current == this) current = nullptr;
}

void TPartEditorsLink::InstallInto(platform::ServiceInstallations& services) {
    editors_.InstallInto(services);
    services.Install<TPartInfoWindowFont>(*this);
    services.Install<TWindowPartEditors>(*this);
}

void TPartEditorsLink::SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight) {
    editors_.SetInfoWindowFont(fontHeight, itemHeight);
}

void ForgetPartInEditors(TObj& part, TObj* newParent) {
    // A part with a new parent has only moved, so the editors keep it.
    if (newParent) return;
    if (current) current->Editors().ForgetPart(part);
    WindowEditors().ForgetTextPart(part);
}

void TPartEditorsLink::ShowAnimEditorFor(TObj& part) { editors_.AnimWindow().ShowForPart(part); }

void TPartEditorsLink::DeleteAnimPages(TObj* part) {
    TAnimEditF& window = editors_.AnimWindow();
    // A window that already has a part keeps it; the given part only fills an empty one.
    if (!window.GetObj() && part) window.SetObj(part);
    window.DeleteSelectedPages();
}

void TPartEditorsLink::ExportExpressions() {
    if (THintEditF* info = editors_.InfoWindowIfMade()) info->ExportExpressions();
}

void TPartEditorsLink::ImportExpressions() {
    if (THintEditF* info = editors_.InfoWindowIfMade()) info->ImportExpressions();
}

void TPartEditorsLink::RefreshExpression(TObj& part) {
    THintEditF* info = editors_.InfoWindowIfMade();
    if (info && info->isVisible() && info->GetObj() == &part) info->ReloadExpression();
}

TDraggedVariable* TPartEditorsLink::DraggedVariable() {
    THintEditF* info = editors_.InfoWindowIfMade();
    // The pointer leads into the information window and is null unless a drag is under way.
    return info && info->DraggedVariable().Dragging ? &info->DraggedVariable() : nullptr;
}

void TPartEditorsLink::VariableDropped() {
    THintEditF* info = editors_.InfoWindowIfMade();
    if (!info) return;
    info->DraggedVariable().ListName.clear();
    info->UpdateFromObj();
}

}  // namespace tallisk
