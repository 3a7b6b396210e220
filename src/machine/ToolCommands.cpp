/*
 * Carries out the script commands that draw a line, fetch a web page and drive the tool buttons.
 * The machine reaches the line and fetch handlers through opcodes, so RegisterToolCommandHandlers
 * has to run before a script uses them; each handler takes its arguments off the machine's stack
 * and leaves one value there. Line keeps its end point, colour and width in the machine's
 * LineState, from which the shorter forms fill in what they lack. ToolPanelCommand works on a
 * command text instead of the stack.
 */
#include "machine/ToolCommands.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "expr/Opcode.h"
#include "machine/BoardCommandServices.h"
#include "machine/CommandArguments.h"
#include "machine/Exec.h"
#include "machine/ValueConv.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace tallisk {
namespace {

// Splits at the first blank: the text before it and the trimmed rest (empty without a blank).
void SplitAtBlank(const std::string& text, std::string& first, std::string& rest) {
    // Only a blank splits, not a tab. `first` is written before `text` is read for the rest, so it
    // must not be the same string as `text`.
    const std::size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        first = text;
        rest.clear();
        return;
    }
    first = text.substr(0, blank);
    rest = Trim(text.substr(blank + 1));
}

// --- Line ---

// Draws the line between two points of the running part's parent frame (origin at its centre,
// y up) into the current page's pen layer.
void DrawLineIntoLayer(TObj* part, double x1, double y1, double x2, double y2, std::int32_t colour,
                       double width) {
    if (!part) return;
    TObj* root = part->Root ? part->Root : part;
    // Points given in the root's own frame need no mapping, so only a deeper parent goes through
    // the matrix.
    if (part->Parent && part->Parent != root) {
        TObjMatrix m;
        part->Parent->GetTransformedBounds(root, 1.0, 1.0, &m);
        // The forward map works with y down in both frames.
        const double ax = m.ForwardX(x1, -y1);
        const double ay = -m.ForwardY(x1, -y1);
        const double bx = m.ForwardX(x2, -y2);
        const double by = -m.ForwardY(x2, -y2);
        x1 = ax;
        y1 = ay;
        x2 = bx;
        y2 = by;
        // A width has no position to map, so it is scaled by half the summed magnitudes of four
        // matrix entries.
        width *= (std::fabs(m.m[6]) + std::fabs(m.m[7]) + std::fabs(m.m[9]) + std::fabs(m.m[10])) * 0.5;
    }
    TScriptPenLayer& layer = ScriptPenLayer();
    std::int32_t layerWidth = 0;
    std::int32_t layerHeight = 0;
    if (!layer.LayerSize(layerWidth, layerHeight) || layerWidth <= 0 || layerHeight <= 0) return;
    // Both sizes are divisors below.
    if (root->Width <= 0 || root->Height <= 0) return;
    // Half-pixels of the layer, origin at its top-left corner.
    const double sx = 2.0 * layerWidth / root->Width;
    const double sy = 2.0 * layerHeight / root->Height;
    // With a layer 800 wide and a root 400 wide sx is 4, so x1 = -200 lands on 0 and x1 = 200 on
    // 1600, twice the layer's width. The width uses the mean of the two scales.
    layer.DrawScriptLine(TruncToInt32(x1 * sx + layerWidth), TruncToInt32(-y1 * sy + layerHeight),
                         TruncToInt32(x2 * sx + layerWidth), TruncToInt32(-y2 * sy + layerHeight),
                         LineColourToLayerByte(colour), TruncToInt32((sx + sy) * width * 0.5));
}

// Arguments come off the stack last first: width, colour, y2, x2, y1, x1. With two arguments the
// line starts where the previous one ended; a colour or width not given keeps its last value.
void HandleLine(TExecDM& m, int arguments) {
    TExecDM::TLineState& state = m.LineState;
    double width = state.LastWidth;
    double colour = state.LastColor;
    if (arguments >= 6) width = PopNumber(m);
    if (arguments >= 5) colour = PopNumber(m);
    const double y2 = PopNumber(m);
    const double x2 = PopNumber(m);
    double x1 = state.LastX;
    double y1 = state.LastY;
    if (arguments >= 4) {
        y1 = PopNumber(m);
        x1 = PopNumber(m);
    }
    // The state changes even when DrawLineIntoLayer finds nothing to draw on, so a following
    // two-argument Line still continues from this point.
    state.LastX = x2;
    state.LastY = y2;
    state.LastColor = TruncateToInt32(colour);
    state.LastWidth = width;
    m.PushInt(0);
    DrawLineIntoLayer(m.CurrentPart, x1, y1, x2, y2, state.LastColor, width);
}

// A handler receives the machine alone, so each argument count needs its own wrapper.
void HandleLine2(TExecDM& m) { HandleLine(m, 2); }
void HandleLine4(TExecDM& m) { HandleLine(m, 4); }
void HandleLine5(TExecDM& m) { HandleLine(m, 5); }
void HandleLine6(TExecDM& m) { HandleLine(m, 6); }

// --- @httpget ---

void HandleHttpGet(TExecDM& m) {
    const std::int32_t word = m.ReadOperand();
    TObj* part = m.CurrentPart;
    // -1 stands for the running part; another operand names a target line, which may be missing or
    // have no part.
    if (word != -1) {
        const TVarItem* target = m.TargetLine(word);
        part = target ? target->Part : nullptr;
    }
    // The text is popped even without a part, and a result is pushed either way, so the stack
    // stays balanced.
    const std::string url = PopText(m);
    if (part) ScriptHttp().ScriptHttpGet(*part, url, THttpFetchLimits{});
    m.Push() = StackEntry::Text(std::string());
}

}  // namespace

std::int32_t LineColourToLayerByte(std::int32_t colour) {
    if (colour < 0) return colour;
    const std::int32_t n = colour & 63;
    // For 37 (binary 100101) red is 1 + 2 = 3 from bits 2 and 5, green is 1 from bits 0 and 1, and
    // blue is 0 from bits 3 and 4, which gives 0xF4.
    const std::int32_t red = ((n & 7) >> 2) + (n >= 32 ? 2 : 0);
    const std::int32_t green = n & 3;
    const std::int32_t blue = (n >> 3) & 3;
    return 0xC0 + red * 16 + green * 4 + blue;
}

void ToolPanelCommand(TExecDM& machine, const std::string& text) {
    std::string name;
    std::string rest;
    // "Pen size 3" gives the name "pen", the action "size" and the value "3". Lowering comes
    // first, so the value and a posted name are in lower case too.
    SplitAtBlank(LowerAscii(Trim(text)), name, rest);
    std::string action;
    std::string value;
    SplitAtBlank(rest, action, value);

    // Tested before the actions, so a first word "show" or "hide" is not taken for a tool name.
    if (name == "show" || name == "hide") {
        ToolButtonBar().ShowToolButtons(name == "show", true);
    } else if (action == "show") {
        ToolButtonDialog().ShowToolByKey(name);
    } else if (action == "type") {
        ToolButtonDialog().SetPenTypeByKey(name, value);
    } else if (action == "size") {
        ToolButtonDialog().SetPenSizeByKey(name, value);
    } else if (action == "color") {
        ToolButtonDialog().SetPenColorByKey(name, value);
    } else {
        // Only the name is handed on; the words behind it are dropped.
        MainWindowCommands().PostTextCommand(machine.CurrentPart, machine.CurrentPart, name,
                                             TMainWindowCommands::kPressToolButton);
    }
    ToolButtonBar().RefreshToolButtons();
}

void RegisterToolCommandHandlers() {
    SetOpHandler(OpLine2, HandleLine2);
    SetOpHandler(OpLine4, HandleLine4);
    SetOpHandler(OpLine5, HandleLine5);
    SetOpHandler(OpLine6, HandleLine6);
    SetOpHandler(OpHttpGet, HandleHttpGet);
}

}  // namespace tallisk
