// Keys of a running board: a table part under the pointer takes them first, then the scripts' key
// handlers by key name, then the board itself: arrow keys move, scale and turn the selected part,
// page keys turn pages, Shift+Enter turns a text part into a table and typed characters go into
// text parts.
#include "run/RunKeys.h"

#include <cmath>
#include <numbers>

#include "common/Globals.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

// Virtual-key codes and shift-state bits as the main window passes them on.
constexpr std::int32_t VkReturn = 13, kVkPageUp = 33, kVkPageDown = 34, kVkEnd = 35, kVkHome = 36,
                       VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40;
constexpr std::uint32_t KeyShift = 1, KeyAlt = 2, KeyCtrl = 4;
// The board tools' next-page command: at the last page it adds a page.
constexpr std::int32_t kNextPageCommand = 47;
constexpr std::int32_t kTopZOrder = 32000;

bool IsArrow(std::int32_t key) { return key >= VkLeft && key <= VkDown; }
std::uint32_t Modifiers(std::uint32_t shift) { return shift & (KeyShift | KeyAlt | KeyCtrl); }

// The table part under the pointer takes the key at the pointer's place in its frame; true when it
// used the key.  With `checkSelection` only while nothing but the shown root is selected.
bool TableTakesKey(TSimMainF& engine, TObj* shown, bool checkSelection, std::int32_t key,
                   std::int32_t character, std::int32_t shift, bool keyUp) {
    if (!BoardRunning) return false;
    const TTouchData& contact = engine.GetCurrentContact();
    if (!contact.Part || contact.Part->Kind != KindTable) return false;
    if (checkSelection && engine.SelectedPart && engine.SelectedPart != shown) return false;
    TObjMatrix m;
    contact.Part->GetTransformedBounds(contact.Root, contact.ViewScaleX, contact.ViewScaleY, &m);
    const double x = m.InverseX(contact.LastX, contact.LastY);
    const double y = m.InverseY(contact.LastX, contact.LastY);
    return RunTables().TableHandleKey(*contact.Part, x, y, key, character, shift, keyUp);
}

// The part whose key handlers a key at the pointer reaches: the child of the run root under the
// pointer, else the run root; with `rootFirst` the run root whenever it handles keys itself.
TObj* KeyScriptTarget(TSimMainF& engine, bool rootFirst) {
    TObj* root = engine.Root;
    const TTouchData& contact = engine.GetCurrentContact();
    TObj* target = root;
    TObj* under = MainWindowServices().PartAtPoint(contact.LastX, contact.LastY, false);
    if (under && root) {
        while (under->Parent && under->Parent != root) under = under->Parent;
        if (under->Parent == root) target = under;
    }
    if (rootFirst && target != root && root && HasKeyHandler(*root)) target = root;
    return engine.FindKeyTarget(target);
}

// One arrow key moves the part to the next multiple of the step in its direction (Y grows
// downward on the screen and upward in the part tree).
void MoveByKey(TSimMainF& engine, TObj& part, std::int32_t key, double step) {
    const bool horizontal = key == VkLeft || key == VkRight;
    const double old = horizontal ? part.X : part.Y;
    double v = horizontal ? part.X : -part.Y;
    if (key == VkLeft || key == VkUp)
        v = std::floor((v - step) / step) * step;
    else
        v = std::ceil((v + step) / step) * step;
    // The part's ports follow as they do while the part is dragged.
    TObj* dragged = engine.PortDragPart;
    engine.PortDragPart = &part;
    if (horizontal) {
        part.SetX(v);
        part.SetXFrom(nullptr, &old);
    } else {
        part.SetY(-v);
        part.SetYFrom(nullptr, &old);
    }
    engine.PortDragPart = dragged;
}

// Left and Right turn the part by one degree; Up and Down step it through the z-order of its
// parent's page, Home and End take it to the bottom and the top.
void TurnOrRestackByKey(TObj& part, std::int32_t key) {
    if (key == VkLeft || key == VkRight) {
        const double old = part.Angle;
        const double n = std::floor(-part.Angle * 180 / std::numbers::pi + 0.5);
        part.SetAngle(-(key == VkLeft ? n - 1 : n + 1) * std::numbers::pi / 180);
        part.SetAngleFrom(nullptr, &old);
        return;
    }
    if (!part.Parent) return;
    const std::int32_t page = part.Parent->CurPage;
    const std::int32_t z = part.GetZOrder(page);
    if (key == VkUp) part.SetZOrder(page, z - 1, nullptr);
    if (key == VkDown) part.SetZOrder(page, z + 1, nullptr);
    if (key == kVkHome) part.SetZOrder(page, 0, nullptr);
    if (key == kVkEnd) part.SetZOrder(page, kTopZOrder, nullptr);
}

// The arrows grow or shrink the part's shown size by the step, to a multiple of the step.
void ScaleByKey(TObj& part, std::int32_t key, double step) {
    const auto snapped = [step](double size) { return std::floor(size / step + 0.5) * step; };
    if (key == VkLeft || key == VkRight) {
        if (part.Width == 0) return;
        const double old = part.ScaleX;
        const double width = part.Width * part.ScaleX + (key == VkRight ? step : -step);
        part.SetScaleX(snapped(width) / part.Width);
        part.SetScaleXFrom(nullptr, &old);
    } else {
        if (part.Height == 0) return;
        const double old = part.ScaleY;
        const double height = part.Height * part.ScaleY + (key == VkUp ? step : -step);
        part.SetScaleY(snapped(height) / part.Height);
        part.SetScaleYFrom(nullptr, &old);
    }
}

}  // namespace

std::string TSimMainF::KeyName(std::int32_t key) {
    switch (key) {
        case 8:
            return "BACKSPACE";
        case 13:
            return "ENTER";
        case 16:
            return "SHIFT";
        case 17:
            return "CONTROL";
        case 18:
            return "ALT";
        case 19:
            return "PAUSE";
        case 27:
            return "ESC";
        case 32:
            return " ";
        case 33:
            return "PAGEUP";
        case 34:
            return "PAGEDOWN";
        case 35:
            return "END";
        case 36:
            return "HOME";
        case 37:
            return "LEFT";
        case 38:
            return "UP";
        case 39:
            return "RIGHT";
        case 40:
            return "DOWN";
        case 45:
            return "INSERT";
        case 46:
            return "DELETE";
        case 106:
            return "MULTIPLY";
        case 107:
            return "ADD";
        case 108:
            return "SEPARATOR";
        case 109:
            return "SUBTRACT";
        case 110:
            return "DECIMAL";
        case 111:
            return "DIVIDE";
        case 144:
            return "NUMLOCK";
        case 145:
            return "SCROLLLOCK";
        case 188:
            return ",";
        case 189:
            return "-";
        case 190:
            return ".";
        case 191:
            return "/";
        default:
            break;
    }
    if (key >= 96 && key <= 105) return "NUMPAD" + std::to_string(key - 96);
    if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
    // Letters give capitals and digits digits; the other keys their code without the top bit.
    return std::string(1, static_cast<char>(key & 0x7F));
}

void TSimMainF::RunKeyDown(TObj* shown, std::int32_t& key, std::uint32_t shift) {
    if (!BoardRunning) return;
    const std::uint32_t mods = Modifiers(shift);
    if (key == VkReturn && mods == KeyShift) {
        if (!SelectedPart && Root) RunKeyBoard().KeyCharToTextPart(*Root, ' ');
        TextPartToTable(SelectedPart);
        key = 0;
        return;
    }
    if (TableTakesKey(*this, shown, true, key, 0, static_cast<std::int32_t>(shift), false)) {
        key = 0;
        return;
    }
    const bool withShift = mods & KeyShift;
    const bool withCtrl = mods & KeyCtrl;
    if (DrawingToolsOn && withShift && !withCtrl) {
        const bool zoomKey = key == kVkHome || key == kVkPageUp || key == kVkPageDown;
        if (zoomKey) {
            RunKeyBoard().ZoomMenu(key == kVkHome     ? TRunKeyBoard::Zoom100
                                   : key == kVkPageUp ? TRunKeyBoard::ZoomIn
                                                      : TRunKeyBoard::ZoomOut);
            key = 0;
            return;
        }
    }
    if (TObj* part = SelectedPart) {
        const double step = withShift ? 5 : 1;
        if (!withCtrl && IsArrow(key))
            MoveByKey(*this, *part, key, step);
        else if (withCtrl && withShift)
            TurnOrRestackByKey(*part, key);
        else if (withCtrl && IsArrow(key))
            ScaleByKey(*part, key, step);
    }

    KeyDownName = KeyName(key);
    RunShared().KeyHandled = false;
    PublishRunState();
    if (TObj* target = KeyScriptTarget(*this, true)) {
        // A handler that leaves the key to the board clears the flag.
        RunShared().KeyHandled = true;
        FireKeyDown(target, false, std::string());
        KeyDownName = "-1";
        PublishRunState();
        FireKeyDown(target, false, std::string());
        if (RunShared().KeyHandled) key = 0;
        return;
    }
    if (RunKeyBoard().KeyPagingEnabled() && Root) PageKey(key, mods);
}

void TSimMainF::PageKey(std::int32_t key, std::uint32_t mods) {
    const bool ctrlOnly = mods == KeyCtrl;
    if (mods & KeyShift) return;
    if (ctrlOnly && !SelectedPart && IsArrow(key)) return;
    TObj& target = ctrlOnly && SelectedPart ? *SelectedPart : *Root;
    const bool selected = SelectedPart != nullptr;
    const std::int32_t last = target.PageCount() - 1;
    if (key == kVkHome || key == kVkEnd) {
        target.ChangePagePos(nullptr, -1, key == kVkHome ? 0 : last);
        StopGotoPage(target);
    } else if (key == kVkPageDown || (!selected && (key == VkRight || key == VkDown))) {
        if (target.PagePos < last) StepPage(target, 1, nullptr);
    } else if (key == VkReturn && !selected && mods == 0) {
        if (target.PagePos >= last && DrawingToolsOn && &target == Root)
            RunMainWindow().PostCommand(kNextPageCommand, nullptr, 0);
        else
            StepPage(target, 1, nullptr);
    } else if (key == kVkPageUp || (!selected && (key == VkLeft || key == VkUp))) {
        if (target.PagePos > 0) StepPage(target, -1, nullptr);
    } else if (key == VkReturn && selected && SelectedPart->Kind != KindText) {
        SelectRunObject(nullptr);
    }
}

void TSimMainF::RunKeyPress(TObj* shown, std::int32_t& character) {
    if (TableTakesKey(*this, shown, false, 0, character, 0, false)) {
        if (character > 32 || character == 13) {
            character = 0;
            // The release that follows is no click.
            GetCurrentContact().Moved = 1;
            return;
        }
    }
    KeyPressName.clear();
    platform::AppendUtf8(KeyPressName, static_cast<char32_t>(character));
    PublishRunState();
    if (TObj* target = KeyScriptTarget(*this, false)) {
        FireKeyPress(target, false, std::string());
        KeyPressName = "-1";
        PublishRunState();
        FireKeyPress(target, false, std::string());
        return;
    }
    if (!BoardRunning) return;
    if (SelectedPart && SelectedPart->Kind == KindText)
        RunKeyBoard().KeyCharToTextPart(*SelectedPart, character);
    else if (character > 32 && Root)
        RunKeyBoard().KeyCharToTextPart(*Root, character);
}

void TSimMainF::RunKeyUp(TObj* shown, std::int32_t& key) {
    if (TableTakesKey(*this, shown, true, key, 0, 0, true)) {
        key = 0;
        return;
    }
    KeyUpName = KeyName(key);
    PublishRunState();
    if (TObj* target = KeyScriptTarget(*this, true)) {
        FireKeyUp(target, false, std::string());
        KeyUpName = "-1";
        PublishRunState();
        FireKeyUp(target, false, std::string());
    }
}

void TSimMainF::TextPartToTable(TObj* part) {
    if (!BoardRunning || !Root || !part || part->Kind != KindText) return;
    RunTextToTable().TextPartToTable(*part);
}

}  // namespace tallisk
