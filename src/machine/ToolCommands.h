#pragma once
// The commands of scripts that act on the board engine and the network: the "tool" command of
// @Set drives the on-board tool buttons, Line draws straight lines into the current page's pen
// layer, @httpget fetches a web page into a part's data lines.
#include <cstdint>
#include <string>

namespace tallisk {

class TExecDM;

// Installs the handlers of Line (2, 4, 5 and 6 arguments) and @httpget into the machine's handler
// table (once at start-up).
void RegisterToolCommandHandlers();

// The "tool" keyword of @Set: "show" / "hide" the on-board buttons; "<name> show|type|size|color
// [value]" acts on the named pen slot or tool; any other "<name> ..." presses the named button
// later, through the main window's command queue.  The buttons are refreshed afterwards.
void ToolPanelCommand(TExecDM& machine, const std::string& text);

// The pen-layer byte of a Line colour number: opaque, two bits per channel from the low six bits
// of the number (63 gives 0xFF, 0 and 64 give 0xC0).  A negative number is handed on as it is.
std::int32_t LineColourToLayerByte(std::int32_t colour);

}  // namespace tallisk
