#include "mainwindow/KindEditorLinks.h"

#include "mainwindow/MainForRun.h"
#include "parts/Services.h"
#include "recording/forms/RecEdit.h"
#include "tables/forms/AddTableObj.h"
#include "tables/forms/TableConfig.h"
#include "tables/forms/TableEdit.h"

namespace tallisk {

void TTableEditorLinks::EditTablePart(TObj& part) {
    EditTableData(part, [](TObj& table) { EditTableSettings(table); });
}

void TTableEditorLinks::AddTablePart(bool asChild) {
    // The new part goes under the selected part when asked, else where the run engine works.
    TSimMainServices& run = SimMainServices();
    TObj* parent = asChild ? run.FocusPart() : nullptr;
    if (!parent) parent = run.CurrentPart();
    AddTableByDialog(parent);
}

TRecordEditorLink::TRecordEditorLink() = default;
TRecordEditorLink::~TRecordEditorLink() = default;

void TRecordEditorLink::EditRecordingPart(TObj& part) {
    if (!editor_) editor_ = std::make_unique<TRecEditF>(nullptr);
    // Another part's editing ends (and is reported) before this one begins.
    editor_->hide();
    editor_->Part = &part;
    if (MainForRunF) editor_->EditorFontSize = MainForRunF->EditorFontSize();
    editor_->show();
    editor_->raise();
    editor_->activateWindow();
}

}  // namespace tallisk
