/*
 * Owns the editor windows and connects the rest of the program to them through the service
 * interfaces it implements. The information, search, connector and animation windows are made on
 * first need and then kept, hidden or shown, while colour dialogs live for one call. Requests that
 * need a window go through the creating accessors; those that merely feed or refresh one test its
 * pointer and otherwise do nothing. Because kept windows can hold a part, ForgetPart has to pass
 * on a part's removal to them.
 */
#include "editors/EditorsInstallation.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>

#include "common/FormServices.h"
#include "common/Globals.h"
#include "board/QzExe.h"
#include "editors/AnimEdit.h"
#include "editors/ColorEditDialog.h"
#include "editors/ConnectorEdit.h"
#include "editors/FindObj.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"

namespace tallisk {

namespace {

// "name (*.txt)|*.txt" as Qt's "name (*.txt)".
QString QtFilter(const std::string& filter) {
    // Without a '|' find returns npos, and substr then keeps the whole filter.
    return QString::fromStdString(filter.substr(0, filter.find('|')));
}

QString StartPath(const std::string& folder, const std::string& fileName) {
    // Joining an empty folder would give "/name", a path at the root.
    if (folder.empty()) return QString::fromStdString(fileName);
    return QString::fromStdString(folder + "/" + fileName);
}

}  // namespace

TEditorsInstallation::TEditorsInstallation() = default;

// Defined here because destroying the unique_ptr members needs the complete window types, which
// the header partly just forward-declares.
TEditorsInstallation::~TEditorsInstallation() = default;

// THintEditHost is not registered: the information window gets that interface through its
// constructor.
void TEditorsInstallation::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TRunEditors>(*this);
    services.Install<TMachineInfoWindow>(*this);
    services.Install<TCommandInfoWindow>(*this);
    services.Install<TExpressionFileDialogs>(*this);
    services.Install<TBoardEditorServices>(*this);
    services.Install<TColorPick>(*this);
    services.Install<TRecordingEditors>(*this);
}

// The information window is refreshed only if it shows this very part, the animation window
// whichever part it shows. Hidden windows are skipped; TogglePartInfo reloads the information
// window when it is shown again.
void TEditorsInstallation::SettingsApplied(TObj& part) {
    if (info_ && info_->isVisible() && info_->GetObj() == &part) info_->UpdateFromObj();
    if (anim_ && anim_->isVisible()) anim_->RefreshShown(true);
}

// The result of Run is ignored, so the information window is refreshed after a cancelled dialog
// too.
void TEditorsInstallation::EditPartColors(TObj& target) {
    TColorEditDialogF dialog(Owner());
    dialog.RepaintBoard = RepaintBoard;
    dialog.EditObjColors(target);
    dialog.Run();
    if (info_) info_->UpdateFromObj();
}

TAnimEditF& TEditorsInstallation::AnimWindow() {
    if (!anim_) anim_ = std::make_unique<TAnimEditF>(Owner());
    return *anim_;
}

// Being a member, the dialog can be reached by ForgetPart while its modal Edit is still running.
TConnectorEditF& TEditorsInstallation::ConnectorEditor() {
    if (!connectors_) connectors_ = std::make_unique<TConnectorEditF>(Owner());
    return *connectors_;
}

void TEditorsInstallation::EditConnectors(TObj& part, bool figureMode) {
    // Figure mode replaces the part as one step itself; connector changes are bracketed here so
    // that every road to the editor records them and sends them to the peers.
    if (!figureMode) ChangeHub().RecordConnectorUndo(part, nullptr);
    // Edit runs its own event loop, in which the part may be deleted. After false the part must
    // not be touched, so the notification is skipped, but EndUndoStep still has to close the step
    // opened above.
    const bool kept = ConnectorEditor().Edit(part, figureMode);
    if (!figureMode) {
        if (kept) ChangeHub().NotifyConnectorChanged(part, nullptr);
        ChangeHub().EndUndoStep();
    }
    if (RepaintBoard) RepaintBoard();
    if (info_) info_->UpdateFromObj();
}

// The active window becomes the parent, so the dialog opens over the window in use.
bool TEditorsInstallation::PickColor(std::uint32_t& colour, const std::string& caption) {
    TColorEditDialogF dialog(QApplication::activeWindow());
    dialog.PickColor(colour, caption);
    return dialog.Run();
}

// With no parent, the unique_ptr members are the sole owners of the windows. A Qt parent would
// delete its children with itself and leave those pointers dangling if it went first.
QWidget* TEditorsInstallation::Owner() const { return nullptr; }

// The window receives this object as its host, so its search, message and layout requests come
// back to the methods below.
THintEditF& TEditorsInstallation::InfoWindow() {
    if (!info_) {
        info_ = std::make_unique<THintEditF>(*this, Owner());
        if (infoFont_) info_->SetEditorFont(infoFont_->first, infoFont_->second);
    }
    return *info_;
}

void TEditorsInstallation::SetInfoWindowFont(std::int32_t fontHeight, std::int32_t itemHeight) {
    // Kept rather than making the window: every board's opening sets the size, and the board need
    // not wait for a window that may never be opened.
    infoFont_ = {fontHeight, itemHeight};
    if (info_) info_->SetEditorFont(fontHeight, itemHeight);
}

TFindObjF& TEditorsInstallation::SearchWindow() {
    if (!search_) search_ = std::make_unique<TFindObjF>(Owner());
    return *search_;
}

// Call this while the part still exists. A window that was never made can't hold the part, so none
// is created here.
void TEditorsInstallation::ForgetPart(TObj& part) {
    if (connectors_) connectors_->ForgetPart(part);
    if (info_) info_->ForgetPart(part);
    if (search_) search_->ForgetPart(part);
    if (anim_) anim_->ForgetPart(part);
}

bool TEditorsInstallation::InfoWindowVisible() { return info_ && info_->isVisible(); }

TObj* TEditorsInstallation::InfoWindowPart() { return info_ ? info_->GetObj() : nullptr; }

// A hidden information window keeps its previous part until TogglePartInfo sets a new one.
void TEditorsInstallation::InfoWindowSetObj(TObj* part) {
    if (info_ && info_->isVisible()) info_->SetObj(part);
    if (search_ && search_->isVisible()) search_->SyncToSelection();
}

// A null part goes the way that creates no window; a real part makes the information window if
// needed.
void TEditorsInstallation::ShowExprPosition(TObj* part, std::int32_t line, std::int32_t column) {
    if (!part) return InfoWindowSetObj(nullptr);
    InfoWindow().ShowExprPosition(part, line, column);
    if (search_ && search_->isVisible()) search_->SyncToSelection();
}

void TEditorsInstallation::InfoWindowUpdateValues() {
    if (info_) info_->UpdateDispTimerTimer();
}

void TEditorsInstallation::InfoWindowRefreshText() {
    if (info_) info_->ReloadExpression();
}

void TEditorsInstallation::SetAnimWindowPauseButton(bool down) {
    if (anim_) anim_->SetPauseButton(down);
}

void TEditorsInstallation::AnimWindowSetObj(TObj* part) {
    if (anim_ && anim_->isVisible()) anim_->SetObj(part);
}

void TEditorsInstallation::SetCaption(const std::string& caption) {
    if (info_) info_->setWindowTitle(QString::fromStdString(caption));
}

// Unlike TraceWatchedValue, which drops its data when there is no window, this creates the window
// to have somewhere to print.
void TEditorsInstallation::ShowRunStack(TExecDM& machine, std::int32_t depth, const std::string& suffix) {
    InfoWindow().PrintCauseTrace(machine, depth, suffix);
}

void TEditorsInstallation::TraceWatchedValue(TExecDM& machine, const std::string& name, std::int32_t flags,
                                             TValData* value, TObj* part, std::int32_t height) {
    if (info_) info_->TraceWatchedChange(machine, name, flags, value, part, height);
}

// Null means either that no window was made or that it holds no part.
TObj* TEditorsInstallation::GetObj() { return info_ ? info_->GetObj() : nullptr; }

void TEditorsInstallation::MarkForRefresh() {
    if (info_) info_->MarkUpdatePending();
}

void TEditorsInstallation::UpdateFromObj() {
    if (info_) info_->UpdateFromObj();
}

// A cancelled dialog returns a null QString, which arrives at the caller as an empty string; the
// same holds for RunOpenDialog.
std::string TEditorsInstallation::RunSaveDialog(const std::string& title, const std::string& folder,
                                                const std::string& fileName) {
    return QFileDialog::getSaveFileName(nullptr, QString::fromStdString(title), StartPath(folder, fileName),
                                        QtFilter(kExpressionFileFilter))
        .toStdString();
}

std::string TEditorsInstallation::RunOpenDialog(const std::string& title, const std::string& folder,
                                                const std::string& fileName) {
    return QFileDialog::getOpenFileName(nullptr, QString::fromStdString(title), StartPath(folder, fileName),
                                        QtFilter(kExpressionFileFilter))
        .toStdString();
}

// A visible window is hidden whatever part is passed, so a call for a different part closes it as
// well.
void TEditorsInstallation::TogglePartInfo(TObj* part) {
    THintEditF& window = InfoWindow();
    if (window.isVisible()) {
        window.hide();
        return;
    }
    window.show();
    window.SetObj(part);
    window.UpdateFromObj();
    window.raise();
    window.activateWindow();
    // Focus comes after activation because a widget receives keys only while its window is active.
    window.NameBox()->setFocus();
}

// With toggle false a visible window stays open and is just brought to the front.
void TEditorsInstallation::ShowPartSearch(bool toggle) {
    TFindObjF& window = SearchWindow();
    if (toggle && window.isVisible()) {
        window.hide();
        return;
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void TEditorsInstallation::ShowPartInSearch(TObj& part) { SearchWindow().ShowPart(part); }

// No pointer to the message window is held here, so it is looked up among the top-level widgets;
// if there is none, nothing happens.
void TEditorsInstallation::ShowMessageWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* print = qobject_cast<TPrintF*>(widget)) {
            print->show();
            print->raise();
        }
}

void TEditorsInstallation::QueueMessageLine(const std::string& line) {
    MessageLines().QueueMessageLine(line);
}

// Without QzExeDM the answer is {0, 0}, the same as for stored zeros.
std::pair<std::int32_t, std::int32_t> TEditorsInstallation::StoredInfoWindowLayout() {
    if (!QzExeDM) return {0, 0};
    return {QzExeDM->Settings.InfoWindowSize, QzExeDM->Settings.InfoWindowSplit};
}

// The configuration is written on every call, so this suits the end of a resize better than each
// step of it.
void TEditorsInstallation::StoreInfoWindowLayout(std::int32_t sizeWord, std::int32_t messagePanelHeight) {
    if (!QzExeDM) return;
    QzExeDM->Settings.InfoWindowSize = sizeWord;
    QzExeDM->Settings.InfoWindowSplit = messagePanelHeight;
    QzExeDM->WriteExeConfig(nullptr);
}

}  // namespace tallisk
