// Keys of the board engine: function keys press the on-board tool buttons, and a fixed set of keys
// and control characters runs the popup menu's commands.  A handler returns true when it used the
// key, so that nothing after it sees the key.
#include <algorithm>

#include "board/BoardKeys.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/TimeOfDay.h"
#include "machine/ExecServices.h"
#include "parts/Services.h"
#include "platform/Cursors.h"

namespace tallisk {

namespace {

constexpr std::int32_t kFunctionKeyTools[] = {ToolZoom, ToolRecord, ToolScissors, ToolArrow, ToolEraser, 6,
                                              7,        8};

bool WithoutCtrlAndAlt(std::uint32_t shift) { return (shift & (KeyCtrl | KeyAlt)) == 0; }
bool CtrlWithoutAlt(std::uint32_t shift) { return (shift & KeyCtrl) && !(shift & KeyAlt); }

}  // namespace

std::int32_t FunctionKeyTool(std::int32_t key) {
    return key >= VkF4 && key <= VkF11 ? kFunctionKeyTools[key - VkF4] : -1;
}

std::int32_t ToolFunctionKey(std::int32_t tool) {
    for (std::int32_t key = VkF4; key <= VkF11; ++key)
        if (FunctionKeyTool(key) == tool) return key;
    return 0;
}

void StepVolumeAndSpeed(std::int32_t key, std::uint32_t shift, std::int32_t& volume, std::int32_t& speed) {
    if (key != VkUp && key != VkDown && key != VkLeft && key != VkRight) return;
    const bool fine = shift & KeyShift;
    if (key == VkUp) volume += fine ? 1 : 10;
    if (key == VkDown) volume -= fine ? 1 : 10;
    volume = std::clamp(volume, 0, 100);
    // Slow runs step by one percent, so that 10 % goes down to 9 % and not to 0.
    if (key == VkRight) speed += fine || speed < 10 ? 1 : 10;
    if (key == VkLeft) speed -= fine || speed <= 10 ? 1 : 10;
    speed = std::clamp(speed, 0, 500);
}

bool TQzExeDM::KeyDown(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) {
    (void)part;
    if (KeyToolSwitch) return false;
    TSimMainServices& run = SimMainServices();
    TObj* selected = run.FocusPart();
    const bool ctrl = shift & KeyCtrl;
    if (key == VkF1) {
        if (ctrl)
            HintWinMItemClick();
        else if (shift & KeyShift)
            GridMItemClick();
        else
            PostBoardCommand(21);
        return true;
    }
    if (key == VkF2 && WithoutCtrlAndAlt(shift)) {
        if (!selected) {
            TObj* target = Board && Board->ContainsPart(PointerPart) ? PointerPart : Board;
            run.SelectRunObject(target);
        }
        ObjInfoMItemClick();
        return true;
    }
    if (key == VkF3 && WithoutCtrlAndAlt(shift)) {
        // The "(F3ｷｰで切替え)" settings follow the key.
        if (!ButtonsShown && (BarDisplay & 0xFF) == 1) BarDisplay = 0;
        if (ButtonsShown && (BarDisplay & 0xFF) == 0) BarDisplay = 1;
        ToolBtnMItemClick();
        // A timed bar shown by the key hides again soon after the pointer leaves it.
        if (ButtonsShown && (BarDisplay & 0xFF) >= 2) BarDisplay |= 0x100;
        return true;
    }
    if (level >= 3) return false;
    if (key == VkF12 && CtrlWithoutAlt(shift)) {
        GridDispMItemClick();
        return true;
    }
    if (key == VkInsert) {
        PostBoardCommand(1, selected, 6);
        return true;
    }
    const std::int32_t tool = FunctionKeyTool(key);
    if (tool >= 0 && WithoutCtrlAndAlt(shift)) {
        // The same press on the button that a pointer would make, at the last pointer position.
        if (selected) TObj::SetDirtyFlags(*selected, selected->DirtyFlags | DirtyAll);
        KeyToolSwitch = true;
        platform::Cursors().ShowCursor(0);
        PointerDown(tool, 0, 256, nullptr);
        return true;
    }
    if (level == 2) return false;
    if (key == VkReturn && CtrlWithoutAlt(shift)) {
        PostBoardCommand(34);
        return true;
    }
    if (key == VkBack && WithoutCtrlAndAlt(shift)) {
        // A table under the pointer of a running board, or a selected text, takes its own
        // BackSpace.
        const TObj* contact = MachineRunEngine().CurrentContact().Part;
        if ((BoardRunning && !selected && contact && contact->Kind == KindTable) ||
            (selected && selected->Kind == KindText))
            return false;
        PostBoardCommand(34);
        return true;
    }
    if (key == 'R' && CtrlWithoutAlt(shift)) {
        if (selected) {
            const double scaleX = selected->ScaleX, scaleY = selected->ScaleY, angle = selected->Angle;
            selected->SetAngle(0);
            if (!(shift & KeyShift)) {
                selected->SetScaleX(1.0);
                selected->SetScaleY(1.0);
                selected->SetScaleXFrom(nullptr, &scaleX);
                selected->SetScaleYFrom(nullptr, &scaleY);
            }
            selected->SetAngleFrom(nullptr, &angle);
        }
        return true;
    }
    if (key == 'M' && CtrlWithoutAlt(shift)) {
        ApplyMagClick((shift & KeyShift) ? MenuApplyMagAndAngle : MenuApplyMag);
        return true;
    }
    const bool digit = (key >= '0' && key <= '9') || (key >= 0x60 && key <= 0x69);
    if (digit && CtrlWithoutAlt(shift)) {
        // The page turns, and the part's own key handling still gets the key.
        TObj* target = Board && Board->ContainsPart(selected) ? selected : Board;
        if (target) {
            const std::int32_t d = key >= 0x60 ? key - 0x60 : key - '0';
            const std::int32_t page = d >= target->PageCount() - 1 ? target->PageCount() - 1 : d;
            if (page >= 0) target->ChangePagePos(nullptr, -1, page);
        }
        return false;
    }
    return false;
}

bool TQzExeDM::KeyUp(std::int32_t key, std::uint32_t shift, std::int32_t level, TObj* part) {
    KeyToolSwitch = false;
    if (level >= 4) return false;
    if (key == VkDelete && WithoutCtrlAndAlt(shift)) {
        if (level < 2) PostBoardCommand(1, SimMainServices().FocusPart(), 5);
        return false;
    }
    if (!WithoutCtrlAndAlt(shift)) return false;
    const std::int32_t tool = FunctionKeyTool(key);
    if (tool < 0) return false;
    TBoardWindowServices& window = BoardWindowServices();
    const bool overlay =
        BoardWindowModes().TransparentMode() && Board && Board->GetPageKind(Board->CurPage) == 1;
    PointerUp(tool, 0, 256, part);
    // The window sees a pointer move, so that hover and cursor follow the new tool.
    if (overlay)
        BoardWindowModes().NudgePointer();
    else
        window.RepeatPointerMove();
    UpdateCursor(true, PointerPart);
    window.TakeFocus();
    BoardWindowModes().SetOverlayInput(ActiveTool != ToolArrow);
    return true;
}

bool TQzExeDM::KeyPress(std::int32_t character, std::int32_t level, TObj* part) {
    (void)part;
    if (character == 19) {  // Ctrl+S
        PostBoardCommand(8);
        return true;
    }
    if (level >= 4) return false;
    switch (character) {
        case 27:
            QzDialogMItemClick();
            return true;
        case 16:  // Ctrl+P
            PrintMItemClick();
            return true;
        case 9:  // Tab, Ctrl+I
            ColorEditMItemClick();
            return true;
        case 12:  // Ctrl+L
            ConnectorEditMItemClick();
            return true;
        case 21:  // Ctrl+U
            AnimMItemClick();
            return true;
        case 6:  // Ctrl+F
            FindObjMItemClick(false);
            return true;
        case 7:  // Ctrl+G
            PageDialogMItemClick();
            return true;
        default:
            break;
    }
    if (level >= 2) return false;
    switch (character) {
        case 18:  // Ctrl+R acts on key-down
        case 13:
            return true;
        case 20:  // Ctrl+T
            ApplyMagClick(MenuResizeUsedRect);
            return true;
        case 22:  // Ctrl+V
            PasteMItemClick();
            return true;
        case 3:  // Ctrl+C
            CopyMItemClick(MenuCopy);
            return true;
        case 24:  // Ctrl+X
            CopyMItemClick(MenuCut);
            return true;
        case 26:  // Ctrl+Z
            UndoMItemClick();
            return true;
        case 25:  // Ctrl+Y
            RedoMItemClick();
            return true;
        case 5:  // Ctrl+E
            ClearDrawDataMItemClick();
            return true;
        default:
            return false;
    }
}

}  // namespace tallisk
