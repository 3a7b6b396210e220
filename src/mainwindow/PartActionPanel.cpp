// The part action panel: opened on a part or the page at the pointer (a long press, Delete,
// Insert), it leaves a code that is carried out here on the engine and through the add
// operations; a preset code runs at once on the selected part without the panel.
#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/QzExe.h"
#include "board/ToolPanels.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "dialogs/QzExePanel3.h"
#include "files/AddOrReplace.h"
#include "mainwindow/BoardToolAdapter.h"
#include "mainwindow/BoardToolNeighbours.h"
#include "mainwindow/MainForRun.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clipboard.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

constexpr std::uint8_t kFullRedraw = 0x73;

}  // namespace

// Climbs from the part through its parents, so the board itself counts as inside and null gives
// false. Every link on the way is read, so the part must still be alive.
bool TBoardToolAdapter::InBoard(const TObj* part) const {
    for (const TObj* up = part; up; up = up->Parent)
        if (up == engine_.Board) return true;
    return false;
}

void TBoardToolAdapter::ShowPartActionPanel(TObj& part, std::int32_t mode) {
    RunPartAction(&part, mode, std::nullopt);
}

// With nothing selected the null part becomes the board in RunPartAction. The mode 0 goes unread
// here, because a preset never opens the panel.
void TBoardToolAdapter::RunPresetPartAction(std::int32_t code) {
    RunPartAction(SimMainServices().FocusPart(), 0, code);
}

// The selection is dropped before any check, so it is gone even when null comes back; callers that
// want one set it again afterwards. The request is a local copy, so zeroing its background flags
// touches this one operation only.
TObj* TBoardToolAdapter::AddForAction(std::int32_t operation, TObj* source, TObj* target, std::int32_t x,
                                      std::int32_t y) {
    SimMainServices().SelectRunObject(nullptr);
    if (!MainForRunF) return nullptr;
    TAddOrReplaceRequest request = MainForRunF->PlacementRequest();
    request.BackgroundFlags = 0;
    if (!request.Board) return nullptr;
    return AddOrReplaceParts(request, source, target, operation, x, y);
}

void TBoardToolAdapter::RunPartAction(TObj* part, std::int32_t mode, std::optional<std::int32_t> preset) {
    TObj* board = engine_.Board;
    if (!board) return;
    // Only a preset falls back to the board; a panel request without a part ends at the next
    // check.
    if (preset && !part) part = board;
    if (!part || !InBoard(part)) return;
    // The pen panel has the pointer: the long press or key that asked for this waits until it closes.
    if (PenPanel().PenPanelShown()) return;
    TSimMainServices& run = SimMainServices();
    run.SelectRunObject(part == board ? nullptr : part);
    // Opened from inside one long operation: what it queued runs before the panel takes over.
    if (WorkNesting == 1 && MainForRunF) {
        // The count is 0 for this one update cycle and then 1 again, so the enclosing operation
        // finds it as it left it. Deeper nesting is left alone.
        WorkNesting = 0;
        MainForRunF->RunUpdateCycle();
        WorkNesting = 1;
    }

    std::int32_t x = 0, y = 0;
    // A preset has no pointer position of its own, so the middle of the window serves: a width of
    // 801 gives x = 400.
    if (preset && MainForRunF) {
        x = MainForRunF->width() / 2;
        y = MainForRunF->height() / 2;
    } else {
        BoardWindowServices().PointerClientPoint(x, y);
    }
    // Each way out from here on must call BusyHook(false), the early return without a panel source
    // included.
    BusyHook(true);
    // -1 matches no case in CarryOutPartAction, so it would change nothing there.
    std::int32_t code = preset.value_or(-1);
    TObj* editor = nullptr;
    if (!preset) {
        if (!panelSource_) {
            BusyHook(false);
            return;
        }
        TQzExePanel3F& panel = panelSource_->Panel();
        panel.ResetState();
        panel.PanelMode = TQzExePanel3F::PartActionMode;
        panel.SubMode = mode;
        panel.EditObj = part;
        panel.CurrentObj = MainForRunF ? MainForRunF->ShownPart() : board;
        if (!panel.CurrentObj) panel.CurrentObj = board;
        TPartActionFacts& facts = panel.ActionFacts;
        // The panel object is reached by reference and can be used again, so the facts start from
        // their defaults. FrontEmpty and BackEmpty are set only in the branch below and would
        // otherwise keep the answers of an earlier opening.
        facts = {};
        facts.Pasteable = platform::CurrentClipboard().HasPasteable();
        facts.StandaloneProgram = StandaloneProgramMode;
        facts.EditPageHasContent = engine_.PageHasContent(part);
        if (part == panel.CurrentObj && !GatherPageFacts(part).HasParts) {
            facts.FrontEmpty = engine_.FrontLayerEmpty();
            facts.BackEmpty = engine_.BackgroundEmpty(panel.CurrentObj);
        }
        panel.exec();
        code = panel.ResultCode;
        // A text target wins over a media target when the panel names both.
        editor = panel.TextEditObj ? panel.TextEditObj : panel.MediaEditObj;
    }
    // Preset and panel both pass here, so the drawing layer is saved before an editor opens or an
    // action changes the pages.
    engine_.SaveCurrentLayer();
    if (editor) OpenPartEditor(editor);
    TObj* result = CarryOutPartAction(code, *part, x, y);

    // A result is selected only if the low four bits of its drag byte are not zero: 0x14 gives 4
    // and is selected, 0x10 gives 0 and is not. Otherwise a selection that the action took off the
    // board is dropped.
    if (result && (result->Settings.DragByte() & 0x0F) != 0)
        run.SelectRunObject(result);
    else if (run.FocusPart() && !InBoard(run.FocusPart()))
        run.SelectRunObject(nullptr);
    BoardWindowServices().RepeatPointerMove();
    BusyHook(false);
}

// Answers the part an action added or copied, or null. The parent is read before the switch,
// because an action may detach the part.
TObj* TBoardToolAdapter::CarryOutPartAction(std::int32_t code, TObj& part, std::int32_t x, std::int32_t y) {
    TObj& board = *engine_.Board;
    TSimMainServices& run = SimMainServices();
    TObj* parent = part.Parent;
    TObj* result = nullptr;
    const auto onPartOrPage = [&](auto&& act) { engine_.ForPartOrPageParts(part, act); };
    switch (code) {
        case 1:
            engine_.RemoveBoardPage();
            break;
        case 2:
            result = AddForAction(107, &part, &part, x, y);
            break;
        case 3:
        case 108:
            result = AddForAction(108, &part, &part, x, y);
            // If nothing was added, the selection AddForAction dropped is restored to the part,
            // but never to the board.
            run.SelectRunObject(result ? result : &part != &board ? &part : nullptr);
            break;
        case 4:
            engine_.InsertBoardPage(nullptr, true, true);
            break;
        case 5:
            engine_.SaveCurrentLayer();
            // The pointer is asked again, so even a preset adds at the pointer here and not at the
            // window's middle.
            BoardWindowServices().PointerClientPoint(x, y);
            result = AddForAction(110, &board, &board, x, y);
            run.SelectRunObject(result);
            // Or-ed in, so flags already waiting on the board stay set.
            TObj::SetDirtyFlags(board, static_cast<std::uint8_t>(board.DirtyFlags | kFullRedraw));
            break;
        case 6:
            engine_.InsertBoardPage(nullptr, false, true);
            break;
        case 7:
            if (parent) part.RemoveFromParent(static_cast<std::int32_t>(parent->PagePos), nullptr);
            break;
        case 8:
            result = AddForAction(102, &part, part.Root ? part.Root : &board, x, y);
            break;
        case 9:
            // The board has no parent to add beside, so it takes operation 108 as code 3 does.
            // When the addition fails, the parent is selected unless it is the board.
            result = parent ? AddForAction(103, &part, parent, x, y) : AddForAction(108, &part, &part, x, y);
            run.SelectRunObject(result ? result : parent != &board ? parent : nullptr);
            break;
        case 10:
            result = engine_.DuplicatePart(part);
            break;
        case 11:
            // Any part but the board has a parent here, because InBoard reached the board by
            // climbing from it.
            if (&part != &board) result = AddForAction(111, &part, parent, x, y);
            break;
        case 12:
            if (parent) engine_.PlacePartOnNextPage(part);
            break;
        case 13:
            engine_.RemovePartFromEveryPage(part);
            break;
        case 14:
            if (&part != &board) engine_.PlacePartOnEveryPage(part);
            break;
        case 15:
            BoardEditorServices().EditPartColors(part);
            break;
        case 16:
            engine_.ObjInfoMItemClick();
            break;
        case 17:
            ShowAnimEditor();
            break;
        case 18:
        case 19:
            onPartOrPage([code](TObj& one) { one.SetMouseDragMode(code == 18 ? 4 : 0, nullptr); });
            break;
        case 20:
            onPartOrPage([](TObj& one) { BakePart(one, true); });
            break;
        case 22:
            // The part travels as a bare address in the command, and nothing here keeps it alive.
            if (!StandaloneProgramMode && MainForRunF)
                MainForRunF->PostCommand(1, reinterpret_cast<std::intptr_t>(&part), 8);
            break;
        case 23:
            engine_.FindObjMItemClick(false);
            break;
        case 24:
        case 25:
            onPartOrPage([code](TObj& one) { BoardPartCommands().RunObjMenuCommand(&one, code, code); });
            break;
        case 26:
            OpenConnectorEditor(part);
            break;
        case 34:
            if (MainForRunF) MainForRunF->PostCommand(0, 0, 48);
            break;
        case 35:
            if (MainForRunF) MainForRunF->PostCommand(0, 0, 25);
            break;
        default:
            // Cancelled or closed: the selection stays.
            break;
    }
    return result;
}

}  // namespace tallisk
