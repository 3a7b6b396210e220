/*
 * Carries out what a tool-button id stands for, whether a press or a script names the button. A
 * press goes through RunToolButtonAction, which searches constant id tables first and then a
 * switch, and ends in a click on a dialog's button, an engine call, a posted board command or a
 * request to the host. Script calls turn their key into an id; pen and eraser settings are then
 * read from the engine's slot arrays, changed by the catalogue's rules and stored back. The two
 * dialogs are made on first need and held in QPointers, because the window may free them earlier.
 */
#include "dialogs/ToolButtonActions.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "dialogs/QzBtnConfig.h"
#include "dialogs/QzDialog.h"
#include "dialogs/QzNew.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/RunUnits.h"

namespace tallisk {
namespace {

// Main-window commands the actions post.
constexpr std::int32_t CommandMainDialog = 0;
constexpr std::int32_t CommandNoEffect = 3;
constexpr std::int32_t CommandPageList = 7;
constexpr std::int32_t CommandToolPanel = 24;
constexpr std::int32_t CommandEndBoardRecording = 40;
constexpr std::int32_t CommandNextPage = 47;
constexpr std::int32_t CommandHidingPage = 51;
constexpr std::int32_t CommandCameraImage = 86;

// The change code that sends the shown page's position to the other boards.
constexpr std::int32_t PageNumberTextCommand = 64;

// The scissors panel's answers that are also buttons of the bar.
constexpr std::int32_t ScissorsCaptureScreen = 1;
constexpr std::int32_t ScissorsDrawingToParts = 4;
constexpr std::int32_t ScissorsBackgroundToParts = 6;
constexpr std::int32_t ScissorsPageToPart = 7;

struct TDialogButtonOfId {
    std::int32_t Id;
    TQzDialogButton Button;
};
// RunToolButtonAction searches this table before the others and returns on a match, so an id
// listed here never reaches a later table or the switch.
constexpr TDialogButtonOfId kMainDialogButtons[] = {
    {14, NewBtn},          {15, SaveBtn},          {16, SaveAsBtn},         {17, ExitBtn},
    {18, OpenBtn},         {19, SendBtn},          {20, PrintBtn},          {21, ConfigBtn},
    {22, PageBackQzBtn},   {23, PageBackPCBtn},    {24, PageBackFileBtn},   {25, PageBackCameraBtn},
    {26, NormalWindowBtn}, {27, TopMostWindowBtn}, {28, FullScreenBtn},     {29, GridDispBtn},
    {30, HintDispBtn},     {72, SendToNetBtn},     {74, HelpBtn},           {76, HideOrShowToolBtn},
};

struct TNewButtonOfId {
    std::int32_t Id;
    TQzNewButton Button;
};
constexpr TNewButtonOfId kNewDialogButtons[] = {
    {31, NewQzBitBtn},  {32, OpenQzBitBtn},  {33, AddObjFromCBBtn}, {34, AddRecImgBtn}, {35, AddTextBitBtn},
    {36, AddSoundObjBtn}, {37, AddTableObjBtn}, {38, AddRecObjBtn}, {75, AddQAPageBtn},
};

// Edit-panel action codes of the part buttons that always do the same.
struct TPartActionOfId {
    std::int32_t Id;
    // In kLayerClears this number goes to the engine's ClearFrontLayer instead of the host's
    // RunPartAction.
    std::int32_t Code;
};
// Ids 43, 52, 54, 57 and 58 are left out because their effect depends on the selection or on the
// state of the parts; the switch in RunToolButtonAction decides those.
constexpr TPartActionOfId kPartActions[] = {
    {44, 8},  {45, 9},  {46, 10}, {47, 11}, {48, 9},  {49, 12}, {50, 13}, {51, 14},
    {53, 15}, {55, 16}, {56, 17}, {59, 20}, {60, 22}, {61, 23}, {62, 26},
};

// Pen-palette buttons: the layer clearing of each.
constexpr TPartActionOfId kLayerClears[] = {{63, 1}, {64, 5}, {65, 7}, {68, 3}, {77, 8}};

// The result is null when nothing is selected and the engine has no board, so callers test it
// before use.
TObj* SelectedOrBoard(TQzExeDM& engine) {
    TObj* selected = SimMainServices().FocusPart();
    return selected ? selected : engine.Board;
}

// The slot index is the id's distance from ToolEraser, the same offset StoreSlot uses. Only eraser
// and pen ids may come in: a smaller id would turn into a huge unsigned index.
TPenSlotValues SlotValues(const TQzExeDM& engine, std::int32_t id) {
    const auto slot = static_cast<std::size_t>(id - ToolEraser);
    return {engine.PenKind[slot], engine.PenSize[slot], engine.PenColour[slot], engine.PenOptions[slot]};
}

// %.15g drops trailing zeros, so whole pages read as integers: 3.0 gives "3" and 2.5 gives "2.5".
std::string PagePositionText(double position) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", position);
    return text;
}

// The shown board's page animation stops on a whole page.
bool StopPageAnimation(TObj& board) {
    // The result tells the page buttons whether an animation was running. If so, the press is used
    // up by stopping it and turns no page.
    if (!board.Settings.AnimRunning()) return false;
    SimMainUnits().StopAnimation(board, nullptr);
    // Rounds down to the page the movement had left or reached: a position of 2.6 settles on 2.
    board.ChangePagePos(nullptr, -1, std::floor(board.PagePos));
    return true;
}

}  // namespace

namespace {

// The target alone, or for the board every part on its current page but pens and fills.
template <class Test>
bool AnyCounted(const TObj& target, const TObj& board, Test&& test) {
    // A single part is tested whatever its kind or page; the filters below apply only when the
    // board itself is the target. The cast is there because the tests take a non-const part.
    if (&target != &board) return test(const_cast<TObj&>(target));
    for (const auto& child : board.Children)
        if (child && child->Kind != KindPen && child->Kind != KindPaint && child->FindPlacement(board.CurPage) &&
            test(*child))
            return true;
    return false;
}

}  // namespace

// Only the low three bits of the drag byte count. Modes 0 and 5 to 7 are movable, 1 to 4 are not;
// a byte of 13 gives mode 5 and so counts.
bool AnyMovable(const TObj& target, const TObj& board) {
    return AnyCounted(target, board, [](TObj& part) {
        const std::int32_t mode = part.Settings.DragByte() & 7;
        return mode == 0 || mode >= 5;
    });
}

// Any one of three conditions is enough: a nonzero mouse byte, a control with an alpha of at least
// 128, or a table whose data has input enabled. A table without data does not count.
bool AnyClickable(const TObj& target, const TObj& board) {
    return AnyCounted(target, board, [](TObj& part) {
        if (part.Settings.MouseByte() != 0) return true;
        if (part.Kind == KindControl && part.Alpha >= 128) return true;
        return part.Kind == KindTable && part.KindData && part.KindData->HasInputEnabled();
    });
}

TToolButtonActions::TToolButtonActions() = default;

// A QPointer turns null when the window frees its dialog, so a dialog that is already gone is not
// deleted again here.
TToolButtonActions::~TToolButtonActions() {
    // Dialogs made while there was no window are this catalogue's own.
    if (newDialog_ && !newDialog_->parent()) delete newDialog_.data();
    if (layoutDialog_ && !layoutDialog_->parent()) delete layoutDialog_.data();
}

void TToolButtonActions::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TToolButtonCatalogue>(*this);
    services.Install<TToolButtonDialog>(*this);
}

// The owner is asked for only at creation. Without a window the dialog has no parent and the
// destructor must free it; if a window has freed the dialog, the next call makes a new one.
TQzNewF& TToolButtonActions::NewDialog() {
    if (!newDialog_) newDialog_ = new TQzNewF(ToolButtonHost().Owner());
    return *newDialog_;
}

void TToolButtonActions::PressMainDialogButton(std::int32_t id, TQzDialogButton which) {
    TQzDialogF* dialog = ToolButtonHost().MainDialog();
    if (!dialog) return;
    // Refresh must precede the enabled test below, which reads the state the button has after it.
    dialog->Refresh();
    QAbstractButton* button = dialog->Button(which);
    // A command the dialog offers greyed out tells so instead of doing nothing.
    if (!button->isEnabled()) return ToolButtonHost().SayNotAvailable(ButtonCaption(id));
    // The grid button shows the grid's state before its press turns it over.
    if (which == GridDispBtn && QzExeDM) button->setChecked(QzExeDM->GridOn);
    button->click();
}

std::string TToolButtonActions::RenderCustomButton(std::int32_t id, TImg& image) {
    return GetButtonArt(id, image);
}

void TToolButtonActions::OpenButtonLayout() {
    if (!layoutDialog_) layoutDialog_ = new TQzBtnConfigF(*this, ToolButtonHost().Owner());
    // The pointer is converted to QWidget* first, so the handle is made from the widget base and
    // not from the derived dialog's address.
    ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(layoutDialog_.data())));
}

// The image is copied before the call is deferred, since the caller's image need not live until
// the timer fires. A null image stays null and reaches the dialog as null.
void TToolButtonActions::ShowForButton(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) {
    if (StandaloneProgramMode) return;
    if (!layoutDialog_) layoutDialog_ = new TQzBtnConfigF(*this, ToolButtonHost().Owner());
    // The release that dragged the button is still under way: the dialog opens after it.
    std::shared_ptr<const TImg> kept = image ? std::make_shared<const TImg>(*image) : nullptr;
    QPointer<TQzBtnConfigF> dialog = layoutDialog_;
    // The dialog is the timer's context object, so Qt drops the call if the dialog is destroyed
    // first. The lambda captures copies and not this object, and so does not depend on its
    // lifetime.
    QTimer::singleShot(0, dialog.data(), [dialog, id, x, y, kept] {
        if (dialog) dialog->ShowForButton(id, x, y, kept.get());
    });
}

// The order matters: the two dialog tables are searched before the engine is checked, so those
// buttons do not need one here. Everything after that check does. An id that matches nothing, such
// as -1, ends in the default case without effect.
void TToolButtonActions::RunToolButtonAction(std::int32_t id) {
    TQzExeDM* engine = QzExeDM;
    TToolButtonHost& host = ToolButtonHost();
    for (const auto& [own, button] : kMainDialogButtons)
        if (own == id) return PressMainDialogButton(id, button);
    for (const auto& [own, button] : kNewDialogButtons) {
        if (own != id) continue;
        TQzNewF& dialog = NewDialog();
        // The dialog's own handlers, as its buttons would run them; a button the dialog offers
        // greyed out says so.
        switch (button) {
            case NewQzBitBtn:
                return dialog.NewQzBitBtnClick();
            case OpenQzBitBtn:
                return dialog.OpenQzBitBtnClick();
            case AddObjFromCBBtn:
                return dialog.AddObjFromCBBtnClick();
            case AddQAPageBtn:
                return dialog.AddQAPageBtnClick();
            default:
                return dialog.AddPartClick(button);
        }
    }
    if (!engine) return;
    for (const auto& [own, code] : kLayerClears)
        if (own == id) return engine->ClearFrontLayer(code);
    for (const auto& [own, code] : kPartActions)
        if (own == id) return host.RunPartAction(code);
    // The board may be null even with an engine, so each case that uses it checks it first.
    TObj* board = engine->Board;
    switch (id) {
        case BtnRecord:
            // One button covers three states: with no recording running it starts one, with an
            // armed recording it starts that, and otherwise it repaints itself and posts the end
            // command.
            if (!BoardRecordingControl().BoardRecordingRunning()) {
                BoardRecordingControl().StartBoardRecording();
            } else if (BoardRecording().IsRecordingArmed()) {
                BoardRecording().StartArmedRecording();
            } else {
                engine->InvalidateButton(BtnRecord);
                PostBoardCommand(CommandEndBoardRecording);
            }
            break;
        case BtnDialog:
            PostBoardCommand(CommandMainDialog);
            break;
        case BtnPrevPage:
            // Rounding up before subtracting makes a position between pages go back to the page
            // just before it: 2.5 goes to 2, 3 goes to 2 and 0.4 goes to 0. At 0 nothing happens.
            if (board && !StopPageAnimation(*board) && board->PagePos > 0)
                board->ChangePagePos(nullptr, -1, std::ceil(board->PagePos) - 1);
            break;
        case BtnPageNumber:
            // Bit 0x20 of the engine's flags decides whether the page number acts as a next-page
            // button; without it only the no-effect command is posted.
            if (board && !StopPageAnimation(*board))
                PostBoardCommand((engine->UiFlags & 0x20) ? CommandNextPage : CommandNoEffect);
            break;
        case BtnNextPage:
            if (board && !StopPageAnimation(*board)) PostBoardCommand(CommandNextPage);
            break;
        case 39:
            PostBoardCommand(CommandCameraImage);
            break;
        case 40:
            host.RunScissorsAnswer(ScissorsDrawingToParts);
            break;
        case 41:
            host.RunScissorsAnswer(ScissorsBackgroundToParts);
            break;
        case 42:
            host.RunScissorsAnswer(ScissorsPageToPart);
            break;
        case 78:
            host.RunScissorsAnswer(ScissorsCaptureScreen);
            break;
        case 43:
            // The code depends on the selection: 7 with a selected part, 1 without.
            host.RunPartAction(SimMainServices().FocusPart() ? 7 : 1);
            break;
        case 52:
            if (TObj* target = SelectedOrBoard(*engine)) host.OpenPartEditor(*target);
            break;
        case 54:
            // Unlike the editor button, this one does not fall back to the board: without a
            // selected part the press does nothing.
            if (TObj* selected = SimMainServices().FocusPart()) PostBoardCommand(CommandHidingPage, selected);
            break;
        case 57:
            // When the board is the target, one movable part on the current page is enough to
            // choose 18 for the whole page.
            if (TObj* target = SelectedOrBoard(*engine); target && board)
                host.RunPartAction(AnyMovable(*target, *board) ? 18 : 19);
            break;
        case 58:
            if (TObj* target = SelectedOrBoard(*engine); target && board)
                host.RunPartAction(AnyClickable(*target, *board) ? 25 : 24);
            break;
        case BtnUndo:
            engine->UndoMItemClick();
            break;
        case BtnRedo:
            engine->RedoMItemClick();
            break;
        case 69:
        case 70:
            engine->InsertBoardPage(nullptr, id == 70, true);
            break;
        case 71:
            engine->RemoveBoardPage();
            break;
        case 73:
            if (board)
                ChangeHub().NotifyTextCommand(*board, PageNumberTextCommand, PagePositionText(board->PagePos),
                                              nullptr, -1, std::string());
            break;
        default:
            // Ids 2 to 10, zoom to the last pen, are the selectable tools. The grid state is
            // updated after the selection, so it runs with the new tool in place.
            if (id >= BtnZoom && id <= BtnPen4) {
                engine->SelectTool(id);
                engine->UpdateGridState();
            }
            break;
    }
}

// The id is written even when null is returned. A non-null result guarantees that it lies in
// [first, last], which SlotValues and StoreSlot need for indexing; an unknown key gives -1 and
// fails the range test.
TQzExeDM* TToolButtonActions::SlotEngine(const std::string& key, std::int32_t first, std::int32_t last,
                                          std::int32_t& id) {
    id = KeyToButtonId(key);
    if (id < first || id > last) return nullptr;
    return QzExeDM;
}

void TToolButtonActions::StoreSlot(TQzExeDM& engine, std::int32_t id, const TPenSlotValues& values) {
    const auto slot = static_cast<std::size_t>(id - ToolEraser);
    engine.PenKind[slot] = static_cast<std::int8_t>(values.Kind);
    engine.PenSize[slot] = values.Size;
    engine.PenColour[slot] = values.Colour;
    engine.PenOptions[slot] = values.Options;
    // Runs after all four values are stored, so the button images are rebuilt from the complete
    // slot.
    engine.BuildToolButtonImages();
}

void TToolButtonActions::ShowToolByKey(const std::string& key) {
    const std::int32_t id = KeyToButtonId(key);
    // The tool is selected before its panel command is posted. Keys of zoom, scissors, arrow and
    // the command buttons have no panel here and are ignored.
    if (id >= BtnEraser && id <= BtnPen4) {
        RunToolButtonAction(id);
        PostBoardCommand(CommandToolPanel, nullptr, id);
    } else if (id == BtnPageNumber) {
        PostBoardCommand(CommandPageList);
    }
}

void TToolButtonActions::SetPenTypeByKey(const std::string& key, const std::string& text) {
    std::int32_t id = -1;
    TQzExeDM* engine = SlotEngine(key, BtnPen0, BtnPen4, id);
    if (!engine) return;
    TPenSlotValues values = SlotValues(*engine, id);
    // An unknown type stores nothing, so the images are not rebuilt either. The text "3 5" gives
    // kind 4, size 4 and options 5.
    if (ApplyPenType(values, text)) StoreSlot(*engine, id, values);
}

void TToolButtonActions::SetPenSizeByKey(const std::string& key, const std::string& text) {
    std::int32_t id = -1;
    TQzExeDM* engine = SlotEngine(key, BtnEraser, BtnPen4, id);
    if (!engine) return;
    TPenSlotValues values = SlotValues(*engine, id);
    // Text without a leading number reads as 0 and is stored as size 0; "12" becomes 9 for the
    // eraser and 7 for a pen.
    ApplyPenSize(values, id == BtnEraser, text);
    StoreSlot(*engine, id, values);
}

void TToolButtonActions::SetPenColorByKey(const std::string& key, const std::string& text) {
    std::int32_t id = -1;
    TQzExeDM* engine = SlotEngine(key, BtnPen0, BtnPen4, id);
    if (!engine) return;
    // Code 24 gives pure red, 0xFF0000. A code outside 0 to 63 leaves the slot alone, but text
    // without a leading number reads as 0 and sets black.
    const std::optional<std::uint32_t> colour = ColourOfCode(LeadingInteger(text));
    if (!colour) return;
    TPenSlotValues values = SlotValues(*engine, id);
    values.Colour = *colour;
    StoreSlot(*engine, id, values);
}

void TToolButtonActions::PressToolByKey(const std::string& key) {
    const std::int32_t id = KeyToButtonId(key);
    // Undo and redo have no key in the catalogue, so scripts cannot press them this way.
    if (id >= 0) RunToolButtonAction(id);
}

}  // namespace tallisk
