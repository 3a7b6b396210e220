/*
 * Runs one shared panel in three modes (add or replace, new board, end of a recording) and turns
 * the user's choice into work on parts or boards. In the add or replace path, ShowEditPanelAt
 * fixes the part, the point and the target, runs the panel and gives its result to
 * RunObjMenuCommand. That either finishes the job and answers -1, or hands back a code with which
 * AddOrReplaceParts then places something. The part, target, operation and background flags live
 * in members, so they can be read while a call is under way, and the target chosen there also
 * serves the page limit check.
 */
#include "mainwindow/EditPanelLink.h"

#include <QCheckBox>
#include <QScreen>
#include <algorithm>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/File.h"
#include "dialogs/EditPanelRules.h"
#include "dialogs/QzExePanel3.h"
#include "dialogs/SettingsControls.h"
#include "files/AddOrReplace.h"
#include "files/PartTransfer.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/StartupChoice.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "run/RunKeys.h"
#include "tables/TableObjData.h"

namespace tallisk {

namespace {

constexpr std::int32_t kNoToolButton = 79;
constexpr std::uint8_t kFullRedraw = 0x73;

// Adds the redraw bits to those already set instead of replacing them: flags of 0x04 become 0x77.
void MarkDirty(TObj& part) {
    TObj::SetDirtyFlags(part, static_cast<std::uint8_t>(part.DirtyFlags | kFullRedraw));
}

// Null for every other kind of part, so callers also use it as the test for a table.
TTableObjData* TableOf(TObj& part) {
    return part.Kind == KindTable ? dynamic_cast<TTableObjData*>(part.KindData.get()) : nullptr;
}

// Does nothing for a part that is not a table, so it can be called for any part.
void SetTableInput(TObj& part, bool on) {
    if (TTableObjData* table = TableOf(part)) table->SetProperty("InputEnableMode", -1, on ? "1" : "0", true);
}

bool PlaysMedia(const TObj& part) {
    return part.Kind == KindSound || part.Kind == KindMidi || part.Kind == KindExe;
}

// SetAnimFlags takes all four flags at once, so the other three are read back and passed on
// unchanged.
void SetStepAnim(TObj& part, std::uint8_t on) {
    TObjSettings& s = part.Settings;
    part.SetAnimFlags(s.DispAnim(), s.AutoZeroPage(), s.LoopAnim(), on, nullptr);
}

}  // namespace

TEditPanelLink::TEditPanelLink(TQzExeDM& engine, TDropDialogsF& dialogs)
    : engine_(engine), dialogs_(dialogs) {}

// One object answers for all three services, so calls through any of them share the same pending
// state.
void TEditPanelLink::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TWindowEditPanel>(*this);
    services.Install<TBoardPartCommands>(*this);
    services.Install<TRecordEndPanel>(*this);
}

TQzExePanel3F& TEditPanelLink::Panel() {
    TQzExePanel3F& panel = dialogs_.Panel();
    // Set only while empty: later calls keep the handler the panel already has.
    if (!panel.EditTableSettings)
        panel.EditTableSettings = [](TObj& part) { TablePartEditors().EditTablePart(part); };
    return panel;
}

// Null while there is no main window; callers have to check before using it.
TObj* TEditPanelLink::Board() const { return MainForRunF ? MainForRunF->BoardRoot() : nullptr; }

// A null part stands for the shown part, or for the board when no part is shown. The panel is
// modal, so everything after exec runs once the user has closed it.
void TEditPanelLink::ShowEditPanelAt(TObj* part, std::int32_t kind, bool paste) {
    TObj* board = Board();
    if (!board || !MainForRunF) return;
    TObj* shown = MainForRunF->ShownPart() ? MainForRunF->ShownPart() : board;
    if (!part) part = shown;
    panelPart_ = part;
    operation_ = 0;
    backgroundFlags_ = 0;
    engine_.CloseMiniPanel();
    std::int32_t x = 0, y = 0;
    // This point is used three times: to place the mini panel, to run the tool button test, and as
    // the position given to AddOrReplaceParts.
    BoardWindowServices().PointerClientPoint(x, y);
    const IntRect& slot = engine_.ButtonRects[1];
    ClampPanelPoint(x, y, MainForRunF->width(), MainForRunF->height(),
                    engine_.ToolButtonAt(x, y) != kNoToolButton, static_cast<std::int32_t>(slot.Width()),
                    static_cast<std::int32_t>(slot.Height()));
    TSimMainServices& run = SimMainServices();
    // The selection is read before the panel opens, because the target depends on what was
    // selected at the click.
    TObj* selected = run.FocusPart();
    target_ = EditPanelTarget(kind, part, shown, selected);

    // A paste asks only when the board's setting "新規追加以外の貼付け(Ctrl+V)時もダイアログを表示" is on.
    const bool ask = !(kind == 1 && paste) || PasteShowsPanel(engine_);
    // Stays 0 for a paste that does not ask; 0 matches no menu command, so unless the page limit
    // refuses it, it reaches AddOrReplaceParts as the code.
    std::int32_t result = 0;
    TQzExePanel3F& panel = Panel();
    if (ask && !panel.isVisible()) {
        panel.ResetState();
        panel.PanelMode = TQzExePanel3F::AddReplaceMode;
        panel.SubMode = kind;
        panel.Parts = {};
        panel.Parts.Current = shown;
        panel.Parts.Board = board;
        panel.Parts.Source = part;
        panel.Parts.Target = EditPanelShownTarget(kind, target_, selected);
        panel.Options = {};
        panel.Options.StandaloneProgram = StandaloneProgramMode;
        panel.exec();
        result = panel.ResultCode;
        // The selection is asked for again here, as it may have changed while the panel was open.
        if (run.FocusPart()) engine_.ShowMiniPanel(6, x, y);
        // Two independent bits: the transparent colour box gives 1, the brightness box 2, both
        // together 3.
        backgroundFlags_ = (panel.BackColorToTrColorCBox->isChecked() ? 1 : 0) |
                           (panel.AdjustBrightCBox->isChecked() ? 2 : 0);
    }
    operation_ = result;

    // The panel yields a single number, which serves as menu command and as operation code alike.
    const std::int32_t code = RunObjMenuCommand(part, result, result);
    if (code == -1) {
        // After 119 the part may already have left its parent, so it is not touched again. For
        // other results it is selected only if the board still contains it.
        if (result != 119) {
            engine_.BeginPartCreation();
            if (board->ContainsPart(part)) run.SelectRunObject(part);
        }
        return;
    }
    // The part is edited in a second window, so nothing is placed on this board.
    if (code == 133) {
        InstanceTransfer().EditPartInSecondWindow(*board, *part, static_cast<std::uint64_t>(MainForRunF->winId()));
        return;
    }
    TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
    request.BackgroundFlags = backgroundFlags_;
    request.PanelPart = part;
    // Without a board in the request nothing is made, and the selection below falls back to the
    // target.
    TObj* made = request.Board ? AddOrReplaceParts(request, part, target_, code, x, y) : nullptr;
    BeginProgress("", false);
    // The new part is selected, or else the target, but never the board itself.
    if (DrawingToolsOn) {
        if (made)
            run.SelectRunObject(made);
        else if (target_ != board)
            run.SelectRunObject(target_);
    }
    // Back to the value that the member starts with, meaning no operation is pending.
    operation_ = -1;
    backgroundFlags_ = 0;
    BoardWindowServices().RepeatPointerMove();
    // Kind 0 ends with nothing selected and keeps panelPart_; the other kinds forget panelPart_
    // and keep the selection made above.
    if (kind != 0)
        panelPart_ = nullptr;
    else
        run.SelectRunObject(nullptr);
}

// Chooses the mouse mode by the kind of part: a table gets its input switched on and mode 2 or 0,
// depending on its button display, sound, MIDI and exe parts get 3, and others get 1. Switching
// off gives mode 0 and closes table input. Either way the parent mode ends at 0.
void TEditPanelLink::SetMouseOperation(TObj& part, bool on) {
    if (!on) {
        SetTableInput(part, false);
        part.SetMouseMode(0, nullptr);
    } else if (TTableObjData* table = TableOf(part)) {
        SetTableInput(part, true);
        part.SetMouseMode(table->HasButtonDisplay() ? 2 : 0, nullptr);
    } else if (PlaysMedia(part)) {
        part.SetMouseMode(3, nullptr);
    } else {
        if (part.PageCount() == 1) part.PrepareFadeLook();
        part.SetMouseMode(1, nullptr);
    }
    part.SetMouseParentMode(0, nullptr);
}

// Code 119, or a part with a single page, removes the whole part; otherwise one page goes. With
// three pages and CurPage 2, code 101 deletes page 2, while 127 deletes the first page named
// "TrPage", or page 2 if there is none.
void TEditPanelLink::DeletePageOrPart(TObj& part, std::int32_t code) {
    TObj* board = Board();
    const bool whole = code == 119 || part.PageCount() == 1;
    if (&part == board || whole) {
        // The board itself never goes: it loses its current page instead.
        if (&part == board) {
            engine_.RemoveBoardPage();
            return;
        }
        TSimMainServices& run = SimMainServices();
        // Deselected first, so that the selection does not still point at the part when it leaves
        // its parent.
        if (run.FocusPart() == &part) run.SelectRunObject(nullptr);
        part.RemoveFromParent(-2, nullptr);
        return;
    }
    std::int32_t page = part.CurPage;
    if (code == 127)
        for (std::int32_t i = 0; i < part.PageCount(); ++i)
            if (part.GetPageName(i) == "TrPage") {
                page = i;
                break;
            }
    part.DeletePage(page, nullptr);
}

// Answers -1 when nothing is left to place, otherwise the code for the caller to place with. The
// switch looks at the command and needs a part; deletion, the page limit and 137 and 138 look at
// the code. A code of -1 ends the call whatever the command is.
std::int32_t TEditPanelLink::RunObjMenuCommand(TObj* part, std::int32_t command, std::int32_t code) {
    if (code == -1) return -1;
    TSimMainServices& run = SimMainServices();
    if (part) {
        TObj& p = *part;
        TObjSettings& s = p.Settings;
        switch (command) {
            case 6:
                engine_.InsertBoardPage(nullptr, false, true);
                return -1;
            case 11: {
                run.SelectRunObject(nullptr);
                backgroundFlags_ = 0;
                // A part without a parent has nowhere to be placed again, so the command stops
                // here.
                if (!MainForRunF || !p.Parent) return -1;
                TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
                request.BackgroundFlags = 0;
                std::int32_t x = 0, y = 0;
                BoardWindowServices().PointerClientPoint(x, y);
                // Places with the fixed code 111 into the part's own parent, without asking
                // through the panel, and selects the outcome.
                if (request.Board) run.SelectRunObject(AddOrReplaceParts(request, &p, p.Parent, 111, x, y));
                return -1;
            }
            case 15:
                BoardEditorServices().EditPartColors(p);
                return -1;
            case 18:
            case 19:
            case 31:
                p.SetMouseDragMode(command == 18 ? 4 : command == 19 ? 0 : 6, nullptr);
                run.SelectRunObject(&p);
                MarkDirty(p);
                return -1;
            case 20:
                // The change is announced while the part still has its scale or rotation unbaked.
                ChangeHub().NotifyTextCommand(p, 61, "1", nullptr, -1, "");
                p.BakeScaleOrRotation(true, nullptr);
                return -1;
            case 24:
            case 25:
                SetMouseOperation(p, command == 24);
                return -1;
            case 26:
                BoardToolCommands().OpenConnectorEditor(p);
                MarkDirty(p);
                return -1;
            case 27:
                TObj::ConfigurePageControls(p, false, true, nullptr);
                return -1;
            case 28:
                TObj::UpdatePageControls(p, false, true, nullptr);
                return -1;
            case 29:
                RunTextToTable().TextPartToTable(p);
                return -1;
            case 30:
                // Flips AutoZeroPage alone; the other three flags go back in as they were.
                p.SetAnimFlags(s.DispAnim(), s.AutoZeroPage() ? 0 : 1, s.LoopAnim(), s.StepAnim(), nullptr);
                return -1;
            case 33:
                p.SetMouseMode(0, nullptr);
                p.SetMouseParentMode(9, nullptr);
                return -1;
            case 36:
                // Toggles the flag through SetLocalDeep; only switching it on also resets the drag
                // mode to 0.
                if (p.Local) {
                    TObj::SetLocalDeep(p, false);
                } else {
                    TObj::SetLocalDeep(p, true);
                    p.SetMouseDragMode(0, nullptr);
                }
                return -1;
            case 113:
                if (p.Parent) p.SetZOrder(static_cast<std::int32_t>(p.Parent->PagePos), 99999, nullptr);
                return -1;
            default:
                break;
        }
        // Handled ahead of the page limit, so that the limit cannot stop a deletion.
        if (code == 119 || code == 101 || code == 127) {
            DeletePageOrPart(p, code);
            return -1;
        }
    }
    // Stands outside the part block because it also works without a part.
    if (command == 16) {
        engine_.ObjInfoMItemClick();
        return -1;
    }
    // Pages are counted on the target chosen in ShowEditPanelAt, or on the board if none was
    // chosen; with neither the count is 0.
    const TObj* target = target_ ? target_ : Board();
    if (PageLimitRefuses(code, target ? target->PageCount() : 0)) {
        ShowInfoBox(PageLimitText);
        return -1;
    }
    if (part && code == 137) {
        // A part that already has a parent mode only changes that mode. Otherwise it gets mouse
        // mode 2 and goes back to page position 0, unless it is there already.
        if (part->GetMouseParentMode() != 0) {
            part->SetMouseParentMode(9, nullptr);
        } else {
            part->SetMouseMode(2, nullptr);
            part->SetMouseParentMode(0, nullptr);
            if (part->PagePos != 0) part->ChangePagePos(nullptr, -1, 0);
        }
        // Code 137 switches step animation on for a sound and 138 switches it off; both act only
        // when the flag really changes.
        if (part->Kind == KindSound && part->Settings.StepAnim() == 0) SetStepAnim(*part, 1);
        return -1;
    }
    if (part && code == 138) {
        if (part->GetMouseParentMode() != 0)
            part->SetMouseParentMode(7, nullptr);
        else if (TableOf(*part)) {
            // Unlike SetMouseOperation, this leaves a table in mouse mode 0 even when it has a
            // button display.
            SetTableInput(*part, true);
            part->SetMouseMode(0, nullptr);
            part->SetMouseParentMode(0, nullptr);
        } else {
            SetMouseOperation(*part, true);
        }
        if (part->Kind == KindSound && part->Settings.StepAnim() != 0) SetStepAnim(*part, 0);
        return -1;
    }
    return code;
}

// Does nothing while the panel is on screen, since its single instance serves every mode and a
// reset would disturb the open one.
void TEditPanelLink::ShowRunModeEditPanel() {
    TQzExePanel3F& panel = Panel();
    if (panel.isVisible()) return;
    panel.ResetState();
    panel.PanelMode = TQzExePanel3F::NewBoardMode;
    panel.exec();
    if (panel.NewBoardAccepted) TakeNewBoard(panel);
}

// With the clear box ticked the new board replaces the one in this window; otherwise this window
// keeps its board.
void TEditPanelLink::TakeNewBoard(const TQzExePanel3F& panel) {
    const std::string& name = engine_.Settings.DefaultName;
    if (panel.ClearAllPageCBox->isChecked()) {
        if (!MainForRunF) return;
        std::int32_t w = panel.NewBoardWidth, h = panel.NewBoardHeight;
        if (w <= 0 || h <= 0) {
            // "0x0 (全画面)": the size a new board takes on this screen, never an empty board.
            const QScreen* screen = MainForRunF->screen();
            NewBoardSizeFor(screen ? screen->geometry().width() : 0, screen ? screen->geometry().height() : 0,
                            w, h);
        }
        // Built without a parent because it becomes the root; its ownership passes to the main
        // window.
        auto board = std::make_unique<TObj>(nullptr, name, KindImage, -1);
        board->SetSize(w, h, nullptr);
        MainForRunF->SetCurrentBoard(std::move(board), false);
        return;
    }
    // The open board stays: a second program window starts with the new board.
    if (FileM)
        FileM->QueueLaunch(platform::ProgramFilePath(),
                           NewBoardParameter(panel.NewBoardWidth, panel.NewBoardHeight, name),
                           TLaunchHow::Start);
}

// Blocks until the panel closes. Mode, caption and sound box are set after ResetState, so the
// reset cannot undo them, and the boxes are read only after exec, when they hold the user's final
// choice.
TRecordEndAnswer TEditPanelLink::Ask(const std::string& caption, bool useSound) {
    TQzExePanel3F& panel = Panel();
    panel.ResetState();
    panel.PanelMode = TQzExePanel3F::RecordEndMode;
    panel.Caption = caption;
    panel.UseRecSoundCBox->setChecked(useSound);
    panel.exec();
    TRecordEndAnswer answer;
    answer.Choice = panel.ResultCode;
    answer.UseSound = panel.UseRecSoundCBox->isChecked();
    answer.AddConnector = panel.AddConnectorToRecObjCBox->isChecked();
    answer.AdjustLoopTime = panel.AdjustTimeForLoopPlayCBox->isChecked();
    return answer;
}

}  // namespace tallisk
