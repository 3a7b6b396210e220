/*
 * Receives the board tools' commands, the tool buttons' requests and the popup menu, and passes
 * each on to the drawing engine, the media or an editor reached through a service slot.
 * InstallInto must run first, since callers find the adapter through the services it registers.
 * Engine fields such as TextStyleFlags and GestureRect carry details from one step to the next, so
 * they are set or cleared around the calls that read them. Many commands do nothing when the main
 * window is absent, and several stop early in standalone program mode.
 */
#include "mainwindow/BoardToolAdapter.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "dialogs/PartActionLayout.h"
#include "dialogs/QzExePanel3.h"
#include "dialogs/SettingsControls.h"
#include "files/AddOrReplace.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/NotAvailable.h"
#include "mainwindow/WindowNeighbours.h"
#include "media/forms/MediaInstallation.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Set in the engine's TextStyleFlags when a new text part was copied from a style source;
// EditLastAddedPart tests it.
constexpr std::uint32_t kCopiedStyleFlag = 0x1000000u;

bool IsCameraPart(const TObj& part) {
    return part.Kind == KindExe && part.KindData && part.KindData->InCameraMode();
}

}  // namespace

// Registers the adapter under several interfaces together with its own clipboard member, so the
// adapter must stay alive while those services are in use. The probe looks up the current
// clipboard at each call and holds no reference to this object.
void TBoardToolAdapter::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TBoardToolCommands>(*this);
    services.Install<TBoardScreenGrab>(*this);
    services.Install<platform::Clipboard>(clipboard_);
    services.Install<TNewPartCommands>(*this);
    services.Install<TToolButtonHost>(*this);
    TFileM::SetClipboardProbe([] { return platform::CurrentClipboard().HasPasteable(); });
}

QWidget* TBoardToolAdapter::Owner() { return MainForRunF; }

void TBoardToolAdapter::SayNotAvailable(const std::string& function) { TellNotAvailable(function); }

TQzDialogF* TBoardToolAdapter::MainDialog() { return MainForRunF ? &MainForRunF->MainDialog() : nullptr; }

std::uint64_t TBoardToolAdapter::WindowNumber() const {
    return MainForRunF ? static_cast<std::uint64_t>(MainForRunF->winId()) : 0;
}

bool TBoardToolAdapter::GrabBehindView(const IntRect& view, TImg& image) {
    return MainForRunF && MainForRunF->GrabBehindView(view, image);
}

void TBoardToolAdapter::EditLastAddedPart() {
    TObj* part = engine_.LastAddedPart;
    TObj* board = engine_.Board;
    if (!part || !board) return;
    // Climbs the parents to check that the part still hangs on the current board; a part that does
    // not reach the board is left alone.
    const TObj* up = part;
    while (up && up != board) up = up->Parent;
    if (!up) return;
    // Read into a local because both branches reset the engine's field to 0, so that the style of
    // this part does not carry over to the next one.
    const std::uint32_t flags = engine_.TextStyleFlags;
    const IntRect anchor = engine_.PartScreenRect(part, (flags & kCopiedStyleFlag) != 0);
    if (part->Kind != KindText) {
        // A control's or a table's text goes to the board tools' own editor.
        engine_.TextStyleFlags = 0;
        WindowEditors().EditPartText(*part, anchor);
        return;
    }
    // A part copied from a style source starts empty: its copied text only carried the look.
    if (flags >= kCopiedStyleFlag && flags <= 0x1FFFFFFu) part->SetText("");
    engine_.TextStyleFlags = 0;
    WindowEditors().EditTextPart(*part, anchor);
    // The part is selected once its editor has been opened, and the small panel then appears at
    // the pointer.
    SimMainServices().SelectRunObject(part);
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    engine_.PopupMiniPanel(part, x, y);
}

void TBoardToolAdapter::ShowColorDialog() { engine_.ShowColorDialog(); }

void TBoardToolAdapter::ShowAnimEditor() {
    if (StandaloneProgramMode) return;
    TObj* part = SimMainServices().FocusPart();
    // With no focus part, or one outside this board, the board itself is edited.
    if (!InBoard(part)) part = engine_.Board;
    if (part) WindowPartEditors().ShowAnimEditorFor(*part);
}

// Ends in one of three ways: files are queued as if dropped on the window, the part goes to the
// edit panel, or it is placed on the board at the pointer. Files win over a part when both are
// present.
void TBoardToolAdapter::PasteFromClipboard(TObj* /*source*/) {
    // CopyToClipboard passes the same window number, so a marker written by this window can be
    // matched here.
    TPastedPart paste = engine_.MakePastePart(platform::CurrentClipboard().Take(), WindowNumber());
    if (!paste.Files.empty()) {
        if (MainForRunF) MainForRunF->QueueDroppedFiles(paste.Files);
        return;
    }
    if (!paste.Part || !MainForRunF) return;
    ChangeHub().EndUndoStep();
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    // The edit panel places the paste when the board's setting asks for it; else the part goes onto
    // the board at the pointer.
    if (PasteShowsPanel(engine_)) {
        WindowEditPanel().ShowEditPanelAt(paste.Part, 1, true);
        return;
    }
    const TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
    if (request.Board) AddOrReplaceParts(request, paste.Part, nullptr, AddToBoard, x, y);
    BoardWindowServices().RepeatPointerMove();
}

void TBoardToolAdapter::ApplyChangeItem(TObj& part, std::intptr_t item) {
    engine_.ApplyChangeItem(part, static_cast<std::int32_t>(item));
}

void TBoardToolAdapter::ResizePartDialog(TObj& part, std::intptr_t item) {
    IntRect rect;
    // The part keeps its size unless the dialog answers true, and `rect` is used only then.
    if (BoardToolDialogs().AskPartBounds(part, item, rect)) engine_.ResizePart(part, rect);
}

void TBoardToolAdapter::ApplyScaleCommand(std::intptr_t item) {
    engine_.ApplyScaleCommand(static_cast<std::int32_t>(item));
}

// A null part means the focus part. Sound, recording, drawing, table and camera parts go to their
// own editors; the board, no part or another kind falls through to a new text part at the pointer.
void TBoardToolAdapter::OpenPartEditor(TObj* part) {
    if (StandaloneProgramMode) return;
    if (!part) part = SimMainServices().FocusPart();
    if (part && part != engine_.Board) {
        // The kinds' own editors; text is edited here.
        if (part->Kind == KindSound) return media_.EditSoundPart(*part);
        if (part->Kind == KindRecording) return RecordingPartEditor().EditRecordingPart(*part);
        if (part->Kind == KindDraw) return BoardEditorServices().EditConnectors(*part, true);
        if (part->Kind == KindTable) return TablePartEditors().EditTablePart(*part);
        if (IsCameraPart(*part)) return MediaPartEditors().EditCameraPart(*part);
    }
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    // An empty rectangle at the pointer stands in for a dragged one, and must be set before
    // AddTextPartAtGesture uses the gesture.
    engine_.GestureRect = {x, y, x, y};
    engine_.AddTextPartAtGesture(0);
}

void TBoardToolAdapter::OpenConnectorEditor(TObj& part) { BoardEditorServices().EditConnectors(part, false); }

bool TBoardToolAdapter::CutWithScissors(std::int32_t mode, bool wholeArea, bool coverCard) {
    return engine_.CutWithScissors(mode, wholeArea, coverCard);
}

void TBoardToolAdapter::RestoreStrokeAndCut() { engine_.RestoreStrokeAndCut(); }

void TBoardToolAdapter::StrokeToLinePart() { engine_.StrokeToLinePart(); }

bool TBoardToolAdapter::ScissorsToolActive() { return engine_.ActiveTool == ToolScissors; }

void TBoardToolAdapter::CutPartsAlongLine(TObj* shown) { engine_.CutPartsAlongLine(shown); }

void TBoardToolAdapter::CopyToClipboard(std::intptr_t item) {
    if (StandaloneProgramMode) return;
    // MenuCut alone cuts; any other item copies.
    engine_.CopyToClipboard(item == MenuCut, WindowNumber());
}

void TBoardToolAdapter::AddTextPartAtGesture(std::intptr_t style) { engine_.AddTextPartAtGesture(style); }

// Turns the container to its following page, adding one if needed, and puts the part there. The
// page change comes before the placement, which goes onto the page then shown.
void TBoardToolAdapter::AddToNextPage(TObj& container, TObj* part) {
    if (!part || !MainForRunF) return;
    std::int32_t next = container.CurPage + 1;
    // On page 2 of 3, counted from 0, `next` is 3 and a page is inserted. If the count stays at 3,
    // the minimum below brings `next` back to 2.
    if (next >= container.PageCount()) engine_.InsertBoardPage(&container, false, false);
    // At the page limit the last page takes the part.
    next = std::min(next, container.PageCount() - 1);
    engine_.RefreshPart = nullptr;
    container.ChangePagePos(nullptr, -1, next);
    // The part already stands on that page of this container, so turning the page was enough and
    // no second placement is made.
    if (part->Parent == &container && part->FindPlacement(next)) return;
    TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
    // The panel exists only after UsePanel has been called; without it the request carries no
    // background flags. With both boxes ticked the value is 1 | 2 = 3.
    TQzExePanel3F* panel = panelSource_ ? &panelSource_->Panel() : nullptr;
    request.BackgroundFlags = panel ? (panel->BackColorToTrColorCBox->isChecked() ? 1 : 0) |
                                          (panel->AdjustBrightCBox->isChecked() ? 2 : 0)
                                    : 0;
    std::int32_t x = 0, y = 0;
    BoardWindowServices().PointerClientPoint(x, y);
    TObj* added =
        request.Board ? AddOrReplaceParts(request, part, &container, AddAtCentreAndSelect, x, y) : nullptr;
    // An open panel is pointed at the added part, so that it no longer refers to the one it was
    // made from.
    if (added && panel && panel->isVisible()) panel->Parts.Source = added;
    if (added && &container != engine_.Board) {
        added->SetMouseDragMode(0, nullptr);
        container.SetMouseMode(1, nullptr);
    }
    BeginProgress("", false);
}

void TBoardToolAdapter::ShowAddCameraImage() { MediaPartEditors().AddCameraImage(); }

// Kind 3 is finished by the media and returns at once. Kinds 5, 6 and 8 call their makers first
// and then reach the engine call below, as the remaining kinds do directly.
void TBoardToolAdapter::AddPartOfKind(std::int32_t kind, bool asChildOfSelected) {
    switch (kind) {
        case 3:
            // Without a parent to hold it, no sound part is made.
            if (TObj* parent = engine_.NewPartParent(asChildOfSelected)) media_.AddSoundPart(*parent);
            return;
        case 5:
        case 8:
            ScreenPartMakers().AddScreenPart(kind, asChildOfSelected);
            break;
        case 6:
            TablePartEditors().AddTablePart(asChildOfSelected);
            break;
        default:
            break;
    }
    engine_.AddPartOfKind(kind, asChildOfSelected);
    if (kind != 1 && MainForRunF) MainForRunF->activateWindow();
}

// Takes client coordinates. The pause, clipboard and hint state is gathered before the menu is
// built, because the engine decides the items from it.
void TBoardToolAdapter::ShowPopupMenu(std::int32_t x, std::int32_t y) {
    if (!MainForRunF) return;
    TMenuState state;
    if (const QScreen* screen = MainForRunF->screen()) state.ScreenHeight = screen->geometry().height();
    state.Paused = RunPause().RunPaused();
    state.Pasteable = platform::CurrentClipboard().HasPasteable();
    state.HintLevel = BoardWindowModes().HintLevel();
    QMenu menu(MainForRunF);
    AddMenuItems(menu, engine_.BuildPopupMenu(state));
    // Blocks until the menu closes and gives null when it is dismissed. The chosen action belongs
    // to `menu`, so its data must be read while `menu` is still in scope.
    const QAction* chosen = menu.exec(MainForRunF->mapToGlobal(QPoint(x, y)));
    if (!chosen) return;
    // The pair type must match what AddMenuItems stored; with another type, value() would return a
    // default pair and the wrong action would run.
    const auto [action, tag] = chosen->data().value<QPair<int, qlonglong>>();
    engine_.RunMenuAction(static_cast<TMenuAction>(action), tag);
}

// Calls itself for submenus, so nesting may be of any depth. A submenu's own action and tag are
// not stored, since only leaf items can be chosen.
void TBoardToolAdapter::AddMenuItems(QMenu& menu, const std::vector<TMenuItem>& items) {
    for (const TMenuItem& item : items) {
        if (item.IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        const QString caption = QString::fromStdString(item.Caption);
        if (!item.Items.empty()) {
            // The submenu belongs to its parent menu and is freed with it.
            QMenu* sub = menu.addMenu(caption);
            sub->setEnabled(item.Enabled);
            AddMenuItems(*sub, item.Items);
            continue;
        }
        QAction* action = menu.addAction(caption);
        action->setEnabled(item.Enabled);
        // Only items that are on become checkable, so an item that is off looks like a plain
        // entry.
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        if (!item.Shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.Shortcut)));
        action->setToolTip(QString::fromStdString(item.Hint));
        action->setData(QVariant::fromValue(QPair<int, qlonglong>(item.Action, item.Tag)));
        if (item.Default) menu.setDefaultAction(action);
    }
    // QMenu hides its actions' tooltips by default; without this the hints set above would not
    // appear.
    menu.setToolTipsVisible(true);
}

}  // namespace tallisk
