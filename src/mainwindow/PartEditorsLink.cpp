#include "mainwindow/PartEditorsLink.h"

#include "mainwindow/MainForRun.h"

namespace tallisk {

namespace {

TPartEditorsLink* current = nullptr;

}  // namespace

TPartEditorsLink::TPartEditorsLink() {
    current = this;
    editors_.RepaintBoard = [] {
        if (MainForRunF) MainForRunF->RunUpdateCycle();
    };
}

TPartEditorsLink::~TPartEditorsLink() {
    if (current == this) current = nullptr;
}

void TPartEditorsLink::InstallInto(platform::ServiceInstallations& services) {
    editors_.InstallInto(services);
    services.Install<TPartInfoWindowFont>(*this);
}

void TPartEditorsLink::SetEditorFont(std::int32_t fontHeight, std::int32_t itemHeight) {
    editors_.InfoWindow().SetEditorFont(fontHeight, itemHeight);
}

void ForgetPartInEditors(TObj& part, TObj* newParent) {
    if (current && !newParent) current->Editors().ForgetPart(part);
}

void ExportExpressionsInEditors() {
    if (current)
        if (THintEditF* info = current->Editors().InfoWindowIfMade()) info->ExportExpressions();
}

void ImportExpressionsInEditors() {
    if (current)
        if (THintEditF* info = current->Editors().InfoWindowIfMade()) info->ImportExpressions();
}

void RefreshExpressionInEditors(TObj& part) {
    if (!current) return;
    THintEditF* info = current->Editors().InfoWindowIfMade();
    if (info && info->isVisible() && info->GetObj() == &part) info->ReloadExpression();
}

}  // namespace tallisk
